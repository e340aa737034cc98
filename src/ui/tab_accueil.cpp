/*
 * Builds the home tab: a banner, a refresh button with a status line, and two columns of feed
 * cards for news and updates. A refresh bumps a load id and runs _load_thread in the background,
 * which picks a feed, parses it, splits the items and posts loaded or failed back through the
 * mailbox to the _Signals carrier; the handlers drop any result whose id is not the latest. Each
 * FeedCard shows a cached thumbnail or starts background fetches, which file decoded pictures into
 * the shared caches under their lock and hand them back through hand_over. Refreshes come from the
 * button, a thirty-minute timer, showing the tab, activation events and a growing retry delay
 * after a failure.
 */
#include "ui/tab_accueil.h"

#include "ui/dialogs.h"
#include "ui/feed_images.h"
#include "ui/preview_dialog.h"
#include "ui/theme_look.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace cuivrane {

using namespace news_feed;

namespace {

// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* const kPageStyle = R"(
QWidget { font-family: 'Segoe UI', 'Segoe UI Emoji', 'Segoe UI Symbol', sans-serif; color: ${text}; }
AccueilTab, QScrollArea, QScrollArea > QWidget > QWidget#AccueilBody { background: ${bg}; }
QLabel { background: transparent; }
#HeaderBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${banner_a}, stop:1 ${banner_b}); border-radius: 12px; }
#HeaderIcon { background: rgba(255,255,255,0.12); border: 1px solid rgba(255,255,255,0.18); border-radius: 12px; }
#HeaderTitle { color: ${on_accent}; font-size: 18pt; font-weight: 900; }
#HeaderSubTitle { color: rgba(255,255,255,0.92); font-size: 10.5pt; font-weight: 700; }
#HeaderBtn { border: 1px solid rgba(255,255,255,0.45); border-radius: 12px; padding: 8px 16px; background: rgba(2,6,23,0.22); color: ${on_accent}; font-weight: 900; min-width: 110px; }
#HeaderBtn:hover { background: rgba(2,6,23,0.32); }
#HeaderBtn:pressed { background: rgba(2,6,23,0.40); }
#btnPrimary { background: ${accent}; color: ${on_accent}; border: none; border-radius: 14px; padding: 10px 18px; font-weight: 900; min-width: 150px; }
#btnPrimary:hover { background: ${accent_hover}; }
#btnPrimary:pressed { background: ${accent_pressed}; }
#btnPrimary:disabled { background: rgba(0,120,215,0.45); }
#btnGhost { background: ${surface}; color: ${text}; border: 1px solid ${card_border}; border-radius: 14px; padding: 10px 18px; font-weight: 900; min-width: 140px; }
#btnGhost:hover { background: ${surface_alt}; }
#btnGhost:pressed { background: ${faint}; }
#StatusLabel { color: ${muted}; font-size: 9.5pt; }
#ColumnWrap { background: ${card_bg}; border: 1px solid ${card_border}; border-radius: 18px; }
#ColumnContent { background: transparent; }
#ColumnTitle { color: ${text}; font-size: 12pt; font-weight: 900; }
#ColumnSubTitle { color: ${muted}; font-size: 9.5pt; }
#ColumnSep[kind="news"] { border-radius: 1px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(0,120,215,0.18), stop:0.5 rgba(0,120,215,0.65), stop:1 rgba(0,120,215,0.18)); }
#ColumnSep[kind="updates"] { border-radius: 1px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(124,58,237,0.18), stop:0.5 rgba(124,58,237,0.65), stop:1 rgba(124,58,237,0.18)); }
#PlaceholderLabel { color: ${muted}; font-size: 10pt; padding: 6px 4px; }
#FeedCard { background: ${surface}; border: 1px solid ${card_border}; border-radius: 16px; }
#FeedCard:hover { border: 1px solid ${input_hover}; background: ${surface_alt}; }
#CardImage { background: ${chip_bg}; border-radius: 14px; }
#CardSep[kind="news"] { border-radius: 2px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,120,215,0.15), stop:0.5 rgba(0,120,215,0.70), stop:1 rgba(0,120,215,0.15)); }
#CardSep[kind="updates"] { border-radius: 2px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(124,58,237,0.15), stop:0.5 rgba(124,58,237,0.70), stop:1 rgba(124,58,237,0.15)); }
#CardTitle { color: ${text}; font-size: 10.6pt; font-weight: 900; }
#CardMeta { color: ${muted}; font-size: 9.2pt; font-weight: 700; }
#CardExcerpt { color: ${text_2}; font-size: 9.8pt; }
#CardBadge, #CardVersion { background: ${chip_bg}; border: 1px solid ${line}; border-radius: 10px; padding: 2px 10px; font-size: 8.8pt; font-weight: 900; min-width: 54px; }
#CardBadge[kind="news"] { background: ${info_bg}; color: ${info_text}; border: 1px solid ${info_border}; }
#CardBadge[kind="updates"] { background: ${violet_bg}; color: ${violet_text}; border: 1px solid ${violet_border}; }
#CardVersion { background: ${chip_bg}; color: ${text_2}; }
QScrollBar:vertical { width: 10px; background: transparent; margin: 6px 2px; }
QScrollBar::handle:vertical { background: ${handle}; border-radius: 5px; min-height: 24px; }
QScrollBar::handle:vertical:hover { background: ${handle_hover}; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
)";

// Set on each summary box through the themed sheet, using the same ${...} roles as the page style.
const char* const kSummaryStyle = R"(
#UpdateSummary { background: ${violet_bg}; border: 1px solid ${violet_border}; border-radius: 16px; }
#SumTitle { color: ${text}; font-size: 10.5pt; font-weight: 900; }
#SumText { color: ${text_2}; font-size: 9.8pt; }
#SumPill { background: ${violet_bg}; color: ${violet_text}; border: 1px solid ${violet_border}; border-radius: 10px; padding: 3px 10px; font-size: 8.8pt; font-weight: 900; }
)";

