#pragma once
// Product categories of the inventory database and their links to suppliers.
#include <QList>
#include <QString>

namespace cuivrane {

class SqliteDb;

// categorie (with description) and categorie_fournisseur when missing. A
// link table in the older shape (the two ids as primary key) is used as it
// is: every statement names only those two columns.
void create_categorie_tables(SqliteDb& db);
// The same on its own connection.
void create_tables();

struct FournisseurRef {
    qint64 id = 0;
    QString nom;
};
// Every supplier, ordered by the stored name (byte order).
QList<FournisseurRef> get_fournisseurs_from_db();

struct Categorie {
    qint64 id = 0;
    QString nom;
    QString description;
    QString fournisseurs;  // linked supplier names joined with ", ", or the "none" text
};
// Every category with its suppliers (links to deleted suppliers do not
// show), ordered by the stored name; `search` matches name or description.
QList<Categorie> list_categories(const QString& search, const QString& no_supplier_text);
QList<qint64> linked_fournisseur_ids(qint64 categorie_id);

// Each in one transaction; nothing is written when a step fails.
qint64 add_categorie(const QString& nom, const QString& description, const QList<qint64>& fournisseurs);
void update_categorie(qint64 id, const QString& nom, const QString& description, const QList<qint64>& fournisseurs);
void delete_categorie_row(qint64 id);

}  // namespace cuivrane
