/*
 * Implements the tool-bar bell, which shows an unread-count badge and opens a menu of notification
 * rows. Callers on any thread post through the button's public methods or a shared
 * NotificationPoster. Both only emit NotificationsDispatcher signals, so items reach on_add and
 * the other handlers on the thread that owns the button. Every change marks the menu dirty. It is
 * rebuilt one loop turn later while open, or just before it is next shown. While the menu is open,
 * a one-second timer ages the rows' time labels, and an autohide timer closes the menu once the
 * pointer has left both the menu and the bell.
 */
#include "ui/notifications_button.h"

#include "base/app_paths.h"
#include "utils/clock.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

// Lets std::function<void()> travel inside QVariant and queued signal arguments; register_types
// adds the matching runtime registration.
Q_DECLARE_METATYPE(std::function<void()>)

namespace cuivrane {
namespace {

// Every text in this file is looked up in the MainWindow translation context.
QString mw_tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// Reduces a level to one of four keys, ignoring case and surrounding spaces. Anything unknown,
// empty included, becomes info: " Warning " gives warning, and "debug" gives info.
QString level_key(const QString& level) {
    const QString key = level.trimmed().toLower();
    if (key == QLatin1String("success") || key == QLatin1String("warning") || key == QLatin1String("error")) return key;
    return QStringLiteral("info");
}

// A palette counts as dark when its base colour is less light than its text colour, the reverse of
// a light theme.
bool palette_is_dark(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

QString escape(const QString& text) { return text.toHtmlEscaped(); }

// Registers the two types carried by the dispatcher's queued signals once per process. The
// static's initialiser runs only on the first call, and C++11 makes that initialisation
// thread-safe.
void register_types() {
    static const bool done = [] {
        qRegisterMetaType<NotificationPtr>("NotificationPtr");
        qRegisterMetaType<std::function<void()>>("std::function<void()>");
        return true;
    }();
    (void)done;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts

namespace notifications {

// Buckets the age into seconds, minutes, hours, yesterday and days, and falls back to the creation
// date after a week. For example, 7,300 s gives 7300/3600 = 2 h. A creation time in the future is
// clamped to 0 s and reads as just now.
QString relative_time(const QDateTime& created, const QDateTime& now) {
    const qint64 s = std::max<qint64>(0, created.secsTo(now));
    if (s < 5) return mw_tr("à l’instant");
    if (s < 60) return mw_tr("il y a %1s").arg(s);
    if (s < 3600) return mw_tr("il y a %1min").arg(s / 60);
    if (s < 86400) return mw_tr("il y a %1h").arg(s / 3600);
    // Whole days, truncated, so "yesterday" covers 86,400 to 172,799 s and 6 days ends at 604,799
    // s.
    const qint64 days = s / 86400;
    if (days == 1) return mw_tr("hier");
    if (days < 7) return mw_tr("il y a %1j").arg(days);
    return created.toString(QStringLiteral("dd/MM/yyyy"));
}

// Three wordings: an empty list, everything read, or unread over total. For example, (2, 5)
// reports 2 unread out of 5.
QString summary_text(int unread, int total) {
    if (total == 0) return mw_tr("Aucun élément");
    if (unread == 0) return mw_tr("%1 notification(s) (tout est lu)").arg(total);
    return mw_tr("%1 non lue(s) • %2 au total").arg(unread).arg(total);
}

// Height of the scrolling list: 140 px for one row plus 58 px per further row, clamped to
// 140..440, with zero rows counted as one. For example, 3 rows give 140 + 2·58 = 256. Seven rows
// would give 488, are capped at 440, and the list then scrolls.
int list_height(int rows) { return std::max(140, std::min(440, 140 + 58 * (std::max(rows, 1) - 1))); }

// Colour of the row's side stripe per normalised level; unknown levels take the info colour.
QString level_color(const QString& level) {
    const QString key = level_key(level);
    if (key == QLatin1String("success")) return QStringLiteral("#22c55e");
    if (key == QLatin1String("warning")) return QStringLiteral("#f59e0b");
    if (key == QLatin1String("error")) return QStringLiteral("#ef4444");
    return QStringLiteral("#3b82f6");
}

// Symbol placed before the title, chosen through the same normalised key.
QString level_prefix(const QString& level) {
    const QString key = level_key(level);
    if (key == QLatin1String("success")) return QStringLiteral("✅");
    if (key == QLatin1String("warning")) return QStringLiteral("⚠️");
    if (key == QLatin1String("error")) return QStringLiteral("❌");
    return QStringLiteral("ℹ️");
}

}  // namespace notifications

// Holds the mutex for the whole post, so the bell's destructor, which nulls bell_ under the same
// lock, cannot run in between. Once the bell is gone the post is dropped. Posts are unread, have
// no action and are not persistent. A non-empty key replaces an earlier item with that key.
void NotificationPoster::add(const QString& title, const QString& message, const QString& level, const QString& key) {
    QMutexLocker lock(&mutex_);
    if (bell_) bell_->add_notification(title, message, level, true, {}, QString(), false, false, key);
}

// ---------------------------------------------------------------------------
// A row

NotifRow::NotifRow(NotificationPtr item, bool dark, QWidget* parent) : QFrame(parent), item_(std::move(item)), dark_(dark) {
    // Lays out a fixed-width stripe, a title and message column that takes the spare width, and a
    // right column with the time above the unread dot. refresh() fills them all in, so the
    // constructor only builds.
    setObjectName(QStringLiteral("notifRow"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    stripe_ = new QFrame(this);
    stripe_->setFixedWidth(4);
    row->addWidget(stripe_);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("title"));
    // Plain text keeps titles and messages from being read as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
    msg_ = new QLabel(this);
    msg_->setObjectName(QStringLiteral("msg"));
    msg_->setTextFormat(Qt::PlainText);
    msg_->setWordWrap(true);
    middle->addWidget(title_);
    middle->addWidget(msg_);
    row->addLayout(middle, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("time"));
    time_->setTextFormat(Qt::PlainText);
    dot_ = new QLabel(QStringLiteral("●"), this);
    dot_->setObjectName(QStringLiteral("dot"));
    dot_->setTextFormat(Qt::PlainText);
    right->addWidget(time_, 0, Qt::AlignRight | Qt::AlignTop);
    right->addWidget(dot_, 0, Qt::AlignRight | Qt::AlignTop);
    right->addStretch(1);
    row->addLayout(right);
    refresh();
}

// Re-reads the shared item on each call, so a change to unread, or simply elapsed time, shows on
// the next call. The bell's refresh timer calls this every second while the menu is open.
void NotifRow::refresh() {
    const NotificationItem& n = *item_;
    title_->setText(notifications::level_prefix(n.level) + QLatin1Char(' ') + n.title);
    msg_->setText(n.message.trimmed());
    // A message that is only whitespace hides its label, so the row shrinks to the title.
    msg_->setVisible(!n.message.trimmed().isEmpty());
    time_->setText(notifications::relative_time(n.created_at, clock::now()));
    dot_->setVisible(n.unread);
    // Tooltips detect rich text: every value is escaped.
    QString tip = escape(n.created_at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    if (!n.action_text.isEmpty()) tip += QStringLiteral("<br>") + escape(n.action_text);
    // Newlines become <br> only after escaping, so these breaks are the only markup taken from the
    // message.
    if (!n.message.isEmpty()) tip += QStringLiteral("<br><br>") + escape(n.message).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setToolTip(QStringLiteral("<qt>") + tip + QStringLiteral("</qt>"));

    const bool dark = dark_;
    const QString title_color = dark ? QStringLiteral("#e5e7eb") : QStringLiteral("#0f172a");
    const QString msg_color = dark ? QStringLiteral("rgba(229,231,235,0.82)") : QStringLiteral("rgba(15,23,42,0.82)");
    const QString time_color = dark ? QStringLiteral("rgba(229,231,235,0.60)") : QStringLiteral("rgba(15,23,42,0.55)");
    QString bg, border, hover_bg, hover_border;
    // Unread rows get a tinted background and border, plus a heavier title weight (950 against
    // 850) in the sheet below.
    if (n.unread) {
        bg = dark ? QStringLiteral("rgba(59,130,246,0.18)") : QStringLiteral("rgba(37,99,235,0.10)");
        border = dark ? QStringLiteral("rgba(59,130,246,0.26)") : QStringLiteral("rgba(37,99,235,0.18)");
        hover_bg = dark ? QStringLiteral("rgba(59,130,246,0.28)") : QStringLiteral("rgba(37,99,235,0.18)");
        hover_border = dark ? QStringLiteral("rgba(59,130,246,0.34)") : QStringLiteral("rgba(37,99,235,0.24)");
    } else {
        bg = dark ? QStringLiteral("rgba(255,255,255,0.03)") : QStringLiteral("rgba(0,0,0,0.015)");
        border = dark ? QStringLiteral("rgba(255,255,255,0.10)") : QStringLiteral("rgba(0,0,0,0.08)");
        hover_bg = dark ? QStringLiteral("rgba(255,255,255,0.07)") : QStringLiteral("rgba(37,99,235,0.08)");
        hover_border = dark ? QStringLiteral("rgba(255,255,255,0.14)") : QStringLiteral("rgba(37,99,235,0.18)");
    }
    // The sheet sits on the row itself and selects by object name, so it reaches only this row and
    // its labels. Rebuilding it on each refresh picks up a change of read state.
    setStyleSheet(QStringLiteral("QFrame#notifRow { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                 "QFrame#notifRow:hover { background: %3; border: 1px solid %4; }"
                                 "QLabel#title { color: %5; font-weight: %6; background: transparent; border: none; }"
                                 "QLabel#msg { color: %7; background: transparent; border: none; }"
                                 "QLabel#time { color: %8; font-size: 11px; font-weight: 800; background: transparent; border: none; }"
                                 "QLabel#dot { color: #ef4444; font-size: 10px; background: transparent; border: none; }")
                      .arg(bg, border, hover_bg, hover_border, title_color, n.unread ? QStringLiteral("950") : QStringLiteral("850"),
                           msg_color, time_color));
    stripe_->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 2px;").arg(notifications::level_color(n.level)));
}

// Only a left press emits clicked; the event still goes on to QFrame's handler.
void NotifRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QFrame::mousePressEvent(event);
}

// ---------------------------------------------------------------------------
// The scroll widget

NotifsScrollWidget::NotifsScrollWidget(const QList<NotificationPtr>& items, bool dark, QWidget* parent) : QWidget(parent) {
    // Builds a fixed-size scroll area. Items are sorted newest first and split into an unread and
    // a read section, each with a header. Each row's click is re-emitted as rowClicked with its
    // item and row.
    setObjectName(QStringLiteral("notifsScrollRoot"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("notifsScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* container = new QWidget(area);
    container->setObjectName(QStringLiteral("notifsContainer"));
    auto* list = new QVBoxLayout(container);
    list->setContentsMargins(8, 6, 8, 6);
    list->setSpacing(8);

    // Sorting a copy leaves the caller's list untouched, and stable_sort keeps items with equal
    // timestamps in their list order.
    QList<NotificationPtr> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NotificationPtr& a, const NotificationPtr& b) { return a->created_at > b->created_at; });
    QList<NotificationPtr> unread, read;
    // Splitting after the sort keeps each section newest first.
    for (const NotificationPtr& item : sorted) (item->unread ? unread : read).append(item);
    const QString section_color = dark ? QStringLiteral("rgba(229,231,235,0.70)") : QStringLiteral("rgba(15,23,42,0.60)");
    const auto section = [&](const char* text) {
        auto* label = new QLabel(mw_tr(text), container);
        label->setObjectName(QStringLiteral("notifsSectionLabel"));
        label->setContentsMargins(4, 6, 4, 0);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("font-weight: 950; letter-spacing: 0.6px; color: %1; background: transparent;").arg(section_color));
        list->addWidget(label);
    };
    const auto add_rows = [&](const QList<NotificationPtr>& group) {
        for (const NotificationPtr& item : group) {
            auto* row = new NotifRow(item, dark, container);
            // The lambda holds the shared pointer, keeping the item alive as long as the
            // connection exists. It also passes the row, so the bell can refresh that row in
            // place.
            connect(row, &NotifRow::clicked, this, [this, item, row] { emit rowClicked(item, row); });
            rows_.append(row);
            list->addWidget(row);
        }
    };
    if (!unread.isEmpty()) {
        section(QT_TRANSLATE_NOOP("MainWindow", "NON LUES"));
        add_rows(unread);
    }
    if (!read.isEmpty()) {
        // The extra gap appears only when both sections are present.
        if (!unread.isEmpty()) list->addSpacing(6);
        section(QT_TRANSLATE_NOOP("MainWindow", "LUES"));
        add_rows(read);
    }
    list->addSpacing(2);
    // The trailing stretch keeps rows at the top when they fill less than the fixed height.
    list->addStretch(1);
    area->setWidget(container);
    outer->addWidget(area);
    // The width is fixed at 440, the same offset open_list uses to line the popup's right edge up
    // with the bell's.
    setFixedSize(440, notifications::list_height(rows_.size()));
    const QString handle = dark ? QStringLiteral("rgba(255,255,255,0.18)") : QStringLiteral("rgba(0,0,0,0.16)");
    const QString hover = dark ? QStringLiteral("rgba(255,255,255,0.28)") : QStringLiteral("rgba(0,0,0,0.26)");
    setStyleSheet(QStringLiteral("#notifsScrollRoot, #notifsScrollArea, #notifsContainer { background: transparent; }"
                                 "QScrollBar:vertical { width: 10px; margin: 2px; background: transparent; }"
                                 "QScrollBar::handle:vertical { background: %1; min-height: 24px; border-radius: 5px; }"
                                 "QScrollBar::handle:vertical:hover { background: %2; }"
                                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                                 "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                      .arg(handle, hover));
}

// Keeps the existing rows and only re-renders them, e.g. to age their time labels.
void NotifsScrollWidget::refresh_rows() {
    for (NotifRow* row : rows_) row->refresh();
}

// ---------------------------------------------------------------------------
// The bell

NotificationsToolButton::NotificationsToolButton(QWidget* parent, const QIcon& icon) : QToolButton(parent) {
    // Must run before any cross-thread post, because queued arguments of these types need runtime
    // registration.
    register_types();
    setObjectName(QStringLiteral("notifications_button"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(18, 18));
    setMinimumSize(34, 30);
    setCursor(Qt::PointingHandCursor);
    setToolTip(mw_tr("Notifications"));

    if (!icon.isNull()) {
        image_ = icon;
    } else {
        // With no icon given, looks in the program's .ressources folder, or in ressources when
        // that is not a directory. It takes the first of the three file names that exists.
        const QString hidden = program_dir() + QStringLiteral("/.ressources");
        const QString folder = QFileInfo(hidden).isDir() ? hidden : program_dir() + QStringLiteral("/ressources");
        for (const char* name : {"bell.png", "notification.png", "notifications.png"}) {
            const QString path = QDir(folder).filePath(QLatin1String(name));
            if (QFileInfo::exists(path)) {
                image_ = QIcon(path);
                break;
            }
        }
    }
    // Set only here. Without a picture, both the icon and paintEvent draw the bell in icon_color_.
    has_image_ = !image_.isNull();
    setIcon(has_image_ ? image_ : QIcon(drawn_bell(icon_color_)));

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("notificationsMenu"));
    // The filter on the menu restarts the autohide countdown on pointer activity while the list is
    // open.
    menu_->installEventFilter(this);
    // Hover events are enabled so HoverMove reaches the filter even when no button is pressed.
    menu_->setAttribute(Qt::WA_Hover, true);

    // Started and stopped with the menu, so rows are refreshed only while they can be seen.
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setInterval(1000);
    connect(refresh_timer_, &QTimer::timeout, this, [this] {
        if (scroll_) scroll_->refresh_rows();
    });
    autohide_timer_ = new QTimer(this);
    autohide_timer_->setSingleShot(true);
    connect(autohide_timer_, &QTimer::timeout, this, &NotificationsToolButton::on_autohide);
    // A zero-interval single-shot timer defers a rebuild to the next loop turn, and repeated
    // starts collapse into one rebuild.
    rebuild_timer_ = new QTimer(this);
    rebuild_timer_->setSingleShot(true);
    rebuild_timer_->setInterval(0);
    connect(rebuild_timer_, &QTimer::timeout, this, &NotificationsToolButton::rebuild);

    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // A list left dirty while closed is rebuilt here, just before it becomes visible.
        if (dirty_) rebuild();
        refresh_timer_->start();
        autohide_timer_->start(AUTOHIDE_MS);
    });
    connect(menu_, &QMenu::aboutToHide, this, [this] {
        refresh_timer_->stop();
        autohide_timer_->stop();
        // The hide time lets mousePressEvent ignore the press that closed the menu.
        menu_hidden_at_ms_ = QDateTime::currentMSecsSinceEpoch();
    });

    // The public methods only emit these signals. The dispatcher is a child of the bell, so
    // handlers run on the bell's thread, and are queued when the signal comes from another thread.
    dispatcher_ = new NotificationsDispatcher(this);
    connect(dispatcher_, &NotificationsDispatcher::addReq, this, &NotificationsToolButton::on_add);
    connect(dispatcher_, &NotificationsDispatcher::clearReq, this, &NotificationsToolButton::on_clear);
    connect(dispatcher_, &NotificationsDispatcher::markAllReadReq, this, &NotificationsToolButton::on_mark_all_read);
    connect(dispatcher_, &NotificationsDispatcher::connReq, this, &NotificationsToolButton::on_connection);
    connect(dispatcher_, &NotificationsDispatcher::updateReq, this, &NotificationsToolButton::on_update);
    connect(dispatcher_, &NotificationsDispatcher::updateDoneReq, this, &NotificationsToolButton::on_update_done);

    // The poster is shared so workers can keep it past the bell's lifetime. The destructor then
    // nulls bell_, and later posts do nothing.
    poster_ = std::make_shared<NotificationPoster>();
    poster_->bell_ = this;

    // The first build gives an empty menu. The popup style is applied once more on the next loop
    // turn.
    rebuild();
    QTimer::singleShot(0, this, [this] { apply_popup_style(); });
}

NotificationsToolButton::~NotificationsToolButton() {
    // The lock makes a worker's post either finish before teardown or find bell_ null.
    QMutexLocker lock(&poster_->mutex_);
    poster_->bell_ = nullptr;
}

// --- Any thread: each call only emits the dispatcher's signal.

void NotificationsToolButton::add_notification(const QString& title, const QString& message, const QString& level, bool unread,
                                               std::function<void()> action, const QString& action_text,
                                               bool dismiss_on_click, bool persistent, const QString& key) {
    // Built on the calling thread; only the shared pointer crosses to the GUI thread. Empty titles
    // and levels get defaults, and created_at is set later in on_add.
    auto item = std::make_shared<NotificationItem>();
    item->title = title.isEmpty() ? QStringLiteral("Notification") : title;
    item->message = message;
    item->level = level.isEmpty() ? QStringLiteral("info") : level;
    item->unread = unread;
    item->action = std::move(action);
    item->action_text = action_text;
    item->dismiss_on_click = dismiss_on_click;
    item->persistent = persistent;
    item->key = key;
    emit dispatcher_->addReq(item);
}

void NotificationsToolButton::clear() { emit dispatcher_->clearReq(); }
void NotificationsToolButton::mark_all_read() { emit dispatcher_->markAllReadReq(); }
void NotificationsToolButton::notify_connection_change(bool online, const QString& local_ip, const QString& public_ip,
                                                       bool force) {
    emit dispatcher_->connReq(online, local_ip, public_ip, force);
}
void NotificationsToolButton::notify_update_available(const QString& remote_version, std::function<void()> action) {
    emit dispatcher_->updateReq(remote_version, std::move(action));
}
void NotificationsToolButton::notify_update_done() { emit dispatcher_->updateDoneReq(); }

// --- GUI thread.

int NotificationsToolButton::unread_count() const {
    // Counted afresh on each call, including every paint, so there is no counter to keep in sync.
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const NotificationPtr& n) { return n->unread; }));
}

void NotificationsToolButton::on_add(NotificationPtr item) {
    // Any exception while storing the item is swallowed.
    try {
        // The moment it reaches the list: posts from workers count from their arrival.
        item->created_at = clock::now();
        bool replaced = false;
        // A keyed item replaces the first item with the same key in place. It keeps that position
        // but brings its own timestamp and read state. An empty key always appends.
        if (!item->key.isEmpty()) {
            for (NotificationPtr& existing : items_) {
                if (existing->key == item->key) {
                    existing = item;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) items_.append(item);
        changed();
        emit notificationAdded(item);
    } catch (...) {
    }
}

void NotificationsToolButton::on_clear() {
    // Drops every item, including persistent ones and the update notice.
    items_.clear();
    changed();
    emit notificationCleared();
}

void NotificationsToolButton::on_mark_all_read() {
    bool any = false;
    for (const NotificationPtr& item : items_) {
        // Update notices stay unread here, so the badge keeps counting them until on_update_done
        // removes them.
        if (item->unread && !item->is_update_notice()) {
            item->unread = false;
            any = true;
        }
    }
    // Only a real change rebuilds and emits; otherwise an open list is just given more time before
    // closing.
    if (any) {
        changed();
        emit notificationReadStateChanged();
    } else if (is_list_open()) {
        restart_autohide();
    }
}

// Announces only real transitions. The first report (conn_state_ negative) and forced checks just
// record the state, and a repeat of the same state is ignored. A change within 2 s of the last
// announcement is recorded silently. For example, after a notice at 9.0 s, going offline at 10.0 s
// is silent, while coming back online at 11.5 s is announced, since 11.5 − 9.0 ≥ 2.
void NotificationsToolButton::on_connection(bool online, const QString& local_ip, const QString& public_ip, bool force) {
    const int state = online ? 1 : 0;
    // Seconds as a double, so the 2 s window keeps sub-second precision.
    const double now_s = clock::msecs_since_epoch() / 1000.0;
    if (conn_state_ < 0 || force) {
        conn_state_ = state;
        return;
    }
    if (state == conn_state_) return;
    if (now_s - last_conn_notice_s_ < 2.0) {
        conn_state_ = state;
        return;
    }
    conn_state_ = state;
    last_conn_notice_s_ = now_s;
    if (online) {
        QString message = mw_tr("Connexion Internet restaurée.");
        if (!local_ip.isEmpty()) message += QStringLiteral(" (LAN: ") + local_ip + QLatin1Char(')');
        if (!public_ip.isEmpty()) message += QStringLiteral(" (WAN: ") + public_ip + QLatin1Char(')');
        add_notification(QStringLiteral("Internet"), message, QStringLiteral("success"));
    } else {
        add_notification(QStringLiteral("Internet"),
                         mw_tr("Connexion Internet perdue. Certaines fonctionnalités peuvent être limitées."),
                         QStringLiteral("warning"));
    }
}

void NotificationsToolButton::on_update(const QString& version, std::function<void()> action) {
    const QString v = version.trimmed();
    // Blank versions are ignored. The notice is unread and carries the download action. It is
    // keyed update, so a later version replaces it rather than stacking.
    if (v.isEmpty()) return;
    add_notification(mw_tr("Mise à jour"),
                     mw_tr("Nouvelle version disponible : v") + v + QStringLiteral(".\n") + mw_tr("Clique pour télécharger."),
                     QStringLiteral("info"), true, std::move(action), mw_tr("Action : Télécharger la mise à jour"), false,
                     true, QStringLiteral("update"));
}

void NotificationsToolButton::on_update_done() {
    const int before = items_.size();
    // Removes every item keyed update. Only a removal counts as a change; otherwise an open list
    // just has its autohide restarted.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [](const NotificationPtr& n) { return n->key == QLatin1String("update"); }),
                 items_.end());
    if (items_.size() != before)
        changed();
    else if (is_list_open())
        restart_autohide();
}

void NotificationsToolButton::on_row_clicked(NotificationPtr item, NotifRow* row) {
    // Update notices stay unread when clicked; every other item is marked read.
    if (!item->is_update_notice()) item->unread = false;
    if (item->action) {
        auto action = item->action;
        // The action runs on the next loop turn with exceptions swallowed, so it never runs inside
        // the row's press handler.
        QTimer::singleShot(0, this, [action] {
            try {
                action();
            } catch (...) {
            }
        });
    }
    emit notificationReadStateChanged();
    // The rebuild is deferred through the timer because it would delete the row whose click is
    // still being handled. Meanwhile the row refreshes in place, so its dot and tint change at
    // once.
    dirty_ = true;
    rebuild_timer_->start();
    update();
    if (row) row->refresh();
    if (is_list_open()) restart_autohide();
}

// Rebuilds are coalesced: a burst of changes costs at most one rebuild at the next turn of the loop.
void NotificationsToolButton::changed() {
    schedule_rebuild();
    // The badge repaints straight away, even while the list rebuild waits.
    update();
    if (is_list_open()) restart_autohide();
}

// While the list is closed nothing is built: opening it (or flush()) builds it once.
void NotificationsToolButton::schedule_rebuild() {
    dirty_ = true;
    // The isActive check keeps a burst of changes to one pending rebuild; a closed list only stays
    // dirty.
    if (is_list_open() && !rebuild_timer_->isActive()) rebuild_timer_->start();
}

// Builds the menu now if a change is pending; otherwise does nothing.
void NotificationsToolButton::flush() {
    if (dirty_) rebuild();
}

// Recreates the whole menu from items_. It adds the disabled title and summary, then the row list
// or a placeholder, then the two footer actions, enabled according to the counts.
void NotificationsToolButton::rebuild() {
    dirty_ = false;
    // Stopping the timer drops a rebuild that is already queued, since this one covers it.
    rebuild_timer_->stop();
    const bool dark = is_dark();
    // Clearing deletes the actions and the list widget they hold; rebuilds never run
    // inside a row's own event handler (they are deferred), so that is safe.
    scroll_ = nullptr;
    menu_->clear();
    // Restyled on each build, so a colour change recorded by set_theme_icon_color shows up.
    apply_popup_style();

    QAction* head = menu_->addAction(mw_tr("Notifications"));
    head->setEnabled(false);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    QAction* summary = menu_->addAction(notifications::summary_text(unread_count(), total_count()));
    summary->setObjectName(QStringLiteral("notifsSummary"));
    summary->setEnabled(false);
    QFont italic = summary->font();
    italic.setItalic(true);
    summary->setFont(italic);
    menu_->addSeparator();
    if (items_.isEmpty()) {
        menu_->addAction(mw_tr("Aucune notification"))->setEnabled(false);
    } else {
        // Created without a parent. The QWidgetAction takes it over as its default widget, and
        // menu_->clear() on the next rebuild deletes it with the action.
        scroll_ = new NotifsScrollWidget(items_, dark);
        connect(scroll_, &NotifsScrollWidget::rowClicked, this, &NotificationsToolButton::on_row_clicked);
        // Filtering the scroll widget too means pointer movement over the rows also restarts the
        // autohide.
        scroll_->installEventFilter(this);
        auto* holder = new QWidgetAction(menu_);
        holder->setDefaultWidget(scroll_);
        menu_->addAction(holder);
    }
    menu_->addSeparator();
    QAction* read_all = menu_->addAction(mw_tr("Tout marquer comme lu"));
    read_all->setObjectName(QStringLiteral("notifsMarkAllRead"));
    read_all->setEnabled(unread_count() > 0);
    read_all->setProperty("isFooterAction", true);
    // Footer actions defer their work by one loop turn, so the rebuild they cause never runs
    // inside the menu's own triggered handler.
    connect(read_all, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, [this] { on_mark_all_read(); }); });
    QAction* clear_all = menu_->addAction(mw_tr("Effacer"));
    clear_all->setObjectName(QStringLiteral("notifsClear"));
    clear_all->setEnabled(!items_.isEmpty());
    clear_all->setProperty("isFooterAction", true);
    clear_all->setProperty("isFooterDanger", true);
    connect(clear_all, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, [this] { on_clear(); }); });
}

