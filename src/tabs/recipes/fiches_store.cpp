/*
 * Stores technical sheets in SQLite: the main row, its ingredient lines and its photo rows, with
 * copies of the photo files in a "fiches_photos" folder next to the database file. Each method
 * opens its own connection through open_db, and writes run inside IMMEDIATE transactions.
 * cost_memo_ is the only state kept between calls: load_cards clears it,
 * compute_cost_per_portion_for_fiche fills it per sheet, and delete_fiche drops that sheet's
 * entry. Photo files are deleted only after the rows are gone, and only when is_own_photo confirms
 * they sit directly in the store's folder.
 */
#include "tabs/recipes/fiches_store.h"

#include "base/db_init.h"
#include "tabs/recipes/fiche_steps.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>

namespace cuivrane::fiches {
namespace {

// Every method goes through this, so all connections share the same options.
SqliteDb open_db(const QString& path) { return SqliteDb(path, SqliteDb::Options{5000, true, false}); }

// SQLite's lower() folds ASCII only; the search folds "É" like Qt does.
void unicode_lower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL stays NULL, so a NULL column matches no LIKE pattern, as with the built-in lower().
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray lowered = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toLower().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before `lowered` goes out of scope.
    sqlite3_result_text(ctx, lowered.constData(), lowered.size(), SQLITE_TRANSIENT);
}

void register_unicode_lower(SqliteDb& db) {
    // Registered per connection, so load_cards calls this on each connection it opens before
    // querying. The DETERMINISTIC flag tells SQLite that equal input gives equal output.
    const int rc = sqlite3_create_function_v2(db.handle(), "cuivrane_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, unicode_lower, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError("cannot register cuivrane_lower", rc);
}

// A LIKE pattern matching the text anywhere. The text is a bound value, so it
// can never change the query; "%" and "_" typed in the search stay wildcards,
// as users of the catalogue expect ("%" lists every sheet).
QString contains_pattern(const QString& text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

// An empty unit reads as "g" and an empty price unit as "kg". 0.0, 0.0 and 100.0 are the fallbacks
// passed to safe_float for quantity, price and yield.
IngredientRow stored_ingredient(SqliteStmt& s, int first) {
    // Columns: ingredient, quantite, unite, prix_unitaire, unite_prix, rendement_pct, fournisseur, notes.
    IngredientRow row;
    row.ingredient = s.text(first);
    row.quantite = safe_float(s.value(first + 1), 0.0);
    row.unite = s.text(first + 2).isEmpty() ? QStringLiteral("g") : s.text(first + 2);
    row.prix_unitaire = safe_float(s.value(first + 3), 0.0);
    row.unite_prix = s.text(first + 4).isEmpty() ? QStringLiteral("kg") : s.text(first + 4);
    row.rendement_pct = safe_float(s.value(first + 5), 100.0);
    row.fournisseur = s.text(first + 6);
    row.notes = s.text(first + 7);
    return row;
}

QList<PhotoEntry> read_photos(SqliteDb& db, qint64 id) {
    QList<PhotoEntry> out;
    // Ordered by "ordre" and then by id, so photos with the same order value keep their insertion
    // order.
    auto s = db.query(QStringLiteral(
                          "SELECT image_path, caption, ordre FROM fiche_photos WHERE fiche_id = ? ORDER BY ordre, id"),
                      id);
    while (s.step()) out.append({s.text(0), s.text(1), safe_int(s.value(2), 0)});
    return out;
}

// Returns the first photo whose file still exists, skipping missing ones. Returns an empty string
// when there is none.
QString first_existing(const QList<PhotoEntry>& photos) {
    for (const PhotoEntry& p : photos)
        if (!p.path.isEmpty() && QFileInfo(p.path).isFile()) return p.path;
    return {};
}

// Lower-case extension with its dot, ".jpg" when the name has none.
QString copy_extension(const QString& source) {
    const QString name = QFileInfo(source).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot (".hidden") or a trailing dot ("photo.") counts as having no extension.
    // "photo.JPG" gives ".jpg", and "a.tar.gz" gives ".gz".
    if (dot <= 0 || dot == name.size() - 1) return QStringLiteral(".jpg");
    return name.mid(dot).toLower();
}

}  // namespace

// A fixed-width year-first format, so sorting updated_at as text (as load_cards does) follows time
// order.
QString now_iso() { return clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void ensure_dir(const QString& path) {
    if (QFileInfo(path).isDir()) return;
    // mkpath also creates missing parent folders. On failure it throws FicheError, which add_photo
    // turns into PhotoCopyError.
    if (!QDir().mkpath(path)) throw FicheError(("Impossible de créer le dossier " + path).toStdString());
}

FichesStore::FichesStore() : FichesStore(get_db_path(QStringLiteral("seminaires"))) {}

FichesStore::FichesStore(const QString& db_path) : db_path_(db_path) {
    SqliteDb db = open_db(db_path_);
    // Tables are created when the store is built, so construction can throw.
    create_main_base_tables(db);
}

QString FichesStore::photos_dir(bool create) const {
    // The folder is the sibling "fiches_photos" of the database file, and moves with it.
    const QString dir = QFileInfo(db_path_).absolutePath() + QStringLiteral("/fiches_photos");
    if (create) ensure_dir(dir);
    return dir;
}

bool FichesStore::is_own_photo(const QString& path) const {
    if (path.isEmpty()) return false;
    const QFileInfo file(path);
    if (!file.exists()) return false;
    // Links are resolved first. A photo counts as one of ours only if its real file sits directly
    // in the canonical photo folder. A subfolder does not count, and a missing folder gives an
    // empty path, so the answer is false.
    const QFileInfo real(file.canonicalFilePath());
    const QString folder = QFileInfo(photos_dir(false)).canonicalFilePath();
    return !folder.isEmpty() && real.isFile() && real.absolutePath() == folder;
}

qint64 FichesStore::new_fiche() {
    SqliteDb db = open_db(db_path_);
    const QString now = now_iso();
    // Inserts a sheet with default values and the empty steps array "[]". created_at and
    // updated_at get the same timestamp.
    db.run(QStringLiteral(
               "INSERT INTO fiches_techniques (type, nom, categorie, portions, temps_prepa_min, temps_cuisson_min,"
               " temps_total_min, difficulte, chef, description, dressage, etapes, materiel, allergenes,"
               " conservation, temperature_service, notes, prix_vente_ttc, tva_pct, created_at, updated_at)"
               " VALUES ('Plat', 'Nouvelle fiche', '', 2, 0, 0, 0, 'Facile', '', '', '', '[]', '', '', '', '', '',"
               " 0.0, 10.0, ?, ?)"),
           now, now);
    return db.last_insert_id();
}

std::optional<LoadedFiche> FichesStore::load_fiche(qint64 id) const {
    SqliteDb db = open_db(db_path_);
    auto s = db.query(QStringLiteral(
                          "SELECT type, nom, categorie, portions, temps_prepa_min, temps_cuisson_min, difficulte,"
                          " chef, description, dressage, etapes, materiel, allergenes, conservation,"
                          " temperature_service, notes, prix_vente_ttc, tva_pct"
                          " FROM fiches_techniques WHERE id = ?"),
                      id);
    if (!s.step()) return std::nullopt;
    LoadedFiche f;
    f.id = id;
    FicheData& d = f.data;
    d.type = s.text(0).isEmpty() ? QStringLiteral("Plat") : s.text(0);
    d.nom = s.text(1);
    d.categorie = s.text(2);
    // Stored values are clamped to at least 1 portion and 0 minutes.
    d.portions = std::max(safe_int(s.value(3), 2), 1);
    d.temps_prepa_min = std::max(safe_int(s.value(4), 0), 0);
    d.temps_cuisson_min = std::max(safe_int(s.value(5), 0), 0);
    // The total is recomputed, not read: 30 + 45 gives 75, capped at MAX_TEMPS_TOTAL_MIN. The sum
    // is done in qint64 so adding the two ints cannot overflow.
    d.temps_total_min = std::min(d.temps_prepa_min + qint64(d.temps_cuisson_min), qint64(MAX_TEMPS_TOTAL_MIN));
    d.difficulte = s.text(6).isEmpty() ? QStringLiteral("Facile") : s.text(6);
    d.chef = s.text(7);
    d.description = s.text(8);
    d.dressage = s.text(9);
    // Steps come back cleaned but not renumbered.
    d.etapes = parse_stored_steps(s.text(10));
    d.materiel = s.text(11);
    d.allergenes = s.text(12);
    d.conservation = s.text(13);
    d.temperature_service = s.text(14);
    d.notes = s.text(15);
    d.prix_vente_ttc = safe_float(s.value(16), 0.0);
    d.tva_pct = safe_float(s.value(17), 10.0);

    auto lines = db.query(QStringLiteral(
                              "SELECT ingredient, quantite, unite, prix_unitaire, unite_prix, rendement_pct,"
                              " fournisseur, notes FROM fiche_ingredients WHERE fiche_id = ? ORDER BY id"),
                          id);
    while (lines.step()) f.ingredients.append(stored_ingredient(lines, 0));
    f.photos = read_photos(db, id);
    return f;
}

void FichesStore::save_fiche(qint64 id, const FicheData& d, const QList<IngredientRow>& ingredients) {
    const QString nom = d.nom.trimmed();
    // Checked before any connection is opened, so a blank name writes nothing.
    if (nom.isEmpty()) throw FicheError("Le nom de la fiche est obligatoire.");
    const qint64 total = std::min(qint64(d.temps_prepa_min) + d.temps_cuisson_min, qint64(MAX_TEMPS_TOTAL_MIN));

    SqliteDb db = open_db(db_path_);
    SqliteTransaction tx(db, "IMMEDIATE");
    // Text fields other than type and difficulty are stored trimmed. Steps are stored through
    // steps_for_saving and steps_to_json.
    const int changed = db.run(
        QStringLiteral("UPDATE fiches_techniques SET type = ?, nom = ?, categorie = ?, portions = ?,"
                       " temps_prepa_min = ?, temps_cuisson_min = ?, temps_total_min = ?, difficulte = ?, chef = ?,"
                       " description = ?, dressage = ?, etapes = ?, materiel = ?, allergenes = ?, conservation = ?,"
                       " temperature_service = ?, notes = ?, prix_vente_ttc = ?, tva_pct = ?, updated_at = ?"
                       " WHERE id = ?"),
        d.type, nom, d.categorie.trimmed(), d.portions, d.temps_prepa_min, d.temps_cuisson_min, total, d.difficulte,
        d.chef.trimmed(), d.description.trimmed(), d.dressage.trimmed(), steps_to_json(steps_for_saving(d.etapes)),
        d.materiel.trimmed(), d.allergenes.trimmed(), d.conservation.trimmed(), d.temperature_service.trimmed(),
        d.notes.trimmed(), d.prix_vente_ttc, d.tva_pct, now_iso(), id);
    // Zero changed rows means the id no longer exists. The throw comes before commit, and before
    // the ingredient lines are touched.
    if (changed == 0) throw FicheError("Aucune fiche sélectionnée.");

    // Ingredient lines are replaced as a whole: all old lines are deleted, then each named row is
    // inserted again in the editor's order, which is the id order load_fiche reads back.
    db.run(QStringLiteral("DELETE FROM fiche_ingredients WHERE fiche_id = ?"), id);
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO fiche_ingredients (fiche_id, ingredient, quantite, unite, prix_unitaire, unite_prix,"
        " rendement_pct, fournisseur, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const IngredientRow& r : ingredients) {
        const QString name = r.ingredient.trimmed();
        if (name.isEmpty()) continue;
        insert.bind_all(id, name, r.quantite, r.unite, r.prix_unitaire, r.unite_prix, r.rendement_pct,
                        r.fournisseur, r.notes);
        insert.run();
        // Resetting lets the one prepared statement be bound again for the next row.
        insert.reset();
    }
    tx.commit();
}

void FichesStore::delete_fiche(qint64 id) {
    QStringList paths;
    {
        SqliteDb db = open_db(db_path_);
        SqliteTransaction tx(db, "IMMEDIATE");
        // Paths are collected in the same transaction as the delete, so the list matches exactly
        // the photo rows being removed.
        auto s = db.query(QStringLiteral("SELECT image_path FROM fiche_photos WHERE fiche_id = ?"), id);
        while (s.step()) paths << s.text(0);
        db.run(QStringLiteral("DELETE FROM fiches_techniques WHERE id = ?"), id);  // lines and photos cascade
        tx.commit();
    }
    // Drops the cached cost of the deleted id.
    cost_memo_.remove(id);
    // A row may hold any path (a database copied from another computer):
    // only our own copies are removed. A file that cannot go stays.
    for (const QString& path : paths)
        if (is_own_photo(path)) QFile::remove(path);
}

QList<FicheCard> FichesStore::load_cards(const QString& search) {
    // Clearing here makes each card's cost be read again from the current ingredient lines.
    cost_memo_.clear();
    // The needle is lower-cased by Qt, and the columns by cuivrane_lower, which also uses Qt. Both
    // sides therefore fold "É" to "é" the same way.
    const QString needle = search.trimmed().toLower();
    QList<FicheCard> cards;
    {
        SqliteDb db = open_db(db_path_);
        register_unicode_lower(db);
        const QString columns =
            QStringLiteral("SELECT id, type, nom, categorie, portions, updated_at FROM fiches_techniques");
        const QString order = QStringLiteral(" ORDER BY updated_at DESC, id DESC");
        auto s = needle.isEmpty()
                     ? db.query(columns + order)
                     : db.query(columns
                                    + QStringLiteral(" WHERE cuivrane_lower(nom) LIKE ?1"
                                                     " OR cuivrane_lower(categorie) LIKE ?1"
                                                     " OR cuivrane_lower(type) LIKE ?1")
                                    + order,
                                contains_pattern(needle));
        while (s.step()) {
            FicheCard c;
            c.id = s.int64(0);
            c.type = s.text(1).isEmpty() ? QStringLiteral("Autre") : s.text(1);
            c.nom = s.text(2).isEmpty() ? QStringLiteral("Sans nom") : s.text(2);
            c.categorie = s.text(3);
            c.portions = std::max(safe_int(s.value(4), 1), 1);
            c.updated_at = s.text(5);
            cards.append(c);
        }
    }
    // Runs after the listing connection's block has closed. Each card's photo lookup and cost
    // calculation opens its own connection.
    for (FicheCard& c : cards) {
        c.photo_path = first_photo_path(c.id);
        c.cost_per_portion = compute_cost_per_portion_for_fiche(c.id, c.portions);
    }
    return cards;
}

QList<PhotoEntry> FichesStore::get_photos(qint64 id) const {
    SqliteDb db = open_db(db_path_);
    return read_photos(db, id);
}

QString FichesStore::first_photo_path(qint64 id) const { return first_existing(get_photos(id)); }

QString FichesStore::add_photo(qint64 id, const QString& source_path) {
    {
        SqliteDb db = open_db(db_path_);
        // The fiche is checked before copying, so no file is copied for a deleted sheet.
        if (!db.scalar(QStringLiteral("SELECT 1 FROM fiches_techniques WHERE id = ?"), id))
            throw PhotoCopyError("la fiche n'existe plus");
    }
    const QFileInfo source(source_path);
    if (!source.isFile()) throw PhotoCopyError(("fichier introuvable : " + source_path).toStdString());

    QString dir;
    try {
        dir = photos_dir(true);
    } catch (const FicheError& e) {
        throw PhotoCopyError(e.what());
    }
    // The copy is named after the id and the current second, for example "fiche_7_1700000000.jpg".
    // Another copy in the same second gets "_2", then "_3", and so on.
    const QString stem = QStringLiteral("fiche_%1_%2").arg(id).arg(clock::msecs_since_epoch() / 1000);
    const QString ext = copy_extension(source_path);
    QString target = dir + QLatin1Char('/') + stem + ext;
    for (int n = 2; QFileInfo::exists(target); ++n)  // never over an existing copy
        target = dir + QLatin1Char('/') + stem + QStringLiteral("_%1").arg(n) + ext;

    QFile in(source_path);
    if (!in.copy(target)) throw PhotoCopyError(in.errorString().toStdString());
    {
        QFile out(target);
        // Sets the copy's modification time to the source's. If the file cannot be opened, the
        // step is skipped without an error.
        if (out.open(QIODevice::ReadWrite))
            out.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    }
    const QString path = QFileInfo(target).absoluteFilePath();
    try {
        SqliteDb db = open_db(db_path_);
        SqliteTransaction tx(db, "IMMEDIATE");
        db.run(QStringLiteral(
                   "INSERT INTO fiche_photos (fiche_id, image_path, caption, ordre, created_at)"
                   " VALUES (?, ?, '', (SELECT COALESCE(MAX(ordre), -1) + 1 FROM fiche_photos WHERE fiche_id = ?), ?)"),
               id, path, id, now_iso());
        tx.commit();
    } catch (...) {
        QFile::remove(path);  // nothing recorded, nothing left behind
        throw;
    }
    return path;
}

void FichesStore::remove_photo(qint64 id, const QString& image_path) {
    {
        SqliteDb db = open_db(db_path_);
        // Only the row with exactly this path is deleted. The file is checked separately, so a
        // path outside the photo folder leaves its file on disk.
        db.run(QStringLiteral("DELETE FROM fiche_photos WHERE fiche_id = ? AND image_path = ?"), id, image_path);
    }
    if (is_own_photo(image_path)) QFile::remove(image_path);  // a failure is ignored
}

std::optional<double> FichesStore::compute_cost_per_portion_for_fiche(qint64 id, int portions) {
    const auto memo = cost_memo_.constFind(id);
    // An empty result is remembered too, so a sheet whose cost failed is not recomputed until
    // load_cards clears the cache or delete_fiche removes the entry.
    if (memo != cost_memo_.constEnd()) return *memo;
    std::optional<double> result;
    try {
        SqliteDb db = open_db(db_path_);
        QList<IngredientRow> rows;
        auto s = db.query(QStringLiteral(
                              "SELECT ingredient, quantite, unite, prix_unitaire, unite_prix, rendement_pct,"
                              " fournisseur, notes FROM fiche_ingredients WHERE fiche_id = ? ORDER BY id"),
                          id);
        while (s.step()) rows.append(stored_ingredient(s, 0));
        // Portions below 1 are counted as 1. Only the per-portion figure is kept.
        result = compute_costs(rows, std::max(portions, 1), 0.0, 0.0).per_portion;
    } catch (const std::exception&) {
        result = std::nullopt;  // shown as "Coût / portion : —"
    }
    cost_memo_.insert(id, result);
    return result;
}

}  // namespace cuivrane::fiches
