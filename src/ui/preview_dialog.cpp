/*
 * Builds and runs the article preview dialog. The constructor lays out the hero label, an accent
 * bar and a stacked area, with the shimmer at index 0 and the web view or a text browser after it.
 * It shows a first document at once, either from the preview cache or as a loading placeholder,
 * and then starts a background load. The worker fetches the page, picks a hero image and builds
 * the final document. It posts each result through the mailbox as an emit on the _PreviewSignals
 * carrier, whose signals are connected to the dialog's _ui methods. The _done flag lets only the
 * first of content, failure or watchdog timeout replace the document; a failure of the web engine
 * swaps in the text browser, and a shared atomic flag tells the worker which document form to
 * build.
 */
#include "ui/preview_dialog.h"

#include "ui/dialogs.h"
#include "ui/feed_images.h"
#include "ui/theme_look.h"
#include "ui/web_module.h"
#include "utils/article_content.h"
#include "utils/clock.h"
#include "base/install_config.h"
#include "utils/http_client.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace cuivrane {

using namespace news_feed;


namespace {


// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* const kDialogStyle = R"(
QDialog { background: ${bg}; }
#PreviewHero { background: ${chip_bg}; border: 1px solid ${card_border}; border-radius: 16px; color: ${muted}; font-weight: 900; }
#PreviewContentWrap { background: ${surface}; border: 1px solid ${card_border}; border-radius: 16px; }
#SkeletonShimmer { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${chip_bg}, stop:0.5 ${surface_alt}, stop:1 ${chip_bg}); }
#PreviewWeb { border: none; border-radius: 16px; background: ${surface}; }
#PreviewBrowser { border: none; border-radius: 16px; background: ${surface}; color: ${text}; padding: 12px; }
#btnPrimary { background: ${accent}; color: ${on_accent}; border: none; border-radius: 14px; padding: 10px 18px; font-weight: 900; min-width: 240px; }
#btnPrimary:hover { background: ${accent_hover}; }
#btnPrimary:pressed { background: ${accent_pressed}; }
#btnGhost { background: ${surface}; color: ${text}; border: 1px solid ${card_border}; border-radius: 14px; padding: 10px 18px; font-weight: 900; min-width: 140px; }
#btnGhost:hover { background: ${surface_alt}; }
#btnGhost:pressed { background: ${faint}; }
)";

// A colour of the theme in force, as the documents write it.
QString ink(const char* role) { return ui::theme_colour(QLatin1String(role)).name(); }

QString html_escape(const QString& text) { return text.toHtmlEscaped(); }

// A single factory for the whole process, held in a function-local static; while it is empty,
// make_web_view asks the web module instead.
std::function<web::PreviewView*(QWidget*)>& view_factory() {
    static std::function<web::PreviewView*(QWidget*)> factory;
    return factory;
}

// The web view, or nullptr (with the reason logged) when the engine cannot
// be loaded or started here.
web::PreviewView* make_web_view(QWidget* parent) {
    // Only std::exception is caught; a factory that returns nullptr gives nullptr without a log
    // line.
    try {
        if (view_factory()) return view_factory()(parent);
        return web::module().create_preview_view(parent);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Aperçu] Vue web indisponible : ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// How long a new document takes to fade in.
constexpr int kFadeMs = 240;

// Updates get one accent and every other kind gets the other; the value colours both the dialog's
// accent bar and the accent strip inside each document.
QString accent_for(const QString& kind) {
    return kind == QLatin1String("updates") ? QStringLiteral("#7c3aed") : QStringLiteral("#0078d7");
}

// The placeholder body of the first document, in the theme's muted colour and translated at each
// call.
QString loading_content() {
    return QStringLiteral("<p style='text-align:center;color:%1;font-weight:800;margin:8px 0;'>").arg(ink("muted")) +
           QCoreApplication::translate("PreviewDialog", "Chargement de l’article…") + QStringLiteral("</p>");
}

// The feed's escaped excerpt as one paragraph, used when no article text is extracted or when the
// full document exceeds the size limit.
QString excerpt_content(const FeedItem& item) {
    return QStringLiteral("<p>") + html_escape(item.excerpt) + QStringLiteral("</p>");
}

}  // namespace

