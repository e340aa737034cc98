/*
 * Reads suppliers and pending order lines from the orders database, filters and groups them for
 * the orders page, and turns one supplier's lines into a JSON snapshot and back.
 * load_fournisseurs_data builds a map keyed by supplier_key, which group_order_lines then uses to
 * pick each supplier's display name. query_orders reads every joined row and filters in memory.
 * build_payload_snapshot runs query_orders with an exact supplier filter and serializes the
 * result. parse_payload reads that text back, skipping anything of the wrong type.
 */
#include "tabs/purchasing/commandes_lines.h"

#include "utils/clock.h"
#include "utils/json_parse.h"
#include "utils/sqlite_db.h"

#include <QSet>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace cuivrane {

// Uses toUpper, not the case folding of fold_supplier_name, so keys must only be compared with
// other keys: "  acme " gives "ACME".
QString supplier_key(const QString& name) { return name.trimmed().toUpper(); }

QList<DayPair> FournisseurInfo::day_pairs() const {
    QList<DayPair> pairs;
    // Days pair up by position and any extra entries of the longer list are dropped: order days
    // [Lundi, Jeudi] with delivery days [Mardi] give the single pair (Lundi, Mardi).
    const int n = qMin(jours_commande.size(), jours_livraison.size());
    for (int i = 0; i < n; ++i) pairs.append({jours_commande[i], jours_livraison[i]});
    return pairs;
}

QString FournisseursData::display_name(const QString& key) const {
    const auto it = by_key.constFind(key);
    // Falls back to the key both when the key is unknown and when its stored name is blank.
    if (it == by_key.constEnd() || it->nom.trimmed().isEmpty()) return key;
    return it->nom.trimmed();
}

FournisseursData load_fournisseurs_data() {
    SqliteDb db = open_commandes_db();
    const QStringList columns = db.column_names(QStringLiteral("fournisseur"));
    // Column names are matched case-insensitively, so a column declared as "Email" still counts as
    // present.
    auto has = [&](const char* name) {
        for (const QString& c : columns)
            if (c.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // A missing optional column is selected as the literal '', so the statement always has seven
    // columns and text(4) to text(6) can be read unconditionally.
    auto optional = [&](const char* name) {
        return has(name) ? QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(name)) : QStringLiteral("''");
    };
    // Column names are our own constants; only their presence varies.
    auto stmt = db.query(QStringLiteral("SELECT id, nom, jours_commande, jours_livraison, %1, %2, %3 FROM fournisseur"
                                        " ORDER BY lower(nom)")
                             .arg(optional("email"), optional("telephone"), optional("reference")));
    FournisseursData data;
    while (stmt.step()) {
        const QString nom = stmt.text(1);
        const QString key = supplier_key(nom);
        // Because rows come ordered by lower(nom), the first spelling of a key wins: "acme" and
        // "ACME " share the key "ACME", and only the row listed first is kept; blank names are
        // skipped.
        if (key.isEmpty() || data.by_key.contains(key)) continue;
        FournisseurInfo info;
        info.id = stmt.int64(0);
        info.nom = nom.trimmed();
        info.jours_commande = split_days(stmt.text(2));
        info.jours_livraison = split_days(stmt.text(3));
        info.email = stmt.text(4).trimmed();
        info.telephone = stmt.text(5).trimmed();
        info.reference = stmt.text(6).trimmed();
        data.by_key.insert(key, info);
        // names keeps the name untrimmed as stored, while info.nom is trimmed.
        data.names << nom;
    }
    return data;
}

// Every joined row is read and the filters are applied in C++, so the SQL order is kept among the
// rows that pass.
QList<OrderLine> query_orders(const OrderQuery& query) {
    SqliteDb db = open_commandes_db();
    auto stmt = db.query(QStringLiteral(
        "SELECT c.id, f.nom, c.produit, c.quantite, c.jour_commande, c.jour_livraison"
        " FROM commandes c JOIN fournisseur f ON f.id = c.fournisseur_id"
        " ORDER BY c.jour_commande, c.jour_livraison, upper(f.nom), lower(c.produit)"));
    const QString text = query.text_filter.trimmed();
    // The exact filter is folded once here, so each row costs only one fold of its own name.
    const QString exact = query.supplier_exact_upper ? fold_supplier_name(*query.supplier_exact_upper) : QString();
    const QString contained = fold_supplier_name(text);
    // An empty wanted day matches any stored day; otherwise days must be equal, ignoring case.
    auto same_day = [](const QString& stored, const QString& wanted) {
        return wanted.isEmpty() || stored.compare(wanted, Qt::CaseInsensitive) == 0;
    };
    QList<OrderLine> out;
    while (stmt.step()) {
        OrderLine line{stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4), stmt.text(5)};
        const QString folded = fold_supplier_name(line.fournisseur_nom);
        // An exact supplier filter wins, and text_filter is then ignored entirely; with neither
        // set, every supplier passes.
        if (query.supplier_exact_upper) {
            if (folded != exact) continue;
        } else if (!text.isEmpty() && !folded.contains(contained)) {
            continue;
        }
        // Day filters apply in both branches, after the supplier test.
        if (!same_day(line.jour_commande, query.jour_commande) || !same_day(line.jour_livraison, query.jour_livraison))
            continue;
        out.append(line);
    }
    return out;
}

