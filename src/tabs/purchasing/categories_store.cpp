/*
 * Stores product categories and their supplier links in the inventory database. Every function
 * opens its own connection with open_inventaires_db and first creates the tables it touches, so
 * each can run on a fresh database in any order. Links are rows of categorie_fournisseur pairing
 * one category id with one supplier id. Add and update write them through insert_links, and each
 * write wraps its statements in a SqliteTransaction that is committed only after the last one.
 */
#include "tabs/purchasing/categories_store.h"

#include "tabs/purchasing/fournisseurs_store.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

namespace cuivrane {

void create_categorie_tables(SqliteDb& db) {
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS categorie ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " nom TEXT NOT NULL,"
        " description TEXT);"
        "CREATE TABLE IF NOT EXISTS categorie_fournisseur ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " fournisseur_id INTEGER NOT NULL,"
        " categorie_id INTEGER NOT NULL,"
        " FOREIGN KEY (fournisseur_id) REFERENCES fournisseur(id),"
        " FOREIGN KEY (categorie_id) REFERENCES categorie(id))"));
    // CREATE TABLE IF NOT EXISTS leaves an existing categorie table as it is, so a table without
    // description gets the column here.
    add_column_if_missing(db, QStringLiteral("categorie"), QStringLiteral("description"), QStringLiteral("TEXT"));
}

void create_tables() {
    SqliteDb db = open_inventaires_db();
    create_categorie_tables(db);
}

QList<FournisseurRef> get_fournisseurs_from_db() {
    SqliteDb db = open_inventaires_db();
    create_fournisseur_table(db);
    auto stmt = db.query(QStringLiteral("SELECT id, nom FROM fournisseur ORDER BY nom, id"));
    QList<FournisseurRef> out;
    while (stmt.step()) out.append({stmt.int64(0), stmt.text(1)});
    return out;
}

QList<Categorie> list_categories(const QString& search, const QString& no_supplier_text) {
    SqliteDb db = open_inventaires_db();
    create_fournisseur_table(db);
    create_categorie_tables(db);
    // COALESCE turns the NULL that group_concat gives for a category with no named supplier into
    // no_supplier_text. group_concat skips the NULL names that the LEFT JOIN yields for suppliers
    // that no longer exist.
    QString sql = QStringLiteral(
        "SELECT c.id, c.nom, c.description, COALESCE(group_concat(f.nom, ', '), :none)"
        " FROM categorie c"
        " LEFT JOIN categorie_fournisseur cf ON cf.categorie_id = c.id"
        " LEFT JOIN fournisseur f ON f.id = cf.fournisseur_id");
    const QString text = search.trimmed();
    // A blank or whitespace-only search adds no filter; both LIKE operands share the one :p
    // parameter.
    if (!text.isEmpty()) sql += QStringLiteral(" WHERE c.nom LIKE :p OR c.description LIKE :p");
    // GROUP BY c.id folds the joined rows back to one row per category.
    sql += QStringLiteral(" GROUP BY c.id ORDER BY c.nom, c.id");
    auto stmt = db.prepare(sql);
    stmt.bind(":none", no_supplier_text);
    // The trimmed text is wrapped for a contains match: a search of " cuiv " binds "%cuiv%".
    if (!text.isEmpty()) stmt.bind(":p", QStringLiteral("%") + text + QStringLiteral("%"));
    QList<Categorie> out;
    while (stmt.step()) out.append({stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3)});
    return out;
}

QList<qint64> linked_fournisseur_ids(qint64 categorie_id) {
    SqliteDb db = open_inventaires_db();
    create_categorie_tables(db);
    auto stmt = db.query(QStringLiteral("SELECT fournisseur_id FROM categorie_fournisseur WHERE categorie_id = ?"),
                         categorie_id);
    QList<qint64> out;
    while (stmt.step()) out << stmt.int64(0);
    return out;
}

namespace {
// Skips repeated supplier ids in the list: for [3, 5, 3] it writes the links to 3 and 5 once each.
void insert_links(SqliteDb& db, qint64 categorie_id, const QList<qint64>& fournisseurs) {
    QList<qint64> done;
    for (qint64 f : fournisseurs) {
        if (done.contains(f)) continue;  // a link is never written twice
        done << f;
        db.run(QStringLiteral("INSERT INTO categorie_fournisseur (categorie_id, fournisseur_id) VALUES (?, ?)"),
               categorie_id, f);
    }
}
}  // namespace

qint64 add_categorie(const QString& nom, const QString& description, const QList<qint64>& fournisseurs) {
    SqliteDb db = open_inventaires_db();
    create_categorie_tables(db);
    SqliteTransaction tx(db);
    db.run(QStringLiteral("INSERT INTO categorie (nom, description) VALUES (?, ?)"), nom, description);
    // Read on the same connection right after the insert, so it is the new category's id, used for
    // its links and returned.
    const qint64 id = db.last_insert_id();
    insert_links(db, id, fournisseurs);
    tx.commit();
    return id;
}

void update_categorie(qint64 id, const QString& nom, const QString& description, const QList<qint64>& fournisseurs) {
    SqliteDb db = open_inventaires_db();
    create_categorie_tables(db);
    SqliteTransaction tx(db);
    db.run(QStringLiteral("UPDATE categorie SET nom = ?, description = ? WHERE id = ?"), nom, description, id);
    // The links are replaced, not merged: all old rows go and the given list is written back, so
    // an empty list leaves the category with no supplier.
    db.run(QStringLiteral("DELETE FROM categorie_fournisseur WHERE categorie_id = ?"), id);
    insert_links(db, id, fournisseurs);
    tx.commit();
}

void delete_categorie_row(qint64 id) {
    SqliteDb db = open_inventaires_db();
    create_categorie_tables(db);
    SqliteTransaction tx(db);
    db.run(QStringLiteral("DELETE FROM categorie WHERE id = ?"), id);
    // The category's links are removed in the same transaction, so no link keeps pointing at the
    // deleted id.
    db.run(QStringLiteral("DELETE FROM categorie_fournisseur WHERE categorie_id = ?"), id);
    tx.commit();
}

}  // namespace cuivrane