namespace preview_testing {
// Moving an empty function back in makes make_web_view use the web module again.
void set_view_factory(std::function<web::PreviewView*(QWidget*)> factory) { view_factory() = std::move(factory); }
}  // namespace preview_testing

// Only the value "text", after trimming and lowercasing, selects the text browser, so " Text "
// does too; a missing setting reads as "web", and any other value keeps the web view.
bool preview_uses_text_browser() {
    return install_setting(QStringLiteral("preview_engine"), QStringLiteral("web")).trimmed().toLower() ==
           QLatin1String("text");
}

// Returns the first category that is not blank, trimmed, or an empty string when every category is
// blank or there are none; the document shows that case as a dash.
QString _first_category(const FeedItem& item) {
    for (const QString& c : item.categories)
        if (!c.trimmed().isEmpty()) return c.trimmed();
    return QString();
}

// Builds a whole document: an accent strip, four cards (date, first category, type, version), the
// escaped title and the content. With simple_mode it uses tables the text browser can lay out;
// otherwise it uses a CSS grid document that fades itself in, for the web view.
QString _build_preview_engine_html(const FeedItem& item, const QString& content, const QString& kind,
                                   bool simple_mode) {
    const QString dash = QStringLiteral("—");
    const QString date = html_escape(item.date_text.isEmpty() ? dash : item.date_text);
    const QString category = html_escape(_first_category(item).isEmpty() ? dash : _first_category(item));
    const QString type = html_escape(kind == QLatin1String("updates") ? QCoreApplication::translate("PreviewDialog", "Mise à jour") : QCoreApplication::translate("PreviewDialog", "Actualité"));
    // When _extract_version gives "2.3", the card reads "v2.3"; an empty result shows the dash.
    const QString version_number = _extract_version(item.title);
    const QString version = html_escape(version_number.isEmpty() ? dash : QStringLiteral("v") + version_number);
    const QString title = html_escape(item.title);
    const QString accent = accent_for(kind);
    // The content goes in as markup, not escaped, after article::remove_media.
    const QString body = article::remove_media(content);
    // The labels are escaped where they are used below; the values were escaped above.
    const QString labels[4] = {QCoreApplication::translate("PreviewDialog", "Publié le"), QCoreApplication::translate("PreviewDialog", "Catégorie"), QCoreApplication::translate("PreviewDialog", "Type"), QCoreApplication::translate("PreviewDialog", "Version")};
    const QString values[4] = {date, category, type, version};

    // The text browser supports only a subset of HTML and CSS, so fixed-width nested tables stand
    // in for the grid.
    if (simple_mode) {
        QString cells;
        for (int i = 0; i < 4; ++i)
            cells += QStringLiteral("<td width='25%' valign='top'><table width='100%' cellpadding='10' "
                                    "style='background:%3;border:1px solid %4;border-radius:10px;'><tr>"
                                    "<td align='center'><b>%1</b><br>%2</td></tr></table></td>")
                         .arg(html_escape(labels[i]), values[i], ink("surface_alt"), ink("card_border"));
        // A single arg call with several arguments substitutes in one pass, so a %-sequence inside
        // the title or body is not replaced again.
        return QStringLiteral(
                   "<html><head><meta charset='utf-8'></head>"
                   "<body style='margin:0;padding:0;background:%5;color:%6;font-family:\"Segoe UI\",Arial,sans-serif;"
                   "font-size:13px;line-height:1.6;'>"
                   "<div style='max-width:980px;margin:0 auto;padding:12px 14px 22px 14px;'>"
                   "<div style='height:6px;border-radius:6px;background:%1;margin-bottom:12px;'></div>"
                   "<table width='100%' cellspacing='8' cellpadding='0' border='0'><tr>%2</tr></table>"
                   "<div style='margin-top:12px;background:%5;border:1px solid %7;border-radius:12px;"
                   "padding:14px;'>"
                   "<div style='text-align:center;font-size:20px;font-weight:800;margin:2px 0 12px 0;'>%3</div>"
                   "%4</div></div></body></html>")
            .arg(accent, cells, title, body, ink("surface"), ink("text"), ink("card_border"));
    }

    // Four cards; the media queries below drop the grid to two columns under 860 px and to one
    // column under 520 px.
    QString cards;
    for (int i = 0; i < 4; ++i)
        cards += QStringLiteral("<div class='card'><div class='k'>%1</div><div class='v'>%2</div></div>")
                     .arg(html_escape(labels[i]), values[i]);
    // The style first, on its own: record texts go in by one last pass, so
    // nothing they hold is ever read as a placeholder.
    const QString style =
        QStringLiteral(
            "html,body{margin:0;padding:0;background:%2;color:%3;"
            "font-family:\"Segoe UI\",\"Segoe UI Emoji\",\"Segoe UI Symbol\",Arial,sans-serif;font-size:14px;"
            "line-height:1.65;}"
            ".wrap{max-width:980px;margin:0 auto;padding:14px 16px 26px 16px;}"
            ".accent{height:6px;border-radius:6px;background:%1;margin-bottom:12px;}"
            ".grid{display:grid;grid-template-columns:repeat(4,1fr);gap:10px;margin:10px 0 14px 0;}"
            "@media (max-width:860px){.grid{grid-template-columns:repeat(2,1fr);}}"
            "@media (max-width:520px){.grid{grid-template-columns:1fr;}}"
            ".card{border-radius:16px;border:1px solid %4;background:%5;"
            "box-shadow:0 8px 20px rgba(15,23,42,.06);padding:10px 12px;text-align:center;}"
            ".k{font-size:12px;font-weight:900;color:%6;}"
            ".v{font-size:13.5px;font-weight:900;color:%3;margin-top:2px;word-break:break-word;}"
            ".content{background:%5;border:1px solid %4;border-radius:16px;padding:16px;"
            "box-shadow:0 10px 28px rgba(15,23,42,.06);word-break:break-word;}"
            "h1{text-align:center;margin:2px 0 12px 0;font-weight:950;font-size:22px;line-height:1.18;}"
            "img,figure,picture,video,iframe{display:none !important;}"
            "a{color:%7;font-weight:800;text-decoration:none;}a:hover{text-decoration:underline;}"
            "img.wp-smiley,img.emoji{width:1em;height:1em;display:inline;vertical-align:-0.15em;}"
            // The view's fade-in (cubic ease-out), done by the engine itself.
            "@keyframes appear{from{opacity:0;}to{opacity:1;}}"
            ".wrap{animation:appear %8ms cubic-bezier(.215,.61,.355,1);}")
            .arg(accent, ink("surface"), ink("text"), ink("card_border"), ink("surface_alt"), ink("muted"),
                 ink("link"))
            .arg(kFadeMs);
    return QStringLiteral(
               "<!doctype html><html><head><meta charset='utf-8'>"
               "<meta name='viewport' content='width=device-width, initial-scale=1'>"
               "<style>%1</style></head><body><div class='wrap'><div class='accent'></div>"
               "<div class='grid'>%2</div>"
               "<div class='content'><h1>%3</h1>%4</div></div></body></html>")
        .arg(style, cards, title, body);
}