// Returns a label owned by parent. object_name is what the style sheets select on, so it has to
// match a #name rule for the label to be styled.
QLabel* plain_label(const QString& text, const char* object_name, QWidget* parent, bool wrap = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(object_name));
    // Feed texts are shown as they are: markup in a title stays visible text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    return label;
}


// Size of each card's picture slot. show_cached turns cached pictures into a rounded cover of this
// size, with a radius of 14.
constexpr QSize kThumb(92, 92);

}  // namespace

// ---------------------------------------------------------------------------

HeaderBanner::HeaderBanner(const QString& title, const QString& subtitle, QWidget* parent) : QLabel(parent) {
    // The height is fixed at 86 while the width expands. The drop shadow is a child of the banner
    // and goes with it.
    setObjectName(QStringLiteral("HeaderBanner"));
    setFixedHeight(86);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 5);
    setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("HeaderIcon"));
    icon->setFixedSize(60, 60);
    icon->setAlignment(Qt::AlignCenter);
    QPixmap logo;
    // Tries the paths in order and stops at the first one that loads. If none loads, the icon
    // falls back to a text mark with its own sheet, whose transparent background replaces the
    // #HeaderIcon tint.
    for (const char* path : {"ressources/icons/home.png", "ressources/home.png", "ressources/logo2.png",
                             "ressources/logo.png"}) {
        if (logo.load(QLatin1String(path))) break;
    }
    if (!logo.isNull()) {
        icon->setPixmap(logo.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        icon->setText(QStringLiteral("CUV"));
        icon->setStyleSheet(QStringLiteral(
            "#HeaderIcon { color: white; font-size: 16px; font-weight: 900; background: transparent; }"));
    }
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plain_label(title, "HeaderTitle", this));
    texts->addWidget(plain_label(subtitle, "HeaderSubTitle", this));
    row->addLayout(texts, 1);
    auto* site = new QPushButton(QCoreApplication::translate("AccueilTab", "Site"), this);
    site->setObjectName(QStringLiteral("HeaderBtn"));
    site->setFixedHeight(36);
    site->setAutoDefault(false);
    // base_site() is read on each click, not when the banner is built.
    connect(site, &QPushButton::clicked, this, [] { ui::open_url(QUrl(base_site())); });
    row->addWidget(site, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------

ColumnWrap::ColumnWrap(const QString& title, const QString& subtitle, const QString& kind, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("ColumnWrap"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    // The title font is also set in code, on top of the #ColumnTitle rule.
    auto* t = plain_label(title, "ColumnTitle", this);
    QFont f = t->font();
    f.setPointSize(12);
    f.setBold(true);
    t->setFont(f);
    col->addWidget(t);
    col->addWidget(plain_label(subtitle, "ColumnSubTitle", this, true));
    auto* sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("ColumnSep"));
    // kind selects the gradient of the #ColumnSep[kind=...] rules. Only "news" and "updates" have
    // one.
    sep->setProperty("kind", kind);
    sep->setFixedHeight(2);
    col->addWidget(sep);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("ColumnContent"));
    // content_ holds everything that clear() removes. The title, subtitle and separator above it
    // stay in place.
    content_ = new QVBoxLayout(content);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(10);
    col->addWidget(content);
    // The column shows a loading text until the first result or error replaces it.
    set_placeholder(QCoreApplication::translate("AccueilTab", "Chargement…"));
}

