/*
 * Declares the home page and the widgets it is built from. AccueilTab lays out two ColumnWrap
 * columns, one for news and one for updates, and each column holds FeedCard widgets. Every card
 * shares the page's caches and mailbox and calls back through its Opener when it is clicked. The
 * feed is loaded by the static _load_thread, which reports through a _Signals carrier that it
 * reaches only by a QPointer. Each loaded or failed result carries the load_id the load was
 * started with.
 */
#pragma once
// The home page: the product site's news feed in two columns of cards (news
// and updates), kept current while visible, with thumbnails found for each
// article and the article preview on a click.
#include "ui/page_services.h"
#include "ui/feed_workers.h"
#include "base/news_feed.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

class QGridLayout;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace cuivrane {

class MainWindow;

using news_feed::FeedCachesPtr;
using news_feed::FeedItemPtr;
using news_feed::FeedItems;

// A label built from a title and a subtitle.
class HeaderBanner : public QLabel {
    Q_OBJECT
public:
    HeaderBanner(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// A titled frame for one column: cards go into content_layout(), clear() empties it, and
// set_placeholder shows a text in place of cards.
class ColumnWrap : public QFrame {
    Q_OBJECT
public:
    ColumnWrap(const QString& title, const QString& subtitle, const QString& kind, QWidget* parent = nullptr);
    void clear();
    void set_placeholder(const QString& text);
    QVBoxLayout* content_layout() const { return content_; }

private:
    // The layout that content_layout() hands out, where the cards of this column are added.
    QVBoxLayout* content_;
};

// One article shown as a card with a badge, whose image is looked up in the shared caches; a click
// hands the item to `on_open`.
class FeedCard : public QFrame {
    Q_OBJECT
public:
    using Opener = std::function<void(const FeedItemPtr&)>;
    FeedCard(FeedItemPtr item, const QString& badge_text, const QString& badge_kind, FeedCachesPtr caches,
             news_feed::MailboxPtr mailbox, Opener on_open, QWidget* parent = nullptr);
    void _load_best_image_async();
    const FeedItemPtr& item() const { return item_; }
    // Shows the cached image filed under `key`; false when there is none.
    bool show_cached(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // `file_under_article` chooses whether the loaded image is also filed under the article's own
    // key in the caches.
    void start_image_load(const QString& address, bool file_under_article);
    void start_page_resolution();

    FeedItemPtr item_;
    FeedCachesPtr caches_;
    news_feed::MailboxPtr mailbox_;
    Opener on_open_;
    QLabel* image_;
};

// Carrier of the feed worker's outcome, on the UI thread.
class _Signals : public QObject {
    Q_OBJECT
signals:
    // Both signals carry the id of the load they answer, so a receiver can tell which load a
    // result belongs to.
    void loaded(int load_id, const cuivrane::news_feed::FeedItems& news, const cuivrane::news_feed::FeedItems& updates);
    void failed(int load_id, const QString& message);
};

class AccueilTab : public QWidget, public TranslatablePage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::TranslatablePage)
public:
    // Caps used by split_items: at most 8 news and 10 updates are kept.
    static constexpr int MAX_NEWS = 8;
    static constexpr int MAX_UPDATES = 10;
    // 600 seconds, that is ten minutes.
    static constexpr int STALE_AFTER_SECONDS = 600;

    explicit AccueilTab(QWidget* main_window = nullptr);
    ~AccueilTab() override;

    // The override does nothing.
    void refresh_ui_texts() override {}
    void refresh();
    void _maybe_refresh(bool force);
    bool _should_refresh() const;
    void _schedule_retry();
    QWidget* _build_updates_summary(const FeedItems& updates);
    void _kick_images_only();
    void _update_columns_layout();
    void _open_preview(const FeedItemPtr& item);

    // Splits the feed's items into news and updates, each capped.
    static std::pair<FeedItems, FeedItems> split_items(const FeedItems& items);

    // Read by tests.
    int retry_ms() const { return _retry_ms; }
    int load_id() const { return _load_id; }
    bool two_columns() const { return _two_cols; }
    QTimer* retry_timer() const { return _retry_timer; }
    const FeedCachesPtr& caches() const { return caches_; }
    // Replaces the modal preview (tests record the item instead).
    void set_preview_opener(std::function<void(const FeedItemPtr&)> opener) { preview_opener_ = std::move(opener); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _on_loaded(int load_id, const FeedItems& news, const FeedItems& updates);
    void _on_failed(int load_id, const QString& message);
    // Static, so the worker touches no member of the tab; it gets its own copy of the mailbox and
    // a QPointer that becomes null once the carrier is destroyed.
    static void _load_thread(int load_id, news_feed::MailboxPtr mailbox, QPointer<_Signals> carrier);
    void fill_column(ColumnWrap* column, const FeedItems& items, const QString& badge, const QString& kind);

    FeedCachesPtr caches_;
    news_feed::MailboxPtr mailbox_;
    // Receives the worker's signals on the UI thread and forwards them to _on_loaded and
    // _on_failed.
    _Signals* signals_;
    int _breakpoint = 1150;
    bool _two_cols = true;
    bool _visible = false;
    bool _loading = false;
    // Starts at 0 and is passed to each load; read by tests through load_id().
    int _load_id = 0;
    qint64 _last_ok_ts = 0;
    QString _last_error;
    int _retry_ms = 0;
    bool _first_show_done = false;
    // Exposed to tests through retry_timer(); its delay is read back with retry_ms().
    QTimer* _retry_timer;
    QTimer* _img_kick_timer;
    QTimer* auto_timer;

    QPushButton* refresh_button_;
    QLabel* status_;
    QGridLayout* grid_;
    ColumnWrap* news_col_;
    ColumnWrap* updates_col_;
    // Empty until set_preview_opener is called.
    std::function<void(const FeedItemPtr&)> preview_opener_;
};

}  // namespace cuivrane