namespace {

// A blank day becomes "N/A", so lines without days still fall into one group.
QString day_text(const QString& day) {
    const QString t = day.trimmed();
    return t.isEmpty() ? unknown_day_text() : t;
}

// Quantities compare by numeric value, not as text: "2" sorts before "10", and a blank quantity
// counts as 0.
bool line_before(const OrderLine& a, const OrderLine& b) {
    const QString pa = a.produit.toLower(), pb = b.produit.toLower();
    if (pa != pb) return pa < pb;
    return quantity_value(a.quantite) < quantity_value(b.quantite);
}

}  // namespace

QList<DayPairGroup> group_order_lines(const QList<OrderLine>& lines, const FournisseursData& data) {
    QList<DayPairGroup> groups;
    // The returned reference points into groups and stays valid only until the next append, so the
    // loop fetches it again for each line.
    auto group_of = [&](const QString& commande, const QString& livraison) -> DayPairGroup& {
        for (DayPairGroup& g : groups)
            if (g.commande == commande && g.livraison == livraison) return g;
        groups.append({commande, livraison, {}});
        return groups.last();
    };
    for (const OrderLine& line : lines) {
        DayPairGroup& group = group_of(day_text(line.jour_commande), day_text(line.jour_livraison));
        QString key = supplier_key(line.fournisseur_nom);
        // Lines whose supplier name is blank are gathered under "INCONNU".
        if (key.isEmpty()) key = unknown_supplier_key();
        auto it = std::find_if(group.suppliers.begin(), group.suppliers.end(),
                               [&](const SupplierGroup& s) { return s.key == key; });
        if (it == group.suppliers.end()) {
            // Suppliers missing from data are shown by their key rather than a stored name.
            group.suppliers.append({key, data.contains(key) ? data.display_name(key) : key, {}});
            // The append invalidates the old iterator, so it is taken again as the new last
            // element.
            it = group.suppliers.end() - 1;
        }
        OrderLine shown = line;
        // Only the displayed copy is cleaned ("1.50" shows as "1,5"); the caller's lines are left
        // unchanged.
        shown.quantite = clean_quantity(line.quantite);
        it->lines.append(shown);
    }
    // Day pairs sort alphabetically on the lowercased texts, not by weekday, so "N/A" falls among
    // the day names; a stable sort keeps first-seen order when two texts differ only in case.
    std::stable_sort(groups.begin(), groups.end(), [](const DayPairGroup& a, const DayPairGroup& b) {
        const QString ca = a.commande.toLower(), cb = b.commande.toLower();
        if (ca != cb) return ca < cb;
        return a.livraison.toLower() < b.livraison.toLower();
    });
    for (DayPairGroup& g : groups) {
        // Suppliers sort by key, which is upper-cased text, and lines sort by product and then
        // quantity.
        std::stable_sort(g.suppliers.begin(), g.suppliers.end(),
                         [](const SupplierGroup& a, const SupplierGroup& b) { return a.key < b.key; });
        for (SupplierGroup& s : g.suppliers) std::stable_sort(s.lines.begin(), s.lines.end(), line_before);
    }
    return groups;
}

