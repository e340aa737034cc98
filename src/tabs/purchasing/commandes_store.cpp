/*
 * Stores pending order lines, the history table of sent orders and the product catalogue in one
 * SQLite file, and does decimal arithmetic on quantities kept as text. init_db_structure creates
 * and migrates the tables before anything else runs. Each public function opens its own
 * connection, and writers use IMMEDIATE transactions. Lines are unique per supplier and normalized
 * product, so an addition either inserts a row or adds its quantity to the existing one.
 * Quantities are parsed to digit strings, summed or subtracted column by column, and written with
 * a comma. Product use is recorded in the catalogue only after the line transaction has committed,
 * in a separate transaction.
 */
#include "tabs/purchasing/commandes_store.h"

#include "base/db_init.h"
#include "tabs/purchasing/db_sync.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

#include <QDateTime>
#include <sqlite3.h>

namespace cuivrane {

// Every call opens a new connection; nothing here keeps one across calls.
SqliteDb open_commandes_db() { return SqliteDb(get_commandes_db_path(), SqliteDb::Options{5000, false, false}); }

namespace {

QString now_text() { return clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// A column that cannot be added is logged, not thrown, so the rest of the initialization still
// runs.
void add_column_ignoring_failure(SqliteDb& db, const char* table, const char* column, const char* definition) {
    try {
        add_column_if_missing(db, QLatin1String(table), QLatin1String(column), QLatin1String(definition));
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Commandes] column %1.%2 not added: %3")
                         .arg(QLatin1String(table), QLatin1String(column), QString::fromUtf8(e.what())));
    }
}

// SQLite's extended result codes keep the primary code in the low byte, so every kind of
// constraint failure maps to SQLITE_CONSTRAINT.
bool is_constraint(const SqliteError& e) { return (e.code() & 0xff) == SQLITE_CONSTRAINT; }

}  // namespace

void init_db_structure() {
    {
        SqliteDb db = open_commandes_db();
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS commandes ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " fournisseur_id INTEGER NOT NULL,"
            " produit TEXT NOT NULL,"
            " quantite TEXT,"
            " jour_commande TEXT,"
            " jour_livraison TEXT,"
            " FOREIGN KEY (fournisseur_id) REFERENCES fournisseur(id))"));
        // The supplier mirror is set up here, the table that commandes.fournisseur_id refers to.
        ensure_fournisseur_mirror(db);
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS commandes_envoyees ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " fournisseur_id INTEGER,"
            " fournisseur_nom TEXT,"
            " fournisseur_email TEXT,"
            " subject TEXT,"
            " body_html TEXT,"
            " pdf_path TEXT,"
            " sent_at TEXT,"
            " status TEXT,"
            " error TEXT)"));
        // Migrations for older files; on a file that already has these columns, the existing rows
        // are kept.
        add_column_ignoring_failure(db, "commandes_envoyees", "try_count", "INTEGER DEFAULT 0");
        add_column_ignoring_failure(db, "commandes_envoyees", "next_retry_at", "TEXT");
        add_column_ignoring_failure(db, "commandes_envoyees", "draft_path", "TEXT");
        add_column_ignoring_failure(db, "commandes_envoyees", "payload_json", "TEXT");
        // Who is sending the row and until when: an attempt claims its row first.
        add_column_ignoring_failure(db, "commandes_envoyees", "claim_token", "TEXT");
        add_column_ignoring_failure(db, "commandes_envoyees", "claimed_until", "TEXT");
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS produits_catalog ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " name TEXT UNIQUE,"
            " last_used TEXT,"
            " use_count INTEGER DEFAULT 0)"));
        add_column_ignoring_failure(db, "commandes", "produit_norm", "TEXT");
        // Backfills produit_norm for older rows in one transaction; a failure is logged and leaves
        // the rows as they were.
        try {
            SqliteTransaction tx(db);
            // All ids are read before any update, so the UPDATEs do not run while the SELECT is
            // still stepping over commandes.
            QList<QPair<qint64, QString>> missing;
            auto stmt = db.query(QStringLiteral(
                "SELECT id, produit FROM commandes WHERE produit_norm IS NULL OR trim(produit_norm) = ''"));
            while (stmt.step()) missing.append({stmt.int64(0), stmt.text(1)});
            for (const auto& line : missing)
                db.run(QStringLiteral("UPDATE commandes SET produit_norm = ? WHERE id = ?"),
                       normalize_product(line.second), line.first);
            tx.commit();
        } catch (const std::exception& e) {
            log::warning(QStringLiteral("[Commandes] produit_norm not filled: ") + QString::fromUtf8(e.what()));
        }
        try {
            db.exec(QStringLiteral(
                "CREATE UNIQUE INDEX IF NOT EXISTS ux_cmd_supplier_prod ON commandes (fournisseur_id, produit_norm)"));
        } catch (const std::exception& e) {
            // Older lines hold one product twice for a supplier: the page opens all the same.
            log::warning(QStringLiteral("[Commandes] unique index not created: ") + QString::fromUtf8(e.what()));
        }
    }
    // Runs after the connection above has closed; a failure is logged so the page can still open
    // with the mirror as it is.
    try {
        sync_suppliers();
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Sync suppliers failed (init): ") + QString::fromUtf8(e.what()));
    }
}

