#pragma once
// The monthly inventory of the inventory database: one line per counted
// product, its schema upkeep, the month's query and its grouping by
// category, shared by the inventory page and the print and export page.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace cuivrane {

class SqliteDb;

// A category or supplier id that names nothing.
inline constexpr qint64 NO_REF = -1;

QString sans_categorie();     // "Sans catégorie"
QString aucun_fournisseur();  // "Aucun fournisseur"

// Month number (1..12) to French name; empty outside that range.
QString mois_nom(int month);
const QStringList& MOIS_NOMS();  // "Janvier" .. "Décembre"

// Whole numbers without decimals ("3"), others rounded to two decimals with
// a comma ("2,50"); a value that is not a number shows as its text.
QString format_number(const QVariant& value);
inline QString _fmt_qty(const QVariant& value) { return format_number(value); }
// Always two decimals with a comma ("12,50", "3,00").
QString _fmt_money(const QVariant& value);
// A stored quantity for editing: whole without decimals, else up to three decimals.
QString edit_quantity_text(double value);
// A typed number: trimmed, comma read as a point; nullopt when not a number.
std::optional<double> parse_number(const QString& text);
// The typed product, quantity and price of a line: the French message of the
// first bad field, or the values read.
struct TypedLine {
    QString error;
    QString produit;
    double quantite = 0;
    double prix = 0;
};
TypedLine read_typed_line(const QString& produit, const QString& quantite, const QString& prix);

// The currency symbol of settings.json ("devise"), "€" when absent.
QString devise_from_settings();

// Creates the supplier and category tables and `inventaire` when missing,
// then adds the columns an older `inventaire` lacks (prix_ht, categorie_id,
// mois, annee, fournisseur_id, in that order).
void ensure_schema(SqliteDb& db);
// The same on a connection of its own.
void ensure_inventaire_schema();

struct IdName {
    qint64 id = NO_REF;
    QString nom;
};
// Suppliers linked to the category, by name; links to deleted suppliers skipped.
QList<IdName> get_suppliers_for_category(qint64 category_id);
QList<IdName> list_categories_by_name();
QList<IdName> list_suppliers_by_name();

struct InventaireLine {
    qint64 id = 0;
    QString produit;
    QVariant quantite;  // as stored (a number, or text left by an older program)
    QVariant prix_ht;
    qint64 categorie_id = NO_REF;
    qint64 fournisseur_id = NO_REF;
    QString categorie;    // name, or "Sans catégorie" when it names nothing
    QString fournisseur;  // name, or "Aucun fournisseur"
    // Quantity times price, a null or non-number counting as 0.
    double value() const;
};

struct InventaireFilter {
    qint64 categorie_id = NO_REF;  // NO_REF: every category
    qint64 fournisseur_id = NO_REF;
    QString search;  // product or category name containing it, literally
};

// The lines of one month, ordered by category name then product (byte order).
QList<InventaireLine> query_month(int year, int month, const InventaireFilter& filter = {});
// Every line of the month (no filter).
QList<InventaireLine> fetch_inventaire_data_by_month(int year, int month);

struct InventaireGroup {
    QString categorie;
    QList<InventaireLine> lines;
    double total = 0;
    // Distinct supplier names in byte order; "Aucun fournisseur" only when no other.
    QStringList fournisseurs;
};
// Groups by category name, in the order of the lines (already sorted by name).
QList<InventaireGroup> group_by_category(const QList<InventaireLine>& lines);
double lines_total(const QList<InventaireLine>& lines);

int count_month(int year, int month);
// Copies every line of (from_year, from_month) into (year, month) with a
// zero quantity, in one transaction; returns the number of lines copied.
int carry_over_month(int from_year, int from_month, int year, int month);

struct InventaireValues {
    QString produit;
    double quantite = 0;
    double prix_ht = 0;
    qint64 categorie_id = NO_REF;
    qint64 fournisseur_id = NO_REF;
};
qint64 add_line(const InventaireValues& values, int year, int month);
std::optional<InventaireLine> get_line(qint64 id);
void update_line(qint64 id, const InventaireValues& values);
void delete_line(qint64 id);
int delete_month(int year, int month);

}  // namespace cuivrane