namespace {

// toStdString encodes as UTF-8, which is what nlohmann::json expects for its strings.
std::string utf8(const QString& s) { return s.toStdString(); }

// A missing member, or one that is not a string, reads as an empty QString rather than throwing.
QString text_member(const nlohmann::ordered_json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

OrderSnapshot build_payload_snapshot(const SnapshotRequest& request) {
    OrderQuery query;
    // Setting the exact supplier makes query_orders ignore its text filter.
    query.supplier_exact_upper = request.supplier_upper;
    query.jour_commande = request.jour_commande;
    query.jour_livraison = request.jour_livraison;
    QList<OrderLine> lines = query_orders(query);
    // Re-sorted by the raw, case-sensitive day texts and then by lowercased product, replacing the
    // query's order, which includes the supplier name.
    std::stable_sort(lines.begin(), lines.end(), [](const OrderLine& a, const OrderLine& b) {
        if (a.jour_commande != b.jour_commande) return a.jour_commande < b.jour_commande;
        if (a.jour_livraison != b.jour_livraison) return a.jour_livraison < b.jour_livraison;
        return a.produit.toLower() < b.produit.toLower();
    });
    OrderSnapshot snapshot;
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const OrderLine& line : lines) {
        // Products and days are trimmed and the quantity is cleaned, so the JSON, the lines and
        // the taken entries all carry the same quantity text.
        const SnapshotLine s{line.produit.trimmed(), clean_quantity(line.quantite), line.jour_commande.trimmed(),
                             line.jour_livraison.trimmed()};
        snapshot.lines.append(s);
        // Each taken entry keeps the row id, the normalized product and the sent quantity;
        // mark_lines_ordered later compares them with the row as it stands then.
        snapshot.taken.append({line.id, normalize_product(line.produit), s.quantite});
        nlohmann::ordered_json item;
        item["produit"] = utf8(s.produit);
        item["quantite"] = utf8(s.quantite);
        item["jour_commande"] = utf8(s.jour_commande);
        item["jour_livraison"] = utf8(s.jour_livraison);
        array.push_back(item);
    }
    nlohmann::ordered_json payload;
    payload["supplier_upper"] = utf8(request.supplier_upper);
    payload["fournisseur_id"] = request.fournisseur_id;
    payload["display_name"] = utf8(request.display_name);
    payload["to_email"] = utf8(request.to_email);
    // The filter texts are the labels as shown, for example "Tous", not the day values used for
    // the query.
    payload["filters"] = {{"commande", utf8(request.filter_commande_text)},
                          {"livraison", utf8(request.filter_livraison_text)}};
    payload["lines"] = array;
    // created_at is the time from clock::now in local format, with no zone recorded.
    payload["created_at"] = utf8(clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // ordered_json keeps keys in insertion order, so the dumped text lists fields in the order
    // they were set.
    snapshot.payload_json = QString::fromStdString(payload.dump());
    return snapshot;
}

OrderPayload parse_payload(const QString& json) {
    OrderPayload out;
    // Unparsable text becomes a discarded value, and the function then returns an all-default
    // payload with has_lines_array false.
    nlohmann::ordered_json doc = parse_json_or_discarded<nlohmann::ordered_json>(json.toStdString());
    if (doc.is_discarded() || !doc.is_object()) return out;
    out.supplier_upper = text_member(doc, "supplier_upper");
    if (const auto it = doc.find("fournisseur_id"); it != doc.end()) {
        // An integer id is read as-is, a floating-point id is truncated, and any other type leaves
        // the id at 0.
        if (it->is_number_integer()) out.fournisseur_id = it->get<qint64>();
        else if (it->is_number()) out.fournisseur_id = static_cast<qint64>(it->get<double>());
    }
    out.display_name = text_member(doc, "display_name");
    out.to_email = text_member(doc, "to_email");
    if (const auto it = doc.find("filters"); it != doc.end() && it->is_object()) {
        out.filter_commande = text_member(*it, "commande");
        out.filter_livraison = text_member(*it, "livraison");
    }
    if (const auto it = doc.find("lines"); it != doc.end() && it->is_array()) {
        // Set even when the array is empty, so callers can tell an empty line list from a missing
        // one.
        out.has_lines_array = true;
        for (const auto& item : *it) {
            // Array items that are not objects are skipped without counting.
            if (!item.is_object()) continue;
            // A quantity stored as a number reads as its digits.
            QString quantite = text_member(item, "quantite");
            // A numeric quantity such as 2.5 is dumped as "2.5" and then cleaned to "2,5".
            if (const auto q = item.find("quantite"); q != item.end() && q->is_number())
                quantite = QString::fromStdString(q->dump());
            out.lines.append({text_member(item, "produit"), clean_quantity(quantite), text_member(item, "jour_commande"),
                              text_member(item, "jour_livraison")});
        }
    }
    out.created_at = text_member(doc, "created_at");
    return out;
}

}  // namespace cuivrane