// ---- value rules ----

QString normalize_product(const QString& name) { return name.trimmed().toLower(); }

namespace {

// A quantity split into digit strings; the sign, units and grouping of the input are lost.
struct Decimal {
    QString whole;     // digits, may be empty
    QString fraction;  // digits, trailing zeros removed
    bool empty() const { return whole.isEmpty() && fraction.isEmpty(); }
};

// Only digits and the first ',' or '.' count: "1 234,50 kg" gives whole "1234" and fraction "5",
// and "-3" gives "3". Leading zeros in the whole part are kept.
Decimal parse_quantity(const QString& text) {
    Decimal d;
    bool separator = false;
    for (const QChar c : text.trimmed()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (separator ? d.fraction : d.whole).append(c);
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separator) {
            separator = true;  // the first separator is the decimal one; later ones are dropped
        }
    }
    while (d.fraction.endsWith(QLatin1Char('0'))) d.fraction.chop(1);
    // ",5" gets whole "0", so it formats as "0,5".
    if (d.whole.isEmpty() && !d.fraction.isEmpty()) d.whole = QStringLiteral("0");
    return d;
}

// Text with no digits formats as an empty string; a fraction is written after a comma.
QString format(const Decimal& d) {
    if (d.empty()) return QString();
    return d.fraction.isEmpty() ? d.whole : d.whole + QLatin1Char(',') + d.fraction;
}

// Digit strings added column by column: any length, no rounding.
QString add_digits(const QString& a, const QString& b) {
    QString out;
    int carry = 0;
    // The loop also runs for a final carry: "95" + "7" gives "102".
    for (int i = a.size() - 1, j = b.size() - 1; i >= 0 || j >= 0 || carry; --i, --j) {
        int sum = carry;
        if (i >= 0) sum += a[i].digitValue();
        if (j >= 0) sum += b[j].digitValue();
        out.prepend(QChar('0' + sum % 10));
        carry = sum / 10;
    }
    return out;
}

// An empty string or all zeros gives "0", so the whole part is never empty.
QString strip_leading_zeros(QString digits) {
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

// a - b for digit strings of equal length with a >= b.
QString sub_digits(const QString& a, const QString& b) {
    QString out;
    int borrow = 0;
    for (int i = a.size() - 1; i >= 0; --i) {
        int d = a[i].digitValue() - borrow - b[i].digitValue();
        borrow = d < 0 ? 1 : 0;
        // Adding 10 keeps the digit in 0–9 when the column borrows: "100" − "001" gives "099".
        out.prepend(QChar('0' + (d + 10) % 10));
    }
    return out;
}

}  // namespace

// "1.50" cleans to "1,5" and "  " to "", so quantities from different sources compare as equal
// text.
QString clean_quantity(const QString& text) { return format(parse_quantity(text)); }