void ColumnWrap::clear() {
    // Takes items from the front until the layout is empty. Widgets are hidden at once, but
    // deleteLater waits for the event loop, so a card still inside a call on the stack stays
    // valid. Spacers such as stretches have no widget, and only their items are deleted.
    while (QLayoutItem* entry = content_->takeAt(0)) {
        if (QWidget* w = entry->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete entry;
    }
}

void ColumnWrap::set_placeholder(const QString& text) {
    // Clears the column first. The stretch added afterwards pushes the text to the top.
    clear();
    content_->addWidget(plain_label(text, "PlaceholderLabel", content_->parentWidget(), true));
    content_->addStretch(1);
}

// ---------------------------------------------------------------------------

FeedCard::FeedCard(FeedItemPtr item, const QString& badge_text, const QString& badge_kind, FeedCachesPtr caches,
                   MailboxPtr mailbox, Opener on_open, QWidget* parent)
    : QFrame(parent), item_(std::move(item)), caches_(std::move(caches)), mailbox_(std::move(mailbox)),
      on_open_(std::move(on_open)) {
    // The card has a fixed vertical size with a minimum of 132. WA_Hover lets the #FeedCard:hover
    // rule react to the pointer.
    setObjectName(QStringLiteral("FeedCard"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(132);
    setAttribute(Qt::WA_Hover, true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("CardImage"));
    image_->setFixedSize(kThumb);
    image_->setAlignment(Qt::AlignCenter);
    // The placeholder background is set on the image label itself, and show_cached clears it once
    // a picture is in place.
    ui::set_themed_style_sheet(image_, QStringLiteral("background: ${chip_bg}; border-radius: 14px;"));
    row->addWidget(image_, 0, Qt::AlignVCenter);
    auto* sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("CardSep"));
    sep->setProperty("kind", badge_kind);
    sep->setFixedWidth(4);
    sep->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(sep);

    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    col->addWidget(plain_label(item_->title, "CardTitle", this, true));
    auto* meta = new QHBoxLayout;
    meta->setSpacing(8);
    auto* badge = plain_label(badge_text, "CardBadge", this);
    badge->setProperty("kind", badge_kind);
    badge->setFixedHeight(20);
    badge->setAlignment(Qt::AlignCenter);
    meta->addWidget(badge, 0, Qt::AlignLeft);
    meta->addWidget(plain_label(item_->date_text, "CardMeta", this), 1);
    // Only update cards try to read a version from the title. A non-empty result adds a pill
    // prefixed with v.
    const QString version = badge_kind == QLatin1String("updates") ? _extract_version(item_->title) : QString();
    if (!version.isEmpty()) {
        auto* pill = plain_label(QStringLiteral("v") + version, "CardVersion", this);
        pill->setFixedHeight(20);
        pill->setAlignment(Qt::AlignCenter);
        meta->addWidget(pill, 0, Qt::AlignRight);
    }
    col->addLayout(meta);
    col->addWidget(plain_label(item_->excerpt, "CardExcerpt", this, true));
    row->addLayout(col, 1);

    // Loading starts from the constructor, so a card can begin fetching before it is laid out or
    // shown.
    _load_best_image_async();
}

void FeedCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_open_) {
        // The preview runs modally: a load that comes meanwhile discards this
        // card, so nothing of it is used once the preview has closed.
        QPointer<FeedCard> self(this);
        // The local copies keep the opener and the item alive through the call even if the card is
        // deleted during it.
        const Opener open = on_open_;
        const FeedItemPtr item = item_;
        open(item);
        if (!self) return;
    }
    QFrame::mousePressEvent(event);
}

