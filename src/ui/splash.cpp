/*
 * Drives the two screens around start-up: a welcome dialog shown while the version in version.txt
 * differs from the one recorded by its "don't show again" box, and a painted splash screen that
 * follows five named start-up steps. The recorded version lives under one INI key, in the program
 * folder or, when that cannot be written, in a per-user file in the data folder; reading prefers
 * the per-user copy only when it matches the current version. The welcome dialog fetches the
 * latest news and update on a background task and swaps in new cards through a mailbox. The splash
 * learns its steps from the log: a sink records a message equal to a step name, and
 * apply_pending_step, called after each step's log line and on every 16 ms tick, turns it into a
 * weighted percentage and a repaint. Its background can be painted ahead on a worker by
 * prepare_background and is taken by show_splash_and_launch.
 */
#include "ui/splash.h"

#include "base/app_paths.h"
#include "ui/dialogs.h"
#include "ui/theme_look.h"
#include "ui/utils.h"
#include "utils/ini_file.h"
#include "utils/log.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <future>

namespace cuivrane {

using namespace news_feed;

namespace {
// Function-local static, empty until set_remote_version_provider runs; show_splash_and_launch
// tests it before calling.
std::function<QString()>& remote_version_provider() {
    static std::function<QString()> provider;
    return provider;
}


// INI key of the version whose welcome page was dismissed with the box ticked; the same key is
// read and written in both marker files.
const char* const kMarkerKey = "welcome_shown_version";
}  // namespace

// Replaces any earlier provider; passing an empty function makes the splash's remote step do
// nothing again.
void set_remote_version_provider(std::function<QString()> provider) {
    remote_version_provider() = std::move(provider);
}

namespace splash {

// A warning is logged only when the file cannot be opened; a readable file that trims to nothing
// also gives "0.0.0", silently.
QString get_local_version() {
    QFile file(QDir(program_dir()).filePath(QStringLiteral("version.txt")));
    if (!file.open(QIODevice::ReadOnly)) {
        log::warning(QStringLiteral("[splash] Erreur lecture version.txt : ") + file.errorString());
        return QStringLiteral("0.0.0");
    }
    const QString version = QString::fromUtf8(file.readAll()).trimmed();
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

// Fills in the organisation and application names only where none is set, so names set elsewhere
// stay and repeated calls change nothing.
void set_application_identity() {
    if (QCoreApplication::organizationName().isEmpty()) QCoreApplication::setOrganizationName(QStringLiteral("Cuivrane"));
    if (QCoreApplication::applicationName().isEmpty()) QCoreApplication::setApplicationName(QStringLiteral("Cuivrane"));
}

// Primary marker file, in the program folder next to version.txt.
QString marker_path() { return QDir(program_dir()).filePath(QStringLiteral("app_settings.ini")); }
QString fallback_marker_path() {
    // The data folder may be impossible to create; the marker then lives in
    // the program folder alone.
    try {
        return QDir(get_data_dir()).filePath(QStringLiteral("welcome.ini"));
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[splash] Dossier de données indisponible : ") + QString::fromUtf8(e.what()));
        // An empty path means no fallback: read_marker then reads nothing and
        // store_welcome_version gives up once the primary write has failed.
        return QString();
    }
}

namespace {
// An empty result covers an empty path or no value for the key; callers compare it with the local
// version, so it reads as "never ticked".
QString read_marker(const QString& path) {
    if (path.isEmpty()) return QString();
    return read_qsettings_value(path, QLatin1String(kMarkerKey)).value_or(QString()).trimmed();
}

// Success is judged after sync, so an unwritable file or folder shows up as a status error rather
// than passing unnoticed.
bool write_marker(const QString& path, const QString& version) {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QLatin1String(kMarkerKey), version);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
}  // namespace

// Example: local 2.1.0, program file 2.0.0, data file 2.1.0: the data copy is returned and no
// welcome is due. If the data file is empty or also stale, the program file's value is returned,
// even when empty.
QString stored_welcome_version() {
    set_application_identity();
    const QString local = get_local_version();
    const QString in_program = read_marker(marker_path());
    // The per-user file counts when it holds the current version: it is where
    // the tick went when the program folder could not be written.
    const QString in_data = read_marker(fallback_marker_path());
    if (in_program != local && in_data == local) return in_data;
    return in_program;
}

// Tries the program folder first; only when that fails does it create the data folder's path and
// write there, so a successful primary write leaves the per-user file untouched.
bool store_welcome_version(const QString& version) {
    if (write_marker(marker_path(), version)) return true;
    log::warning(QStringLiteral("[splash] Dossier du programme en lecture seule : marqueur d’accueil écrit dans ") +
                 fallback_marker_path());
    const QString fallback = fallback_marker_path();
    if (fallback.isEmpty()) return false;
    QDir().mkpath(QFileInfo(fallback).absolutePath());
    return write_marker(fallback, version);
}

// The order is relied on: percent_for_step weighs by index, secondary_for_step takes the line at
// the same index, and the splash's sink accepts only log messages equal to one of these texts.
const QStringList& startup_steps() {
    static const QStringList steps = {QStringLiteral("Initialisation des paramètres"),
                                      QStringLiteral("Chargement des modules UI"),
                                      QStringLiteral("Récupération de la version distante"),
                                      QStringLiteral("Construction de l’interface"),
                                      QStringLiteral("Finalisation et lancement")};
    return steps;
}

// Cumulative weights out of 12: index 0 gives 2*100/12 = 16, index 2 gives (2+4+2)*100/12 = 66,
// index 4 gives 100. Index -1 (step not found) sums nothing and gives 0; indexes past 4 stop at
// 100.
int percent_for_step(int index) {
    static const int weights[] = {2, 4, 2, 3, 1};
    int sum = 0;
    for (int i = 0; i <= index && i < 5; ++i) sum += weights[i];
    return sum * 100 / 12;
}

// The step's position picks the line at the same index, so both lists must keep the same length
// and order; any other text, such as the default "Démarrage", gets the generic line.
QString secondary_for_step(const QString& step) {
    static const QStringList lines = {QStringLiteral("Lecture de la configuration et préparation…"),
                                      QStringLiteral("Chargement des composants et ressources…"),
                                      QStringLiteral("Synchronisation et vérification des mises à jour…"),
                                      QStringLiteral("Montage de l’interface et application du thème…"),
                                      QStringLiteral("Optimisations finales et démarrage…")};
    const int i = startup_steps().indexOf(step);
    return i < 0 ? QStringLiteral("Préparation de l’interface…") : lines[i];
}

// Dark-blue diagonal gradient with a translucent blue halo from the top-left corner fading out at
// 70% of the size. It paints only into its own QImage, so it can run on a worker thread.
QImage paint_background(int width, int height) {
    // Opaque, in the format the splash's pixmap keeps: an image with an alpha
    // channel and no transparent pixel would be copied into it on the main thread.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x0b, 0x12, 0x20));
    QPainter p(&image);
    QLinearGradient diagonal(0, 0, width, height);
    diagonal.setColorAt(0, QColor(0x0b, 0x12, 0x20));
    diagonal.setColorAt(0.45, QColor(0x0e, 0x1a, 0x33));
    diagonal.setColorAt(1, QColor(0x08, 0x10, 0x24));
    p.fillRect(image.rect(), diagonal);
    QLinearGradient halo(0, 0, width * 0.7, height * 0.7);
    halo.setColorAt(0, QColor(0, 120, 215, 120));
    halo.setColorAt(1, QColor(0, 120, 215, 0));
    p.fillRect(image.rect(), halo);
    return image;
}

namespace {
// Holds the background job; valid from prepare_background until show_splash_and_launch calls
// get(), which consumes it.
std::future<QImage>& prepared_background() {
    static std::future<QImage> background;
    return background;
}
}  // namespace

// While the future is valid a second call does nothing; once the splash has consumed the image, a
// new call starts another job.
void prepare_background() {
    if (!prepared_background().valid()) prepared_background() = std::async(std::launch::async, [] { return paint_background(); });
}

// Blocks until the job ends; after the splash has taken the image the future is no longer valid
// and this returns at once.
void wait_for_background() {
    if (prepared_background().valid()) prepared_background().wait();
}

}  // namespace splash

// Any difference counts as due, including an empty stored value when the box was never ticked, or
// an older program version.
bool should_show_welcome() {
    splash::set_application_identity();
    const QString stored = splash::stored_welcome_version();
    const QString local = splash::get_local_version();
    const bool due = stored != local;
    log::debug(QStringLiteral("[splash] welcome_shown_version=%1 local=%2 -> %3")
                   .arg(stored, local, due ? QStringLiteral("afficher") : QStringLiteral("ne pas afficher")));
    return due;
}

// ---------------------------------------------------------------------------
// Welcome dialog

namespace {
// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* const kWelcomeStyle = R"(
QDialog { background: ${bg}; font-family: 'Segoe UI'; }
QLabel { background: transparent; }
#headerBar { border-radius: 14px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${banner_a}, stop:1 ${banner_b}); }
#headerTitle { color: ${on_accent}; font-size: 18px; font-weight: 900; }
#headerSub { color: rgba(255,255,255,0.92); font-size: 12px; font-weight: 700; }
#welcomeCard { background: ${card_bg}; border: 1px solid ${card_border}; border-radius: 16px; }
#welcomeCardTitle { color: ${text}; font-weight: 900; font-size: 12.5px; }
#welcomeItemTitle { color: ${text}; font-weight: 900; font-size: 12px; }
#welcomeItemExcerpt { color: ${text_2}; font-size: 11.5px; }
#welcomeGhostBtn { background: ${chip_bg}; border: 1px solid ${card_border}; border-radius: 12px; padding: 6px 12px; font-weight: 900; color: ${text}; }
#welcomeGhostBtn:hover { background: ${faint}; }
#headerBar #welcomeGhostBtn { background: rgba(2,6,23,0.22); border: 1px solid rgba(255,255,255,0.45); color: ${on_accent}; }
#headerBar #welcomeGhostBtn:hover { background: rgba(2,6,23,0.32); }
QCheckBox { color: ${text}; font-weight: 800; padding: 6px 0; }
QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid ${handle_hover}; border-radius: 4px; background: ${surface}; }
QCheckBox::indicator:checked { background: ${accent}; border: 1px solid ${accent_hover}; }
#welcomePrimary { background: ${accent}; color: ${on_accent}; border: none; border-radius: 14px; padding: 10px 18px; font-size: 12.5px; font-weight: 900; min-width: 134px; min-height: 22px; }
#welcomePrimary:hover { background: ${accent_hover}; }
#welcomePrimary:pressed { background: ${accent_pressed}; }
#welcomeHint { color: ${muted}; font-size: 11px; }
)";

// Plain text keeps feed titles and excerpts from being read as rich text; the object name ties the
// label to its rule in kWelcomeStyle.
QLabel* plain(const QString& text, const char* name, QWidget* parent, bool wrap = false) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setWordWrap(wrap);
    return l;
}
}  // namespace