// Returns nullopt when b is larger. Example "2,5" − "1,25": frac 2, so the strings are "250" and
// "125", the difference is "125", which splits into "1" and "25" to give "1,25". Two empty inputs
// give "0".
std::optional<QString> subtract_quantities(const QString& a, const QString& b) {
    const Decimal x = parse_quantity(a), y = parse_quantity(b);
    const int frac = qMax(x.fraction.size(), y.fraction.size());
    // Both as one digit string scaled by 10^frac, padded to the same length.
    QString xs = strip_leading_zeros(x.whole) + x.fraction.leftJustified(frac, QLatin1Char('0'));
    QString ys = strip_leading_zeros(y.whole) + y.fraction.leftJustified(frac, QLatin1Char('0'));
    const int width = qMax(xs.size(), ys.size());
    xs = xs.rightJustified(width, QLatin1Char('0'));
    ys = ys.rightJustified(width, QLatin1Char('0'));
    // With both strings the same length and made only of digits, text order is the same as numeric
    // order.
    if (xs < ys) return std::nullopt;
    const QString diff = sub_digits(xs, ys);
    // The whole part starts with at least "0" before scaling, so diff is always longer than frac
    // and the left part is never empty.
    Decimal d{strip_leading_zeros(diff.left(diff.size() - frac)), diff.right(frac)};
    while (d.fraction.endsWith(QLatin1Char('0'))) d.fraction.chop(1);
    return format(d);
}

QString sum_quantities(const QString& a, const QString& b) {
    const Decimal x = parse_quantity(a), y = parse_quantity(b);
    // An empty side gives the other side unchanged, apart from formatting.
    if (x.empty()) return format(y);
    if (y.empty()) return format(x);
    const int width = qMax(x.fraction.size(), y.fraction.size());
    QString fraction = add_digits(x.fraction.leftJustified(width, QLatin1Char('0')),
                                  y.fraction.leftJustified(width, QLatin1Char('0')));
    fraction = fraction.rightJustified(width, QLatin1Char('0'));
    QString whole = add_digits(x.whole, y.whole);
    // Equal-width fractions can carry one digit: "0,5" + "0,5" has fraction "10", which is trimmed
    // to "0" while the whole part becomes "1", so the result is "1".
    if (fraction.size() > width) {  // 0,5 + 0,5: the carry moves to the whole part
        fraction.remove(0, 1);
        whole = add_digits(whole, QStringLiteral("1"));
    }
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    Decimal d{whole, fraction};
    while (d.fraction.endsWith(QLatin1Char('0'))) d.fraction.chop(1);
    return format(d);
}

// Used only for ordering: an empty quantity is 0, "1,5" becomes 1.5 and "3" becomes 3.0.
double quantity_value(const QString& text) {
    const Decimal d = parse_quantity(text);
    if (d.empty()) return 0.0;
    return (d.whole + QLatin1Char('.') + (d.fraction.isEmpty() ? QStringLiteral("0") : d.fraction)).toDouble();
}

// Case folding, so supplier names match regardless of case or surrounding spaces.
QString fold_supplier_name(const QString& name) { return name.trimmed().toCaseFolded(); }

// ---- lines ----

std::optional<qint64> find_fournisseur_id(SqliteDb& db, const QString& name) {
    const QString wanted = fold_supplier_name(name);
    if (wanted.isEmpty()) return std::nullopt;
    // Suppliers are scanned in id order, so when folded names collide the lowest id wins; a blank
    // name has already returned nullopt.
    auto stmt = db.query(QStringLiteral("SELECT id, nom FROM fournisseur ORDER BY id"));
    while (stmt.step())
        if (fold_supplier_name(stmt.text(1)) == wanted) return stmt.int64(0);
    return std::nullopt;
}

