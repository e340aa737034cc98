#pragma once
// The article preview's web view (web library): our own documents only, no
// scripts of the article, navigation to web addresses only.
#include "ui/web_module.h"

#include <QWebEngineView>

namespace cuivrane::web {

class PreviewWebView : public QWebEngineView, public PreviewView {
    Q_OBJECT
public:
    explicit PreviewWebView(QWidget* parent);

    QWidget* widget() override { return this; }
    void show_document(const QString& html, const QUrl& base) override;
    void scroll_fix() override;
    void on_engine_failure(std::function<void(const QString& reason)> handler) override;

private:
    std::function<void(const QString&)> failure_handler_;
};

// True when the engine's helper process can be found; without it the engine
// ends the program as soon as a view loads anything.
bool engine_process_available();

}  // namespace cuivrane::web
