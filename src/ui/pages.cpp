#include "ui/pages.h"

#include "ui/main_window.h"
#include "ui/page_containers.h"
#include "ui/page_errors.h"

#include <QHash>
#include <QtGlobal>

// Pages brought by other parts of the program: one #include each.
#include "tabs/purchasing/tab_categories.h"
#include "tabs/reservations/tab_clients.h"
#include "tabs/purchasing/tab_commandes.h"
#include "tabs/purchasing/tab_fournisseurs.h"
#include "tabs/purchasing/tab_inventaires_items.h"
#include "tabs/reservations/tab_menus.h"
#include "tabs/reservations/tab_seminars.h"
#include "tabs/settings/tab_admin.h"
#include "tabs/settings/tab_help.h"
#include "tabs/recipes/tab_ai.h"
#include "tabs/recipes/tab_fiches_techniques.h"
#include "tabs/data/tab_backup.h"
#include "tabs/temperatures/tab_temperatures.h"
#include "ui/tab_accueil.h"
#include "ui/web_module.h"

namespace cuivrane {

using namespace page_loaders;

const std::vector<PageSpec>& page_table() {
    static const std::vector<PageSpec> table = {
        // attribute, label, menu icon, loading text, log name, when built, loader
        {"accueil_tab", QT_TRANSLATE_NOOP("MainWindow", "Accueil"), "accueil.png", "", "Accueil", PageBuild::WithWindow, host_parent<AccueilTab>()},
        {"reservations_tab", QT_TRANSLATE_NOOP("MainWindow", "Réservations"), "reservations.png", "⏳ Réservations : chargement…", "Réservations", PageBuild::FirstView, given_window<ReservationsTab>()},
        {"temperatures_tab", QT_TRANSLATE_NOOP("MainWindow", "HACCP"), "temperature.png", "⏳ HACCP : chargement…", "Températures (HACCP)", PageBuild::FirstView, retry_once(given_window<TemperaturesTab>())},
        {"fournisseurs_tab", QT_TRANSLATE_NOOP("MainWindow", "Fournisseurs"), "fournisseurs.png", "⏳ Fournisseurs : chargement…", "Fournisseurs", PageBuild::FirstView, no_argument<FournisseursTab>()},
        {"inventaires_tab", QT_TRANSLATE_NOOP("MainWindow", "Inventaires"), "inventaires.png", "⏳ Inventaires : chargement…", "Inventaires", PageBuild::FirstView, given_window<InventairesTab>()},
        {"commandes_tab", QT_TRANSLATE_NOOP("MainWindow", "Commandes"), "commandes.png", "⏳ Commandes : chargement…", "Commandes", PageBuild::FirstView, given_window<CommandesTab>()},
        {"plannings_tab", QT_TRANSLATE_NOOP("MainWindow", "Plannings"), "plannings.png", "⏳ Plannings : chargement…", "Plannings", PageBuild::FirstView, web::page_loader("GestionPlanningsWidget")},
        {"ai_tab", QT_TRANSLATE_NOOP("MainWindow", "Nos recettes"), "ai.png", "⏳ Nos recettes : chargement…", "Nos recettes", PageBuild::FirstView, given_window<AITab>()},
        {"fiches_techniques_tab", QT_TRANSLATE_NOOP("MainWindow", "Fiches techniques"), "fiche.png", "⏳ Fiches techniques : chargement…", "Fiches techniques", PageBuild::FirstView, given_window<FichesTechniquesTab>()},
        {"backup_tab", QT_TRANSLATE_NOOP("MainWindow", "Gestion des données"), "backup.png", "", "Gestion des données", PageBuild::WithWindow, host_parent<BackupTab>()},
        {"help_tab", QT_TRANSLATE_NOOP("MainWindow", "Paramètres"), "help.png", "", "Paramètres", PageBuild::WithWindow, window_and_host<HelpTab>()},
        {"admin_tab", QT_TRANSLATE_NOOP("MainWindow", "⛔ Admin"), "", "⏳ Admin : chargement…", "Admin", PageBuild::FirstView, no_argument<AdminTab>()},
    };
    return table;
}

const std::vector<InnerPageSpec>& reservations_inner_pages() {
    static const std::vector<InnerPageSpec> table = {
        {QT_TRANSLATE_NOOP("MainWindow", "Clients"), no_argument<ClientsTab>()},
        {QT_TRANSLATE_NOOP("MainWindow", "Menus"), no_argument<MenusTab>()},
        {QT_TRANSLATE_NOOP("MainWindow", "Réservations"), no_argument<SeminarsTab>()},
        // The print page takes the main window as its Qt parent.
        {QT_TRANSLATE_NOOP("MainWindow", "Impression/Export"), web::page_loader("ImpressionTab")},
    };
    return table;
}

const std::vector<InnerPageSpec>& inventaires_inner_pages() {
    static const std::vector<InnerPageSpec> table = {
        {QT_TRANSLATE_NOOP("MainWindow", "Catégories"), no_argument<CategoriesTab>()},
        {QT_TRANSLATE_NOOP("MainWindow", "Inventaires"), no_argument<InventairesItemsTab>()},
        // The print page takes the container as its Qt parent (host_parent).
        {QT_TRANSLATE_NOOP("MainWindow", "Impression/Export"), web::page_loader("ImpressionsInventaireTab")},
    };
    return table;
}

PageLoader inventaires_hidden_suppliers_loader() { return no_argument<FournisseursTab>(); }

// ---------------------------------------------------------------------------

namespace {
QHash<QString, PageLoader>& overrides() {
    static QHash<QString, PageLoader> map;
    return map;
}
}  // namespace

const PageSpec* find_page_spec(const QString& attribute) {
    for (const PageSpec& spec : page_table())
        if (attribute == QLatin1String(spec.attribute)) return &spec;
    return nullptr;
}

PageLoader loader_for(const PageSpec& spec) {
    const auto it = overrides().constFind(QLatin1String(spec.attribute));
    return it != overrides().constEnd() ? *it : spec.loader;
}

PageLoader inner_loader_for(const QString& container, const InnerPageSpec& spec) {
    const auto it = overrides().constFind(container + QLatin1Char('/') + QString::fromUtf8(spec.label));
    return it != overrides().constEnd() ? *it : spec.loader;
}

namespace page_loaders {

PageLoader unavailable(const char* class_name) {
    const QString name = QLatin1String(class_name);
    return [name](MainWindow&, QWidget*) -> QWidget* { throw PageUnavailableError(name); };
}

PageLoader retry_once(PageLoader loader) {
    return [loader](MainWindow& window, QWidget* host) -> QWidget* {
        try {
            return loader(window, host);
        } catch (...) {
            return loader(window, host);
        }
    };
}

}  // namespace page_loaders

namespace pages_testing {
ScopedLoader::ScopedLoader(const QString& key, PageLoader loader) : key_(key) { overrides().insert(key, std::move(loader)); }
ScopedLoader::~ScopedLoader() { overrides().remove(key_); }
}  // namespace pages_testing

}  // namespace cuivrane