// The mailbox is built on carrier_, a child of the dialog, and is shared with the background fetch
// so its result can be posted back after the constructor has returned.
WelcomeDialog::WelcomeDialog(QWidget* parent) : QDialog(parent), carrier_(new QObject(this)) {
    mailbox_ = std::make_shared<Mailbox>(carrier_);
    const QString version = splash::get_local_version();
    setWindowTitle(QCoreApplication::translate("MainWindow", "Bienvenue sur Cuivrane"));
    setWindowIcon(get_app_icon());
    setModal(true);
    resize(760, 470);
    ui::set_themed_style_sheet(this, QLatin1String(kWelcomeStyle));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(12);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("headerBar"));
    header->setFixedHeight(92);
    auto* hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(14, 12, 14, 12);
    hrow->setSpacing(12);
    auto* icon = new QLabel(header);
    icon->setPixmap(get_app_icon().pixmap(64, 64));
    icon->setFixedSize(64, 64);
    hrow->addWidget(icon);
    auto* htexts = new QVBoxLayout;
    htexts->setSpacing(2);
    htexts->addWidget(plain(QCoreApplication::translate("MainWindow", "Bienvenue sur Cuivrane"), "headerTitle", header));
    htexts->addWidget(plain(QCoreApplication::translate("WelcomeDialog", "Version locale : ") + version + QCoreApplication::translate("WelcomeDialog", " • Plateforme de gestion premium"), "headerSub",
                            header));
    hrow->addLayout(htexts, 1);
    auto* site = new QPushButton(QCoreApplication::translate("WelcomeDialog", "Site"), header);
    site->setObjectName(QStringLiteral("welcomeGhostBtn"));
    site->setFixedHeight(34);
    site->setAutoDefault(false);
    // Opens the site's address; the hint below shows only the host part of that same address.
    connect(site, &QPushButton::clicked, this, [] { ui::open_url(QUrl(base_site())); });
    hrow->addWidget(site, 0, Qt::AlignVCenter);
    main->addWidget(header);

    auto* hint = plain(QCoreApplication::translate("WelcomeDialog", "Cuivrane centralise vos outils : gestion, planning, inventaires, HACCP et bien plus.") +
                           QLatin1Char('\n') + QCoreApplication::translate("WelcomeDialog", "Voici les dernières informations publiées sur ") +
                           QUrl(base_site()).host() + QStringLiteral(" :"),
                       "welcomeHint", this, true);
    hint->setAlignment(Qt::AlignLeft);
    main->addWidget(hint);

    cards_row_ = new QHBoxLayout;
    cards_row_->setSpacing(12);
    // Placeholder items are non-null, so the first cards show the loading text with an Ouvrir
    // button for a link that was never set.
    auto loading = [](const QString& text) {
        auto item = std::make_shared<FeedItem>();
        item->title = QCoreApplication::translate("WelcomeDialog", "Chargement…");
        item->excerpt = text;
        return item;
    };
    // Kept as members so apply_feed can find and replace them; the colour is an "r,g,b" triple
    // that make_card splits to tint the pill.
    news_card_ = make_card(QCoreApplication::translate("WelcomeDialog", "Dernière actualité"), QStringLiteral("NEWS"), QStringLiteral("37,99,235"),
                           loading(QCoreApplication::translate("WelcomeDialog", "Récupération de la dernière actualité…")));
    update_card_ = make_card(QCoreApplication::translate("WelcomeDialog", "Dernière mise à jour"), QStringLiteral("MAJ"), QStringLiteral("124,58,237"),
                             loading(QCoreApplication::translate("WelcomeDialog", "Récupération de la dernière mise à jour…")));
    cards_row_->addWidget(news_card_, 1);
    cards_row_->addWidget(update_card_, 1);
    main->addLayout(cards_row_, 1);

    dont_show_ = new QCheckBox(QCoreApplication::translate("MainWindow", "Ne plus afficher ce message"), this);
    dont_show_->setToolTip(QCoreApplication::translate("MainWindow", "Si coché, cette fenêtre ne s'affichera plus tant que la version ne change pas"));
    main->addWidget(dont_show_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* go_on = new QPushButton(QCoreApplication::translate("MainWindow", "Continuer"), this);
    go_on->setObjectName(QStringLiteral("welcomePrimary"));
    go_on->setDefault(true);
    // Captures the version read at construction, so the marker records the version the page was
    // shown for. A failed write is only logged: the dialog still closes, and the page returns at
    // the next start.
    connect(go_on, &QPushButton::clicked, this, [this, version] {
        if (dont_show_->isChecked() && !splash::store_welcome_version(version))
            log::error(QStringLiteral("[splash] Impossible d’enregistrer le marqueur d’accueil"));
        accept();
    });
    buttons->addWidget(go_on);
    buttons->addStretch(1);
    main->addLayout(buttons);

    // The worker holds a weak pointer and its own share of the mailbox, never the dialog itself:
    // if the dialog is gone when the result comes, the QPointer test skips apply_feed.
    QPointer<WelcomeDialog> self(this);
    MailboxPtr mailbox = mailbox_;
    run_in_background([mailbox, self] {
        std::pair<FeedItemPtr, FeedItemPtr> result;
        try {
            result = fetch_latest_news_and_update();
        } catch (...) {
            result = {};
        }
        mailbox->post([self, result] {
            if (self) self->apply_feed(result.first, result.second);
        });
    });
}

