/*
 * Reads and writes monthly inventory lines in the inventory database and formats their numbers for
 * display. Each function opens its own connection, and many first run ensure_schema, which creates
 * or completes the supplier, category and inventaire tables so that a fresh or older file works
 * too. Lines are read through one shared SELECT whose :sans and :aucun parameters stand for a
 * missing category or supplier. group_by_category relies on query_month sorting by that same
 * category text. Numbers leave as text with a decimal comma, through fixed, format_number and
 * _fmt_money.
 */
#include "tabs/purchasing/inventaire_store.h"

#include "base/settings_manager.h"
#include "tabs/purchasing/categories_store.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>

namespace cuivrane {
namespace {

// Numbers as the C library prints them: correctly rounded, as a
// spreadsheet or a calculator would show them.
QString fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    QString out = QString::fromLatin1(buf);
    // A value that rounds to zero shows unsigned ("-0,00" reads oddly).
    if (out.startsWith(QLatin1Char('-')) && out.count(QLatin1Char('0')) == out.size() - 1 - out.count(QLatin1Char('.')))
        out.remove(0, 1);
    // The point becomes a comma: 12.5 with two decimals gives "12,50".
    return out.replace(QLatin1Char('.'), QLatin1Char(','));
}

std::optional<double> as_number(const QVariant& value) {
    // Only numeric variant types count as numbers; a string such as "3" stays text, so
    // format_number shows it unchanged.
    switch (value.userType()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toDouble();
        default:
            return std::nullopt;
    }
}

const QString kLineColumns = QStringLiteral(
    "SELECT i.id, i.produit, i.quantite, i.prix_ht, i.categorie_id, i.fournisseur_id,"
    " COALESCE(c.nom, :sans), COALESCE(f.nom, :aucun)"
    " FROM inventaire i"
    " LEFT JOIN categorie c ON c.id = i.categorie_id"
    " LEFT JOIN fournisseur f ON f.id = i.fournisseur_id");

InventaireLine read_line(SqliteStmt& stmt) {
    InventaireLine line;
    line.id = stmt.int64(0);
    line.produit = stmt.text(1);
    line.quantite = stmt.value(2);
    line.prix_ht = stmt.value(3);
    // A NULL reference becomes NO_REF. The displayed names come from the COALESCE columns, so a
    // category or supplier row that no longer exists also reads as the fixed name.
    line.categorie_id = stmt.is_null(4) ? NO_REF : stmt.int64(4);
    line.fournisseur_id = stmt.is_null(5) ? NO_REF : stmt.int64(5);
    line.categorie = stmt.text(6);
    line.fournisseur = stmt.text(7);
    return line;
}

// The search text for LIKE, its wildcards taken literally.
QString like_pattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        // The backslash is escaped too, because it is the ESCAPE character the queries name.
        // Example: "50%_x" becomes "%50\%\_x%".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QList<IdName> read_id_names(SqliteStmt& stmt) {
    QList<IdName> out;
    while (stmt.step()) out.append({stmt.int64(0), stmt.text(1)});
    return out;
}


}  // namespace

QString sans_categorie() { return QStringLiteral("Sans catégorie"); }
QString aucun_fournisseur() { return QStringLiteral("Aucun fournisseur"); }

