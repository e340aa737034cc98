#pragma once
// The orders database: pending order lines (one per supplier and product),
// the supplier mirror, the sending history and the catalogue of product
// names that feeds the suggestions.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace cuivrane {

class SqliteDb;

class CommandeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The line is no longer there.
class CommandeNotFoundError : public CommandeError {
public:
    using CommandeError::CommandeError;
};

// Connection to the orders database (5-second wait on a lock).
SqliteDb open_commandes_db();

// Creates and migrates every table, then brings the supplier mirror in step
// (a failure of that last step is logged and ignored). Throws when a
// required step fails.
void init_db_structure();

// ---- value rules ----

// Product merge key: trimmed and lower-cased.
QString normalize_product(const QString& name);
// Quantity as stored: digits, with one decimal comma when the input has a
// decimal part ("1,5" and "1.5" give "1,5", "12 kg" gives "12", "2,50" gives
// "2,5"); empty when the input holds no digit.
QString clean_quantity(const QString& text);
// Exact decimal sum of two quantities (each cleaned first); both empty gives
// empty, one empty gives the other.
QString sum_quantities(const QString& a, const QString& b);
// a - b for two quantities; nullopt when b is more than a. Empty counts as
// 0 and a zero result is "0".
std::optional<QString> subtract_quantities(const QString& a, const QString& b);
// The quantity as a number for sorting (empty counts as 0).
double quantity_value(const QString& text);
// Supplier names compare with one folding on both sides, accents included.
QString fold_supplier_name(const QString& name);

// ---- lines ----

struct NewLine {
    QString fournisseur;  // supplier name, matched in the mirror ignoring case
    QString produit;
    QString quantite;
    QString jour_commande;
    QString jour_livraison;
};

// The mirror's supplier of that name (ignoring case; the oldest id when
// several match).
std::optional<qint64> find_fournisseur_id(SqliteDb& db, const QString& name);

enum class AddOutcome { Inserted, Merged, SupplierNotFound };
// Adds one line, merging into the supplier's line of the same product: the
// quantities add up and the line takes the new spelling and day pair. One
// use of the product is recorded afterwards (not when the supplier is unknown).
AddOutcome add_commande_line(const NewLine& line);

struct AddLinesResult {
    int inserted = 0;
    int merged = 0;
    int skipped = 0;  // supplier not found
};
// Several lines on one connection, committed once; a use is recorded for
// every line given, skipped ones included.
AddLinesResult add_commande_lines(const QList<NewLine>& lines);

// New product name and quantity for line `id`. When another line of the same
// supplier has that product, the two merge into the other one (which takes
// this line's day pair) and this line is deleted. Throws CommandeError for an
// empty name, CommandeNotFoundError for a missing line.
void edit_commande_line(qint64 id, const QString& produit, const QString& quantite);
struct CommandeLineValues {
    QString produit;
    QString quantite;  // as stored
};
// nullopt when the line does not exist. Throws on a database failure.
std::optional<CommandeLineValues> fetch_commande_line(qint64 id);
void delete_commande_line(qint64 id);

struct SnapshotLine {
    QString produit;
    QString quantite;
    QString jour_commande;
    QString jour_livraison;
};
// Resume: all lines of the supplier replaced by the snapshot's lines (empty
// products left out), in one transaction; nothing changes when it fails.
void replace_supplier_lines(qint64 fournisseur_id, const QList<SnapshotLine>& lines);
// Deletes lines by id.
void delete_commande_lines(const QList<qint64>& ids);

// A line as an order's snapshot took it.
struct TakenLine {
    qint64 id = 0;
    QString produit_norm;
    QString quantite;  // cleaned
};
struct MarkOrderedResult {
    int deleted = 0;
    int reduced = 0;  // quantity merged in while the order was out: the rest stays pending
    int kept = 0;     // renamed or lowered meanwhile: left as it is
};
// Marking an order as ordered, in one transaction: a line that still holds
// what the snapshot took is deleted; one that grew meanwhile (a merge) keeps
// only the added quantity; one renamed to another product, or whose
// quantity was changed to less, stays untouched. Lines gone are skipped.
MarkOrderedResult mark_lines_ordered(const QList<TakenLine>& taken);

// ---- catalogue ----

// Names for the suggestion lists: most recently used first (never used
// last), then most used, then by lower-cased name; at most `limit`.
QStringList _load_product_suggestions(int limit = 200);
// One more use of a name (the entry takes this spelling). Failures are
// logged, never raised.
void _record_product_use(const QString& name);

}  // namespace cuivrane