// Closes the mailbox the worker still shares, before carrier_ is deleted with the dialog's other
// children.
WelcomeDialog::~WelcomeDialog() { mailbox_->close(); }

// Builds a card frame owned by the dialog; the caller places it in cards_row_. A null item gives
// the "Indisponible" text and no button.
QWidget* WelcomeDialog::make_card(const QString& title, const QString& pill, const QString& rgb,
                                  const FeedItemPtr& item) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("welcomeCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(plain(title, "welcomeCardTitle", card), 1);
    auto* p = plain(pill, "welcomePill", card);
    // The card's colour for the pill's text: a shade darker on a light
    // card, lightened on a dark one, so it reads on its own tint.
    QString ink = QStringLiteral("rgb(%1)").arg(rgb);
    // Example with 37,99,235: on a dark theme 37 becomes 37 + 218*6/10 = 167, on a light one
    // 37*4/5 = 29. A string that does not split into three parts keeps the raw colour as ink.
    const QStringList c = rgb.split(QLatin1Char(','));
    if (c.size() == 3) {
        const bool dark = ui::dark_theme_in_force();
        const auto shade = [dark](const QString& v) {
            const int n = v.trimmed().toInt();
            return QString::number(dark ? n + (255 - n) * 6 / 10 : n * 4 / 5);
        };
        ink = QStringLiteral("rgb(%1, %2, %3)").arg(shade(c[0]), shade(c[1]), shade(c[2]));
    }
    // Set on the label itself: the card colour at 12% opacity for the tint and 22% for the border,
    // with the computed ink for the text.
    p->setStyleSheet(QStringLiteral("#welcomePill { background: rgba(%1,0.12); border: 1px solid rgba(%1,0.22); "
                                    "color: %2; border-radius: 10px; padding: 4px 10px; font-weight: 900; "
                                    "font-size: 11px; }")
                         .arg(rgb, ink));
    top->addWidget(p, 0, Qt::AlignRight);
    col->addLayout(top);
    if (item) {
        col->addWidget(plain(_shorten(item->title, 95), "welcomeItemTitle", card, true));
        col->addWidget(plain(_shorten(item->excerpt, 160), "welcomeItemExcerpt", card, true));
        col->addStretch(1);
        {
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            auto* open = new QPushButton(QCoreApplication::translate("WelcomeDialog", "Ouvrir"), card);
            open->setObjectName(QStringLiteral("welcomeGhostBtn"));
            open->setFixedHeight(34);
            open->setAutoDefault(false);
            // The link is copied into the lambda, so the button no longer depends on item once the
            // card is built; an empty link makes the click do nothing.
            const QString link = item->link;
            connect(open, &QPushButton::clicked, card, [link] {
                if (!link.isEmpty()) ui::open_url(QUrl(link));
            });
            row->addWidget(open);
            col->addLayout(row);
        }
    } else {
        col->addWidget(plain(QCoreApplication::translate("WelcomeDialog", "Indisponible pour le moment."), "welcomeItemExcerpt", card, true));
        col->addStretch(1);
    }
    return card;
}

