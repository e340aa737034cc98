#pragma once
// Group clients of the reservations area (table `client` of the main
// database). Every operation opens and closes its own connection; values
// only reach SQL as bound parameters.
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <stdexcept>

namespace cuivrane {
class SqliteDb;
}

namespace cuivrane::reservations {

struct ClientRecord {
    qint64 id = -1;
    QString groupe;
    QString nom;
    QString telephone;
    QString email;
};

// Raised by create_or_get_client for a name that is empty once stripped.
class EmptyGroupError : public std::runtime_error {
public:
    EmptyGroupError();
};

// Raised by create_or_get_client when the group already exists; carries its id.
class GroupExistsError : public std::runtime_error {
public:
    explicit GroupExistsError(qint64 existing_id);
    qint64 existing_id() const { return existing_id_; }

private:
    qint64 existing_id_;
};

// Creates `client` when missing (group nullable), then adds `groupe`,
// `telephone` and `email` when absent. Runs on the caller's connection.
void ensure_client_table_schema(SqliteDb& db);

// "Group (Contact)" when the contact is non-empty, else the group alone.
QString client_display(const QString& groupe, const QString& nom);

// (display text, client id) of every client, by group in byte order.
QList<QPair<QString, qint64>> load_clients_for_seminar();

// Creates a client from a group name typed in the reservation form and
// returns its id. Throws EmptyGroupError, or GroupExistsError when a client
// has the same group once both are stripped and ASCII-lower-cased.
qint64 create_or_get_client(const QString& group_display);

// Clients page list: every client, or those whose group, contact, phone or
// e-mail contains the term (ASCII case ignored, taken literally); by group, then contact.
QList<ClientRecord> load_clients(const QString& search_term = QString());
qint64 insert_client(const ClientRecord& client);
void update_client(const ClientRecord& client);
void delete_client(qint64 client_id);

// Text as stored: never NULL, an absent text becomes the empty text.
inline QString stored_text(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// Escapes LIKE's wildcards so that a search term matches as typed (ESCAPE '\').
QString like_contains_pattern(const QString& term);

}  // namespace cuivrane::reservations