namespace {

// except leaves out one row, so an edited line does not match itself; among the matches the lowest
// id is returned.
std::optional<qint64> line_of(SqliteDb& db, qint64 fournisseur_id, const QString& norm, qint64 except = -1) {
    auto stmt = db.query(QStringLiteral(
                             "SELECT id FROM commandes WHERE fournisseur_id = ? AND produit_norm = ? AND id <> ?"
                             " ORDER BY id LIMIT 1"),
                         fournisseur_id, norm, except);
    if (!stmt.step()) return std::nullopt;
    return stmt.int64(0);
}

// A missing row reads as an empty quantity, which sum_quantities treats as nothing to add.
QString quantity_of(SqliteDb& db, qint64 id) {
    auto value = db.scalar(QStringLiteral("SELECT quantite FROM commandes WHERE id = ?"), id);
    return value ? value->toString() : QString();
}

// The product text and days are replaced by the new line's, and the quantities add up: stored "2"
// with new "1,5" gives "3,5".
void merge_into(SqliteDb& db, qint64 id, const NewLine& line, const QString& norm) {
    db.run(QStringLiteral("UPDATE commandes SET produit = ?, produit_norm = ?, quantite = ?, jour_commande = ?,"
                          " jour_livraison = ? WHERE id = ?"),
           line.produit.trimmed(), norm, sum_quantities(quantity_of(db, id), line.quantite), line.jour_commande,
           line.jour_livraison, id);
}

// Steps of one addition on an open connection; nullopt when the supplier is unknown.
std::optional<AddOutcome> add_on(SqliteDb& db, const NewLine& line) {
    // An unknown supplier writes nothing, and the caller reports or counts it.
    const auto fournisseur = find_fournisseur_id(db, line.fournisseur);
    if (!fournisseur) return std::nullopt;
    const QString norm = normalize_product(line.produit);
    if (const auto existing = line_of(db, *fournisseur, norm)) {
        merge_into(db, *existing, line, norm);
        return AddOutcome::Merged;
    }
    try {
        db.run(QStringLiteral("INSERT INTO commandes (fournisseur_id, produit, produit_norm, quantite, jour_commande,"
                              " jour_livraison) VALUES (?, ?, ?, ?, ?, ?)"),
               *fournisseur, line.produit.trimmed(), norm, clean_quantity(line.quantite), line.jour_commande, line.jour_livraison);
        return AddOutcome::Inserted;
    } catch (const SqliteError& e) {
        if (!is_constraint(e)) throw;
        const auto appeared = line_of(db, *fournisseur, norm);
        if (!appeared) throw;
        merge_into(db, *appeared, line, norm);
        return AddOutcome::Merged;
    }
}

}  // namespace

AddOutcome add_commande_line(const NewLine& line) {
    std::optional<AddOutcome> outcome;
    {
        SqliteDb db = open_commandes_db();
        // IMMEDIATE takes the write lock before the lookup, so the lookup and the insert or merge
        // see the same state.
        SqliteTransaction tx(db, "IMMEDIATE");
        outcome = add_on(db, line);
        // Returns before any write, so nothing is committed and the catalogue is not touched.
        if (!outcome) return AddOutcome::SupplierNotFound;
        tx.commit();
    }
    // Runs after the block has committed and closed, so a catalogue failure, which is only logged,
    // cannot undo the line.
    _record_product_use(line.produit);
    return *outcome;
}

AddLinesResult add_commande_lines(const QList<NewLine>& lines) {
    AddLinesResult result;
    {
        SqliteDb db = open_commandes_db();
        // All the lines share one transaction, and lines whose supplier is unknown are counted as
        // skipped.
        SqliteTransaction tx(db, "IMMEDIATE");
        for (const NewLine& line : lines) {
            const auto outcome = add_on(db, line);
            if (!outcome)
                ++result.skipped;
            else if (*outcome == AddOutcome::Merged)
                ++result.merged;
            else
                ++result.inserted;
        }
        tx.commit();
    }
    for (const NewLine& line : lines) _record_product_use(line.produit);
    return result;
}