// Both new cards are built before the old ones go. The old ones are hidden and leave the layout at
// once, but are deleted through the event loop rather than on the spot.
void WelcomeDialog::apply_feed(const FeedItemPtr& news, const FeedItemPtr& update) {
    QWidget* new_news = make_card(QCoreApplication::translate("WelcomeDialog", "Dernière actualité"), QStringLiteral("NEWS"), QStringLiteral("37,99,235"), news);
    QWidget* new_update =
        make_card(QCoreApplication::translate("WelcomeDialog", "Dernière mise à jour"), QStringLiteral("MAJ"), QStringLiteral("124,58,237"), update);
    for (QWidget* old : {news_card_, update_card_}) {
        old->hide();
        cards_row_->removeWidget(old);
        old->deleteLater();
    }
    // Indexes 0 and 1 put the cards back in news-then-update order in front of anything else in
    // the row.
    cards_row_->insertWidget(0, new_news, 1);
    cards_row_->insertWidget(1, new_update, 1);
    news_card_ = new_news;
    update_card_ = new_update;
}

// Modal and on the stack: exec blocks until Continuer accepts or the window is closed.
void show_welcome_page() {
    WelcomeDialog dialog;
    dialog.exec();
}

// ---------------------------------------------------------------------------
// Splash

PremiumSplash::PremiumSplash(const QPixmap& base, const QString& app_name)
    : QSplashScreen(base, Qt::WindowStaysOnTopHint), title_(app_name), version_(splash::get_local_version()) {
    // A missing or unreadable logo leaves logo_ null, and drawContents then paints only the empty
    // logo box.
    logo_.load(QDir(program_dir()).filePath(QStringLiteral("ressources/logo.png")));
    // A click must not close the splash.
    setEnabled(false);
    // 16 ms ticks, about 60 a second, drive the shine, the dots and any step recorded by the log
    // sink.
    timer_ = new QTimer(this);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, &PremiumSplash::tick);
    timer_->start();
}

