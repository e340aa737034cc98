/*
 * Loads the web library on first use and wraps its page factory in a PageLoader that throws when a
 * page cannot be built.
 */
#include "ui/web_module.h"

#include "ui/page_errors.h"
#include "utils/module_loader.h"
#include "utils/log.h"

#include <stdexcept>

namespace cuivrane::web {

const Module& module() {
    // Only a successful load is cached; a failed load throws, and the next call tries again.
    static const Module* table = nullptr;
    if (table) return *table;
    log::debug(QStringLiteral("Chargement du moteur web"));
    try {
        table = &load_module<Module>(kWebModuleFile, kWebModuleEntry);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("moteur web indisponible : ") + e.what());
    }
    return *table;
}

PageLoader page_loader(const char* class_name) {
    // Only the pointer is kept, so class_name must stay valid as long as the loader does, as a
    // string literal does.
    return [class_name](MainWindow& window, QWidget* host) -> QWidget* {
        QWidget* page = module().create_page(class_name, window, host);
        // A null page means the library has no such class.
        if (!page) throw PageUnavailableError(QLatin1String(class_name));
        return page;
    };
}

}  // namespace cuivrane::web
