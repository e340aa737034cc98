/*
 * Stores and reads the reservation clients in the main database's client table. Each function that
 * touches the table opens its own connection from get_db_path and first calls
 * ensure_client_table_schema, so the table and its added columns exist whatever the database's
 * age. insert_client and update_client write every text through stored_text, and searches go
 * through like_contains_pattern. create_or_get_client alone works inside a transaction, so its
 * duplicate check and its insert happen as one step.
 */
#include "tabs/reservations/clients_store.h"

#include "base/db_init.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

namespace cuivrane::reservations {

EmptyGroupError::EmptyGroupError() : std::runtime_error("Le libellé du groupe est vide") {}

GroupExistsError::GroupExistsError(qint64 existing_id)
    : std::runtime_error("Ce groupe existe déjà (client " + std::to_string(existing_id) + ")"),
      existing_id_(existing_id) {}

void ensure_client_table_schema(SqliteDb& db) {
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS client ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, groupe TEXT, nom TEXT, telephone TEXT, email TEXT)"));
    // CREATE TABLE IF NOT EXISTS leaves an existing client table as it is, so a table created
    // before these columns existed gets them here.
    add_missing_columns(db, QStringLiteral("client"),
                        {{QStringLiteral("groupe"), QStringLiteral("TEXT")},
                         {QStringLiteral("telephone"), QStringLiteral("TEXT")},
                         {QStringLiteral("email"), QStringLiteral("TEXT")}});
}

QString client_display(const QString& groupe, const QString& nom) {
    // A null contact counts as empty too; ("Groupe A", "Contact B") gives "Groupe A (Contact B)",
    // while ("Groupe A", "") gives "Groupe A".
    if (nom.isEmpty()) return groupe;
    return groupe + QStringLiteral(" (") + nom + QLatin1Char(')');
}

QList<QPair<QString, qint64>> load_clients_for_seminar() {
    SqliteDb db(get_db_path());
    ensure_client_table_schema(db);
    QList<QPair<QString, qint64>> clients;
    auto stmt = db.query(QStringLiteral("SELECT id, groupe, nom FROM client ORDER BY groupe ASC"));
    while (stmt.step()) clients.append({client_display(stmt.text(1), stmt.text(2)), stmt.int64(0)});
    return clients;
}

qint64 create_or_get_client(const QString& group_display) {
    const QString name = group_display.trimmed();
    if (name.isEmpty()) throw EmptyGroupError();
    SqliteDb db(get_db_path());
    ensure_client_table_schema(db);
    // Both sides folded by the database, which lower-cases ASCII letters only.
    // Python-style strip on our side; SQLite's trim() takes blanks off the stored text.
    SqliteTransaction tx(db, "IMMEDIATE");
    // The transaction opened just above is IMMEDIATE, which in SQLite takes the write lock at its
    // start, so no other writer can add the same group between this check and the insert. A stored
    // " groupe a " matches a typed "Groupe A". When several rows already match, ORDER BY id
    // reports the oldest.
    const auto existing = db.scalar(
        QStringLiteral("SELECT id FROM client WHERE lower(trim(groupe)) = lower(?) ORDER BY id LIMIT 1"), name);
    if (existing) throw GroupExistsError(existing->toLongLong());
    // The contact is stored as empty text, not NULL, in line with stored_text.
    db.run(QStringLiteral("INSERT INTO client (groupe, nom) VALUES (?, ?)"), name, QStringLiteral(""));
    // Read on the same connection before the commit, so it is this insert's id.
    const qint64 id = db.last_insert_id();
    tx.commit();
    return id;
}

QString like_contains_pattern(const QString& term) {
    QString escaped = term;
    // The backslash has to be doubled first; otherwise the backslashes added before % and _ would
    // be doubled as well. "5%_a" becomes "%5\%\_a%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QList<ClientRecord> load_clients(const QString& search_term) {
    SqliteDb db(get_db_path());
    ensure_client_table_schema(db);
    const QString select = QStringLiteral("SELECT id, groupe, nom, telephone, email FROM client");
    const QString order = QStringLiteral(" ORDER BY groupe ASC, nom ASC");
    // An empty or null term lists every client. Otherwise the single bound pattern ?1 is compared
    // against all four columns.
    SqliteStmt stmt = search_term.isEmpty()
        ? db.query(select + order)
        : db.query(select
                       + QStringLiteral(" WHERE groupe LIKE ?1 ESCAPE '\\' OR nom LIKE ?1 ESCAPE '\\'"
                                        " OR telephone LIKE ?1 ESCAPE '\\' OR email LIKE ?1 ESCAPE '\\'")
                       + order,
                   like_contains_pattern(search_term));
    QList<ClientRecord> clients;
    while (stmt.step())
        clients.append({stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4)});
    return clients;
}

qint64 insert_client(const ClientRecord& client) {
    SqliteDb db(get_db_path());
    ensure_client_table_schema(db);
    db.run(QStringLiteral("INSERT INTO client (groupe, nom, telephone, email) VALUES (?, ?, ?, ?)"),
           stored_text(client.groupe), stored_text(client.nom), stored_text(client.telephone),
           stored_text(client.email));
    return db.last_insert_id();
}

void update_client(const ClientRecord& client) {
    SqliteDb db(get_db_path());
    ensure_client_table_schema(db);
    // An id with no row matches nothing in the WHERE clause, so no row changes.
    db.run(QStringLiteral("UPDATE client SET groupe = ?, nom = ?, telephone = ?, email = ? WHERE id = ?"),
           stored_text(client.groupe), stored_text(client.nom), stored_text(client.telephone),
           stored_text(client.email), client.id);
}

void delete_client(qint64 client_id) {
    SqliteDb db(get_db_path());
    ensure_client_table_schema(db);
    // As with update_client, an unknown id deletes nothing.
    db.run(QStringLiteral("DELETE FROM client WHERE id = ?"), client_id);
}

}  // namespace cuivrane::reservations
