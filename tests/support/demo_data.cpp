/*
 * Fills the data folder in use with sample records through the stores' own insert functions, so
 * that full pages have realistic content. seed_demo_data opens the main database and then runs
 * each area's seeder. The seeders link their records through the ids that the inserts return, for
 * example categories to suppliers and bookings to clients and menus. Dates are derived from
 * `today`, so bookings fall in its week, staff rows in its ISO week and inventory lines in its
 * month.
 */
#include "support/demo_data.h"

#include "base/db_init.h"
#include "support/orders_data.h"
#include "support/reservation_data.h"
#include "tabs/planning/planning_weeks.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/purchasing/categories_store.h"
#include "tabs/purchasing/commandes_history.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/inventaire_store.h"
#include "tabs/recipes/fiches_store.h"
#include "tabs/reservations/clients_store.h"

#include <QStringList>

namespace cuivrane::test {
namespace {

// Six groups, one client each; their ids are kept in the same order so that bookings can index
// them.
void seed_reservations(const QDate& today) {
    const QStringList groups = {"Mairie de Lyon", "Association des Amis du Rhône", "Cabinet Durand & Associés",
                                "Lycée Jean Moulin", "Club de Rugby", "Famille Martin"};
    QList<qint64> clients;
    for (int i = 0; i < groups.size(); ++i) {
        reservations::ClientRecord c;
        c.groupe = groups[i];
        c.nom = QStringLiteral("Contact %1").arg(i + 1);
        c.telephone = QStringLiteral("04 78 00 00 %1").arg(10 + i);
        c.email = QStringLiteral("contact%1@exemple.fr").arg(i + 1);
        clients << reservations::insert_client(c);
    }
    // Five menus, some with long courses so that pages show wrapped or long text.
    const QList<qint64> menus = {
        add_menu("Menu Affaires", "Velouté de potimarron, crème fouettée à la noisette et croûtons dorés",
                 "Suprême de volaille fermière, jus au thym, écrasé de pommes de terre à l'huile d'olive",
                 "Tarte fine aux pommes, caramel au beurre salé et glace vanille"),
        add_menu("Menu Terroir", "Salade lyonnaise", "Quenelle de brochet, sauce Nantua", "Bugnes"),
        add_menu("Menu Végétarien", "Houmous de betterave", "Risotto aux cèpes", "Salade de fruits frais"),
        add_menu("Menu Enfant", "Crudités", "Steak haché, frites", "Glace deux boules"),
        add_menu("Menu Prestige", "Foie gras maison, chutney de figues et brioche toastée",
                 "Filet de bœuf Rossini, sauce Périgueux, gratin dauphinois et légumes glacés",
                 "Assiette de trois desserts du chef et mignardises"),
    };
    // dayOfWeek runs from 1 (Monday) to 7, so a Wednesday (3) moves back 2 days and a Sunday (7)
    // moves back 6 days to the Monday before it.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Nine bookings over Monday to Saturday (i % 6): i = 6, 7 and 8 land again on Monday, Tuesday
    // and Wednesday, so those days carry two each. Guest counts run 12, 19 and so on up to 68, and
    // the slot cycles through the first four entries of TIME_SLOTS.
    for (int i = 0; i < 9; ++i) {
        const QString date = monday.addDays(i % 6).toString(QStringLiteral("yyyy-MM-dd"));
        reservations::SeminarRecord s = form_booking(clients[i % clients.size()], date,
                                                     reservations::TIME_SLOTS[i % 4], 12 + 7 * i,
                                                     menus[i % menus.size()], groups[i % groups.size()]);
        // Allergens go on bookings 0, 3 and 6, and notes go on the even ones.
        if (i % 3 == 0) s.allergens = QStringLiteral("Gluten, fruits à coque");
        if (i % 2 == 0) s.notes = QStringLiteral("Salle du premier étage, vidéoprojecteur");
        reservations::insert_seminar(s);
    }
}

// Seven suppliers with references CLI-4200 to CLI-4206; odd indexes order Monday and Thursday for
// delivery on Tuesday and Friday, even indexes order Tuesday and Friday for delivery on Wednesday
// and Saturday.
QList<qint64> seed_suppliers() {
    const QStringList names = {"Primeurs du Rhône", "Boucherie Centrale", "Marée Fraîche", "Fromagerie Bernard",
                               "Boulangerie du Parc", "Épicerie Fine Dupont", "Cave des Monts"};
    QList<qint64> ids;
    for (int i = 0; i < names.size(); ++i) {
        Fournisseur f;
        f.nom = names[i];
        f.reference = QStringLiteral("CLI-%1").arg(4200 + i);
        f.telephone = QStringLiteral("04 72 10 20 %1").arg(30 + i);
        f.email = QStringLiteral("commandes%1@fournisseur.fr").arg(i + 1);
        f.jours_commande = i % 2 ? QStringLiteral("Lundi, Jeudi") : QStringLiteral("Mardi, Vendredi");
        f.jours_livraison = i % 2 ? QStringLiteral("Mardi, Vendredi") : QStringLiteral("Mercredi, Samedi");
        ids << insert_fournisseur(f);
    }
    return ids;
}

void seed_purchasing(const QDate& today) {
    seed_inventory(QString());  // the supplier table
    // Suppliers are inserted only after the call above, and their ids in insertion order are used
    // as indexes below.
    const QList<qint64> suppliers = seed_suppliers();
    // Runs before any category, inventory line or history row is added below.
    create_tables();
    // Crèmerie lists two suppliers; only supplier indexes 0, 1, 2, 3 and 5 appear here, so the
    // seventh supplier has no category.
    const QList<qint64> categories = {
        add_categorie("Fruits et légumes", "Produits frais de saison", {suppliers[0]}),
        add_categorie("Viandes", "Boucherie et volailles", {suppliers[1]}),
        add_categorie("Poissons", "Marée du jour", {suppliers[2]}),
        add_categorie("Crèmerie", "Fromages, beurre et crème", {suppliers[3], suppliers[5]}),
        add_categorie("Épicerie", "Produits secs", {suppliers[5]}),
    };
    const QStringList products = {"Carottes", "Pommes de terre", "Filet de bœuf", "Suprême de volaille", "Cabillaud",
                                  "Saint-Jacques", "Comté", "Beurre doux", "Farine", "Huile d'olive"};
    // Products go in pairs: i / 2 sends products 0 and 1 to the first category and supplier, up to
    // products 8 and 9 in the fifth. Quantities run 2, 3.5 and so on up to 15.5, prices 3.2 up to
    // 12.2, all filed under today's year and month.
    for (int i = 0; i < products.size(); ++i) {
        InventaireValues v;
        v.produit = products[i];
        v.quantite = 2 + i * 1.5;
        v.prix_ht = 3.2 + i;
        v.categorie_id = categories[(i / 2) % categories.size()];
        v.fournisseur_id = suppliers[(i / 2) % suppliers.size()];
        add_line(v, today.year(), today.month());
    }
    // Entries are separated by ';' and their fields by '|', each beginning with a supplier
    // placeholder; %1 to %4 become the ids of the first four suppliers.
    seed_order_lines(QStringLiteral("%1|Carottes|5 kg|Mardi|Mercredi;%1|Poireaux|3 kg|Mardi|Mercredi;"
                                    "%1|Pommes Golden|10 kg|Vendredi|Samedi;%2|Filet de bœuf|4 kg|Lundi|Mardi;"
                                    "%2|Côtes de porc|12 pièces|Lundi|Mardi;%3|Cabillaud|6 kg|Mardi|Mercredi;"
                                    "%4|Comté 18 mois|2 kg|Lundi|Mardi;%4|Crème fraîche|5 L|Lundi|Mardi")
                         .arg(suppliers[0])
                         .arg(suppliers[1])
                         .arg(suppliers[2])
                         .arg(suppliers[3]));
    // Five history rows for suppliers 0 to 4: three sent, one failed and one draft.
    const QStringList statuses = {history_status::sent(), history_status::failed(), history_status::draft(),
                                  history_status::sent(), history_status::sent()};
    for (int i = 0; i < statuses.size(); ++i) {
        HistoryInsert h;
        h.fournisseur_id = suppliers[i];
        h.fournisseur_nom = QStringLiteral("Fournisseur %1").arg(i + 1);
        h.fournisseur_email = QStringLiteral("commandes%1@fournisseur.fr").arg(i + 1);
        h.subject = QStringLiteral("Commande du %1").arg(today.toString(QStringLiteral("dd/MM/yyyy")));
        h.body_html = QStringLiteral("<p>Bonjour</p>");
        h.pdf_path = QStringLiteral("/tmp/commande_%1.pdf").arg(i + 1);
        h.payload_json = QStringLiteral("{}");
        // Each row is inserted under a fresh claim token and then finished with that same token;
        // only the failed row gets an error text.
        const QString token = new_claim_token();
        const qint64 id = insert_history_row(h, token);
        const bool failed = statuses[i] == history_status::failed();
        finish_history_attempt(id, token, statuses[i], failed ? QStringLiteral("Connexion refusée") : QString(),
                               QString(), true);
    }
}

void seed_staff(const QDate& today) {
    // The planning database is initialised first, then a single area "Cuisine" is created for
    // today's ISO week.
    planning::init_plannings_db();
    const QStringList people = {"Alice Bernard", "Karim Benali", "Sophie Laurent", "Julien Petit", "Emma Roux"};
    const QStringList grades = {"Chef de cuisine", "Second", "Commis", "Plongeur", "Serveuse"};
    const planning::IsoWeek week = planning::iso_week_of(today);
    const QString area = QStringLiteral("Cuisine");
    planning::create_planning_area(area, week);
    for (int i = 0; i < people.size(); ++i) {
        // Weekly hours alternate between 35 for even indexes and 39 for odd ones.
        const qint64 person = planning::add_personnel(people[i], grades[i], 35 + (i % 2) * 4);
        const qint64 row = planning::add_person_row(area, person, people[i], grades[i], week);
        // Day indexes 0 to 4 are filled; the second person gets a shorter day with a 30-minute
        // break, the others 09:00-17:00.
        for (int day = 0; day < 5; ++day)
            planning::set_day_text(row, day, i == 1 ? QStringLiteral("08:00-15:00|PAUSE:30") : QStringLiteral("09:00-17:00"));
    }
}

// Three sheets, the second one a dessert, with 4, 6 and 8 portions and selling prices 18, 19 and
// 20, each with one butter ingredient.
void seed_fiches() {
    fiches::FichesStore store;
    const QStringList names = {"Blanquette de veau", "Tarte Tatin", "Velouté de potimarron"};
    for (int i = 0; i < names.size(); ++i) {
        fiches::FicheData d;
        d.nom = names[i];
        d.categorie = i == 1 ? QStringLiteral("Dessert") : QStringLiteral("Plat");
        d.portions = 4 + 2 * i;
        d.temps_prepa_min = 20;
        d.temps_cuisson_min = 45;
        d.description = QStringLiteral("Recette de la maison.");
        d.etapes = QStringList{QStringLiteral("Préparer les ingrédients."), QStringLiteral("Cuire doucement.")};
        d.prix_vente_ttc = 18 + i;
        fiches::IngredientRow row;
        row.ingredient = QStringLiteral("Beurre");
        row.quantite = 100;
        row.prix_unitaire = 9.5;
        store.save_fiche(store.new_fiche(), d, {row});
    }
}

}  // namespace

void seed_demo_data(const QDate& today) {
    // The main database is opened or created before any seeder writes to it.
    init_db();
    seed_reservations(today);
    seed_purchasing(today);
    seed_staff(today);
    seed_fiches();
}

}  // namespace cuivrane::test