// ---------------------------------------------------------------------------

PreviewDialog::PreviewDialog(FeedItemPtr item, FeedCachesPtr caches, QWidget* parent)
    : QDialog(parent), item_(std::move(item)), caches_(caches ? std::move(caches) : std::make_shared<FeedCaches>()),
      signals_(new _PreviewSignals) {
    // A null item becomes an empty one, so every later *item_ is valid; null caches were already
    // replaced by fresh ones in the initialiser list.
    if (!item_) item_ = std::make_shared<FeedItem>();
    // The dialog owns the carrier; the worker sees it only through a QPointer, so calls it posts
    // after the dialog is gone do nothing.
    signals_->setParent(this);
    mailbox_ = std::make_shared<Mailbox>(signals_);
    // These four connections are the only way worker results reach the dialog.
    connect(signals_, &_PreviewSignals::content_ready, this, &PreviewDialog::_apply_content_ui);
    connect(signals_, &_PreviewSignals::hero_ready, this, &PreviewDialog::_apply_hero_bytes_ui);
    connect(signals_, &_PreviewSignals::hero_hide, this, &PreviewDialog::_hide_hero_ui);
    connect(signals_, &_PreviewSignals::failed, this, &PreviewDialog::_fallback_ui);

    setWindowTitle(QCoreApplication::translate("PreviewDialog", "Aperçu — CUIVRANE"));
    setModal(true);
    resize(1040, 840);
    ui::set_themed_style_sheet(this, QLatin1String(kDialogStyle));
    // This may still turn false below if no web view can be made.
    _use_web = !preview_uses_text_browser();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(10);
    hero_ = new QLabel(QCoreApplication::translate("PreviewDialog", "Chargement de l’image…"), this);
    hero_->setObjectName(QStringLiteral("PreviewHero"));
    hero_->setMinimumHeight(240);
    hero_->setMaximumHeight(290);
    hero_->setAlignment(Qt::AlignCenter);
    col->addWidget(hero_);
    auto* accent = new QFrame(this);
    accent->setObjectName(QStringLiteral("PreviewAccent"));
    accent->setFixedHeight(6);
    // The kind is known before any load, so the bar's colour never changes afterwards.
    accent->setStyleSheet(QStringLiteral("#PreviewAccent { background: %1; border-radius: 3px; }").arg(accent_for(kind())));
    col->addWidget(accent);

    auto* wrap = new QFrame(this);
    wrap->setObjectName(QStringLiteral("PreviewContentWrap"));
    // Index 0 is the shimmer skeleton and index 1 the article view; _show_content and
    // switch_to_text_view rely on that order.
    stack_ = new QStackedLayout(wrap);
    stack_->setContentsMargins(0, 0, 0, 0);
    auto* shimmer = new QFrame(wrap);
    shimmer->setObjectName(QStringLiteral("SkeletonShimmer"));
    stack_->addWidget(shimmer);
    QWidget* view = nullptr;
    if (_use_web) {
        // Without a working engine the text view shows the same article.
        web_ = make_web_view(wrap);
        if (web_) {
            view = web_->widget();
            // The engine may report a failure after the dialog is gone; the QPointer turns that
            // call into nothing.
            QPointer<PreviewDialog> self(this);
            web_->on_engine_failure([self](const QString& reason) {
                if (self) self->switch_to_text_view(reason);
            });
        } else {
            // With no engine, the text browser is used from the start and every document is built
            // in its form.
            _use_web = false;
        }
    }
    if (!view) view = make_text_browser(wrap);
    stack_->addWidget(view);
    col->addWidget(wrap, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* open_site = new QPushButton(QCoreApplication::translate("PreviewDialog", "Lire l’article sur le site"), this);
    open_site->setObjectName(QStringLiteral("btnPrimary"));
    open_site->setFixedHeight(40);
    // Neither button becomes the default that Enter presses.
    open_site->setAutoDefault(false);
    connect(open_site, &QPushButton::clicked, this, &PreviewDialog::_open_site);
    actions->addWidget(open_site, 1);
    auto* close = new QPushButton(QCoreApplication::translate("PreviewDialog", "Fermer"), this);
    close->setObjectName(QStringLiteral("btnGhost"));
    close->setFixedHeight(40);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close, 0);
    col->addLayout(actions);

    // If neither content nor a failure arrives within WATCHDOG_MS (10 s), the fallback document
    // shows the timeout reason, and _done keeps a later result from replacing it.
    watchdog_ = new QTimer(this);
    watchdog_->setSingleShot(true);
    connect(watchdog_, &QTimer::timeout, this, [this] { _fallback_ui(QCoreApplication::translate("PreviewDialog", "Timeout aperçu (watchdog)")); });
    watchdog_->start(WATCHDOG_MS);
    // The hero hides after HERO_TIMEOUT_MS (3.5 s) unless arriving image bytes stop the timer
    // first.
    hero_timer_ = new QTimer(this);
    hero_timer_->setSingleShot(true);
    connect(hero_timer_, &QTimer::timeout, this, &PreviewDialog::_hide_hero_ui);
    hero_timer_->start(HERO_TIMEOUT_MS);

    // Phase one shows a document at once; the background load is phase two.
    _apply_fast_preview_phase1();
    QPointer<_PreviewSignals> carrier(signals_);
    // This is set before the worker starts, so its first read matches the view that was actually
    // made.
    text_form_->store(!_use_web);
    // The lambda copies shared pointers and the QPointer but never this, so the worker can outlive
    // the dialog.
    run_in_background([item = item_, caches = caches_, simple = text_form_, k = kind(), mailbox = mailbox_, carrier] {
        _load_preview_thread(item, caches, simple, k, mailbox, carrier);
    });
    // Two delayed passes give the view focus and call the web view's scroll_fix once layout has
    // had time to run.
    QTimer::singleShot(120, this, &PreviewDialog::_ensure_scroll_ok);
    QTimer::singleShot(420, this, &PreviewDialog::_ensure_scroll_ok);
}