// Removes the sink whose lambda captures this before the object goes; nothing happens when it is
// already detached.
PremiumSplash::~PremiumSplash() { detach_log_sink(); }

// Swallows presses so the base class never hides the splash on a click, alongside the disabled
// state set in the constructor.
void PremiumSplash::mousePressEvent(QMouseEvent*) {}

// With the default 760-pixel width, shine_ climbs 6.5 per tick from -240 and wraps after passing
// 1000, which takes 191 ticks. dots_counter_ cycles through 120 ticks, and each dot count lasts 30
// of them.
void PremiumSplash::tick() {
    apply_pending_step();
    shine_ += 6.5;
    if (shine_ > width() + 240) shine_ = -240.0;
    dots_counter_ = (dots_counter_ + 1) % 120;
    repaint();
}

// Integer division of the 0..119 counter by 30 gives 0 to 3 dots.
QString PremiumSplash::dots() const { return QString(dots_counter_ / 30, QLatin1Char('.')); }

void PremiumSplash::stop_animations() {
    if (timer_->isActive()) timer_->stop();
}

// Blank step text falls back to "Démarrage", percent is clamped so 130 shows 100, and without
// secondary text the step's line from secondary_for_step is used. processEvents lets the change
// appear during blocking start-up work, and it can run a tick in between.
void PremiumSplash::set_progress(const QString& step_text, int percent, const QString* secondary) {
    step_ = step_text.trimmed().isEmpty() ? QStringLiteral("Démarrage") : step_text.trimmed();
    percent_ = std::clamp(percent, 0, 100);
    secondary_ = secondary ? secondary->trimmed() : splash::secondary_for_step(step_);
    repaint();
    QCoreApplication::processEvents();
}