// Returns true whenever the key is cached, even when the rounded picture comes out null and
// nothing changes. The pixmap is copied out under the lock so the conversion runs without holding
// it.
bool FeedCard::show_cached(const QString& key) {
    if (key.isEmpty()) return false;
    QPixmap pix;
    {
        std::lock_guard<std::mutex> g(caches_->lock);
        auto it = caches_->pix.constFind(key);
        if (it == caches_->pix.constEnd()) return false;
        pix = it.value();
    }
    const QPixmap cover = _rounded_cover_pixmap(pix.toImage(), kThumb, 14);
    if (!cover.isNull()) {
        // Clears the themed placeholder background so it does not show around the picture.
        ui::set_themed_style_sheet(image_, QString());
        image_->setPixmap(cover);
    }
    return true;
}

// Tries a picture cached under the article link first, then one cached under the image URL.
// Failing both, a page image already recorded for this link is fetched and filed under the article
// as well. Otherwise the feed's image URL and a page lookup are both started, so two fetches can
// run for one card.
void FeedCard::_load_best_image_async() {
    QString image_url;
    {
        std::lock_guard<std::mutex> g(caches_->lock);
        // image_url is read under the lock because start_page_resolution's background task can
        // rewrite it.
        image_url = item_->image_url;
    }
    if (show_cached(item_->link) || show_cached(image_url)) return;
    const QString og = caches_->og_for(item_->link);
    if (!og.isEmpty()) {
        start_image_load(og, true);
        return;
    }
    if (!image_url.isEmpty()) start_image_load(image_url, false);
    if (!item_->link.isEmpty()) start_page_resolution();
}

namespace {
// Files the decoded picture on the UI thread and shows it on the card when
// the card still exists; `keys` name the cache entries.
void hand_over(const MailboxPtr& mailbox, const FeedCachesPtr& caches, QPointer<FeedCard> card,
               const QStringList& keys, const QImage& image) {
    // The image is decoded before this point, and the QPixmap is made inside the posted task
    // because Qt pixmaps belong to the GUI thread. A null image files nothing, and the task just
    // asks the card to show whatever is cached under the keys, which is how a background cache hit
    // is reported.
    mailbox->post([caches, card, keys, image] {
        if (!image.isNull()) {
            const QPixmap pix = QPixmap::fromImage(image);
            std::lock_guard<std::mutex> g(caches->lock);
            for (const QString& k : keys)
                if (!k.isEmpty()) caches->pix.insert(k, pix);
        }
        // The caches are filled even when the card is gone, so a later card for the same item
        // finds the picture.
        if (!card) return;
        // The keys are tried in order, and the first one found in the cache wins.
        for (const QString& k : keys)
            if (card->show_cached(k)) return;
    });
}
}  // namespace

void FeedCard::start_image_load(const QString& address, bool file_under_article) {
    QPointer<FeedCard> self(this);
    // The task captures the item, caches and mailbox by shared pointer and the card only as a
    // QPointer, because the task may outlive the card.
    run_in_background([item = item_, caches = caches_, mailbox = mailbox_, self, address, file_under_article] {
        QString image_url;
        {
            std::lock_guard<std::mutex> g(caches->lock);
            image_url = item->image_url;
        }
        // Checks the cache again in the background, since another card or task may have filed the
        // picture in the meantime. In that case the task only asks the card to show it.
        for (const QString& key : {item->link, image_url}) {
            if (caches->has_pix(key)) {
                hand_over(mailbox, caches, self, {key}, QImage());
                return;
            }
        }
        const QString normalised = _safe_abs_url(address);
        // If _safe_abs_url returns empty, the address is used as given.
        const QString url = normalised.isEmpty() ? address : normalised;
        const ImageBytes got =
            _fetch_image_bytes_best_effort(url, item->link.isEmpty() ? base_site() : item->link);
        if (!got.bytes) return;
        const QImage image = _pixmap_from_bytes(*got.bytes, got.address);
        if (image.isNull()) return;
        // The picture is filed under the address actually fetched, and also under the article link
        // when it came from a known page image, so a later show_cached on the link finds it.
        QStringList keys{got.address};
        if (file_under_article) keys.prepend(item->link);
        hand_over(mailbox, caches, self, keys, image);
    });
}

