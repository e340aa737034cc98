#pragma once
// The web engine, and the pages and views built on it, live in a library of
// their own (libcuivrane_web) that the program loads the first time one of
// them is needed: linking the engine would make every start pay for mapping
// and relocating it. Builds that link the library directly (tests) use it as
// it is.
#include "ui/pages.h"

#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace cuivrane::web {

// The document view of the article preview.
class PreviewView {
public:
    virtual ~PreviewView() = default;
    // The view's widget; deleting it deletes this object.
    virtual QWidget* widget() = 0;
    // Shows our own document, with `base` for its relative addresses.
    virtual void show_document(const QString& html, const QUrl& base) = 0;
    // Nudges the view's scrolling once the dialog is laid out.
    virtual void scroll_fix() = 0;
    // Called, on the GUI thread, when the engine cannot show documents any more
    // (its renderer failed to start or ended).
    virtual void on_engine_failure(std::function<void(const QString& reason)> handler) = 0;
};

// Entry points of the library, in the order of its table.
struct Module {
    // Builds the page of that class, nullptr for a name the library does not hold.
    QWidget* (*create_page)(const char* class_name, MainWindow& window, QWidget* host);
    // A preview view whose widget is a child of `parent`; nullptr when the
    // engine cannot run here.
    PreviewView* (*create_preview_view)(QWidget* parent);
};

inline constexpr char kWebModuleFile[] = "libcuivrane_web.so";
inline constexpr char kWebModuleEntry[] = "cuivrane_web_module";

// The library's entry points, loading it on the first call (GUI thread).
// Throws std::runtime_error with the loader's reason when it cannot be loaded.
const Module& module();

// A page loader building `class_name` through the library.
PageLoader page_loader(const char* class_name);

}  // namespace cuivrane::web
