/*
 * Keeps the supplier table of the inventory database and turns its stored day lists into
 * order/delivery pairs. Each public function opens its own connection through open_inventaires_db,
 * so no connection is shared between calls. Schema upkeep runs in a fixed order: the table, its
 * optional columns, the case-duplicate check, the unique NOCASE index only when no duplicates
 * remain, and then the categories tables. Inserts and updates turn any SQLite constraint failure
 * into DuplicateFournisseurError. The report builder reuses parse_day_pairs to write its day
 * column.
 */
#include "tabs/purchasing/fournisseurs_store.h"

#include "base/db_init.h"
#include "tabs/purchasing/categories_store.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

#include <sqlite3.h>

namespace cuivrane {

const QStringList& JOURS_SEMAINE() {
    static const QStringList days = {QStringLiteral("Lundi"),    QStringLiteral("Mardi"),    QStringLiteral("Mercredi"),
                                     QStringLiteral("Jeudi"),    QStringLiteral("Vendredi"), QStringLiteral("Samedi"),
                                     QStringLiteral("Dimanche")};
    return days;
}

// Example: " Lundi, ,Mardi" gives ["Lundi", "Mardi"]; an empty or all-blank text gives an empty
// list.
QStringList split_days(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString day = part.trimmed();
        if (!day.isEmpty()) out << day;
    }
    return out;
}

QList<DayPair> parse_day_pairs(const QString& jours_commande, const QString& jours_livraison) {
    const QStringList commande = split_days(jours_commande);
    const QStringList livraison = split_days(jours_livraison);
    QList<DayPair> out;
    // Pairs are matched by position, and the shorter list sets the count: "Lundi, Mardi" with
    // "Jeudi" yields only (Lundi, Jeudi).
    for (int i = 0; i < qMin(commande.size(), livraison.size()); ++i) out.append({commande[i], livraison[i]});
    return out;
}

QList<DayPair> unique_day_pairs(const QList<DayPair>& pairs) {
    QList<DayPair> out;
    // contains uses DayPair::operator==, so a pair is a repeat only when both days match exactly,
    // letter case included; the scan is quadratic in the number of pairs.
    for (const DayPair& pair : pairs)
        if (!out.contains(pair)) out.append(pair);
    return out;
}

QPair<QString, QString> join_day_pairs(const QList<DayPair>& pairs) {
    QStringList commande, livraison;
    for (const DayPair& pair : pairs) {
        commande << pair.commande;
        livraison << pair.livraison;
    }
    // Both lists get one entry per pair, so running split_days and parse_day_pairs on the result
    // gives the same pairs back, as long as no day holds a comma or outer spaces.
    return {commande.join(QStringLiteral(", ")), livraison.join(QStringLiteral(", "))};
}

SqliteDb open_inventaires_db() { return SqliteDb(get_inventaires_db_path(), SqliteDb::Options{8000, false, false}); }

// Tables made before these columns existed receive them; a column that is already present is left
// as it is.
void _ensure_columns(SqliteDb& db) {
    for (const char* column : {"reference", "telephone", "email", "jours_commande", "jours_livraison"})
        add_column_if_missing(db, QStringLiteral("fournisseur"), QLatin1String(column), QStringLiteral("TEXT"));
}

void create_fournisseur_table(SqliteDb& db) {
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS fournisseur ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " nom TEXT NOT NULL,"
        " reference TEXT,"
        " telephone TEXT,"
        " email TEXT,"
        " jours_commande TEXT,"
        " jours_livraison TEXT)"));
}

QList<QStringList> case_duplicate_groups(SqliteDb& db) {
    QList<QStringList> groups;
    // The inner query finds each lower-cased name that is borne more than once, and joining it
    // back lists every member row, sorted so that the rows of one group are adjacent and in id
    // order.
    auto stmt = db.query(QStringLiteral(
        "SELECT f.id, f.nom, lower(f.nom) FROM fournisseur f"
        " JOIN (SELECT lower(nom) AS k FROM fournisseur WHERE nom IS NOT NULL GROUP BY lower(nom) HAVING COUNT(*) > 1) d"
        " ON lower(f.nom) = d.k ORDER BY lower(f.nom), f.id"));
    QString current;
    while (stmt.step()) {
        const QString key = stmt.text(2);  // SQLite's own folding (A-Z only)
        // A new group starts each time the key changes. Example: "Acme" with id 3 and "ACME" with
        // id 7 give one group, ["3: Acme", "7: ACME"].
        if (groups.isEmpty() || key != current) groups.append(QStringList());
        current = key;
        groups.last() << QStringLiteral("%1: %2").arg(stmt.int64(0)).arg(stmt.text(1));
    }
    return groups;
}