void FeedCard::start_page_resolution() {
    QPointer<FeedCard> self(this);
    run_in_background([item = item_, caches = caches_, mailbox = mailbox_, self] {
        if (caches->has_pix(item->link)) {
            hand_over(mailbox, caches, self, {item->link}, QImage());
            return;
        }
        const auto page = _fetch_url(item->link, HTML_ACCEPT, base_site());
        if (!page) return;
        const QString html = QString::fromUtf8(*page);
        QString address = _extract_og_image_from_html(html);
        // A .webp page image is swapped for a non-webp one from the same HTML when one exists.
        // With no page image at all, that alternative is the only candidate.
        if (!address.isEmpty() && path_ends_with(address, {".webp"})) {
            const QString other = _prefer_non_webp_image(html);
            if (!other.isEmpty()) address = other;
        }
        if (address.isEmpty()) address = _prefer_non_webp_image(html);
        if (address.isEmpty()) return;
        {
            // Recording the address in og and on the shared item lets later cards and loads skip
            // the page fetch.
            std::lock_guard<std::mutex> g(caches->lock);
            caches->og.insert(item->link, address);
            item->image_url = address;
        }
        const ImageBytes got = _fetch_image_bytes_best_effort(address, item->link);
        if (!got.bytes) return;
        const QImage image = _pixmap_from_bytes(*got.bytes, got.address);
        if (image.isNull()) return;
        // Filed under both the article link and the fetched address, so either lookup in
        // _load_best_image_async finds it.
        hand_over(mailbox, caches, self, {item->link, got.address}, image);
    });
}

// ---------------------------------------------------------------------------

AccueilTab::AccueilTab(QWidget* main_window)
    : QWidget(main_window), caches_(std::make_shared<FeedCaches>()), signals_(new _Signals) {
    setObjectName(QStringLiteral("AccueilTab"));
    // The carrier becomes a child here so it is deleted with the tab. Background tasks hold it
    // only through a QPointer, which then reads null.
    signals_->setParent(this);
    mailbox_ = std::make_shared<Mailbox>(signals_);
    connect(signals_, &_Signals::loaded, this, &AccueilTab::_on_loaded);
    connect(signals_, &_Signals::failed, this, &AccueilTab::_on_failed);
    ui::set_themed_style_sheet(this, QLatin1String(kPageStyle));
    setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // body gets no parent here because setWidget hands it to the scroll area.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("AccueilBody"));
    scroll->setWidget(body);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);

    col->addWidget(new HeaderBanner(QCoreApplication::translate("AccueilTab", "Accueil"), QCoreApplication::translate("AccueilTab", "News & mises à jour"), body));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    refresh_button_ = new QPushButton(QCoreApplication::translate("AccueilTab", "Rafraîchir"), body);
    refresh_button_->setObjectName(QStringLiteral("btnPrimary"));
    refresh_button_->setFixedHeight(38);
    refresh_button_->setAutoDefault(false);
    connect(refresh_button_, &QPushButton::clicked, this, [this] { _maybe_refresh(true); });
    actions->addWidget(refresh_button_, 0, Qt::AlignLeft);
    status_ = plain_label(QString(), "StatusLabel", body);
    actions->addWidget(status_, 1);
    col->addLayout(actions);

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(12);
    news_col_ = new ColumnWrap(QCoreApplication::translate("AccueilTab", "Actualités"), QCoreApplication::translate("AccueilTab", "Les dernières news publiées sur le site"),
                               QStringLiteral("news"), body);
    updates_col_ = new ColumnWrap(QCoreApplication::translate("AccueilTab", "Mises à jour"), QCoreApplication::translate("AccueilTab", "Versions, changelog et évolutions prévues"),
                                  QStringLiteral("updates"), body);
    // This first placement can be redone by _update_columns_layout, which is posted at the end of
    // the constructor.
    grid_->addWidget(news_col_, 0, 0);
    grid_->addWidget(updates_col_, 0, 1);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    col->addLayout(grid_);
    col->addStretch(1);

    // Single-shot: _schedule_retry starts it again with a new delay after each failure.
    _retry_timer = new QTimer(this);
    _retry_timer->setSingleShot(true);
    connect(_retry_timer, &QTimer::timeout, this, [this] { _maybe_refresh(false); });
    _img_kick_timer = new QTimer(this);
    _img_kick_timer->setSingleShot(true);
    connect(_img_kick_timer, &QTimer::timeout, this, &AccueilTab::_kick_images_only);
    auto_timer = new QTimer(this);
    // Every 1800000 ms, that is thirty minutes. _maybe_refresh(false) still skips the refresh
    // while the tab is hidden, while a load runs, or while the data is fresh.
    auto_timer->setInterval(1800000);
    connect(auto_timer, &QTimer::timeout, this, [this] { _maybe_refresh(false); });
    auto_timer->start();

    // The filter is installed on the whole application so that it sees activation events of any
    // window.
    qApp->installEventFilter(this);
    // Posted with a delay of 0 so the layout runs once the tab has a size.
    QTimer::singleShot(0, this, &AccueilTab::_update_columns_layout);
    // A forced refresh 250 ms after construction, even before the tab is shown. If the first
    // show's refresh comes while this load is still running, the _loading check skips it.
    QTimer::singleShot(250, this, [this] { _maybe_refresh(true); });
}