const QStringList& MOIS_NOMS() {
    static const QStringList names = {
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
        QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
        QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
        QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return names;
}

// A month outside 1 to 12 gives an empty string instead of failing.
QString mois_nom(int month) { return month >= 1 && month <= 12 ? MOIS_NOMS().at(month - 1) : QString(); }

QString format_number(const QVariant& value) {
    const std::optional<double> n = as_number(value);
    if (!n) return value.toString();
    // Whole values show without decimals (3.0 gives "3") and others get two (2.5 gives "2,50").
    if (std::isfinite(*n) && std::floor(*n) == *n) return fixed(*n, 0);
    return fixed(*n, 2);
}

QString _fmt_money(const QVariant& value) {
    const std::optional<double> n = as_number(value);
    // Numbers always get two decimals, so 7 gives "7,00"; non-numeric values pass through as text.
    return n ? fixed(*n, 2) : value.toString();
}

QString edit_quantity_text(double value) {
    if (std::floor(value) == value) return fixed(value, 0);
    const QString two = fixed(value, 2);
    // Three decimals only where two would change the stored quantity.
    return fixed(value, 3) == two + QLatin1Char('0') ? two : fixed(value, 3);
}

std::optional<double> parse_number(const QString& text) {
    bool ok = false;
    // Trimming and swapping the comma let "  1,5 " read as 1.5; a failed conversion or a
    // non-finite result gives no value.
    const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

TypedLine read_typed_line(const QString& produit, const QString& quantite, const QString& prix) {
    TypedLine line;
    line.produit = produit.trimmed();
    const std::optional<double> q = parse_number(quantite);
    const std::optional<double> p = parse_number(prix);
    // Only the first problem is reported, product name before quantity before price, but each
    // number that did parse is still stored in the line.
    if (line.produit.isEmpty()) line.error = QStringLiteral("Le nom du produit est obligatoire.");
    else if (!q) line.error = QStringLiteral("La quantité doit être un nombre.");
    else if (!p) line.error = QStringLiteral("Le prix HT doit être un nombre.");
    if (q) line.quantite = *q;
    if (p) line.prix = *p;
    return line;
}

QString devise_from_settings() {
    // When no devise setting is stored, the euro sign is used.
    const QString devise = settings_string(load_settings(), "devise", QStringLiteral("€"));
    return devise;
}

void ensure_schema(SqliteDb& db) {
    create_fournisseur_table(db);
    _ensure_columns(db);
    create_categorie_tables(db);
    // The full shape is used only when the table is missing; an older table is completed by the
    // next step.
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS inventaire ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " produit TEXT NOT NULL,"
        " quantite REAL NOT NULL,"
        " prix_ht REAL NOT NULL,"
        " categorie_id INTEGER,"
        " fournisseur_id INTEGER,"
        " mois INTEGER NOT NULL,"
        " annee INTEGER NOT NULL)"));
    // SQLite refuses to add a NOT NULL column without a default, hence DEFAULT 0 on those three;
    // existing rows take 0 for them.
    add_missing_columns(db, QStringLiteral("inventaire"),
                        {{QStringLiteral("prix_ht"), QStringLiteral("REAL NOT NULL DEFAULT 0")},
                         {QStringLiteral("categorie_id"), QStringLiteral("INTEGER")},
                         {QStringLiteral("mois"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
                         {QStringLiteral("annee"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
                         {QStringLiteral("fournisseur_id"), QStringLiteral("INTEGER")}});
}

void ensure_inventaire_schema() {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
}

QList<IdName> get_suppliers_for_category(qint64 category_id) {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    // DISTINCT keeps one row per supplier even if the link table holds the same pair more than
    // once.
    auto stmt = db.query(QStringLiteral(
                             "SELECT DISTINCT f.id, f.nom FROM categorie_fournisseur cf"
                             " JOIN fournisseur f ON f.id = cf.fournisseur_id"
                             " WHERE cf.categorie_id = ? ORDER BY f.nom, f.id"),
                         category_id);
    return read_id_names(stmt);
}

QList<IdName> list_categories_by_name() {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    auto stmt = db.query(QStringLiteral("SELECT id, nom FROM categorie ORDER BY nom, id"));
    return read_id_names(stmt);
}

QList<IdName> list_suppliers_by_name() {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    auto stmt = db.query(QStringLiteral("SELECT id, nom FROM fournisseur ORDER BY nom, id"));
    return read_id_names(stmt);
}

double InventaireLine::value() const { return quantite.toDouble() * prix_ht.toDouble(); }

QList<InventaireLine> query_month(int year, int month, const InventaireFilter& filter) {
    SqliteDb db = open_inventaires_db();
    QString sql = kLineColumns + QStringLiteral(" WHERE i.annee = :annee AND i.mois = :mois");
    // Each optional filter adds its own placeholder, and each bind below is guarded by the same
    // test, so the SQL and the binds always match.
    if (filter.categorie_id != NO_REF) sql += QStringLiteral(" AND i.categorie_id = :cat");
    if (filter.fournisseur_id != NO_REF) sql += QStringLiteral(" AND i.fournisseur_id = :fourn");
    const QString search = filter.search.trimmed();
    if (!search.isEmpty())
        sql += QStringLiteral(
            " AND (i.produit LIKE :p ESCAPE '\\' OR COALESCE(c.nom, :sans) LIKE :p ESCAPE '\\')");
    // Sorting by the same COALESCE text that fills categorie keeps the lines of one category
    // adjacent, which group_by_category needs.
    sql += QStringLiteral(" ORDER BY COALESCE(c.nom, :sans), i.produit, i.id");
    auto stmt = db.prepare(sql);
    stmt.bind(":sans", sans_categorie());
    stmt.bind(":aucun", aucun_fournisseur());
    stmt.bind(":annee", year);
    stmt.bind(":mois", month);
    if (filter.categorie_id != NO_REF) stmt.bind(":cat", filter.categorie_id);
    if (filter.fournisseur_id != NO_REF) stmt.bind(":fourn", filter.fournisseur_id);
    if (!search.isEmpty()) stmt.bind(":p", like_pattern(search));
    QList<InventaireLine> out;
    while (stmt.step()) out.append(read_line(stmt));
    return out;
}

QList<InventaireLine> fetch_inventaire_data_by_month(int year, int month) { return query_month(year, month); }

QList<InventaireGroup> group_by_category(const QList<InventaireLine>& lines) {
    QList<InventaireGroup> groups;
    for (const InventaireLine& line : lines) {
        if (groups.isEmpty() || groups.last().categorie != line.categorie) {
            // Lines come sorted by category name, so equal names are adjacent.
            groups.append(InventaireGroup{line.categorie, {}, 0, {}});
        }
        InventaireGroup& g = groups.last();
        g.lines.append(line);
        // The group total adds up its line values, and each supplier name is collected once.
        g.total += line.value();
        if (!g.fournisseurs.contains(line.fournisseur)) g.fournisseurs.append(line.fournisseur);
    }
    for (InventaireGroup& g : groups) {
        // "Aucun fournisseur" is dropped only when real suppliers share the group, so a group with
        // no supplier at all still shows it.
        if (g.fournisseurs.size() > 1) g.fournisseurs.removeAll(aucun_fournisseur());
        // Comparing UTF-8 bytes gives code-point order, the same order as SQLite's default binary
        // collation.
        std::sort(g.fournisseurs.begin(), g.fournisseurs.end(),
                  [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    }
    return groups;
}

double lines_total(const QList<InventaireLine>& lines) {
    double total = 0;
    for (const InventaireLine& line : lines) total += line.value();
    return total;
}

int count_month(int year, int month) {
    SqliteDb db = open_inventaires_db();
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM inventaire WHERE annee = ? AND mois = ?"), year, month)
        ->toInt();
}

int carry_over_month(int from_year, int from_month, int year, int month) {
    SqliteDb db = open_inventaires_db();
    // IMMEDIATE takes the write lock at BEGIN, so no other writer can come between the read of the
    // source month and the insert.
    SqliteTransaction tx(db, "IMMEDIATE");
    // Copies keep the product, price, category and supplier, with quantity 0 and a NULL price
    // turned into 0. Month and year are bound first because the target values come first in the
    // SQL.
    const int copied = db.run(QStringLiteral(
                                  "INSERT INTO inventaire (produit, quantite, prix_ht, categorie_id, fournisseur_id,"
                                  " mois, annee)"
                                  " SELECT produit, 0, COALESCE(prix_ht, 0), categorie_id, fournisseur_id, ?, ?"
                                  " FROM inventaire WHERE annee = ? AND mois = ? ORDER BY id"),
                              month, year, from_year, from_month);
    tx.commit();
    return copied;
}

qint64 add_line(const InventaireValues& v, int year, int month) {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    db.run(QStringLiteral(
               "INSERT INTO inventaire (produit, quantite, prix_ht, categorie_id, fournisseur_id, mois, annee)"
               " VALUES (?, ?, ?, ?, ?, ?, ?)"),
           v.produit, v.quantite, v.prix_ht, v.categorie_id, v.fournisseur_id, month, year);
    return db.last_insert_id();
}

std::optional<InventaireLine> get_line(qint64 id) {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    auto stmt = db.prepare(kLineColumns + QStringLiteral(" WHERE i.id = :id"));
    stmt.bind(":sans", sans_categorie());
    stmt.bind(":aucun", aucun_fournisseur());
    stmt.bind(":id", id);
    // An unknown id gives no value rather than an empty line.
    if (!stmt.step()) return std::nullopt;
    return read_line(stmt);
}

void update_line(qint64 id, const InventaireValues& v) {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    db.run(QStringLiteral(
               "UPDATE inventaire SET produit = ?, quantite = ?, prix_ht = ?, categorie_id = ?, fournisseur_id = ?"
               " WHERE id = ?"),
           v.produit, v.quantite, v.prix_ht, v.categorie_id, v.fournisseur_id, id);
}

void delete_line(qint64 id) {
    SqliteDb db = open_inventaires_db();
    db.run(QStringLiteral("DELETE FROM inventaire WHERE id = ?"), id);
}

int delete_month(int year, int month) {
    SqliteDb db = open_inventaires_db();
    return db.run(QStringLiteral("DELETE FROM inventaire WHERE annee = ? AND mois = ?"), year, month);
}

}  // namespace cuivrane
