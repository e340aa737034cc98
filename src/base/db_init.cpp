/*
 * Maps logical database names to files in the data folder through a fixed table of five rows, each
 * with a production file, a development file and a log label. get_db_path resolves each label
 * once, caches the path in a mutex-guarded hash and logs the first resolution; the get_*_db_path
 * wrappers fix the name. The main database's tables are made with create-if-missing SQL.
 * create_db_if_not_exists makes an empty file by opening a connection. The testing reset empties
 * the cache.
 */
#include "base/db_init.h"

#include "base/app_paths.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace cuivrane {
namespace {

struct Row {
    const char* key;
    const char* prod_file;
    const char* dev_file;
    const char* label;
};

// The first row doubles as the fallback for unknown names, so it must stay the main database.
const Row kRows[] = {
    {"seminaires", "seminaires.db", "seminaires_dev.db", "PRINCIPALE"},
    {"inventaires", "inventaires.db", "inventaires_dev.db", "INVENTAIRES"},
    {"plannings", "plannings.db", "plannings_dev.db", "PLANNINGS"},
    {"commandes", "commandes.db", "commandes_dev.db", "COMMANDES"},
    {"haccp", "haccp.db", "haccp_dev.db", "HACCP"},
};

// For example, " Inventaires " becomes "inventaires" and gives the INVENTAIRES row; "main", "" or
// "xyz" give the seminaires row (PRINCIPALE).
const Row& row_for(const QString& name) {
    const QString key = name.trimmed().toLower();
    for (const Row& row : kRows)
        if (key == QLatin1String(row.key)) return row;
    return kRows[0];  // seminaires, principale, main, empty and anything else
}

QMutex g_mutex;
// Keyed by label rather than by the name asked for, so "", "main" and "seminaires" share one
// entry.
QHash<QString, QString> g_resolved;  // label -> path

}  // namespace

DbRegistryEntry db_registry_entry(const QString& name) {
    const Row& row = row_for(name);
    // Nothing is cached here; the current mode is read on every call.
    return {QLatin1String(is_dev_mode() ? row.dev_file : row.prod_file), QLatin1String(row.label)};
}

QString get_db_path(const QString& name) {
    const Row& row = row_for(name);
    const QString label = QLatin1String(row.label);
    {
        QMutexLocker lock(&g_mutex);
        auto it = g_resolved.constFind(label);
        // A cached path is returned without checking the mode, so a later mode change does not
        // move an already resolved database.
        if (it != g_resolved.constEnd()) return *it;
    }
    const bool dev = is_dev_mode();
    // Built outside the lock because get_data_dir may create folders or throw; on a throw, nothing
    // is cached.
    const QString path = get_data_dir() + QLatin1Char('/') + QLatin1String(dev ? row.dev_file : row.prod_file);
    QMutexLocker lock(&g_mutex);
    // When two threads race, the first insert wins and both return the stored path; the log line
    // appears once per label.
    if (!g_resolved.contains(label)) {
        g_resolved.insert(label, path);
        log::debug(QStringLiteral("[DB] Mode=") + (dev ? QStringLiteral("DEV") : QStringLiteral("PROD"))
                   + QStringLiteral(" | ") + label + QStringLiteral(" => ") + path);
    }
    return g_resolved.value(label);
}

QString get_inventaires_db_path() { return get_db_path(QStringLiteral("inventaires")); }
QString get_plannings_db_path() { return get_db_path(QStringLiteral("plannings")); }
QString get_commandes_db_path() { return get_db_path(QStringLiteral("commandes")); }
QString get_haccp_db_path() { return get_db_path(QStringLiteral("haccp")); }

void create_menu_table(SqliteDb& db) {
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS menu (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    menu_name TEXT NOT NULL,
    entree TEXT NOT NULL,
    plat TEXT NOT NULL,
    dessert TEXT NOT NULL,
    supplement TEXT,
    fromages TEXT,
    categorie TEXT
))SQL"));
}

