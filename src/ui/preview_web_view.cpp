#include "ui/preview_web_view.h"

#include "ui/theme_look.h"
#include "utils/http_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace cuivrane::web {
namespace {

// Scripts of the article never run, and the view follows only web links
// (our own documents are loaded through setHtml).
class PreviewPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    void allow_next_document() { own_documents_ = true; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override {
        if (type == NavigationTypeTyped && own_documents_ && main_frame &&
            (url.scheme() == QLatin1String("data") || http::is_web_url(url)))
            return true;
        return http::is_web_url(url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    bool own_documents_ = false;
};

}  // namespace

bool engine_process_available() {
    const QByteArray forced = qgetenv("QTWEBENGINEPROCESS_PATH");
    if (!forced.isEmpty()) return QFileInfo(QFile::decodeName(forced)).isExecutable();
    const QString name = QStringLiteral("QtWebEngineProcess");
    for (const QString& dir : {QCoreApplication::applicationDirPath(),
                               QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath)})
        if (QFileInfo(QDir(dir).filePath(name)).isExecutable()) return true;
    return false;
}

PreviewWebView::PreviewWebView(QWidget* parent) : QWebEngineView(parent) {
    setObjectName(QStringLiteral("PreviewWeb"));
    setFocusPolicy(Qt::StrongFocus);
    auto* page = new PreviewPage(this);
    setPage(page);
    // The theme's card colour until (and around) the document: no white flash in the dark theme.
    page->setBackgroundColor(ui::theme_colour(QStringLiteral("surface")));
    QWebEngineSettings* s = page->settings();
    // The article's own scripts never run; the document we build has none.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                if (status == QWebEnginePage::NormalTerminationStatus) return;
                if (failure_handler_)
                    failure_handler_(QStringLiteral("moteur web arrêté (état %1, code %2)").arg(int(status)).arg(code));
            });
}

void PreviewWebView::show_document(const QString& html, const QUrl& base) {
    static_cast<PreviewPage*>(page())->allow_next_document();
    setHtml(html, base);
}

void PreviewWebView::scroll_fix() {
    // Runs in the application's own script world: the page's scripts stay off.
    page()->runJavaScript(QStringLiteral("window.scrollBy(0,0);"), QWebEngineScript::ApplicationWorld);
}

void PreviewWebView::on_engine_failure(std::function<void(const QString&)> handler) {
    failure_handler_ = std::move(handler);
}

}  // namespace cuivrane::web
