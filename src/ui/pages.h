#pragma once
// The pages of the main window, in stack order: where each one is kept, its
// label, its side-menu icon and how it is built. Registering a page that
// another part of the program brings is one line in pages.cpp (plus its
// #include): its loader replaces `unavailable("ClassName")`.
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

// Top-level pages; the last one is the administration page, which refresh_tabs adds.
const std::vector<PageSpec>& page_table();
const PageSpec* find_page_spec(const QString& attribute);
// Inner pages of the reservations and inventories containers.
const std::vector<InnerPageSpec>& reservations_inner_pages();
const std::vector<InnerPageSpec>& inventaires_inner_pages();
// The suppliers page that the inventories container keeps without showing it.
PageLoader inventaires_hidden_suppliers_loader();

// The loader in force for a page (a test may have replaced it).
PageLoader loader_for(const PageSpec& spec);
PageLoader inner_loader_for(const QString& container, const InnerPageSpec& spec);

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

namespace pages_testing {
// Replaces one loader while it lives. `key` is a page attribute
// ("commandes_tab"), "ReservationsTab/<label>", "InventairesTab/<label>" or
// "InventairesTab/fournisseurs".
class ScopedLoader {
public:
    ScopedLoader(const QString& key, PageLoader loader);
    ~ScopedLoader();
    ScopedLoader(const ScopedLoader&) = delete;
    ScopedLoader& operator=(const ScopedLoader&) = delete;

private:
    QString key_;
};
}  // namespace pages_testing

}  // namespace cuivrane