void PremiumSplash::attach_log_sink() {
    // One sink at a time: sink_ is non-zero while attached.
    if (sink_) return;
    // Called inside the log's lock: only note the step; painting waits until
    // the log call has returned (apply_pending_step).
    sink_ = log::add_sink([this](log::Level level, const QString& formatted) {
        // Messages below Info are ignored. The text after the first ": ", or the whole line when
        // there is none, must equal a step name exactly, so other info lines never move the bar.
        if (static_cast<int>(level) < static_cast<int>(log::Level::Info)) return;
        const int colon = formatted.indexOf(QLatin1String(": "));
        const QString message = colon < 0 ? formatted : formatted.mid(colon + 2);
        if (!splash::startup_steps().contains(message)) return;
        // Only the latest step is kept: two steps logged between applications leave the later one.
        std::lock_guard<std::mutex> g(pending_mutex_);
        pending_step_ = message;
        has_pending_ = true;
    });
}

// Zeroing sink_ makes later calls, from the guard or the destructor, do nothing.
void PremiumSplash::detach_log_sink() {
    if (!sink_) return;
    log::remove_sink(sink_);
    sink_ = 0;
}

// The flag is cleared inside the lock before painting, so a tick run by set_progress's
// processEvents finds nothing to apply and does not repeat the step.
void PremiumSplash::apply_pending_step() {
    QString step;
    {
        std::lock_guard<std::mutex> g(pending_mutex_);
        if (!has_pending_) return;
        step = pending_step_;
        has_pending_ = false;
    }
    // The sink stores only listed texts, so the index is found here and the percentage follows the
    // weights.
    set_progress(step, splash::percent_for_step(splash::startup_steps().indexOf(step)));
}

