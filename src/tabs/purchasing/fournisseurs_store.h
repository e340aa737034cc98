#pragma once
// Suppliers of the inventory database: the master list of the whole program
// (categories, inventory lines and the orders mirror refer to its ids).
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cuivrane {

class SqliteDb;

// "Lundi" to "Dimanche", stored exactly so, never translated.
const QStringList& JOURS_SEMAINE();

struct DayPair {
    QString commande;
    QString livraison;
    bool operator==(const DayPair& o) const { return commande == o.commande && livraison == o.livraison; }
};

// A stored day list: split at ",", each part trimmed, empty parts dropped.
QStringList split_days(const QString& text);
// Pair i = order day i and delivery day i; days beyond the shorter list belong to no pair.
QList<DayPair> parse_day_pairs(const QString& jours_commande, const QString& jours_livraison);
// The same pairs listed once each, in their first order.
QList<DayPair> unique_day_pairs(const QList<DayPair>& pairs);
// (jours_commande, jours_livraison) as stored: each list joined with ", ".
QPair<QString, QString> join_day_pairs(const QList<DayPair>& pairs);

struct Fournisseur {
    qint64 id = 0;
    QString nom;
    QString reference;
    QString telephone;
    QString email;
    QString categories;  // linked category names joined with ", ", or the "none" text
    QString jours_commande;
    QString jours_livraison;
};

// A name refused because another supplier bears it (ASCII case ignored).
class DuplicateFournisseurError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Connection to the inventory database (8-second wait on a lock).
SqliteDb open_inventaires_db();

// The table in its full shape when missing (an existing one is used unchanged).
void create_fournisseur_table(SqliteDb& db);
// The five optional columns, added as TEXT when missing.
void _ensure_columns(SqliteDb& db);

// Schema upkeep before each load: the table, its columns, the categories
// tables and the unique index on the name. Suppliers whose names differ
// only in ASCII case are never deleted: while such groups exist the index
// waits, and the groups are answered (each a list of "id: name") so the
// page can say so.
QList<QStringList> ensure_fournisseur_schema(SqliteDb& db);
// The same on a connection of its own (the page's load).
QList<QStringList> upkeep_fournisseur_schema();
// Groups of suppliers whose names are equal once A-Z are lower-cased.
QList<QStringList> case_duplicate_groups(SqliteDb& db);

// True when a supplier bears this name, ASCII case ignored.
bool existe_fournisseur(const QString& nom);

// Every supplier with its categories, ordered by the stored name (byte
// order); `search` (trimmed, when not empty) keeps those whose name,
// reference, telephone, e-mail or days contain it, ASCII case ignored.
QList<Fournisseur> list_fournisseurs(const QString& search, const QString& no_category_text);

// Insert; returns the new id. Throws DuplicateFournisseurError when the
// unique index refuses the name (nothing is then written).
qint64 insert_fournisseur(const Fournisseur& values);
// True when a supplier other than `id` bears `nom`, ASCII case ignored.
bool nom_pris_par_autre(qint64 id, const QString& nom);
// Runs the column step, then updates the six values of the row.
void update_fournisseur(qint64 id, const Fournisseur& values);
void delete_fournisseur_row(qint64 id);

// One row of the supplier list report, as the page's table shows it.
struct FournisseurReportRow {
    QString nom;
    QString reference;
    QString telephone;
    QString email;
    QString categories;
    QString jours_commande;
    QString jours_livraison;
};
// The report's HTML (UTF-8 page, every value escaped).
QString fournisseurs_report_html(const QList<FournisseurReportRow>& rows);

}  // namespace cuivrane
