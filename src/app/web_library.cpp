// Entry table of the web library (see ui/web_module.h): the pages built on
// the web engine, by the class name the program's page list asks for. It
// names pages, so it sits with the page list; it joins the web library.
#include "tabs/planning/tab_gestion_plannings.h"
#include "tabs/purchasing/tab_impressions_inventaire.h"
#include "tabs/reservations/tab_impression.h"
#include "ui/main_window.h"
#include "ui/preview_web_view.h"
#include "ui/web_module.h"
#include "utils/log.h"
#include "utils/module_loader.h"

#include <QWebEngineView>
#include <cstring>

namespace cuivrane::web {
namespace {

QWidget* create_page(const char* class_name, MainWindow& window, QWidget* host) {
    using namespace page_loaders;
    static const std::pair<const char*, PageLoader> pages[] = {
        // The reservations print page takes the main window as its Qt parent.
        {"ImpressionTab", given_window<ImpressionTab>()},
        // The inventory print page takes its container as its Qt parent.
        {"ImpressionsInventaireTab", host_parent<ImpressionsInventaireTab>()},
        // The plannings page holds the recapitulation and the printed sheet.
        {"GestionPlanningsWidget", no_argument<GestionPlanningsWidget>()},
    };
    for (const auto& [name, loader] : pages)
        if (std::strcmp(name, class_name) == 0) return loader(window, host);
    return nullptr;
}

PreviewView* create_preview_view(QWidget* parent) {
    if (!engine_process_available()) {
        log::warning(QStringLiteral("[Aperçu] Processus du moteur web introuvable."));
        return nullptr;
    }
    return new PreviewWebView(parent);
}

const Module kModule{&create_page, &create_preview_view};

}  // namespace
}  // namespace cuivrane::web

CUIVRANE_MODULE_ENTRY(cuivrane_web_module, cuivrane::web::kModule)