// Either test is enough: an icon_color_ with lightness 200 makes the popup dark even under a light
// palette. An exception reads as light.
bool NotificationsToolButton::is_dark() const {
    try {
        // The window's dark style sheet does not reach the palette; it gives the bell a light colour.
        return palette_is_dark(palette()) || icon_color_.lightness() > 160;
    } catch (...) {
        return false;
    }
}

void NotificationsToolButton::apply_popup_style() {
    // Only the menu shell and its plain items are styled here; rows take their colours from the
    // dark flag passed at build time.
    const bool dark = is_dark();
    const QString bg = dark ? QStringLiteral("#0b1220") : QStringLiteral("#ffffff");
    const QString border = dark ? QStringLiteral("rgba(255,255,255,0.14)") : QStringLiteral("rgba(0,0,0,0.14)");
    const QString sep = dark ? QStringLiteral("rgba(255,255,255,0.14)") : QStringLiteral("rgba(0,0,0,0.10)");
    const QString text = dark ? QStringLiteral("#e5e7eb") : QStringLiteral("#0f172a");
    const QString foot = dark ? QStringLiteral("rgba(59,130,246,0.20)") : QStringLiteral("rgba(37,99,235,0.10)");
    const QString foot_border = dark ? QStringLiteral("rgba(59,130,246,0.26)") : QStringLiteral("rgba(37,99,235,0.18)");
    const QString danger = dark ? QStringLiteral("rgba(239,68,68,0.16)") : QStringLiteral("rgba(239,68,68,0.10)");
    const QString danger_border = dark ? QStringLiteral("rgba(239,68,68,0.22)") : QStringLiteral("rgba(239,68,68,0.16)");
    // QMenu items cannot be styled by dynamic property, so the footer look goes on every enabled item
    // under the pointer; the title and summary are disabled and never highlighted.
    menu_->setStyleSheet(QStringLiteral("QMenu#notificationsMenu { background: %1; border: 1px solid %2; border-radius: 16px; padding: 10px; }"
                                        "QMenu#notificationsMenu::separator { height: 1px; background: %3; margin: 10px 6px; }"
                                        "QMenu#notificationsMenu::item { color: %4; padding: 8px 10px; border-radius: 10px; background: transparent; }"
                                        "QMenu#notificationsMenu::item:disabled { color: %4; }"
                                        "QMenu#notificationsMenu::item:selected:enabled { background: %5; border: 1px solid %6; margin: 0px 2px; }")
                             .arg(bg, border, sep, text, foot, foot_border));
}