// Closes the mailbox that the still-running worker may hold.
PreviewDialog::~PreviewDialog() { mailbox_->close(); }

QWidget* PreviewDialog::web_view() const { return web_ ? web_->widget() : nullptr; }

// The kind is "updates" for items that _is_update_item accepts and "news" otherwise; it chooses
// the accent and the type card.
QString PreviewDialog::kind() const {
    return _is_update_item(*item_) ? QStringLiteral("updates") : QStringLiteral("news");
}

// Sets browser_ and opacity_ as side effects; _show_content animates that effect.
QTextBrowser* PreviewDialog::make_text_browser(QWidget* parent) {
    browser_ = new QTextBrowser(parent);
    browser_->setObjectName(QStringLiteral("PreviewBrowser"));
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { ui::open_url(url); });
    // The text view fades in through an opacity effect. The web view must
    // carry none: it draws through OpenGL, which a graphics effect cannot
    // hold, and its body would stay blank on screen; its documents fade
    // themselves in instead (the style sheet's animation).
    opacity_ = new QGraphicsOpacityEffect(browser_);
    opacity_->setOpacity(0.0);
    browser_->setGraphicsEffect(opacity_);
    return browser_;
}

// Returns at once when web_ is null, so a repeated failure report is ignored.
void PreviewDialog::switch_to_text_view(const QString& reason) {
    if (!web_) return;
    log::warning(QStringLiteral("[Aperçu] Passage à la vue texte : ") + reason);
    QWidget* old = web_->widget();
    // Clearing web_ first makes set_document below write to the browser.
    web_ = nullptr;
    _use_web = false;
    // Tells a worker that is still running to build its final document in the simple form.
    text_form_->store(true);
    QWidget* view = make_text_browser(old->parentWidget());
    // With the old view at index 1, the new view is inserted at 1, which pushes the old one to 2,
    // and removing the old one leaves the new view at index 1.
    const int index = stack_->indexOf(old);
    stack_->insertWidget(index, view);
    stack_->removeWidget(old);
    // The engine calls us from inside the old view.
    old->hide();
    old->deleteLater();
    // Our own documents are rebuilt in the text view's form; an article
    // already built for the web view is shown as it is.
    if (!_done) set_document(_build_preview_engine_html(*item_, loading_content(), kind(), true), QString());
    else set_document(shown_document_, QString());
    _show_content();
}