AccueilTab::~AccueilTab() {
    // Workers still running only fill the shared caches from now on.
    mailbox_->close();
    // qApp is null once the application object has been destroyed, so the check avoids calling
    // through a null pointer.
    if (qApp) qApp->removeEventFilter(this);
}

void AccueilTab::refresh() {
    _loading = true;
    // Bumping _load_id makes any earlier load stale: its loaded or failed signal carries the old
    // id, and the handlers drop it. Only the id, the mailbox and a QPointer to the carrier go to
    // the background, never this.
    const int id = ++_load_id;
    refresh_button_->setEnabled(false);
    status_->setText(QCoreApplication::translate("AccueilTab", "Récupération des infos…"));
    news_col_->set_placeholder(QCoreApplication::translate("AccueilTab", "Chargement des actualités…"));
    updates_col_->set_placeholder(QCoreApplication::translate("AccueilTab", "Chargement des mises à jour…"));
    QPointer<_Signals> carrier(signals_);
    MailboxPtr mailbox = mailbox_;
    run_in_background([id, mailbox, carrier] { _load_thread(id, mailbox, carrier); });
}

void AccueilTab::_maybe_refresh(bool force) {
    // A hidden tab refreshes only when forced, and a load in flight blocks any other, forced or
    // not.
    if ((!_visible && !force) || _loading) return;
    if (force || _should_refresh()) refresh();
}

bool AccueilTab::_should_refresh() const {
    // _last_ok_ts of 0 means nothing has loaded yet. Any recorded error also forces a refresh.
    // Otherwise data counts as stale after STALE_AFTER_SECONDS, measured in whole seconds.
    if (_last_ok_ts == 0 || !_last_error.isEmpty()) return true;
    return clock::msecs_since_epoch() / 1000 - _last_ok_ts >= STALE_AFTER_SECONDS;
}

std::pair<FeedItems, FeedItems> AccueilTab::split_items(const FeedItems& items) {
    FeedItems news, updates;
    for (const FeedItemPtr& item : items) (_is_update_item(*item) ? updates : news) << item;
    // When nothing counts as news, the first MAX_NEWS updates move to the news column and the rest
    // stay as updates. Both lists are then cut to their maximum, so any updates beyond MAX_NEWS +
    // MAX_UPDATES are dropped.
    if (news.isEmpty() && !updates.isEmpty()) {
        news = updates.mid(0, MAX_NEWS);
        updates = updates.mid(MAX_NEWS);
    }
    return {news.mid(0, MAX_NEWS), updates.mid(0, MAX_UPDATES)};
}

void AccueilTab::_load_thread(int load_id, MailboxPtr mailbox, QPointer<_Signals> carrier) {
    auto post = [&mailbox, carrier](std::function<void(_Signals*)> f) {
        mailbox->post([carrier, f] {
            // The carrier is checked when the posted task runs, so results that arrive after the
            // tab is gone are dropped.
            if (carrier) f(carrier);
        });
    };
    try {
        const QStringList candidates = feed_candidates();
        const auto feed = _pick_first_working_feed(candidates);
        if (!feed) {
            // The message names only the first candidate feed.
            const QString msg = QCoreApplication::translate("AccueilTab", "Aucun flux RSS détecté. Vérifie que ") +
                                candidates.value(0) +
                                QCoreApplication::translate("AccueilTab", " est accessible.");
            post([load_id, msg](_Signals* s) { emit s->failed(load_id, msg); });
            return;
        }
        const FeedItems items = _parse_rss(feed->second);
        if (items.isEmpty()) {
            const QString msg =
                QCoreApplication::translate("AccueilTab", "Flux RSS trouvé mais aucun contenu exploitable.");
            post([load_id, msg](_Signals* s) { emit s->failed(load_id, msg); });
            return;
        }
        const auto [news, updates] = split_items(items);
        post([load_id, news = news, updates = updates](_Signals* s) { emit s->loaded(load_id, news, updates); });
    } catch (const std::exception& e) {
        const QString msg = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()) + QStringLiteral("\n") +
                            QStringLiteral("(lecture du flux)");
        post([load_id, msg](_Signals* s) { emit s->failed(load_id, msg); });
    }
}

