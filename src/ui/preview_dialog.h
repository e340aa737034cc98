#pragma once
// The article preview: the article of a feed card shown inside the
// application (hero image, information cards, the cleaned text), loaded in
// two phases so that it opens at once.
#include "ui/feed_workers.h"
#include "base/news_feed.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;
class QTextBrowser;
class QTimer;
class QGraphicsOpacityEffect;

namespace cuivrane {

using news_feed::FeedCachesPtr;
using news_feed::FeedItem;
using news_feed::FeedItemPtr;

namespace web {
class PreviewView;
}

// Documents larger than this (UTF-8 bytes) cannot be handed to the web view
// in one piece; the excerpt document stands in for them.
constexpr int kMaxPreviewDocumentBytes = 1000 * 1000;

QString _first_category(const FeedItem& item);
QString _build_preview_engine_html(const FeedItem& item, const QString& content, const QString& kind,
                                   bool simple_mode);
// True when previews use the text browser instead of the web view
// (installation setting CUIVRANE_PREVIEW_ENGINE=text).
bool preview_uses_text_browser();

class _PreviewSignals : public QObject {
    Q_OBJECT
signals:
    void content_ready(const QString& document, const QString& base_address);
    void hero_ready(const QByteArray& bytes, const QString& address);
    void hero_hide();
    void failed(const QString& reason);
};

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int WATCHDOG_MS = 10000;
    static constexpr int HERO_TIMEOUT_MS = 3500;

    PreviewDialog(FeedItemPtr item, FeedCachesPtr caches, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Read by tests.
    QString shown_document() const { return shown_document_; }
    bool done() const { return _done; }
    bool uses_web() const { return _use_web; }
    QTimer* watchdog() const { return watchdog_; }
    // The web view's widget, nullptr while the text view is used.
    QWidget* web_view() const;
    QTextBrowser* text_browser() const { return browser_; }
    QLabel* hero() const { return hero_; }

    void _apply_content_ui(const QString& document, const QString& base_address);
    void _apply_hero_bytes_ui(const QByteArray& bytes, const QString& address);
    void _hide_hero_ui();
    void _fallback_ui(const QString& reason);

private:
    void _apply_fast_preview_phase1();
    void _show_content();
    void _ensure_scroll_ok();
    void _open_site();
    void set_document(const QString& document, const QString& base_address);
    QTextBrowser* make_text_browser(QWidget* parent);
    // The engine stopped: the text view takes the web view's place.
    void switch_to_text_view(const QString& reason);
    QString kind() const;
    // Whether documents are built in the text view's form; the worker reads it.
    using TextFormFlag = std::shared_ptr<std::atomic_bool>;
    static void _load_preview_thread(FeedItemPtr item, FeedCachesPtr caches, TextFormFlag text_form, QString kind,
                                     news_feed::MailboxPtr mailbox, QPointer<_PreviewSignals> carrier);

    FeedItemPtr item_;
    FeedCachesPtr caches_;
    news_feed::MailboxPtr mailbox_;
    _PreviewSignals* signals_;
    bool _done = false;
    bool _use_web = true;
    TextFormFlag text_form_ = std::make_shared<std::atomic_bool>(false);
    bool hero_hidden_ = false;
    QString shown_document_;
    QLabel* hero_;
    QStackedLayout* stack_;
    web::PreviewView* web_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    // The text view's fade-in; the web view carries no effect (see make_text_browser).
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QTimer* watchdog_;
    QTimer* hero_timer_;
};

namespace preview_testing {
// Replaces how the dialog makes its web view; a factory that returns nullptr
// or throws stands for an engine that cannot run. An empty one restores the
// web library's.
void set_view_factory(std::function<web::PreviewView*(QWidget*)> factory);
}  // namespace preview_testing

}  // namespace cuivrane