// Keeps a copy of what is shown, for switch_to_text_view and tests; only the web view uses the
// base address.
void PreviewDialog::set_document(const QString& document, const QString& base_address) {
    shown_document_ = document;
    if (web_)
        web_->show_document(document, QUrl(base_address));
    else
        browser_->setHtml(document);
}

void PreviewDialog::_apply_fast_preview_phase1() {
    // The cache key, like the base address, is the item's link, or the site when the item has
    // none.
    const QString key = item_->link.isEmpty() ? base_site() : item_->link;
    QString document;
    {
        std::lock_guard<std::mutex> g(caches_->lock);
        auto it = caches_->preview.constFind(key);
        // A cached document counts only if it was stored less than 600 s ago: one stamped at 1000
        // s serves until 1599 s.
        if (it != caches_->preview.constEnd() && clock::msecs_since_epoch() / 1000 - it->first < 600)
            document = it->second;
    }
    // Otherwise the placeholder document is built in the current view's form.
    if (document.isEmpty()) document = _build_preview_engine_html(*item_, loading_content(), kind(), !_use_web);
    set_document(document, key);
    _show_content();
}

void PreviewDialog::_show_content() {
    stack_->setCurrentIndex(1);
    // Only the text browser has an opacity effect; the web view fades in through its document's
    // CSS.
    if (opacity_) {
        auto* fade = new QPropertyAnimation(opacity_, "opacity", this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(kFadeMs);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QWidget* view = stack_->currentWidget();
    // Focus is given on the next pass of the event loop; with the view as the context, a view
    // deleted meanwhile drops the call.
    QTimer::singleShot(0, view, [view] { view->setFocus(); });
}

void PreviewDialog::_ensure_scroll_ok() {
    QWidget* view = stack_->currentWidget();
    if (view) view->setFocus();
    if (web_) web_->scroll_fix();
}

void PreviewDialog::_open_site() {
    if (!item_->link.isEmpty()) ui::open_url(QUrl(item_->link));
}

// The first final result wins: content, failure and the watchdog each set _done, and anything
// arriving later returns here.
void PreviewDialog::_apply_content_ui(const QString& document, const QString& base_address) {
    if (_done) return;
    _done = true;
    watchdog_->stop();
    // Only items with a link are cached, stamped in seconds so that phase one can check the 600 s
    // age.
    if (!item_->link.isEmpty()) {
        std::lock_guard<std::mutex> g(caches_->lock);
        caches_->preview.insert(item_->link, qMakePair(clock::msecs_since_epoch() / 1000, document));
    }
    set_document(document, base_address);
    _show_content();
}

void PreviewDialog::_fallback_ui(const QString& reason) {
    if (_done) return;
    _done = true;
    watchdog_->stop();
    _hide_hero_ui();
    // The reason is escaped because it can carry an exception's text.
    const QString content =
        QStringLiteral("<p style='text-align:center;color:%1;font-weight:800;'>").arg(ink("text_2")) +
        QCoreApplication::translate("PreviewDialog", "Aperçu indisponible.") +
        QStringLiteral("</p><p style='text-align:center;color:%1;font-size:12px;'>").arg(ink("muted")) +
        html_escape(reason) + QStringLiteral("</p>");
    // Built in the current view's form, with the site as the base address when there is no link.
    set_document(_build_preview_engine_html(*item_, content, kind(), !_use_web),
                 item_->link.isEmpty() ? base_site() : item_->link);
    _show_content();
}

void PreviewDialog::_hide_hero_ui() {
    hero_timer_->stop();
    // Once this is set, _apply_hero_bytes_ui stops waiting for a laid-out label size.
    hero_hidden_ = true;
    if (hero_->isVisible() || !hero_->isHidden()) hero_->hide();
}

// Stops the hide timer and decodes the bytes. It caches the pixmap under both the item link and
// the image address, then draws a cover with 16 px rounded corners at the label's size; bytes that
// do not decode, or an empty cover, hide the label.
void PreviewDialog::_apply_hero_bytes_ui(const QByteArray& bytes, const QString& address) {
    hero_timer_->stop();
    const QImage image = _pixmap_from_bytes(bytes, address);
    if (image.isNull()) {
        _hide_hero_ui();
        return;
    }
    {
        const QPixmap pix = QPixmap::fromImage(image);
        std::lock_guard<std::mutex> g(caches_->lock);
        if (!item_->link.isEmpty()) caches_->pix.insert(item_->link, pix);
        if (!address.isEmpty()) caches_->pix.insert(address, pix);
    }
    // A label of 10 px or less is not laid out yet and cannot size the cover, so the call repeats
    // every 60 ms until it can, unless the hero has been hidden.
    if (!hero_hidden_ && (hero_->width() <= 10 || hero_->height() <= 10)) {
        QTimer::singleShot(60, this, [this, bytes, address] { _apply_hero_bytes_ui(bytes, address); });
        return;
    }
    const QPixmap cover = _rounded_cover_pixmap(image, hero_->size(), 16);
    if (cover.isNull()) {
        _hide_hero_ui();
        return;
    }
    // The pixmap replaces the loading text.
    hero_->setPixmap(cover);
    hero_->setText(QString());
}

// Runs off the GUI thread and reaches the dialog only through posted calls. It fetches the page,
// picks the hero address, builds the document and posts content_ready. It then fetches the image
// and posts hero_ready, or hero_hide when there is none; a missing link, a failed fetch or an
// exception posts failed.
void PreviewDialog::_load_preview_thread(FeedItemPtr item, FeedCachesPtr caches, TextFormFlag text_form, QString kind,
                                         MailboxPtr mailbox, QPointer<_PreviewSignals> carrier) {
    // post wraps each emit so that it runs only while the carrier exists; the mailbox is captured
    // by reference, which holds because post is only called within this function.
    auto post = [&mailbox, carrier](std::function<void(_PreviewSignals*)> f) {
        mailbox->post([carrier, f] {
            if (carrier) f(carrier);
        });
    };
    const QString link = item->link;
    try {
        if (link.isEmpty()) {
            post([](_PreviewSignals* s) { emit s->failed(QCoreApplication::translate("PreviewDialog", "Lien article manquant")); });
            return;
        }
        const auto body = _fetch_url(link, HTML_ACCEPT, base_site());
        if (!body) {
            post([](_PreviewSignals* s) { emit s->failed(QCoreApplication::translate("PreviewDialog", "Impossible de récupérer la page (réseau)")); });
            return;
        }
        const QString page = QString::fromUtf8(*body);
        // The hero comes from the page's og:image, then from the cached og entry for the link,
        // then from the item's image_url, which is read under the same lock that guards its write
        // below.
        QString hero = _extract_og_image_from_html(page);
        if (hero.isEmpty()) hero = caches->og_for(link);
        if (hero.isEmpty()) {
            std::lock_guard<std::mutex> g(caches->lock);
            hero = item->image_url;
        }
        if (!hero.isEmpty()) {
            // An address that _safe_abs_url can make absolute replaces the raw one; otherwise the
            // raw one is kept.
            const QString n = _safe_abs_url(hero);
            if (!n.isEmpty()) hero = n;
            // A .webp hero gives way to another image the page offers, if it has one.
            if (path_ends_with(hero, {".webp"})) {
                const QString other = _prefer_non_webp_image(page);
                if (!other.isEmpty()) hero = other;
            }
        }
        QString content = article::_extract_article_content(page, link);
        // A blank extraction falls back to the feed's excerpt.
        if (content.trimmed().isEmpty()) content = excerpt_content(*item);
        // Read now: the dialog may have gone over to the text view meanwhile.
        const bool simple = text_form->load();
        QString document = _build_preview_engine_html(*item, content, kind, simple);
        // A document too large for the view would show blank: the excerpt
        // stands in for the article's text.
        if (document.toUtf8().size() > kMaxPreviewDocumentBytes)
            document = _build_preview_engine_html(*item, excerpt_content(*item), kind, simple);
        // The link becomes the base address, so relative links in the article resolve against it.
        post([document, link](_PreviewSignals* s) { emit s->content_ready(document, link); });

        if (hero.isEmpty()) {
            post([](_PreviewSignals* s) { emit s->hero_hide(); });
            return;
        }
        const ImageBytes got = _fetch_image_bytes_best_effort(hero, link);
        if (!got.bytes) {
            post([](_PreviewSignals* s) { emit s->hero_hide(); });
            return;
        }
        {
            // The address that actually served the bytes is stored for the link and on the item,
            // for later loads of this card.
            std::lock_guard<std::mutex> g(caches->lock);
            caches->og.insert(link, got.address);
            item->image_url = got.address;
        }
        post([bytes = *got.bytes, address = got.address](_PreviewSignals* s) { emit s->hero_ready(bytes, address); });
    } catch (const std::exception& e) {
        const QString reason = QCoreApplication::translate("PreviewDialog", "Exception aperçu: ") + QString::fromUtf8(e.what());
        post([reason](_PreviewSignals* s) { emit s->failed(reason); });
    }
}

}  // namespace cuivrane