// For the default 760x430 background: card width min(620, 668) = 620, height 290, placed at (70,
// 70); every later position is an offset from this card.
void PremiumSplash::drawContents(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int w = width(), h = height();
    const int card_w = std::min(620, int(w * 0.88));
    const int card_h = 290;
    const QRectF card((w - card_w) / 2.0, (h - card_h) / 2.0, card_w, card_h);

    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, 120));
    // Shadow: the same rounded card shifted 2 right and 6 down in translucent black, drawn first
    // so the card covers most of it.
    p->drawRoundedRect(card.translated(2, 6), 22, 22);
    p->setBrush(QColor(255, 255, 255, 26));
    p->setPen(QPen(QColor(255, 255, 255, 28), 1));
    p->drawRoundedRect(card, 22, 22);
    p->setPen(QPen(QColor(255, 255, 255, 36), 1));
    p->drawLine(QPointF(card.left() + 14, card.top() + 16), QPointF(card.right() - 14, card.top() + 16));

    const QRectF logo_box(card.left() + 22, card.top() + 22, 86, 86);
    p->setBrush(QColor(255, 255, 255, 32));
    p->setPen(QPen(QColor(255, 255, 255, 55), 1));
    p->drawRoundedRect(logo_box, 18, 18);
    if (!logo_.isNull()) {
        const QRectF inner = logo_box.adjusted(14, 14, -14, -14);
        // Scaled at each paint to fit the 58-pixel inner square (86 minus 14 on each side),
        // keeping its aspect ratio, then centred in it.
        const QPixmap scaled = logo_.scaled(inner.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p->drawPixmap(QPointF(inner.center().x() - scaled.width() / 2.0, inner.center().y() - scaled.height() / 2.0),
                      scaled);
    }

    const qreal text_left = logo_box.right() + 16;
    const qreal text_w = card.right() - 18 - text_left;
    QFont title_font(QStringLiteral("Segoe UI"), 18, QFont::Bold);
    p->setFont(title_font);
    p->setPen(QColor(255, 255, 255, 245));
    p->drawText(QRectF(text_left, card.top() + 26, text_w, 26), Qt::AlignLeft | Qt::AlignVCenter, title_);
    QFont small_bold(QStringLiteral("Segoe UI"), 10, QFont::Bold);
    p->setFont(small_bold);
    p->setPen(QColor(255, 255, 255, 160));
    p->drawText(QRectF(text_left, card.top() + 54, text_w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Plateforme de gestion & HACCP — édition Premium"));
    p->setPen(QColor(255, 255, 255, 145));
    // Shares the title's top row, right-aligned 18 pixels inside the card's right edge.
    p->drawText(QRectF(card.left(), card.top() + 24, card.width() - 18, 18), Qt::AlignRight | Qt::AlignVCenter,
                QStringLiteral("v") + version_);

    const qreal line_left = card.left() + 22;
    const qreal line_w = card.width() - 44;
    // The step line sits 22 below the logo box, at card top + 130; the secondary line follows 22
    // lower and the bar 52 lower.
    const qreal step_top = logo_box.bottom() + 22;
    p->setFont(QFont(QStringLiteral("Segoe UI"), 11, QFont::Bold));
    p->setPen(QColor(255, 255, 255, 220));
    p->drawText(QRectF(line_left, step_top, line_w, 20), Qt::AlignLeft | Qt::AlignVCenter, step_);
    p->drawText(QRectF(line_left, step_top, line_w, 20), Qt::AlignRight | Qt::AlignVCenter,
                QString::number(percent_) + QLatin1Char('%'));
    p->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    p->setPen(QColor(255, 255, 255, 150));
    p->drawText(QRectF(line_left, step_top + 22, line_w, 18), Qt::AlignLeft | Qt::AlignVCenter, secondary_ + dots());

    const QRectF bar(line_left, step_top + 52, line_w, 12);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(255, 255, 255, 28));
    p->drawRoundedRect(bar, 6, 6);
    // Example: the bar is 620 - 44 = 576 wide, so 66% fills 380.16 pixels; at 0% the fill,
    // gradient and shine are all skipped.
    const qreal fill_w = bar.width() * percent_ / 100.0;
    if (fill_w > 0.5) {
        const QRectF fill(bar.left(), bar.top(), fill_w, bar.height());
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, QColor(0x00, 0xb7, 0xff));
        g.setColorAt(0.55, QColor(0x00, 0x78, 0xd7));
        g.setColorAt(1, QColor(0x00, 0x5e, 0xa6));
        p->setBrush(g);
        p->drawRoundedRect(fill, 6, 6);
        p->save();
        QPainterPath clip;
        clip.addRoundedRect(fill, 6, 6);
        // The clip keeps the moving shine inside the filled part; save and restore drop it before
        // the footer text is drawn.
        p->setClipPath(clip);
        // shine_ is measured from the bar's left edge, so the 160-wide band enters from -240 and
        // leaves past the right side before wrapping.
        const QRectF shine(bar.left() + shine_, bar.top() - 30, 160, bar.height() + 60);
        QLinearGradient sg(shine.topLeft(), shine.bottomRight());
        sg.setColorAt(0, QColor(255, 255, 255, 0));
        sg.setColorAt(0.45, QColor(255, 255, 255, 55));
        sg.setColorAt(0.55, QColor(255, 255, 255, 110));
        sg.setColorAt(1, QColor(255, 255, 255, 0));
        p->fillRect(shine, sg);
        p->restore();
    }

    p->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    p->setPen(QColor(255, 255, 255, 110));
    p->drawText(QRectF(line_left, card.bottom() - 26, line_w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                title_ + QStringLiteral(" — Démarrage sécurisé"));
}

// Order: log system details, take or paint the background, show the splash, attach the sink, then
// walk the five steps with the remote lookup inside the third. The splash lives on this function's
// stack and is gone when it returns.
void show_splash_and_launch(QApplication& app, QWidget* main_window) {
    splash::set_application_identity();
    log::debug(QStringLiteral("🔹OS : ") + QSysInfo::prettyProductName() + QStringLiteral(" ") +
               QSysInfo::kernelVersion());
    {
        const QString host = QHostInfo::localHostName();
        // A blocking name lookup on the calling thread; its result is only logged, and a failure
        // just logs the error text.
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty())
            log::debug(QStringLiteral("🔹IP locale (") + host + QStringLiteral(") : ") +
                       info.addresses().first().toString());
        else
            log::debug(QStringLiteral("🔸IP locale impossible : ") + info.errorString());
    }

    std::future<QImage>& prepared = splash::prepared_background();
    // get() waits for a worker still painting and consumes the future; without prepare_background
    // the image is painted here.
    const QImage background = prepared.valid() ? prepared.get() : splash::paint_background();
    PremiumSplash splash_screen(QPixmap::fromImage(background), QStringLiteral("Cuivrane"));
    splash_screen.show();
    app.processEvents();

    // Declared after splash_screen, so it is destroyed first: on return or on an exception the
    // sink is removed and the timer stopped while the splash still exists.
    struct Guard {
        PremiumSplash& s;
        ~Guard() {
            s.detach_log_sink();
            s.stop_animations();
        }
    } guard{splash_screen};
    // Attached only once the splash is shown, so earlier log lines never reach it.
    splash_screen.attach_log_sink();

    const QStringList& steps = splash::startup_steps();
    // Logging the step feeds the sink, and applying it at once shows it without waiting for the
    // next tick.
    auto step = [&splash_screen](const QString& text) {
        log::info(text);
        splash_screen.apply_pending_step();
    };
    step(steps[0]);
    splash::stored_welcome_version();  // opens the marker store
    step(steps[1]);
    step(steps[2]);
    // The provider's answer is not used here; an exception is logged and start-up goes on to the
    // next step.
    if (remote_version_provider()) {
        try {
            remote_version_provider()();
        } catch (...) {
            log::exception(QStringLiteral("[splash] version distante"));
        }
    }
    step(steps[3]);
    step(steps[4]);
    // Stopped before finish or close, so no tick repaints during the hand-over to the window.
    splash_screen.stop_animations();
    // The window is shown by start-up once this returns; waiting here for it
    // to be exposed would only hold the start for the toolkit's time-out.
    if (main_window && main_window->isVisible())
        splash_screen.finish(main_window);
    else
        splash_screen.close();
}

}  // namespace cuivrane
