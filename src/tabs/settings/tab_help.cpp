/*
 * Builds the settings page inside a scroll area: a header band, then the preferences,
 * establishment, system, information and debug cards, each titled through _wrap_card_title. Each
 * combo box and the autostart box saves its value through save_setting and then asks the main
 * window, reached as WindowServices, to follow; a missing window or a failing call is only logged.
 * A two-second timer calls refresh_system_info, which draws on the SystemInfoReader held in
 * reader_. The page sheet kPageStyle, filled in with the theme's colours, is applied before any
 * child exists, and the establishment and SMTP summaries are redrawn after their dialogs save.
 */
#include "tabs/settings/tab_help.h"

#include "base/app_paths.h"
#include "platform/autostart.h"
#include "base/settings_manager.h"
#include "tabs/settings/app_settings_store.h"
#include "tabs/settings/etablissement_dialog.h"
#include "tabs/settings/settings_page_model.h"
#include "tabs/settings/smtp_settings_dialog.h"
#include "tabs/settings/system_info.h"
#include "ui/dialogs.h"
#include "ui/resource_path.h"
#include "ui/theme_look.h"
#include "ui/window_services.h"
#include "utils/atomic_file.h"
#include "base/encrypted_log.h"
#include "utils/log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace cuivrane {

namespace {

// Every message from this page carries the [HelpTab] prefix.
void log_info(const QString& m) { log::info(QStringLiteral("[HelpTab] ") + m); }
void log_warning(const QString& m) { log::warning(QStringLiteral("[HelpTab] ") + m); }
void log_error(const QString& m) { log::error(QStringLiteral("[HelpTab] ") + m); }

// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* const kPageStyle = R"(
HelpTab, QScrollArea, QWidget#helpContent { background: ${bg}; font-size: 10pt; }
QGroupBox { border: 1px solid ${card_border}; border-radius: 18px; background: ${surface}; margin-top: 12px; margin-bottom: 12px; }
QGroupBox[cardbody="true"] { margin-top: 0px; }
QLabel#cardTitle { font-size: 14pt; font-weight: 900; color: ${text}; background: ${surface}; border-radius: 12px; padding: 4px 12px; margin-left: 18px; }
QFrame#accentLine { border: none; min-height: 2px; max-height: 2px;
  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(0,120,215,0.05), stop:0.5 rgba(0,120,215,0.9), stop:1 rgba(0,120,215,0.05)); }
QGroupBox[subcard="true"] { border: 1px solid ${line}; border-radius: 16px; background: ${surface_alt}; margin-top: 18px; padding-top: 8px; }
QGroupBox[subcard="true"]::title { subcontrol-origin: margin; left: 14px; padding: 2px 10px; font-size: 11.5pt; font-weight: 900; color: ${text}; background: ${surface}; border-radius: 10px; }
QPushButton { border-radius: 14px; font-weight: 900; min-height: 38px; min-width: 150px; padding: 0 14px; background: ${soft_btn_bg}; color: ${text}; border: 1px solid ${soft_btn_border}; }
QPushButton:hover { background: ${soft_btn_hover}; }
QPushButton#btnPrimary { background: ${accent}; color: ${on_accent}; border: none; }
QPushButton#btnPrimary:hover { background: ${accent_hover}; }
QPushButton#btnPrimary:pressed { background: ${accent_pressed}; }
QPushButton#btnDanger { background: ${danger_bg}; color: ${danger_strong}; border: 1px solid ${danger_border}; }
QPushButton:disabled { background: ${btn_disabled_bg}; color: ${btn_disabled_text}; border: none; }
QLabel#sysSmall { color: ${text_2}; font-size: 9.2pt; }
QProgressBar#softProgress { border: 1px solid ${card_border}; border-radius: 8px; background: ${chip_bg}; color: ${text}; text-align: center; font-size: 9pt; }
QProgressBar#softProgress::chunk { background: ${accent}; border-radius: 8px; }
QLabel#badge { border-radius: 10px; padding: 3px 10px; font-size: 9pt; font-weight: 900; }
QLabel#badge[kind="info"] { background: ${info_bg}; color: ${info_text}; }
QLabel#badge[kind="ok"] { background: ${ok_bg}; color: ${ok_text}; }
QLabel#badge[kind="warn"] { background: ${warn_bg}; color: ${warn_text}; }
QLabel#badge[kind="danger"] { background: ${danger_bg}; color: ${danger_text}; }
QLabel#badge[kind="neutral"] { background: ${chip_bg}; color: ${text_2}; }
QComboBox, QLineEdit { border: 1px solid ${input_border}; border-radius: 14px; padding: 4px 12px; min-height: 36px; background: ${input_bg}; color: ${text}; }
QComboBox:focus, QLineEdit:focus { border: 1px solid ${input_focus}; }
QComboBox QAbstractItemView { background: ${popup_bg}; color: ${text}; selection-background-color: ${accent}; selection-color: ${on_accent}; }
QWidget#cardInner, QWidget#badgeBand { background: transparent; }
QLabel#prefCaption { font-size: 10.5pt; font-weight: 900; color: ${text}; }
QLabel#etabSummary { color: ${text_2}; font-weight: 800; }
)";