void edit_commande_line(qint64 id, const QString& typed, const QString& quantite) {
    const QString produit = typed.trimmed();
    // An empty product name is rejected before the database is opened.
    if (produit.isEmpty()) throw CommandeError("Le nom du produit est obligatoire.");
    {
        SqliteDb db = open_commandes_db();
        SqliteTransaction tx(db, "IMMEDIATE");
        auto stmt = db.query(
            QStringLiteral("SELECT fournisseur_id, quantite, jour_commande, jour_livraison FROM commandes WHERE id = ?"), id);
        if (!stmt.step()) throw CommandeNotFoundError("Ligne de commande introuvable.");
        const qint64 fournisseur = stmt.int64(0);
        const QString old_quantity = stmt.text(1);
        const QString jour_commande = stmt.text(2);
        const QString jour_livraison = stmt.text(3);
        const QString norm = normalize_product(produit);
        const QString cleaned = clean_quantity(quantite);
        // Renaming to a product that another line of the same supplier already has merges into
        // that line: stored "2" plus edited "3" gives "5" on the other row, which takes this row's
        // days, and this row is deleted.
        if (const auto other = line_of(db, fournisseur, norm, id)) {
            // A blank quantity in the edit adds the row's old quantity rather than nothing.
            const QString added = cleaned.isEmpty() ? old_quantity : cleaned;
            db.run(QStringLiteral("UPDATE commandes SET produit = ?, produit_norm = ?, quantite = ?, jour_commande = ?,"
                                  " jour_livraison = ? WHERE id = ?"),
                   produit, norm, sum_quantities(quantity_of(db, *other), added), jour_commande, jour_livraison, *other);
            db.run(QStringLiteral("DELETE FROM commandes WHERE id = ?"), id);
        } else {
            // With no clash, a blank quantity clears the stored one.
            db.run(QStringLiteral("UPDATE commandes SET produit = ?, produit_norm = ?, quantite = ? WHERE id = ?"), produit,
                   norm, cleaned, id);
        }
        tx.commit();
    }
    _record_product_use(produit);
}

std::optional<CommandeLineValues> fetch_commande_line(qint64 id) {
    SqliteDb db = open_commandes_db();
    // NULL columns read as empty strings; only a missing id gives nullopt.
    auto stmt = db.query(QStringLiteral("SELECT COALESCE(produit, ''), COALESCE(quantite, '') FROM commandes WHERE id = ?"), id);
    if (!stmt.step()) return std::nullopt;
    return CommandeLineValues{stmt.text(0), stmt.text(1)};
}

void delete_commande_line(qint64 id) {
    SqliteDb db = open_commandes_db();
    db.run(QStringLiteral("DELETE FROM commandes WHERE id = ?"), id);
}

void replace_supplier_lines(qint64 fournisseur_id, const QList<SnapshotLine>& lines) {
    QStringList inserted;
    {
        SqliteDb db = open_commandes_db();
        SqliteTransaction tx(db, "IMMEDIATE");
        // Every line of the supplier is removed first, and the given lines are then inserted as
        // they are, without merging.
        db.run(QStringLiteral("DELETE FROM commandes WHERE fournisseur_id = ?"), fournisseur_id);
        for (const SnapshotLine& line : lines) {
            const QString produit = line.produit.trimmed();
            if (produit.isEmpty()) continue;
            db.run(QStringLiteral("INSERT INTO commandes (fournisseur_id, produit, produit_norm, quantite, jour_commande,"
                                  " jour_livraison) VALUES (?, ?, ?, ?, ?, ?)"),
                   fournisseur_id, produit, normalize_product(produit), clean_quantity(line.quantite),
                   line.jour_commande.trimmed(), line.jour_livraison.trimmed());
            inserted << produit;
        }
        tx.commit();
    }
    for (const QString& produit : inserted) _record_product_use(produit);
}

void delete_commande_lines(const QList<qint64>& ids) {
    SqliteDb db = open_commandes_db();
    SqliteTransaction tx(db, "IMMEDIATE");
    for (qint64 id : ids) db.run(QStringLiteral("DELETE FROM commandes WHERE id = ?"), id);
    tx.commit();
}

