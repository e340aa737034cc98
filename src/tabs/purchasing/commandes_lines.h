#pragma once
// The pending order lines as the orders page reads them: the supplier data
// kept by supplier key, the lines under the page's filters, their grouping
// by day pair and supplier, and the snapshot of one supplier's order.
#include "tabs/purchasing/commandes_store.h"
#include "tabs/purchasing/fournisseurs_store.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace cuivrane {

// "--- Sélectionnez un fournisseur ---" and friends live in the page; the
// group texts of documents and table live here.
inline QString unknown_day_text() { return QStringLiteral("N/A"); }
inline QString unknown_supplier_key() { return QStringLiteral("INCONNU"); }

// A supplier's key: the name trimmed and upper-cased.
QString supplier_key(const QString& name);

struct FournisseurInfo {
    qint64 id = 0;
    QStringList jours_commande;
    QStringList jours_livraison;
    QString email;
    QString telephone;
    QString reference;
    QString nom;
    QList<DayPair> day_pairs() const;
};

struct FournisseursData {
    QMap<QString, FournisseurInfo> by_key;
    QStringList names;  // as stored, in listing order (lower-cased name), one per key
    bool contains(const QString& key) const { return by_key.contains(key); }
    // The stored name, else the key itself.
    QString display_name(const QString& key) const;
};

// The mirror's suppliers ordered by lower-cased name; the first row of a key
// wins, rows without a name are left out. Throws on a database failure.
FournisseursData load_fournisseurs_data();

struct OrderLine {
    qint64 id = 0;
    QString fournisseur_nom;
    QString produit;
    QString quantite;
    QString jour_commande;
    QString jour_livraison;
};

struct OrderQuery {
    // One supplier, its name equal to this key (case folded on both sides).
    std::optional<QString> supplier_exact_upper;
    // Otherwise, when not empty, suppliers whose name contains it.
    QString text_filter;
    // French day names; empty for "Tous".
    QString jour_commande;
    QString jour_livraison;
};

// Lines joined to their mirror supplier, ordered by order day, delivery day
// (as stored), upper-cased supplier name and lower-cased product. Lines of a
// supplier gone from the mirror are not listed. Throws on a database failure.
QList<OrderLine> query_orders(const OrderQuery& query);

struct SupplierGroup {
    QString key;      // "INCONNU" for a supplier without a name
    QString display;  // the stored name (trimmed) when known, else the key
    QList<OrderLine> lines;  // by lower-cased product, then quantity; quantities cleaned
};
struct DayPairGroup {
    QString commande;  // trimmed, "N/A" when empty
    QString livraison;
    QList<SupplierGroup> suppliers;  // by key
};

// Groups on the exact day texts, in alphabetical order of the lower-cased
// order day and then delivery day (so "Jeudi" comes before "Lundi").
QList<DayPairGroup> group_order_lines(const QList<OrderLine>& lines, const FournisseursData& data);

// One supplier's order as it is sent: the lines it takes (kept to mark them
// as ordered afterwards) and the JSON text stored with the history row.
struct OrderSnapshot {
    QList<TakenLine> taken;
    QList<SnapshotLine> lines;
    QString payload_json;
};

struct SnapshotRequest {
    QString supplier_upper;
    qint64 fournisseur_id = 0;
    QString display_name;
    QString to_email;
    QString filter_commande_text;   // the texts shown by the day filters ("Tous" or a day)
    QString filter_livraison_text;
    QString jour_commande;          // the filters' French day names, empty for "Tous"
    QString jour_livraison;
};

// Reads the supplier's lines under the day filters. Throws on a database failure.
OrderSnapshot build_payload_snapshot(const SnapshotRequest& request);

// A stored snapshot read back; an unreadable text reads as an empty one.
struct OrderPayload {
    QString supplier_upper;
    qint64 fournisseur_id = 0;
    QString display_name;
    QString to_email;
    QString filter_commande;
    QString filter_livraison;
    QList<SnapshotLine> lines;
    QString created_at;
    bool has_lines_array = false;
};
OrderPayload parse_payload(const QString& json);

}  // namespace cuivrane
