/*
 * Fills the databases in use with a realistic set of records and reports how many of each it
 * wrote. seed_working_data calls one seeding helper per area in a fixed order, and later helpers
 * take the ids returned by earlier ones. Menus and clients feed the reservations, and the
 * suppliers' ids, records and category ids feed the inventory, pending orders and sending history.
 * Planning, HACCP users and technical sheets stand alone, and every date is derived from the
 * `today` argument so the data lands in the current week and month.
 */
#include "support/working_data.h"

#include "base/db_init.h"
#include "support/orders_data.h"
#include "support/reservation_data.h"
#include "tabs/planning/planning_weeks.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/purchasing/categories_store.h"
#include "tabs/purchasing/commandes_history.h"
#include "tabs/purchasing/db_sync.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/inventaire_store.h"
#include "tabs/recipes/fiches_store.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/temperatures/auth.h"
#include "utils/sqlite_db.h"

#include <QStringList>

namespace cuivrane::test {
namespace {

// The Végétarien menu passes an empty QString between filled courses, so one menu has a gap in its
// dish list rather than a shorter list. The six returned ids are used by seed_reservations through
// index modulo six.
QList<qint64> seed_menus() {
    // Four menus written as a restaurant writes them, their dishes from
    // seventeen to more than a hundred characters, and two short ones.
    return {
        add_menu(QStringLiteral("Menu Séminaire Prestige"), QStringLiteral("Velouté de potimarron, éclats de châtaignes"),
                 QStringLiteral("Filet de bœuf Charolais en croûte d'herbes, jus corsé au vin rouge, écrasé de pommes "
                                "de terre à l'huile d'olive"),
                 QStringLiteral("Mille-feuille vanille de Madagascar et caramel au beurre salé"),
                 QStringLiteral("Plateau de trois fromages affinés"), QStringLiteral("Café gourmand et mignardises")),
        add_menu(QStringLiteral("Menu Affaires"),
                 QStringLiteral("Salade de chèvre chaud au miel, crème fouettée à la noisette et croûtons dorés"),
                 QStringLiteral("Suprême de volaille fermière, jus au thym, écrasé de pommes de terre à l'huile d'olive"),
                 QStringLiteral("Tarte fine aux pommes, caramel au beurre salé et glace vanille")),
        add_menu(QStringLiteral("Buffet froid"), QStringLiteral("Assortiment de verrines et charcuteries"),
                 QStringLiteral("Saumon en Bellevue"), QStringLiteral("Salade de fruits frais")),
        add_menu(QStringLiteral("Menu Terroir"), QStringLiteral("Tartare de betteraves et pommes vertes, vinaigrette"),
                 QStringLiteral("Quenelle de brochet, sauce Nantua"),
                 QStringLiteral("Bugnes lyonnaises et compotée de poires"),
                 QStringLiteral("Plateau de trois fromages affinés de la Mère Lucienne")),
        add_menu(QStringLiteral("Menu Végétarien"), QStringLiteral("Houmous de betterave, pain pita grillé"),
                 QStringLiteral("Risotto crémeux aux cèpes et parmesan, huile de truffe blanche"),
                 QStringLiteral("Sorbet citron vert"), QString(), QStringLiteral("Infusion de verveine et mignardises")),
        add_menu(QStringLiteral("Menu Enfant"), QStringLiteral("Crudités"), QStringLiteral("Steak haché, frites"),
                 QStringLiteral("Glace deux boules")),
    };
}

// Built once on first call; seed_clients and seed_reservations both read it, so a reservation's
// group name is always the name of one of the seeded clients.
const QStringList& client_groups() {
    static const QStringList groups = {QStringLiteral("Association des Anciens du Lycée Voltaire"),
                                       QStringLiteral("Banque Régionale"), QStringLiteral("Club de randonnée"),
                                       QStringLiteral("Comité d'entreprise Aéroservices"), QStringLiteral("Mairie"),
                                       QStringLiteral("Laboratoires Dumont")};
    return groups;
}

QList<qint64> seed_clients() {
    const QStringList& groups = client_groups();
    QList<qint64> clients;
    for (int i = 0; i < groups.size(); ++i)
        clients << reservations::insert_client(
            {-1, groups[i], i % 2 ? QStringLiteral("Mme Catherine Lefèvre-Durand") : QString(),
             QStringLiteral("06 12 34 56 7%1").arg(i), QStringLiteral("contact%1@example.org").arg(i)});
    return clients;
}

// Reservations on every day of today's week, in every slot, some without a menu.
int seed_reservations(const QDate& today, const QList<qint64>& clients, const QList<qint64>& menus) {
    const QStringList& groups = client_groups();
    // dayOfWeek runs from 1 (Monday) to 7, so a Thursday adds -3 and a Sunday adds -6, always
    // landing on this week's Monday.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Twelve bookings over seven days: i = 7..11 wrap back to Monday..Friday, so weekdays get two
    // bookings and the weekend one each.
    const int count = 12;
    for (int i = 0; i < count; ++i) {
        // Guests grow as 12 + 7i, from 12 to 89. Every fourth booking (i = 3, 7, 11) has NO_MENU,
        // and client, slot, menu and group cycle by modulo. clients and menus must not be empty,
        // or the modulo divides by zero.
        reservations::SeminarRecord s = form_booking(
            clients[i % clients.size()], monday.addDays(i % 7).toString(Qt::ISODate),
            reservations::TIME_SLOTS[i % reservations::TIME_SLOTS.size()], 12 + 7 * i,
            i % 4 == 3 ? reservations::NO_MENU : menus[i % menus.size()], groups[i % groups.size()]);
        // Allergens go on i = 0, 3, 6, 9 and notes on even i, so some bookings carry both, one or
        // neither.
        if (i % 3 == 0) s.allergens = QStringLiteral("Gluten, arachides, fruits à coque, lactose");
        if (i % 2 == 0)
            s.notes = QStringLiteral("Salle Panorama, vidéoprojecteur et paperboard, pause café à 10 h 30 puis à 15 h");
        reservations::insert_seminar(s);
    }
    return count;
}

// ids and records are parallel: index n in both is the same supplier, which the order and history
// helpers rely on. categories holds the ids of the categories created for them.
struct Suppliers {
    QList<qint64> ids;
    QList<Fournisseur> records;
    QList<qint64> categories;
};

Suppliers seed_suppliers() {
    const QStringList names = {QStringLiteral("Métro Cash & Carry"), QStringLiteral("Boucherie Martin"),
                               QStringLiteral("Primeurs du Val de Loire"), QStringLiteral("Marée de la Croix-Rousse"),
                               QStringLiteral("Brasseries Réunies"), QStringLiteral("Crèmerie Dubois"),
                               QStringLiteral("Épicerie fine Gourmet Distribution"), QStringLiteral("Boulangerie Paul")};
    Suppliers out;
    // Both schemas are prepared before the first insert, since this helper may run on a fresh data
    // folder.
    upkeep_fournisseur_schema();
    create_tables();
    for (int i = 0; i < names.size(); ++i) {
        Fournisseur f;
        f.nom = names[i];
        // The reference steps by 37, e.g. i = 2 gives CLI-2024-1074, and the phone uses 10+i,
        // 20+i, 30+i, so i = 0 gives "02 47 10 20 30".
        f.reference = QStringLiteral("CLI-2024-%1").arg(1000 + 37 * i);
        f.telephone = QStringLiteral("02 47 %1 %2 %3").arg(10 + i).arg(20 + i).arg(30 + i);
        f.email = QStringLiteral("commandes.restauration%1@fournisseur-exemple.fr").arg(i);
        // Odd-index suppliers order Monday, Wednesday and Friday and deliver the next day;
        // even-index ones order Tuesday and Thursday.
        f.jours_commande = i % 2 ? QStringLiteral("Lundi, Mercredi, Vendredi") : QStringLiteral("Mardi, Jeudi");
        f.jours_livraison = i % 2 ? QStringLiteral("Mardi, Jeudi, Samedi") : QStringLiteral("Mercredi, Vendredi");
        out.ids << insert_fournisseur(f);
        // The record is kept alongside its id so later helpers can read names, emails and days
        // without querying the store.
        out.records << f;
    }
    const QList<QPair<QString, QString>> categories = {
        {QStringLiteral("Viandes et volailles"), QStringLiteral("Boucherie et volailles")},
        {QStringLiteral("Fruits et légumes"), QStringLiteral("Produits frais de saison")},
        {QStringLiteral("Produits de la mer"), QStringLiteral("Marée du jour")},
        {QStringLiteral("Boissons"), QStringLiteral("Bières, vins, eaux et jus")},
        {QStringLiteral("Produits laitiers et fromages"), QStringLiteral("Fromages, beurre et crème")}};
    // Each category is linked to two suppliers three apart: category 0 to suppliers 0 and 3,
    // category 4 to suppliers 4 and 7.
    for (int c = 0; c < categories.size(); ++c)
        out.categories << add_categorie(categories[c].first, categories[c].second,
                                        {out.ids[c % out.ids.size()], out.ids[(c + 3) % out.ids.size()]});
    // Runs only after all suppliers and categories are written.
    sync_suppliers();
    return out;
}

int seed_inventory_month(const QDate& today, const Suppliers& suppliers) {
    ensure_inventaire_schema();
    const QStringList products = {
        QStringLiteral("Entrecôte"),       QStringLiteral("Poulet fermier"), QStringLiteral("Carottes"),
        QStringLiteral("Pommes de terre"), QStringLiteral("Saumon"),         QStringLiteral("Crevettes"),
        QStringLiteral("Eau minérale"),    QStringLiteral("Vin rouge"),      QStringLiteral("Beurre doux"),
        QStringLiteral("Comté AOP affiné 18 mois"), QStringLiteral("Crème fraîche épaisse fermière"),
        QStringLiteral("Tomates cerises en grappe"),
        QStringLiteral("Jus d'orange"),    QStringLiteral("Cabillaud"),      QStringLiteral("Magret de canard"),
        QStringLiteral("Lait entier"),     QStringLiteral("Courgettes"),     QStringLiteral("Bière blonde")};
    for (int i = 0; i < products.size(); ++i) {
        InventaireValues v;
        v.produit = products[i];
        // Quantity and price rise with the index: product 17 gets 2 + 17 × 1.5 = 27.5 and a price
        // of 20.2.
        v.quantite = 2 + i * 1.5;
        v.prix_ht = 3.2 + i;
        // With five categories and eight suppliers, c % ids.size() equals c, so each product's
        // supplier is the first of the two its category is linked to.
        const int c = i % suppliers.categories.size();
        v.categorie_id = suppliers.categories[c];
        v.fournisseur_id = suppliers.ids[c % suppliers.ids.size()];
        // Only today's year and month are passed, so every line falls in the current month's
        // inventory.
        add_line(v, today.year(), today.month());
    }
    return products.size();
}

// Lines waiting to be ordered: every supplier has one, some several, on
// their first order and delivery days.
int seed_pending_orders(const Suppliers& suppliers) {
    struct Line {
        int supplier;
        const char* produit;
        const char* quantite;
    };
    // The supplier field indexes records and ids, so every value must stay below the eight seeded
    // suppliers.
    const Line lines[] = {{2, "Carottes", "5 kg"},          {2, "Poireaux", "3 kg"},
                          {2, "Pommes Golden", "10 kg"},    {1, "Filet de bœuf", "4 kg"},
                          {1, "Côtes de porc", "12 pièces"}, {3, "Cabillaud", "6 kg"},
                          {5, "Comté 18 mois", "2 kg"},      {5, "Crème fraîche", "5 L"},
                          {0, "Huile d'olive", "6 L"},       {4, "Bière blonde", "3 fûts"},
                          {6, "Vinaigre balsamique", "2 bouteilles"}, {7, "Pain de campagne", "8 pièces"}};
    QStringList rows;
    for (const Line& l : lines) {
        const Fournisseur& f = suppliers.records[l.supplier];
        // Each line becomes "supplier id|product|quantity|order day|delivery day". The days are
        // the first entries split_days yields from that supplier's own lists, so order and
        // delivery days always match the supplier.
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(suppliers.ids[l.supplier])
                    .arg(QString::fromUtf8(l.produit), QString::fromUtf8(l.quantite), split_days(f.jours_commande).first(),
                         split_days(f.jours_livraison).first());
    }
    // All rows are joined with ';' and written in a single call.
    seed_order_lines(rows.join(QLatin1Char(';')));
    return rows.size();
}

// The sending history: orders sent, one refused by the mail server and one
// kept as a draft, the newest dated today.
int seed_past_orders(const QDate& today, const Suppliers& suppliers) {
    // Five statuses, one per supplier 0..4, so at least five suppliers must have been seeded.
    const QStringList statuses = {history_status::sent(), history_status::failed(), history_status::draft(),
                                  history_status::sent(), history_status::sent()};
    for (int i = 0; i < statuses.size(); ++i) {
        const Fournisseur& f = suppliers.records[i];
        // Entry i is dated i days back, so the first is today. The PDF name combines i+1 with that
        // date, e.g. i = 2 gives commande_3_ followed by the date two days ago.
        const QDate day = today.addDays(-i);
        HistoryInsert h;
        h.fournisseur_id = suppliers.ids[i];
        h.fournisseur_nom = f.nom;
        h.fournisseur_email = f.email;
        h.subject = QStringLiteral("Commande du %1").arg(day.toString(QStringLiteral("dd/MM/yyyy")));
        h.body_html = QStringLiteral("<p>Bonjour,</p><p>Veuillez trouver ci-joint notre commande.</p>");
        h.pdf_path = QStringLiteral("commande_%1_%2.pdf").arg(i + 1).arg(day.toString(QStringLiteral("yyyyMMdd")));
        h.payload_json = QStringLiteral("{}");
        // The same token is given to the insert and to the finish call, which ties the finishing
        // step to the row this attempt created.
        const QString token = new_claim_token();
        const qint64 id = insert_history_row(h, token);
        const bool failed = statuses[i] == history_status::failed();
        // Only the failed status carries an error text; the others pass an empty one.
        finish_history_attempt(id, token, statuses[i], failed ? QStringLiteral("Connexion refusée") : QString(),
                               QString(), true);
    }
    return statuses.size();
}

int seed_planning(const QDate& today) {
    planning::init_plannings_db();
    const planning::IsoWeek week = planning::iso_week_of(today);
    planning::create_planning_area(QStringLiteral("Salle"), week);
    const QList<QPair<QString, QString>> people = {
        {QStringLiteral("Sophie Marchand"), QStringLiteral("Chef de rang")},
        {QStringLiteral("Julien Moreau"), QStringLiteral("Serveur")},
        {QStringLiteral("Amélie Fontaine"), QStringLiteral("Maître d'hôtel")},
        {QStringLiteral("Karim Benali"), QStringLiteral("Commis de salle")},
        {QStringLiteral("Léa Girard"), QStringLiteral("Serveuse")},
        {QStringLiteral("Thomas Petit"), QStringLiteral("Barman")}};
    // Seven day texts, one of them empty, which the people below cycle through.
    const QStringList days = {QStringLiteral("09:00-12:00\n14:00-18:00|PAUSE:30"), QStringLiteral("11:00-15:00"),
                              QStringLiteral("RH"), QStringLiteral("18:00-23:30|PAUSE:15"),
                              QStringLiteral("09:00-12:00\n19:00-23:00"), QStringLiteral("EXTRA\n18:00-19:00|PAUSE:0"),
                              QString()};
    for (int p = 0; p < people.size(); ++p) {
        // Odd-index people get 39 hours and even ones 35.
        const qint64 id = planning::add_personnel(people[p].first, people[p].second, p % 2 ? 39.0 : 35.0);
        const qint64 row = planning::add_person_row(QStringLiteral("Salle"), id, people[p].first, people[p].second, week);
        // Person p on day d takes text (d + p) % 7, so each person's week is the same pattern
        // shifted by one day. Person 0 starts Monday with the first text; person 1 starts with the
        // second and reaches the first on Sunday.
        for (int d = 0; d < 7; ++d) planning::set_day_text(row, d, days[(d + p) % days.size()]);
    }
    // A second area, as most establishments have, still to be filled.
    planning::create_planning_area(QStringLiteral("Cuisine"), week);
    return people.size();
}

int seed_haccp_users(const QDate& today) {
    haccp::ensure_schema();
    const QStringList names = {QStringLiteral("Marie-Christine Delacroix"), QStringLiteral("Jean Dupont"),
                               QStringLiteral("Responsable Qualité")};
    // Opened only after ensure_schema, so the haccp_users table exists when the UPDATE runs.
    SqliteDb db(get_haccp_db_path());
    for (int i = 0; i < names.size(); ++i) {
        // Logins are user0 to user2; user1 is created with an empty second argument while the
        // others get the same non-empty one.
        const qint64 id = haccp::create_user(QStringLiteral("user%1").arg(i), i == 1 ? QString() : QStringLiteral("1234"),
                                             names[i]);
        // Stored in UTC like a real sign-in; the tile shows it in local time.
        db.run(QStringLiteral("UPDATE haccp_users SET last_login = ? WHERE id = ?"),
               QDateTime(today.addDays(-i), QTime(23, 58, 7), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), id);
    }
    return names.size();
}

int seed_technical_sheets() {
    struct Sheet {
        const char* type;
        const char* nom;
        const char* categorie;
        int portions;
        double prix_vente_ttc;
        QList<fiches::IngredientRow> ingredients;
    };
    // Supplier and notes default to empty and yield to 100, so the simple lines need only five
    // arguments. Only the potatoes (85) and shallots (90) set a lower yield.
    auto line = [](const char* name, double quantite, const char* unite, double prix, const char* unite_prix,
                   const char* fournisseur = "", const char* notes = "", double rendement = 100) {
        fiches::IngredientRow row;
        row.ingredient = QString::fromUtf8(name);
        row.quantite = quantite;
        row.unite = QString::fromUtf8(unite);
        row.prix_unitaire = prix;
        row.unite_prix = QString::fromUtf8(unite_prix);
        row.rendement_pct = rendement;
        row.fournisseur = QString::fromUtf8(fournisseur);
        row.notes = QString::fromUtf8(notes);
        return row;
    };
    // The supplier names in the last sheet repeat, as plain text, names seeded by seed_suppliers.
    const QList<Sheet> sheets = {
        {"Plat", "Blanquette de veau", "Plats mijotés", 6, 19.5,
         {line("Épaule de veau", 1200, "g", 18.9, "kg"), line("Carottes", 300, "g", 1.6, "kg"),
          line("Crème fraîche", 20, "cl", 4.2, "l")}},
        {"Dessert", "Tarte Tatin", "Pâtisserie", 8, 8.0,
         {line("Pommes Golden", 1500, "g", 2.4, "kg"), line("Beurre doux", 100, "g", 9.5, "kg")}},
        {"Entrée", "Velouté de potimarron", "Soupes", 4, 9.0,
         {line("Potimarron", 1000, "g", 2.9, "kg"), line("Crème fraîche", 10, "cl", 4.2, "l")}},
        // The newest, first in the catalogue: a full costing of six lines.
        {"Plat", "Suprême de volaille aux morilles", "Volailles", 6, 28.0,
         {line("Suprême de volaille fermière", 6, "pièce", 4.9, "pièce", "Boucherie Martin", "Avec la peau, parés"),
          line("Crème fraîche épaisse fermière", 40, "cl", 4.2, "l", "Crèmerie Dubois", "Entière, 35 % de matière grasse"),
          line("Morilles séchées", 40, "g", 180, "kg", "Épicerie fine Gourmet Distribution",
               "Réhydratées 30 minutes dans l'eau tiède"),
          line("Pommes de terre grenaille", 900, "g", 2.1, "kg", "Primeurs du Val de Loire", "Lavées et épluchées", 85),
          line("Échalotes", 60, "g", 3.5, "kg", "Primeurs du Val de Loire", "Ciselées finement", 90),
          line("Vin jaune du Jura", 10, "cl", 28, "l", "Métro Cash & Carry", "Pour déglacer")}},
    };
    // Each sheet gets a new record from new_fiche and is then saved with its ingredients, so
    // sheets are written in list order.
    fiches::FichesStore store;
    for (const Sheet& s : sheets) {
        fiches::FicheData d;
        d.type = QString::fromUtf8(s.type);
        d.nom = QString::fromUtf8(s.nom);
        d.categorie = QString::fromUtf8(s.categorie);
        d.portions = s.portions;
        // Times, description and steps are the same for every sheet; only type, name, category,
        // portions, price and ingredients differ.
        d.temps_prepa_min = 20;
        d.temps_cuisson_min = 45;
        d.description = QStringLiteral("Recette de la maison.");
        d.etapes = QStringList{QStringLiteral("Préparer les ingrédients."), QStringLiteral("Cuire doucement.")};
        d.prix_vente_ttc = s.prix_vente_ttc;
        store.save_fiche(store.new_fiche(), d, s.ingredients);
    }
    return sheets.size();
}

}  // namespace

WorkingDataCounts seed_working_data(const QDate& today) {
    // init_db comes first so the databases exist before any helper writes.
    init_db();
    WorkingDataCounts counts;
    // The order of these calls matters: reservations need the menu and client ids, and inventory,
    // pending orders and history all need the suppliers returned just before them.
    const QList<qint64> menus = seed_menus();
    counts.menus = menus.size();
    const QList<qint64> clients = seed_clients();
    counts.clients = clients.size();
    counts.reservations_this_week = seed_reservations(today, clients, menus);
    const Suppliers suppliers = seed_suppliers();
    counts.suppliers = suppliers.ids.size();
    counts.categories = suppliers.categories.size();
    counts.inventory_lines = seed_inventory_month(today, suppliers);
    counts.pending_order_lines = seed_pending_orders(suppliers);
    counts.past_orders = seed_past_orders(today, suppliers);
    counts.planned_people = seed_planning(today);
    counts.haccp_users = seed_haccp_users(today);
    counts.technical_sheets = seed_technical_sheets();
    return counts;
}

}  // namespace cuivrane::test