void create_seminar_table(SqliteDb& db) {
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS seminar (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    client_name TEXT NOT NULL,
    date TEXT NOT NULL,
    person_count INTEGER NOT NULL,
    menu_id INTEGER,
    FOREIGN KEY (menu_id) REFERENCES menu(id)
))SQL"));
}

void create_main_base_tables(SqliteDb& db) {
    // Order matters: each table exists before a table that refers to it.
    create_menu_table(db);
    create_seminar_table(db);
    // The two child tables cascade-delete with their sheet only on a connection where foreign_keys
    // is on.
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS client (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    groupe TEXT NOT NULL,
    nom TEXT,
    email TEXT,
    telephone TEXT
);
CREATE TABLE IF NOT EXISTS fiches_techniques (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type TEXT NOT NULL DEFAULT 'Plat',
    nom TEXT NOT NULL,
    categorie TEXT DEFAULT '',
    portions INTEGER NOT NULL DEFAULT 1,
    temps_prepa_min INTEGER DEFAULT 0,
    temps_cuisson_min INTEGER DEFAULT 0,
    temps_total_min INTEGER DEFAULT 0,
    difficulte TEXT DEFAULT 'Facile',
    chef TEXT DEFAULT '',
    description TEXT DEFAULT '',
    dressage TEXT DEFAULT '',
    etapes TEXT DEFAULT '',
    materiel TEXT DEFAULT '',
    allergenes TEXT DEFAULT '',
    conservation TEXT DEFAULT '',
    temperature_service TEXT DEFAULT '',
    notes TEXT DEFAULT '',
    prix_vente_ttc REAL DEFAULT 0,
    tva_pct REAL DEFAULT 10,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS fiche_ingredients (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fiche_id INTEGER NOT NULL,
    ingredient TEXT NOT NULL,
    quantite REAL NOT NULL DEFAULT 0,
    unite TEXT NOT NULL DEFAULT 'g',
    prix_unitaire REAL NOT NULL DEFAULT 0,
    unite_prix TEXT NOT NULL DEFAULT 'kg',
    rendement_pct REAL NOT NULL DEFAULT 100,
    fournisseur TEXT DEFAULT '',
    notes TEXT DEFAULT '',
    FOREIGN KEY (fiche_id) REFERENCES fiches_techniques(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS fiche_photos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fiche_id INTEGER NOT NULL,
    image_path TEXT NOT NULL,
    caption TEXT DEFAULT '',
    ordre INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (fiche_id) REFERENCES fiches_techniques(id) ON DELETE CASCADE
);
)SQL"));
}

void init_db() {
    SqliteDb db(get_db_path(QStringLiteral("seminaires")));
    try {
        // foreign_keys is a per-connection SQLite setting, so it affects only this connection; a
        // failure here is ignored, but any table-creation error below propagates.
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (const SqliteError&) {
        // Enforcement is a nicety here; creating the tables is what matters.
    }
    create_main_base_tables(db);
}

void create_db_if_not_exists(const QString& db_path, const QString& db_label) {
    // Only existence is checked; an existing file is not examined.
    if (QFileInfo::exists(db_path)) {
        log::info(QStringLiteral("Base de données '%1' déjà existante à %2").arg(db_label, db_path));
        return;
    }
    try {
        // The connection is opened only to bring the file into being and goes out of scope at the
        // end of the block.
        SqliteDb db(db_path);
        log::info(QStringLiteral("Base de données '%1' créée à %2").arg(db_label, db_path));
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Erreur lors de la création de '%1' à %2 : %3")
                       .arg(db_label, db_path, QString::fromUtf8(e.what())));
    }
}

namespace db_registry_testing {
void reset() {
    // After this, the next get_db_path for each label reads the mode and the data folder again and
    // logs once more.
    QMutexLocker lock(&g_mutex);
    g_resolved.clear();
}
}  // namespace db_registry_testing

}  // namespace cuivrane