void AccueilTab::fill_column(ColumnWrap* column, const FeedItems& items, const QString& badge, const QString& kind) {
    for (const FeedItemPtr& item : items) {
        // The opener captures this. The cards end up as children of the column's content through
        // the layout, so they go no later than the tab.
        auto* card = new FeedCard(item, badge, kind, caches_, mailbox_,
                                  [this](const FeedItemPtr& it) { _open_preview(it); });
        column->content_layout()->addWidget(card);
    }
    // The trailing stretch keeps the cards packed at the top.
    column->content_layout()->addStretch(1);
}

void AccueilTab::_on_loaded(int load_id, const FeedItems& news, const FeedItems& updates) {
    // Drops the result of any load but the latest. A success resets the retry delay to zero and
    // stops a pending retry.
    if (load_id != _load_id) return;
    _loading = false;
    _last_ok_ts = clock::msecs_since_epoch() / 1000;
    _last_error.clear();
    _retry_ms = 0;
    _retry_timer->stop();

    news_col_->clear();
    if (news.isEmpty())
        news_col_->set_placeholder(QCoreApplication::translate("AccueilTab", "Aucune actualité détectée pour l’instant."));
    else
        fill_column(news_col_, news, QStringLiteral("NEWS"), QStringLiteral("news"));

    updates_col_->clear();
    // The summary goes first, above the cards or the empty text, and only when there are updates.
    if (QWidget* summary = _build_updates_summary(updates)) updates_col_->content_layout()->addWidget(summary);
    if (updates.isEmpty()) {
        auto* label = plain_label(QCoreApplication::translate("AccueilTab", "Aucune mise à jour détectée.") + QStringLiteral("\n\n"), "PlaceholderLabel",
                                  updates_col_, true);
        updates_col_->content_layout()->addWidget(label);
        updates_col_->content_layout()->addStretch(1);
    } else {
        fill_column(updates_col_, updates, QStringLiteral("MAJ"), QStringLiteral("updates"));
    }
    refresh_button_->setEnabled(true);
    status_->setText(QCoreApplication::translate("AccueilTab", "Dernière mise à jour : ") + clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // A second pass over the visible cards 450 ms later shows pictures that are already cached or
    // starts their fetches again.
    _img_kick_timer->start(450);
}

void AccueilTab::_on_failed(int load_id, const QString& message) {
    if (load_id != _load_id) return;
    _loading = false;
    _last_error = message.isEmpty() ? QCoreApplication::translate("AccueilTab", "Erreur inconnue") : message;
    refresh_button_->setEnabled(true);
    // The error is shortened to at most 360 characters by _shorten and appended under the headline
    // of each column.
    const QString detail = QStringLiteral("\n") + _shorten(_last_error, 360);
    news_col_->set_placeholder(QCoreApplication::translate("AccueilTab", "Impossible de charger les actualités.") + detail);
    updates_col_->set_placeholder(QCoreApplication::translate("AccueilTab", "Impossible de charger les mises à jour.") + detail);
    status_->setText(QCoreApplication::translate("AccueilTab", "Erreur de synchronisation."));
    _schedule_retry();
}

void AccueilTab::_schedule_retry() {
    // No retry is scheduled while the tab is hidden, and the delay is left as it is.
    if (!_visible) return;
    // The delay starts at 15 s, grows by a factor of 1.8 and is capped at 300 s: 15000, 27000,
    // 48600, 87480, 157464, 283435, then 300000. The product is computed in 64 bits before
    // dividing.
    _retry_ms = _retry_ms == 0 ? 15000 : std::min(300000, int(qint64(_retry_ms) * 18 / 10));
    // If a retry is already pending, the delay still grows but the running timer keeps its old
    // time.
    if (_retry_timer->isActive()) return;
    status_->setText(QCoreApplication::translate("AccueilTab", "Erreur de synchronisation — nouvelle tentative dans ") +
                     QString::number(std::max(1, _retry_ms / 1000)) + QStringLiteral("s…"));
    _retry_timer->start(_retry_ms);
}

QWidget* AccueilTab::_build_updates_summary(const FeedItems& updates) {
    // The version comes from the first update title that has one. At most six titles are sorted
    // into roadmap (titles containing roadmap, à venir or a venir in lower case) and highlights.
    // Up to 3 highlights and 2 roadmap titles, each cut to 44 characters, are joined with bullets.
    if (updates.isEmpty()) return nullptr;
    QString version;
    for (const FeedItemPtr& item : updates) {
        version = _extract_version(item->title);
        if (!version.isEmpty()) break;
    }
    QStringList highlights, roadmap;
    for (const FeedItemPtr& item : updates.mid(0, 6)) {
        const QString lower = item->title.toLower();
        const bool is_roadmap = lower.contains(QLatin1String("roadmap")) || lower.contains(QStringLiteral("à venir")) ||
                                lower.contains(QLatin1String("a venir"));
        (is_roadmap ? roadmap : highlights) << item->title;
    }
    QStringList lines;
    auto shortened = [](const QStringList& titles, int n) {
        QStringList out;
        for (const QString& t : titles.mid(0, n)) out << _shorten(t, 44);
        return out.join(QStringLiteral(" • "));
    };
    if (!highlights.isEmpty()) lines << QStringLiteral("• ") + shortened(highlights, 3);
    if (!roadmap.isEmpty()) lines << QStringLiteral("• Roadmap : ") + shortened(roadmap, 2);

    // Created without a parent. The caller's addWidget gives it one.
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("UpdateSummary"));
    ui::set_themed_style_sheet(box, QLatin1String(kSummaryStyle));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(plain_label(QCoreApplication::translate("AccueilTab", "Résumé des mises à jour"), "SumTitle", box), 1);
    top->addWidget(plain_label(version.isEmpty() ? QStringLiteral("Release") : QStringLiteral("Version ") + version,
                               "SumPill", box),
                   0, Qt::AlignRight);
    col->addLayout(top);
    col->addWidget(plain_label(lines.join(QLatin1Char('\n')), "SumText", box, true));
    return box;
}

