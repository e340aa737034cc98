/*
 * Builds the program's page list: the top-level pages, the sub-pages of the reservations and
 * inventory containers, and one more suppliers loader kept apart. Each top-level row holds a menu
 * attribute, a label, an icon, a loading text, a log name, when the page is built and a loader.
 * Labels are only marked with QT_TRANSLATE_NOOP under the "MainWindow" context, so the French
 * source text is what goes into the list. Loaders come from the page_loaders templates, or from
 * web::page_loader, which asks the web library for a page by its class name.
 */
#include "app/page_registry.h"

#include "tabs/data/tab_backup.h"
#include "tabs/purchasing/tab_categories.h"
#include "tabs/purchasing/tab_commandes.h"
#include "tabs/purchasing/tab_fournisseurs.h"
#include "tabs/purchasing/tab_inventaires_items.h"
#include "tabs/recipes/tab_ai.h"
#include "tabs/recipes/tab_fiches_techniques.h"
#include "tabs/reservations/tab_clients.h"
#include "tabs/reservations/tab_menus.h"
#include "tabs/reservations/tab_seminars.h"
#include "tabs/settings/tab_admin.h"
#include "tabs/settings/tab_help.h"
#include "tabs/temperatures/tab_temperatures.h"
#include "ui/main_window.h"
#include "ui/page_containers.h"
#include "ui/tab_accueil.h"
#include "ui/web_module.h"

#include <QtGlobal>

namespace cuivrane {

PageList program_page_list() {
    using namespace page_loaders;
    PageList list;
    // There are twelve rows. The three WithWindow pages (Accueil, Gestion des données, Paramètres)
    // leave the loading text empty, while each FirstView page has one. Admin is the only page
    // without a menu icon. HACCP is the only loader wrapped in retry_once.
    // "GestionPlanningsWidget" must match a name in the web library's table, or that loader finds
    // no page.
    list.pages = {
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
    // Four reservation sub-pages. The SeminarsTab entry reuses the label "Réservations", the same
    // text as its top-level page. "ImpressionTab" must match the web library's table, where it is
    // built with given_window.
    list.reservations = {
        {QT_TRANSLATE_NOOP("MainWindow", "Clients"), no_argument<ClientsTab>()},
        {QT_TRANSLATE_NOOP("MainWindow", "Menus"), no_argument<MenusTab>()},
        {QT_TRANSLATE_NOOP("MainWindow", "Réservations"), no_argument<SeminarsTab>()},
        // The print page takes the main window as its Qt parent.
        {QT_TRANSLATE_NOOP("MainWindow", "Impression/Export"), web::page_loader("ImpressionTab")},
    };
    // Three inventory sub-pages. "ImpressionsInventaireTab" must match the web library's table,
    // where it is built with host_parent.
    list.inventaires = {
        {QT_TRANSLATE_NOOP("MainWindow", "Catégories"), no_argument<CategoriesTab>()},
        {QT_TRANSLATE_NOOP("MainWindow", "Inventaires"), no_argument<InventairesItemsTab>()},
        // The print page takes the container as its Qt parent (host_parent).
        {QT_TRANSLATE_NOOP("MainWindow", "Impression/Export"), web::page_loader("ImpressionsInventaireTab")},
    };
    // This is the same no_argument<FournisseursTab> loader as the top-level Fournisseurs row, but
    // it is held outside the inventory sub-page list.
    list.inventaires_hidden_suppliers = no_argument<FournisseursTab>();
    return list;
}

}  // namespace cuivrane
