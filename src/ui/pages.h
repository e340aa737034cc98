#pragma once
// The vocabulary of the window's pages: where each one is kept, its label,
// its side-menu icon and how it is built. The list itself is put together by
// the program (app/page_registry.cpp), the one place that knows every page,
// and handed to the window; a test hands it a list of its own.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace cuivrane {

class MainWindow;

// Builds one page. `host` is the widget that will hold it: the lazy
// container of a top-level page, or the container of an inner page.
using PageLoader = std::function<QWidget*(MainWindow& window, QWidget* host)>;

enum class PageBuild { WithWindow, FirstView };

struct PageSpec {
    const char* attribute;     // where the window keeps it: "commandes_tab"
    const char* label;         // translatable, context MainWindow
    const char* icon;          // side-menu image in ressources; empty: no menu button
    const char* loading_text;  // shown by a lazy page before it is built
    const char* log_name;      // names the loader in the log
    PageBuild build;
    PageLoader loader;
};

struct InnerPageSpec {
    const char* label;  // translatable, context MainWindow
    PageLoader loader;
};

struct PageList {
    // Top-level pages in stack order; the first is on screen when the window
    // shows; the last is the administration page, which refresh_tabs adds.
    std::vector<PageSpec> pages;
    // Inner pages of the reservations and inventories containers.
    std::vector<InnerPageSpec> reservations;
    std::vector<InnerPageSpec> inventaires;
    // The suppliers page that the inventories container keeps without showing it.
    PageLoader inventaires_hidden_suppliers;

    // The page of that attribute; null when the list has none.
    const PageSpec* find(const QString& attribute) const;
};

namespace page_loaders {
// The page receives the main window (as its only argument, or as its Qt parent).
template <class Page>
PageLoader given_window() {
    return [](MainWindow& window, QWidget*) -> QWidget* { return new Page(&window); };
}
template <class Page>
PageLoader no_argument() {
    return [](MainWindow&, QWidget*) -> QWidget* { return new Page(); };
}
// The page receives the widget that holds it as its Qt parent.
template <class Page>
PageLoader host_parent() {
    return [](MainWindow&, QWidget* host) -> QWidget* { return new Page(host); };
}
// The page receives the main window and, as its Qt parent, the widget that holds it.
template <class Page>
PageLoader window_and_host() {
    return [](MainWindow& window, QWidget* host) -> QWidget* { return new Page(&window, host); };
}
// A page this build does not contain: its slot shows the loading error.
PageLoader unavailable(const char* class_name);
// A loader tried once more when its first call throws.
PageLoader retry_once(PageLoader loader);
}  // namespace page_loaders

}  // namespace cuivrane