// One combo entry: the text shown, the stored value, and an optional icon file name that is null
// for none.
struct Choice {
    const char* text;
    const char* value;
    const char* icon;
};

// Each item keeps its value as item data, which select_value looks up and the change handlers
// read. An icon that does not resolve to an existing file gives a text-only item rather than a
// blank icon.
QComboBox* make_choice(QWidget* parent, const char* object_name, std::initializer_list<Choice> choices) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(object_name));
    box->setMinimumHeight(36);
    for (const Choice& c : choices) {
        const QString icon = c.icon ? working_dir_resource(QLatin1String(c.icon)) : QString();
        if (!icon.isEmpty() && QFile::exists(icon)) box->addItem(QIcon(icon), QString::fromUtf8(c.text), QString::fromUtf8(c.value));
        else box->addItem(QString::fromUtf8(c.text), QString::fromUtf8(c.value));
    }
    return box;
}

// A stored value outside the list leaves the list on its first entry.
void select_value(QComboBox* box, const QString& value) {
    const int i = box->findData(value);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

// A caption above the field that `make_field` builds inside the returned widget.
template <class MakeField>
QWidget* labelled(QWidget* parent, const QString& caption, MakeField make_field) {
    // Named cardInner so the sheet gives it a transparent background; the field is parented to
    // this widget and sits under a centred caption.
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("cardInner"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* label = new QLabel(caption, w);
    label->setObjectName(QStringLiteral("prefCaption"));
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    v->addWidget(make_field(w));
    return w;
}

// The layout comes back through the out-parameter. Wide cards get margins of 16, 18, 16, 16 and
// spacing of 12; the others keep the default margins with spacing of 10.
QGroupBox* card_box(QWidget* parent, QVBoxLayout** layout, bool wide_margins) {
    auto* box = new QGroupBox(parent);
    *layout = new QVBoxLayout(box);
    if (wide_margins) (*layout)->setContentsMargins(16, 18, 16, 16);
    (*layout)->setSpacing(wide_margins ? 12 : 10);
    return box;
}

QPushButton* primary_button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("btnPrimary"));
    // The action property says what the button does; the object name is the same on every primary
    // button, for the btnPrimary style.
    b->setProperty("action", QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Windows starts the program from its Run key; elsewhere an autostart entry
// starts it with the desktop session, whatever the system is called.
QString autostart_text() {
#ifdef Q_OS_WIN
    return QStringLiteral("Lancer l'application au démarrage de Windows");
#else
    return QStringLiteral("Lancer l'application au démarrage de la session");
#endif
}

}  // namespace

HelpTab::HelpTab(QWidget* main_window, QWidget* parent) : QWidget(parent), main_window_(main_window) {
    setObjectName(QStringLiteral("HelpTab"));
    // The reader must exist before setup_ui, which ends by refreshing the system card.
    reader_ = std::make_unique<SystemInfoReader>();
    setup_ui();
    sys_timer_ = new QTimer(this);
    sys_timer_->setObjectName(QStringLiteral("sysTimer"));
    // Every two seconds; inside, the reader reads the graphics load far less often.
    sys_timer_->setInterval(2000);
    connect(sys_timer_, &QTimer::timeout, this, &HelpTab::refresh_system_info);
    sys_timer_->start();
}

HelpTab::~HelpTab() = default;

void HelpTab::set_system_reader(std::unique_ptr<SystemInfoReader> reader) {
    // Replaces the reader and redraws at once, so the card does not wait for the next timer tick.
    reader_ = std::move(reader);
    refresh_system_info();
}

QFrame* HelpTab::_accent_line() {
    auto* line = new QFrame();
    line->setObjectName(QStringLiteral("accentLine"));
    // Two pixels tall and as wide as the card, matching the accentLine rule of the sheet.
    line->setFixedHeight(2);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// Called on the card before it is filled: moving a filled card into the
// wrapper would match its whole tree against the style sheets once more.
QWidget* HelpTab::_wrap_card_title(const QString& title, QGroupBox* card) {
    // The wrapper takes the card's parent, so the card must already have one. The card's own title
    // is cleared and the cardbody property drops its top margin, with the label above taking the
    // title's place.
    auto* w = new QWidget(card->parentWidget());
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* label = new QLabel(title, w);
    label->setObjectName(QStringLiteral("cardTitle"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    v->addWidget(label);
    card->setTitle(QString());
    card->setProperty("cardbody", true);
    v->addWidget(card);
    return w;
}

QProgressBar* HelpTab::_build_progress() {
    auto* bar = new QProgressBar();
    bar->setObjectName(QStringLiteral("softProgress"));
    // A fixed 0 to 100 range, fed with the view's percentages.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setFixedHeight(14);
    return bar;
}

void HelpTab::setup_ui() {
    own_style_ = QString::fromUtf8(kPageStyle);
    // Styled before its children exist, so each is matched against the sheets once.
    const Settings settings = load_settings();
    // The stored theme, light by default, fills in the sheet's colours; etab_summary_ does not
    // exist yet, so apply_theme only styles.
    apply_theme(settings_string(settings, "theme", QStringLiteral("light")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("helpContent"));
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);
    column->setContentsMargins(12, 12, 12, 12);

    // Header band.
    auto* header = new QFrame(content);
    header->setObjectName(QStringLiteral("helpHeader"));
    header->setFixedHeight(82);
    ui::set_themed_style_sheet(header, QStringLiteral(
        "QFrame#helpHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${banner_a}, stop:1 ${banner_b});"
        " border-radius: 12px; } QFrame#helpHeader QLabel { background: transparent; color: ${on_accent}; }"));
    auto* shadow = new QGraphicsDropShadowEffect(header);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 5);
    header->setGraphicsEffect(shadow);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(14, 10, 14, 10);
    auto* logo = new QLabel(header);
    // A missing logo leaves an empty 60 by 60 square, so the title stays in place.
    const QPixmap pix(working_dir_resource(QStringLiteral("logo2.png")));
    if (!pix.isNull()) logo->setPixmap(pix.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(60, 60);
    hl->addWidget(logo);
    auto* title = new QLabel(QStringLiteral("<h2 style='margin:0; color:white;'>Paramètres</h2>"), header);
    title->setObjectName(QStringLiteral("helpTitle"));
    hl->addWidget(title);
    hl->addStretch(1);
    column->addWidget(header);

    // Preferences.
    QVBoxLayout* pl = nullptr;
    auto* prefs = card_box(content, &pl, true);
    column->addWidget(_wrap_card_title(QStringLiteral("⚙️  Paramètres"), prefs));
    pl->addWidget(_accent_line());
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    // Each lambda stores its combo box in a member while labelled places it.
    row->addWidget(labelled(prefs, QStringLiteral("Langue"), [this](QWidget* host) {
        return language_ = make_choice(host, "languageCombo", {{"Français", "fr", "fr_flag.png"}, {"Anglais", "en", "en_flag.png"}});
    }));
    row->addWidget(labelled(prefs, QStringLiteral("Thème"), [this](QWidget* host) {
        return theme_ = make_choice(host, "themeCombo", {{"Clair", "light", "sun.png"}, {"Sombre", "dark", "moon.png"}});
    }));
    row->addWidget(labelled(prefs, QStringLiteral("Devise"), [this](QWidget* host) {
        return devise_ = make_choice(host, "deviseCombo", {{"Euro (€)", "€", nullptr}, {"Dollar ($)", "$", nullptr}, {"Livre (£)", "£", nullptr}});
    }));
    row->addWidget(labelled(prefs, QStringLiteral("Menu"), [this](QWidget* host) {
        return menu_ = make_choice(host, "menuCombo", {{"Gauche", "left", nullptr}, {"Droite", "right", nullptr}});
    }));
    // Stored values are selected before the handlers are connected, so setting the starting state
    // saves nothing and calls no window.
    select_value(language_, settings_string(settings, "language", QStringLiteral("fr")));
    select_value(theme_, settings_string(settings, "theme", QStringLiteral("light")));
    select_value(devise_, settings_string(settings, "devise", QStringLiteral("€")));
    select_value(menu_, settings_string(settings, "menu_position", QStringLiteral("left")));
    pl->addLayout(row);
    connect(language_, qOverload<int>(&QComboBox::currentIndexChanged), this, &HelpTab::change_language);
    connect(theme_, qOverload<int>(&QComboBox::currentIndexChanged), this, &HelpTab::change_theme);
    connect(devise_, qOverload<int>(&QComboBox::currentIndexChanged), this, &HelpTab::change_devise);
    connect(menu_, qOverload<int>(&QComboBox::currentIndexChanged), this, &HelpTab::change_menu_position);

    autostart_ = new QCheckBox(autostart_text(), prefs);
    autostart_->setObjectName(QStringLiteral("autostartCheck"));
    // Checked before stateChanged is connected, for the same reason.
    autostart_->setChecked(settings_bool(settings, "auto_start", false));
    connect(autostart_, &QCheckBox::stateChanged, this, &HelpTab::change_autostart);
    pl->addWidget(autostart_, 0, Qt::AlignLeft);

    auto* smtp_row = new QHBoxLayout();
    smtp_row->setSpacing(10);
    smtp_summary_ = new QLabel(prefs);
    smtp_summary_->setObjectName(QStringLiteral("sysSmall"));
    smtp_summary_->setProperty("role", QStringLiteral("smtpSummary"));
    // Plain text, so nothing in the account fields is read as markup.
    smtp_summary_->setTextFormat(Qt::PlainText);
    smtp_summary_->setWordWrap(true);
    smtp_row->addWidget(smtp_summary_, 1);
    auto* smtp_button = primary_button(prefs, QStringLiteral("Configurer SMTP…"), "smtp");
    connect(smtp_button, &QPushButton::clicked, this, &HelpTab::open_smtp_dialog);
    smtp_row->addWidget(smtp_button);
    pl->addLayout(smtp_row);

    // Establishment.
    QVBoxLayout* el = nullptr;
    auto* etab = card_box(content, &el, true);
    column->addWidget(_wrap_card_title(QStringLiteral("🏠  Établissement"), etab));
    el->addWidget(_accent_line());
    etab_summary_ = new QLabel(etab);
    etab_summary_->setObjectName(QStringLiteral("etabSummary"));
    // Rich text, because the summary HTML carries the theme's muted colour.
    etab_summary_->setTextFormat(Qt::RichText);
    etab_summary_->setWordWrap(true);
    el->addWidget(etab_summary_);
    auto* er = new QHBoxLayout();
    er->addStretch(1);
    auto* etab_button = primary_button(etab, QStringLiteral("Modifier l’établissement"), "etablissement");
    connect(etab_button, &QPushButton::clicked, this, &HelpTab::open_etablissement_dialog);
    er->addWidget(etab_button);
    el->addLayout(er);

    // System.
    column->addWidget(build_system_card(content));

    // Information.
    QVBoxLayout* il = nullptr;
    auto* info = card_box(content, &il, false);
    column->addWidget(_wrap_card_title(QStringLiteral("ℹ️  Informations"), info));
    il->addWidget(_accent_line());
    QString version = QStringLiteral("—");
    // Without a WindowServices main window, or with an empty version, the label shows a dash; the
    // version is HTML-escaped because the label is rich text.
    if (auto* window = qobject_cast<WindowServices*>(main_window_.data())) {
        const QString local = window->local_version();
        if (!local.isEmpty()) version = local;
    }
    version_ = new QLabel(QStringLiteral("<b>Version :</b> ") + version.toHtmlEscaped(), info);
    version_->setObjectName(QStringLiteral("versionLabel"));
    version_->setTextFormat(Qt::RichText);
    version_->setAlignment(Qt::AlignCenter);
    il->addWidget(version_);

    // Debug.
    QVBoxLayout* dl = nullptr;
    auto* debug = card_box(content, &dl, false);
    column->addWidget(_wrap_card_title(QStringLiteral("🐞  Debug"), debug));
    dl->addWidget(_accent_line());
    auto* desc = new QLabel(
        QStringLiteral("Cette section vous permet de télécharger le dernier fichier de logs généré par l'application. "
                       "<br><b>Ce document, destiné exclusivement à l'équipe de Cuivrane, facilite le débogage.</b>"),
        debug);
    desc->setTextFormat(Qt::RichText);
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignCenter);
    dl->addWidget(desc);
    auto* logs_button = primary_button(debug, QStringLiteral("Télécharger les dernières logs"), "logs");
    connect(logs_button, &QPushButton::clicked, this, &HelpTab::download_logs);
    dl->addWidget(logs_button, 0, Qt::AlignCenter);

    column->addStretch(1);

    // Content is filled in only once every widget these refreshers touch exists.
    refresh_system_info();
    refresh_etablissement_summary();
    refresh_smtp_summary();
    _update_sys_cards_layout();
}

QSize HelpTab::sizeHint() const {
    // The largest hint a scroll area gives, whatever its content.
    const int h = scroll_->fontMetrics().height();
    // Example: a 16-pixel font line gives 576 by 384.
    return QSize(36 * h, 24 * h);
}

QSize HelpTab::minimumSizeHint() const { return scroll_->minimumSizeHint(); }

void HelpTab::apply_theme(const QString& theme) {
    // Restyles this page with its own sheet for the given theme, then redraws the establishment
    // summary in that theme's muted colour; the guard covers the call made before the summary
    // exists.
    ui::set_themed_style_sheet(this, own_style_, true, theme);
    // The profile's captions carry a colour of the theme.
    if (etab_summary_)
        etab_summary_->setText(etablissement_summary_html(load_etablissement_info(), ui::theme_colour("muted", theme).name()));
}

void HelpTab::_soft_status(const QString& text) {
    // Shown for 2.5 seconds in the main window's status bar; with no QMainWindow or no bar the
    // text goes to the log instead.
    if (auto* window = qobject_cast<QMainWindow*>(main_window_.data())) {
        if (QStatusBar* bar = window->statusBar()) {
            bar->showMessage(text, 2500);
            return;
        }
    }
    log_info(text);
}

// Runs call on the main window when it offers WindowServices, and does nothing otherwise. A
// std::exception thrown by the call is logged as a warning after failure_prefix and goes no
// further.
void HelpTab::call_window(const std::function<void(WindowServices&)>& call, const QString& failure_prefix) {
    auto* window = qobject_cast<WindowServices*>(main_window_.data());
    if (!window) return;
    try {
        call(*window);
    } catch (const std::exception& e) {
        log_warning(failure_prefix + QString::fromUtf8(e.what()));
    }
}

void HelpTab::save_setting(const char* key, const QVariant& value) {
    // Settings are loaded afresh and the whole set is saved back, so each change keeps the other
    // keys as stored. Booleans stay booleans; any other variant is stored as its string.
    Settings s = load_settings();
    if (value.type() == QVariant::Bool) s[key] = value.toBool();
    else s[key] = value.toString().toStdString();
    save_settings(s);
}

void HelpTab::change_language() {
    const QString value = language_->currentData().toString();
    // English is refused: the box goes back to French with its signals blocked, so this handler
    // does not run again, and nothing is saved.
    if (value == QLatin1String("en")) {
        log_warning(QStringLiteral("Langue EN non dispo: rollback FR."));
        const QSignalBlocker block(language_);
        select_value(language_, QStringLiteral("fr"));
        _soft_status(QStringLiteral("Langue indisponible"));
        return;
    }
    save_setting("language", value);
    call_window([](WindowServices& w) { w.update_translations(); }, QStringLiteral("update_translations failed: "));
}

void HelpTab::change_theme() {
    const QString value = theme_->currentData().toString();
    // The dark theme is refused the same way, going back to light without saving.
    if (value == QLatin1String("dark")) {
        log_warning(QStringLiteral("Thème sombre non dispo: rollback light."));
        const QSignalBlocker block(theme_);
        select_value(theme_, QStringLiteral("light"));
        _soft_status(QStringLiteral("Thème indisponible"));
        return;
    }
    save_setting("theme", value);
    // This page is restyled before the main window is given the same value.
    apply_theme(value);
    call_window([&value](WindowServices& w) { w.set_theme(value); }, QStringLiteral("set_theme failed: "));
}

void HelpTab::change_devise() {
    save_setting("devise", devise_->currentData().toString());
    call_window([](WindowServices& w) { w.refresh_tabs(); }, QStringLiteral("refresh_tabs failed: "));
}

void HelpTab::change_menu_position() {
    QString value = menu_->currentData().toString();
    // Any value other than left or right is saved as left.
    if (value != QLatin1String("left") && value != QLatin1String("right")) value = QStringLiteral("left");
    save_setting("menu_position", value);
    auto* window = qobject_cast<WindowServices*>(main_window_.data());
    if (!window) return;
    try {
        window->set_menu_position(value);
    } catch (const std::exception&) {
        try {
            window->refresh_tabs();
        } catch (const std::exception&) {
        }
    }
}

void HelpTab::change_autostart(int state) {
    // A partially checked state counts as on. The setting is saved before the startup entry
    // changes, whether or not that change then succeeds.
    const bool on = state != Qt::Unchecked;
    save_setting("auto_start", on);
    if (on) {
        try {
            add_to_startup(QCoreApplication::applicationFilePath());
            log_info(QStringLiteral("Autostart ajouté."));
        } catch (const std::exception& e) {
            log_warning(QStringLiteral("Autostart add failed: ") + QString::fromUtf8(e.what()));
        }
    } else if (remove_from_startup()) {
        log_info(QStringLiteral("Autostart retiré."));
    }
}

void HelpTab::refresh_smtp_summary() {
    try {
        // If the account cannot be read, the previous summary stays and the error is logged.
        smtp_summary_->setText(smtp_summary_text(load_smtp_account_fields()));
    } catch (const std::exception& e) {
        log_warning(QStringLiteral("SMTP summary: ") + QString::fromUtf8(e.what()));
    }
}

void HelpTab::open_smtp_dialog() {
    // The summary is redrawn only when the dialog was accepted.
    if (open_smtp_settings_dialog(this)) {
        refresh_smtp_summary();
        _soft_status(QStringLiteral("SMTP enregistré"));
    }
}

void HelpTab::refresh_etablissement_summary() {
    etab_summary_->setText(etablissement_summary_html(load_etablissement_info(), ui::theme_colour("muted").name()));
}

void HelpTab::open_etablissement_dialog() {
    QMap<QString, QString> values = load_etablissement_info();
    // A refused or failed save opens the dialog again on what was typed.
    for (;;) {
        EtablissementDialog dialog(this, values);
        if (dialog.exec() != QDialog::Accepted) return;
        values = dialog.get_data();
        // The address is checked before any write, so a refused address saves nothing.
        if (!etablissement_email_acceptable(values.value(QStringLiteral("email")))) {
            log_warning(QStringLiteral("Email établissement invalide (format)."));
            _soft_status(QStringLiteral("Email invalide"));
            ui::show_warning(this, QStringLiteral("Établissement"),
                             QStringLiteral("L’adresse email de l’établissement n’est pas valide."));
            continue;
        }
        try {
            save_etablissement_info(values);
        } catch (const std::exception& e) {
            log_error(QStringLiteral("Impossible d'enregistrer l'établissement : ") + QString::fromUtf8(e.what()));
            _soft_status(QStringLiteral("Erreur établissement"));
            ui::show_critical(this, QStringLiteral("Établissement"),
                              QStringLiteral("Impossible d'enregistrer l'établissement : ") + QString::fromUtf8(e.what()));
            continue;
        }
        log_info(QStringLiteral("Établissement enregistré dans app_settings.ini."));
        refresh_etablissement_summary();
        _soft_status(QStringLiteral("Établissement mis à jour"));
        call_window([](WindowServices& w) { w.refresh_tabs(); }, QStringLiteral("refresh_tabs failed: "));
        return;
    }
}

void HelpTab::download_logs() {
    _soft_status(QStringLiteral("Actualisation…"));
    try {
        // The newest file in the log folder with the log prefix; when there is none, a status is
        // shown and no chooser opens.
        const QString newest = newest_log_file(get_log_dir(), log_file_prefix());
        if (newest.isEmpty()) {
            log_warning(QStringLiteral("Aucun fichier de log trouvé."));
            _soft_status(QStringLiteral("Aucune log"));
            return;
        }
        QFile file(newest);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        // The file is read whole before the save chooser opens, so the copy is what existed when
        // the button was pressed. Any thrown error, including a failed open, is logged and shown
        // as Erreur logs.
        const QByteArray bytes = file.readAll();
        file.close();
        const QString target = ui::get_save_file_name(this, QStringLiteral("Enregistrer les logs"),
                                                      QStringLiteral("debug-logs.txt"),
                                                      QStringLiteral("Text Files (*.txt);;All Files (*)"));
        if (target.isEmpty()) {
            _soft_status(QStringLiteral("Prêt"));
            return;
        }
        // Written through write_file_atomically rather than straight to the target.
        write_file_atomically(target, bytes);
        log_info(QStringLiteral("Logs exportées: ") + target);
        _soft_status(QStringLiteral("Logs exportées"));
    } catch (const std::exception& e) {
        log_error(QStringLiteral("Impossible d'enregistrer les logs : ") + QString::fromUtf8(e.what()));
        _soft_status(QStringLiteral("Erreur logs"));
    }
}

void HelpTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rearranges the system cards for the new width after the base handling.
    _update_sys_cards_layout();
}

}  // namespace cuivrane