QList<QStringList> ensure_fournisseur_schema(SqliteDb& db) {
    create_fournisseur_table(db);
    _ensure_columns(db);
    // The check must come before the index, because CREATE UNIQUE INDEX fails on a table that
    // already holds names NOCASE treats as equal. NOCASE, like lower(), folds only A-Z, so both
    // agree on what counts as a duplicate.
    const QList<QStringList> duplicates = case_duplicate_groups(db);
    if (duplicates.isEmpty()) {
        db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_fournisseur_nom ON fournisseur (nom COLLATE NOCASE)"));
    } else {
        QStringList described;
        for (const QStringList& group : duplicates) described << group.join(QStringLiteral(" / "));
        // Nothing is created on this branch, so each later upkeep repeats the check and creates
        // the index once the groups are gone.
        log::warning(QStringLiteral("[Fournisseurs] suppliers differing only by letter case kept (none deleted): ")
                     + described.join(QStringLiteral("; ")));
    }
    create_categorie_tables(db);
    return duplicates;
}

QList<QStringList> upkeep_fournisseur_schema() {
    SqliteDb db = open_inventaires_db();
    return ensure_fournisseur_schema(db);
}

bool existe_fournisseur(const QString& nom) {
    SqliteDb db = open_inventaires_db();
    // Creating the table first lets the check run on a fresh database, where the SELECT would
    // otherwise fail on a missing table.
    create_fournisseur_table(db);
    // lower() on both sides folds only ASCII letters, so "éric" and "Éric" count as different
    // names.
    auto stmt = db.query(QStringLiteral("SELECT 1 FROM fournisseur WHERE lower(nom) = lower(?) LIMIT 1"), nom);
    return stmt.step();
}

QList<Fournisseur> list_fournisseurs(const QString& search, const QString& no_category_text) {
    SqliteDb db = open_inventaires_db();
    QString sql = QStringLiteral(
        "SELECT f.id, f.nom, f.reference, f.telephone, f.email,"
        " COALESCE(group_concat(c.nom, ', '), :none), f.jours_commande, f.jours_livraison"
        " FROM fournisseur f"
        " LEFT JOIN categorie_fournisseur cf ON cf.fournisseur_id = f.id"
        " LEFT JOIN categorie c ON c.id = cf.categorie_id");
    const QString text = search.trimmed();
    if (!text.isEmpty())
        sql += QStringLiteral(
            " WHERE f.nom LIKE :p OR f.reference LIKE :p OR f.telephone LIKE :p OR f.email LIKE :p"
            " OR f.jours_commande LIKE :p OR f.jours_livraison LIKE :p");
    sql += QStringLiteral(" GROUP BY f.id ORDER BY f.nom, f.id");
    auto stmt = db.prepare(sql);
    stmt.bind(":none", no_category_text);
    // Example: a search of " acme " is trimmed and bound as "%acme%".
    if (!text.isEmpty()) stmt.bind(":p", QStringLiteral("%") + text + QStringLiteral("%"));
    QList<Fournisseur> out;
    while (stmt.step()) {
        Fournisseur f;
        f.id = stmt.int64(0);
        f.nom = stmt.text(1);
        f.reference = stmt.text(2);
        f.telephone = stmt.text(3);
        f.email = stmt.text(4);
        f.categories = stmt.text(5);
        f.jours_commande = stmt.text(6);
        f.jours_livraison = stmt.text(7);
        out << f;
    }
    return out;
}

qint64 insert_fournisseur(const Fournisseur& v) {
    SqliteDb db = open_inventaires_db();
    // The insert and the read of the new id run on one connection inside the transaction, and the
    // commit comes only after both have succeeded.
    SqliteTransaction tx(db);
    try {
        db.run(QStringLiteral("INSERT INTO fournisseur (nom, reference, telephone, email, jours_commande, jours_livraison)"
                              " VALUES (?, ?, ?, ?, ?, ?)"),
               v.nom, v.reference, v.telephone, v.email, v.jours_commande, v.jours_livraison);
    } catch (const SqliteError& e) {
        // Masking with 0xff reduces an extended SQLite result code to its primary code, so any
        // constraint refusal, including one from the unique name index, becomes
        // DuplicateFournisseurError; other errors are rethrown unchanged.
        if ((e.code() & 0xff) == SQLITE_CONSTRAINT) throw DuplicateFournisseurError(e.what());
        throw;
    }
    const qint64 id = db.last_insert_id();
    tx.commit();
    return id;
}