MarkOrderedResult mark_lines_ordered(const QList<TakenLine>& taken) {
    MarkOrderedResult result;
    SqliteDb db = open_commandes_db();
    SqliteTransaction tx(db, "IMMEDIATE");
    for (const TakenLine& line : taken) {
        auto stmt = db.query(QStringLiteral("SELECT produit_norm, produit, quantite FROM commandes WHERE id = ?"), line.id);
        // Ids that no longer exist are skipped and not counted in any total.
        if (!stmt.step()) continue;
        QString norm = stmt.text(0);
        // Older rows may have a blank produit_norm, so it is derived from the product text here.
        if (norm.trimmed().isEmpty()) norm = normalize_product(stmt.text(1));
        const QString now_quantity = clean_quantity(stmt.text(2));
        const QString ordered = clean_quantity(line.quantite);
        // A line renamed since the snapshot is a different product now, so it is kept untouched.
        if (norm != line.produit_norm) {
            ++result.kept;
            continue;
        }
        // The same cleaned quantity as was sent means the whole line was ordered, so it is
        // deleted.
        if (now_quantity == ordered) {
            db.run(QStringLiteral("DELETE FROM commandes WHERE id = ?"), line.id);
            ++result.deleted;
            continue;
        }
        // Nothing more to keep when the line had a quantity and now has none or less.
        const std::optional<QString> rest = now_quantity.isEmpty() ? std::nullopt
                                                                   : subtract_quantities(now_quantity, ordered);
        // Whatever is left over replaces the quantity: now "10" with "4" ordered leaves "6". Now
        // "3" with "5" ordered gives nullopt, so the line is kept.
        if (!rest || *rest == QLatin1String("0")) {
            ++result.kept;
            continue;
        }
        db.run(QStringLiteral("UPDATE commandes SET quantite = ? WHERE id = ?"), *rest, line.id);
        ++result.reduced;
    }
    tx.commit();
    return result;
}

// ---- catalogue ----

QStringList _load_product_suggestions(int limit) {
    try {
        SqliteDb db = open_commandes_db();
        // Products that were used come first, newest first, then by use count and then by name;
        // rows with a blank name are excluded.
        auto stmt = db.query(QStringLiteral(
                                 "SELECT name FROM produits_catalog WHERE name IS NOT NULL AND trim(name) <> ''"
                                 " ORDER BY (last_used IS NULL OR trim(last_used) = ''), last_used DESC,"
                                 " COALESCE(use_count, 0) DESC, lower(name) ASC LIMIT ?"),
                             limit);
        QStringList out;
        while (stmt.step()) out << stmt.text(0);
        return out;
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Load product suggestions failed: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

void _record_product_use(const QString& name) {
    const QString clean = name.trimmed();
    if (clean.isEmpty()) return;
    try {
        SqliteDb db = open_commandes_db();
        SqliteTransaction tx(db, "IMMEDIATE");
        std::optional<qint64> found;
        const QString folded = clean.toCaseFolded();
        // Every row is scanned with trimmed, case-folded comparison, because the UNIQUE constraint
        // on name only catches exactly equal text.
        auto stmt = db.query(QStringLiteral("SELECT id, name FROM produits_catalog ORDER BY id"));
        while (stmt.step()) {
            if (stmt.text(1).trimmed().toCaseFolded() == folded) {
                found = stmt.int64(0);
                break;
            }
        }
        const QString now = now_text();
        if (found) {
            // A match takes the latest spelling and time and counts one more use.
            db.run(QStringLiteral("UPDATE produits_catalog SET name = ?, last_used = ?, use_count = COALESCE(use_count, 0) + 1"
                                  " WHERE id = ?"),
                   clean, now, *found);
        } else {
            // OR IGNORE turns an exact-name duplicate into a silent no-op instead of an error.
            db.run(QStringLiteral("INSERT OR IGNORE INTO produits_catalog (name, last_used, use_count) VALUES (?, ?, 1)"),
                   clean, now);
        }
        tx.commit();
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Record product use failed: %1 (%2)").arg(clean, QString::fromUtf8(e.what())));
    }
}

}  // namespace cuivrane
