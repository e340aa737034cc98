#include "support/working_data.h"

#include "base/db_init.h"
#include "support/orders_data.h"
#include "tabs/planning/planning_weeks.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/purchasing/categories_store.h"
#include "tabs/purchasing/db_sync.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/inventaire_store.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/seminars_store.h"
#include "tabs/temperatures/auth.h"
#include "utils/sqlite_db.h"

#include <QStringList>

namespace cuivrane::test {
namespace {

qint64 menu(const QString& name, const QString& entree, const QString& plat, const QString& dessert,
            const QString& fromages = QString(), const QString& supplement = QString()) {
    reservations::MenuRecord m;
    m.menu_name = name;
    m.entree = entree;
    m.plat = plat;
    m.dessert = dessert;
    m.fromages = fromages;
    m.supplement = supplement;
    return reservations::insert_menu(m);
}

int seed_reservations(const QDate& today) {
    init_db();
    const QList<qint64> menus = {
        menu(QStringLiteral("Menu Séminaire Prestige"), QStringLiteral("Velouté de potimarron, éclats de châtaignes"),
             QStringLiteral("Filet de bœuf en croûte, jus corsé au porto et gratin dauphinois"),
             QStringLiteral("Mille-feuille vanille de Madagascar et caramel au beurre salé"),
             QStringLiteral("Plateau de trois fromages affinés"), QStringLiteral("Café gourmand et mignardises")),
        menu(QStringLiteral("Menu Affaires"), QStringLiteral("Salade de chèvre chaud au miel"),
             QStringLiteral("Suprême de volaille sauce forestière"), QStringLiteral("Tarte fine aux pommes")),
        menu(QStringLiteral("Buffet froid"), QStringLiteral("Assortiment de verrines et charcuteries"),
             QStringLiteral("Saumon en Bellevue"), QStringLiteral("Salade de fruits frais")),
    };
    const QStringList groups = {QStringLiteral("Association des Anciens du Lycée Voltaire"),
                                QStringLiteral("Banque Régionale"), QStringLiteral("Club de randonnée"),
                                QStringLiteral("Comité d'entreprise Aéroservices"), QStringLiteral("Mairie"),
                                QStringLiteral("Laboratoires Dumont")};
    QList<qint64> clients;
    for (int i = 0; i < groups.size(); ++i)
        clients << reservations::insert_client(
            {-1, groups[i], i % 2 ? QStringLiteral("Mme Catherine Lefèvre-Durand") : QString(),
             QStringLiteral("06 12 34 56 7%1").arg(i), QStringLiteral("contact%1@example.org").arg(i)});
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QStringList slot_names = {QStringLiteral("Matin"), QStringLiteral("Midi"), QStringLiteral("Après-midi"),
                               QStringLiteral("Soir")};
    int count = 0;
    for (int i = 0; i < 12; ++i) {
        reservations::SeminarRecord s;
        s.client_id = clients[i % clients.size()];
        s.client_name = groups[i % groups.size()];
        s.date = monday.addDays(i % 7).toString(Qt::ISODate);
        s.person_count = 12 + 7 * i;
        s.menu_id = i % 4 == 3 ? reservations::NO_MENU : menus[i % menus.size()];
        s.time_slot = slot_names[i % slot_names.size()];
        if (const auto times = reservations::slot_default_times(s.time_slot)) {
            s.start_time = times->first.toString(QStringLiteral("HH:mm"));
            s.end_time = times->second.toString(QStringLiteral("HH:mm"));
        }
        if (i % 3 == 0) s.allergens = QStringLiteral("Gluten, arachides, fruits à coque, lactose");
        if (i % 2 == 0)
            s.notes = QStringLiteral("Salle Panorama, vidéoprojecteur et paperboard, pause café à 10 h 30 puis à 15 h");
        reservations::insert_seminar(s);
        ++count;
    }
    return count;
}

struct Suppliers {
    QList<qint64> ids;
    QList<qint64> categories;
};

Suppliers seed_suppliers() {
    const QStringList names = {QStringLiteral("Métro Cash & Carry"), QStringLiteral("Boucherie Martin"),
                               QStringLiteral("Primeurs du Val de Loire"), QStringLiteral("Poissonnerie de l'Atlantique"),
                               QStringLiteral("Brasseries Réunies"), QStringLiteral("Crèmerie Dubois"),
                               QStringLiteral("Épicerie fine Gourmet Distribution"), QStringLiteral("Boulangerie Paul")};
    Suppliers out;
    upkeep_fournisseur_schema();
    create_tables();
    for (int i = 0; i < names.size(); ++i) {
        Fournisseur f;
        f.nom = names[i];
        f.reference = QStringLiteral("CLI-2024-%1").arg(1000 + 37 * i);
        f.telephone = QStringLiteral("02 47 %1 %2 %3").arg(10 + i).arg(20 + i).arg(30 + i);
        f.email = QStringLiteral("commandes.restauration%1@fournisseur-exemple.fr").arg(i);
        f.jours_commande = i % 2 ? QStringLiteral("Lundi, Mercredi, Vendredi") : QStringLiteral("Mardi, Jeudi");
        f.jours_livraison = i % 2 ? QStringLiteral("Mardi, Jeudi, Samedi") : QStringLiteral("Mercredi, Vendredi");
        out.ids << insert_fournisseur(f);
    }
    const QStringList categories = {QStringLiteral("Viandes et volailles"), QStringLiteral("Fruits et légumes"),
                                    QStringLiteral("Produits de la mer"), QStringLiteral("Boissons"),
                                    QStringLiteral("Produits laitiers et fromages")};
    for (int c = 0; c < categories.size(); ++c)
        out.categories << add_categorie(categories[c], QStringLiteral("Achats courants"),
                                        {out.ids[c % out.ids.size()], out.ids[(c + 3) % out.ids.size()]});
    sync_suppliers();
    return out;
}

int seed_inventory_month(const QDate& today, const Suppliers& suppliers) {
    ensure_inventaire_schema();
    const QStringList products = {
        QStringLiteral("Entrecôte"),       QStringLiteral("Poulet fermier"), QStringLiteral("Carottes"),
        QStringLiteral("Pommes de terre"), QStringLiteral("Saumon"),         QStringLiteral("Crevettes"),
        QStringLiteral("Eau minérale"),    QStringLiteral("Vin rouge"),      QStringLiteral("Beurre doux"),
        QStringLiteral("Comté 18 mois"),   QStringLiteral("Crème fraîche"),  QStringLiteral("Tomates cerises"),
        QStringLiteral("Jus d'orange"),    QStringLiteral("Cabillaud"),      QStringLiteral("Magret de canard"),
        QStringLiteral("Lait entier"),     QStringLiteral("Courgettes"),     QStringLiteral("Bière blonde")};
    for (int i = 0; i < products.size(); ++i) {
        InventaireValues v;
        v.produit = products[i];
        v.quantite = 2 + i * 1.5;
        v.prix_ht = 3.2 + i;
        const int c = i % suppliers.categories.size();
        v.categorie_id = suppliers.categories[c];
        v.fournisseur_id = suppliers.ids[c % suppliers.ids.size()];
        add_line(v, today.year(), today.month());
    }
    return products.size();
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
    const QStringList days = {QStringLiteral("09:00-12:00\n14:00-18:00|PAUSE:30"), QStringLiteral("11:00-15:00"),
                              QStringLiteral("RH"), QStringLiteral("18:00-23:30|PAUSE:15"),
                              QStringLiteral("09:00-12:00\n19:00-23:00"), QStringLiteral("EXTRA\n18:00-19:00|PAUSE:0"),
                              QString()};
    for (int p = 0; p < people.size(); ++p) {
        const qint64 id = planning::add_personnel(people[p].first, people[p].second, p % 2 ? 39.0 : 35.0);
        const qint64 row = planning::add_person_row(QStringLiteral("Salle"), id, people[p].first, people[p].second, week);
        for (int d = 0; d < 7; ++d) planning::set_day_text(row, d, days[(d + p) % days.size()]);
    }
    return people.size();
}

int seed_haccp_users(const QDate& today) {
    haccp::ensure_schema();
    const QStringList names = {QStringLiteral("Marie-Christine Delacroix"), QStringLiteral("Jean Dupont"),
                               QStringLiteral("Responsable Qualité")};
    SqliteDb db(get_haccp_db_path());
    for (int i = 0; i < names.size(); ++i) {
        const qint64 id = haccp::create_user(QStringLiteral("user%1").arg(i), i == 1 ? QString() : QStringLiteral("1234"),
                                             names[i]);
        // Stored in UTC like a real sign-in; the tile shows it in local time.
        db.run(QStringLiteral("UPDATE haccp_users SET last_login = ? WHERE id = ?"),
               QDateTime(today.addDays(-i), QTime(23, 58, 7), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), id);
    }
    return names.size();
}

}  // namespace

WorkingDataCounts seed_working_data(const QDate& today) {
    WorkingDataCounts counts;
    counts.reservations_this_week = seed_reservations(today);
    const Suppliers suppliers = seed_suppliers();
    counts.suppliers = suppliers.ids.size();
    counts.inventory_lines = seed_inventory_month(today, suppliers);
    counts.planned_people = seed_planning(today);
    counts.haccp_users = seed_haccp_users(today);
    QStringList lines;
    for (int i = 0; i < suppliers.ids.size(); ++i)
        lines << QStringLiteral("%1|Produit commandé %2|%3|Lundi|Mardi").arg(suppliers.ids[i]).arg(i).arg(3 + i);
    seed_order_lines(lines.join(QLatin1Char(';')));
    return counts;
}

}  // namespace cuivrane::test
