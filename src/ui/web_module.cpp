#include "ui/web_module.h"

#include "ui/page_errors.h"
#include "utils/library_loader.h"
#include "utils/log.h"

#include <dlfcn.h>
#include <stdexcept>

namespace cuivrane::web {
namespace {

using Entry = const Module* (*)();

const Module* g_module = nullptr;

Entry linked_entry() {
    // Present when the running program was linked with the library.
    return reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, "cuivrane_web_module"));
}

}  // namespace

const Module& module() {
    if (g_module) return *g_module;
    Entry entry = linked_entry();
    if (!entry) {
        log::debug(QStringLiteral("Chargement du moteur web"));
        try {
            void* handle = load_library_beside(reinterpret_cast<const void*>(&linked_entry), "libcuivrane_web.so");
            entry = reinterpret_cast<Entry>(library_symbol(handle, "cuivrane_web_module"));
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("moteur web indisponible : ") + e.what());
        }
    }
    const Module* table = entry();
    if (!table) throw std::runtime_error("moteur web indisponible : table absente");
    g_module = table;
    return *g_module;
}

PageLoader page_loader(const char* class_name) {
    return [class_name](MainWindow& window, QWidget* host) -> QWidget* {
        QWidget* page = module().create_page(class_name, window, host);
        if (!page) throw PageUnavailableError(QLatin1String(class_name));
        return page;
    };
}

}  // namespace cuivrane::web
