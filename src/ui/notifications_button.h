#pragma once
// The toolbar's bell: an in-memory list of notices with a red unread badge
// and a popup list. Notices may be posted from any thread; the list, the
// timers and the widgets are touched by the GUI thread only.
#include <QDateTime>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace cuivrane {

struct NotificationItem {
    QString title;
    QString message;
    QString level = QStringLiteral("info");
    QDateTime created_at;
    bool unread = true;
    std::function<void()> action;
    QString action_text;
    bool dismiss_on_click = false;
    bool persistent = false;
    QString key;  // empty: none

    bool is_update_notice() const { return persistent && key == QLatin1String("update"); }
};
using NotificationPtr = std::shared_ptr<NotificationItem>;

// One thread-safe way in for any thread: posts are applied on the GUI thread
// in the order made, and dropped once the bell is gone.
class NotificationPoster {
public:
    void add(const QString& title, const QString& message, const QString& level = QStringLiteral("info"),
             const QString& key = QString());

private:
    friend class NotificationsToolButton;
    QMutex mutex_;
    class NotificationsToolButton* bell_ = nullptr;
};

namespace notifications {
// "à l’instant", "il y a 5s", "il y a 1min", "il y a 1h", "hier", "il y a 2j" or the date.
QString relative_time(const QDateTime& created, const QDateTime& now);
// The popup's summary line.
QString summary_text(int unread, int total);
// Height of the list for that many rows (140 to 440).
int list_height(int rows);
// Colour and title prefix of a level.
QString level_color(const QString& level);
QString level_prefix(const QString& level);
}  // namespace notifications

class NotifRow : public QFrame {
    Q_OBJECT
public:
    NotifRow(NotificationPtr item, bool dark, QWidget* parent = nullptr);
    NotificationPtr item() const { return item_; }
    void refresh();
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    NotificationPtr item_;
    bool dark_;
    QFrame* stripe_;
    QLabel* title_;
    QLabel* msg_;
    QLabel* time_;
    QLabel* dot_;
};

class NotifsScrollWidget : public QWidget {
    Q_OBJECT
public:
    NotifsScrollWidget(const QList<NotificationPtr>& items, bool dark, QWidget* parent = nullptr);
    QList<NotifRow*> rows() const { return rows_; }
    void refresh_rows();
signals:
    void rowClicked(NotificationPtr item, NotifRow* row);

private:
    QList<NotifRow*> rows_;
};

class NotificationsDispatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void addReq(NotificationPtr item);
    void clearReq();
    void markAllReadReq();
    void connReq(bool online, QString local_ip, QString public_ip, bool force);
    void updateReq(QString version, std::function<void()> action);
    void updateDoneReq();
};

class NotificationsToolButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int AUTOHIDE_MS = 5000;

    explicit NotificationsToolButton(QWidget* parent = nullptr, const QIcon& icon = QIcon());
    ~NotificationsToolButton() override;

    // Any thread.
    void add_notification(const QString& title, const QString& message, const QString& level = QStringLiteral("info"),
                          bool unread = true, std::function<void()> action = {}, const QString& action_text = QString(),
                          bool dismiss_on_click = false, bool persistent = false, const QString& key = QString());
    Q_INVOKABLE void clear();
    Q_INVOKABLE void mark_all_read();
    Q_INVOKABLE void notify_connection_change(bool online, const QString& local_ip = QString(),
                                              const QString& public_ip = QString(), bool force = false);
    void notify_update_available(const QString& remote_version, std::function<void()> action = {});
    Q_INVOKABLE void notify_update_done();
    // Survives the bell; safe to keep on worker threads.
    std::shared_ptr<NotificationPoster> poster() const { return poster_; }

    // GUI thread.
    int unread_count() const;
    int total_count() const { return items_.size(); }
    QList<NotificationPtr> items() const { return items_; }
    Q_INVOKABLE void set_theme_icon_color(const QString& color_hex);
    QMenu* popup_menu() const { return menu_; }
    NotifsScrollWidget* scroll_widget() const { return scroll_; }
    bool is_list_open() const;
    void open_list();
    // Applies a pending rebuild of the popup now.
    void flush();
    bool rebuild_pending() const { return dirty_; }
    static QPixmap drawn_bell(const QColor& color, int side = 18);

signals:
    void notificationAdded(NotificationPtr item);
    void notificationCleared();
    void notificationReadStateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_add(NotificationPtr item);
    void on_clear();
    void on_mark_all_read();
    void on_connection(bool online, const QString& local_ip, const QString& public_ip, bool force);
    void on_update(const QString& version, std::function<void()> action);
    void on_update_done();
    void on_row_clicked(NotificationPtr item, NotifRow* row);
    void changed();
    void schedule_rebuild();
    void rebuild();
    void apply_popup_style();
    void restart_autohide();
    void on_autohide();
    bool is_dark() const;

    QList<NotificationPtr> items_;
    QMenu* menu_ = nullptr;
    NotifsScrollWidget* scroll_ = nullptr;
    NotificationsDispatcher* dispatcher_ = nullptr;
    std::shared_ptr<NotificationPoster> poster_;
    QTimer* refresh_timer_ = nullptr;
    QTimer* autohide_timer_ = nullptr;
    QTimer* rebuild_timer_ = nullptr;
    bool dirty_ = false;
    QColor icon_color_{QStringLiteral("#0f172a")};
    QIcon image_;
    bool has_image_ = false;
    int conn_state_ = -1;  // -1 unknown, 0 offline, 1 online
    double last_conn_notice_s_ = 0;
    qint64 menu_hidden_at_ms_ = -1;
};

}  // namespace cuivrane

Q_DECLARE_METATYPE(cuivrane::NotificationPtr)