// A missing menu_ counts as closed.
bool NotificationsToolButton::is_list_open() const { return menu_ && menu_->isVisible(); }

void NotificationsToolButton::open_list() {
    if (is_list_open()) return;
    // Pops the menu below the bell, starting 440 px left of the bell's right edge. That is the
    // scroll widget's width, so the list hangs leftwards from the bell.
    menu_->popup(mapToGlobal(QPoint(width() - 440, height())));
}

// Each call pushes the closing back by a full AUTOHIDE_MS.
void NotificationsToolButton::restart_autohide() { autohide_timer_->start(AUTOHIDE_MS); }

// When the countdown ends, the menu closes only if the pointer is over neither the menu nor the
// bell; otherwise the countdown starts again. If the position check throws, the menu closes.
void NotificationsToolButton::on_autohide() {
    if (!is_list_open()) return;
    try {
        const QPoint cursor = QCursor::pos();
        const bool over_menu = menu_->geometry().contains(cursor);
        const bool over_bell = QRect(mapToGlobal(QPoint(0, 0)), size()).contains(cursor);
        if (over_menu || over_bell) {
            restart_autohide();
            return;
        }
    } catch (...) {
    }
    menu_->hide();
}

void NotificationsToolButton::mousePressEvent(QMouseEvent* event) {
    // Left presses toggle the list; other buttons keep the tool button's default handling.
    if (event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    if (is_list_open()) {
        menu_->hide();
        return;
    }
    // The press that closed the open list reaches the bell right after: it must not reopen it.
    if (menu_hidden_at_ms_ >= 0 && QDateTime::currentMSecsSinceEpoch() - menu_hidden_at_ms_ < 250) return;
    open_list();
}

bool NotificationsToolButton::eventFilter(QObject* watched, QEvent* event) {
    // Pointer entry, exit or movement over the menu or the row list extends an open list's life.
    // The event is then handed to the base filter.
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        if (is_list_open()) restart_autohide();
        break;
    default:
        break;
    }
    return QToolButton::eventFilter(watched, event);
}

void NotificationsToolButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // A style or palette change restyles the popup one loop turn later. Rows already built keep
    // their colours until the next rebuild.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, [this] { apply_popup_style(); });
}

void NotificationsToolButton::set_theme_icon_color(const QString& color_hex) {
    // Strings that do not parse as a colour are ignored. Only the drawn bell follows the colour; a
    // loaded picture stays as it is.
    const QColor color(color_hex);
    if (!color.isValid()) return;
    icon_color_ = color;
    if (!has_image_) setIcon(QIcon(drawn_bell(icon_color_)));
    dirty_ = true;  // the popup follows the theme at its next build
    update();
}

// Draws the bell on a transparent s×s pixmap, with every coordinate a fraction of s, truncated to
// int. The pen is s/10 wide, at least 2. For s = 20 the body is a rounded rect at (4, 6), sized
// 10×8.
QPixmap NotificationsToolButton::drawn_bell(const QColor& color, int s) {
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, std::max(2.0, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto v = [s](double f) { return static_cast<int>(f * s); };
    p.drawRoundedRect(QRect(v(0.23), v(0.3), v(0.54), v(0.42)), v(0.18), v(0.18));
    p.drawLine(v(0.25), v(0.74), v(0.75), v(0.74));
    p.drawEllipse(QRect(v(0.47), v(0.18), v(0.06), v(0.06)));
    p.setBrush(color);
    p.drawEllipse(QRect(v(0.48), v(0.78), v(0.05), v(0.05)));
    return pixmap;
}

void NotificationsToolButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a picture the bell is drawn again, centred, on top of the button's own painting.
    if (!has_image_) {
        const QPixmap bell = drawn_bell(icon_color_);
        p.drawPixmap((width() - bell.width()) / 2, (height() - bell.height()) / 2, bell);
    }
    const int unread = unread_count();
    if (unread <= 0) return;
    // Counts above 99 show as 99+, which bounds the badge width.
    const QString text = unread > 99 ? QStringLiteral("99+") : QString::number(unread);
    QFont font = this->font();
    font.setBold(true);
    // The badge font is one point smaller than the button's, with a minimum of 7. A font sized in
    // pixels reports a pointSizeF of 0 or less, is taken as 9, and so gives 8.
    font.setPointSizeF(std::max(7.0, (font.pointSizeF() > 0 ? font.pointSizeF() : 9.0) - 1.0));
    p.setFont(font);
    const QFontMetrics metrics(font);
    // For example, text 42 with an advance of 14 px gives w = 26. The pill sits 2 px from the
    // right edge and 1 px from the top, and is at least 14 px tall.
    const int w = metrics.horizontalAdvance(text) + 12;
    const int h = std::max(14, metrics.height() - 2);
    const QRect pill(width() - w - 2, 1, w, h);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1));
    p.setBrush(QColor(QStringLiteral("#ef4444")));
    p.drawRoundedRect(pill, 8, 8);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, text);
}

}  // namespace cuivrane