void AccueilTab::_kick_images_only() {
    // Skips cards that are not visible within their column and cards whose discarded property is
    // true.
    for (ColumnWrap* column : {news_col_, updates_col_})
        for (FeedCard* card : column->findChildren<FeedCard*>())
            if (!card->property("discarded").toBool() && card->isVisibleTo(column)) card->_load_best_image_async();
}

void AccueilTab::_update_columns_layout() {
    // The width is compared with _breakpoint, and nothing moves unless the mode changes. Two
    // columns sit side by side with equal stretch. A single column stacks updates under news and
    // drops the stretch of column 1.
    const bool want_two = width() >= _breakpoint;
    if (want_two == _two_cols) return;
    grid_->removeWidget(news_col_);
    grid_->removeWidget(updates_col_);
    if (want_two) {
        grid_->addWidget(news_col_, 0, 0);
        grid_->addWidget(updates_col_, 0, 1);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
    } else {
        grid_->addWidget(news_col_, 0, 0);
        grid_->addWidget(updates_col_, 1, 0);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 0);
    }
    _two_cols = want_two;
}

void AccueilTab::_open_preview(const FeedItemPtr& item) {
    // An opener set from outside takes precedence. Otherwise a modal PreviewDialog is shown and
    // deleted on close, and any exception is logged.
    if (preview_opener_) {
        preview_opener_(item);
        return;
    }
    try {
        auto* dialog = new PreviewDialog(item, caches_, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose, true);
        dialog->exec();
    } catch (...) {
        log::exception(QStringLiteral("[accueil] ouverture de l’aperçu"));
    }
}

void AccueilTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _visible = true;
    // The first show forces a refresh on the next turn of the event loop and kicks the images
    // after 650 ms. Later shows run an unforced check after 120 ms, which respects staleness.
    if (!_first_show_done) {
        _first_show_done = true;
        QTimer::singleShot(0, this, [this] { _maybe_refresh(true); });
        _img_kick_timer->start(650);
    } else {
        QTimer::singleShot(120, this, [this] { _maybe_refresh(false); });
    }
}

void AccueilTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _visible = false;
}

bool AccueilTab::eventFilter(QObject* watched, QEvent* event) {
    // Every application or window activation schedules an unforced check 450 ms later. The event
    // is passed on and never consumed.
    if (event->type() == QEvent::ApplicationActivate || event->type() == QEvent::WindowActivate)
        QTimer::singleShot(450, this, [this] { _maybe_refresh(false); });
    return QWidget::eventFilter(watched, event);
}

void AccueilTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Re-checks the column mode on each resize, which is cheap because nothing moves unless the
    // breakpoint is crossed.
    _update_columns_layout();
}

}  // namespace cuivrane