bool nom_pris_par_autre(qint64 id, const QString& nom) {
    SqliteDb db = open_inventaires_db();
    // Leaving out the row's own id lets a supplier keep its name, or change only its letter case,
    // without being refused.
    auto stmt = db.query(QStringLiteral("SELECT 1 FROM fournisseur WHERE lower(nom) = lower(?) AND id <> ? LIMIT 1"), nom, id);
    return stmt.step();
}

void update_fournisseur(qint64 id, const Fournisseur& v) {
    SqliteDb db = open_inventaires_db();
    // The column step runs first, so the UPDATE never names a column that an older table lacks.
    _ensure_columns(db);
    try {
        db.run(QStringLiteral("UPDATE fournisseur SET nom=?, reference=?, telephone=?, email=?, jours_commande=?,"
                              " jours_livraison=? WHERE id=?"),
               v.nom, v.reference, v.telephone, v.email, v.jours_commande, v.jours_livraison, id);
    } catch (const SqliteError& e) {
        // Same mapping as in insert_fournisseur; here the single statement runs without an
        // explicit transaction.
        if ((e.code() & 0xff) == SQLITE_CONSTRAINT) throw DuplicateFournisseurError(e.what());
        throw;
    }
}

void delete_fournisseur_row(qint64 id) {
    SqliteDb db = open_inventaires_db();
    db.run(QStringLiteral("DELETE FROM fournisseur WHERE id=?"), id);
}

namespace {
// toHtmlEscaped leaves apostrophes alone, so they are also replaced by their numeric entity.
QString esc(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#x27;")); }
}  // namespace

QString fournisseurs_report_html(const QList<FournisseurReportRow>& rows) {
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "body { font-family: Arial; color: #333; margin: 10px; }"
        "h1 { text-align: center; color: #2c3e50; }"
        "table { width: 100%; border-collapse: collapse; margin-top: 20px; }"
        "th, td { border: 1px solid #ddd; padding: 10px; text-align: center; vertical-align: top; }"
        "th { background-color: #3498db; color: white; }"
        "tr:nth-child(even) { background-color: #f9f9f9; }"
        "tr:nth-child(odd) { background-color: #ffffff; }"
        ".footer { margin-top: 30px; text-align: center; font-size: 0.9em; color: #7f8c8d; }"
        "</style></head><body>"
        "<h1 align=\"center\">Liste des Fournisseurs</h1>"
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"10\">"
        "<tr><th>Nom du fournisseur</th><th>Référence client</th><th>Téléphone</th><th>Email</th><th>Catégories</th>"
        "<th>Jour(s) commande(s) / livraison(s)</th></tr>");
    // Counting starts at 1, so the first data row gets #ffffff and the second gets #f9f9f9.
    int index = 0;
    for (const FournisseurReportRow& row : rows) {
        ++index;
        // The rich-text layout ignores nth-child: the colour is also given per row.
        html += QStringLiteral("<tr bgcolor=\"%1\">").arg(index % 2 == 0 ? QStringLiteral("#f9f9f9") : QStringLiteral("#ffffff"));
        for (const QString& cell : {row.nom, row.reference, row.telephone, row.email, row.categories})
            html += QStringLiteral("<td align=\"center\" valign=\"top\">") + esc(cell) + QStringLiteral("</td>");
        html += QStringLiteral("<td align=\"center\" valign=\"top\">");
        // Each pair becomes one bold line. Days that have no partner in the other list are not
        // shown, and empty day texts leave the cell empty.
        for (const DayPair& pair : parse_day_pairs(row.jours_commande, row.jours_livraison))
            html += QStringLiteral("<b>- Commander %1 pour être livrée %2</b><br>").arg(esc(pair.commande), esc(pair.livraison));
        html += QStringLiteral("</td></tr>");
    }
    html += QStringLiteral(
        "</table><p class=\"footer\" align=\"center\">GENERÉ PAR L'APPLICATION CUIVRANE</p></body></html>");
    return html;
}

}  // namespace cuivrane
