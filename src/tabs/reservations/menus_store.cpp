/*
 * Reads and writes rows of the `menu` table, each function opening its own MenuDb connection,
 * whose constructor brings the table to its current columns before any query runs. Inserts and
 * updates first pass the record through normalized_menu, which trims every text, rejects a menu
 * with no starter, main dish or dessert, and fills an empty name from _build_auto_menu_name. Every
 * value reaches SQL as a bound parameter.
 */
#include "tabs/reservations/menus_store.h"

#include "base/db_init.h"
#include "tabs/reservations/clients_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

namespace cuivrane::reservations {

MenuWithoutDishError::MenuWithoutDishError()
    : std::runtime_error("Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !") {}

void ensure_menu_table_schema(SqliteDb& db) {
    // One shape whichever creator runs first: the base schema's.
    create_menu_table(db);
    // Creating the table before adding columns means a fresh file and an older table both end up
    // with fromages, supplement and categorie.
    add_missing_columns(db, QStringLiteral("menu"),
                        {{QStringLiteral("fromages"), QStringLiteral("TEXT")},
                         {QStringLiteral("supplement"), QStringLiteral("TEXT")},
                         {QStringLiteral("categorie"), QStringLiteral("TEXT")}});
}

namespace {

// The main database, its menu table in the current shape.
class MenuDb : public SqliteDb {
public:
    // Every function below goes through this class, so the schema check runs on each call, not
    // once per process.
    MenuDb() : SqliteDb(get_db_path()) { ensure_menu_table_schema(*this); }
};

}  // namespace

QList<QPair<qint64, QString>> load_menus_list() {
    MenuDb db;
    QList<QPair<qint64, QString>> menus;
    auto stmt = db.query(QStringLiteral("SELECT id, menu_name FROM menu ORDER BY menu_name ASC"));
    while (stmt.step()) menus.append({stmt.int64(0), stmt.text(1)});
    return menus;
}

QList<MenuRecord> load_menus(const QString& search_term) {
    MenuDb db;
    const QString select = QStringLiteral(
        "SELECT id, menu_name, entree, plat, dessert, fromages, supplement, categorie FROM menu");
    const QString order = QStringLiteral(" ORDER BY id DESC");
    // The numbered parameter ?1 lets one bound pattern serve all seven LIKE tests, and the ESCAPE
    // clause lets a backslash in that pattern make the next wildcard character literal.
    SqliteStmt stmt = search_term.isEmpty()
        ? db.query(select + order)
        : db.query(select
                       + QStringLiteral(
                           " WHERE menu_name LIKE ?1 ESCAPE '\\' OR entree LIKE ?1 ESCAPE '\\'"
                           " OR plat LIKE ?1 ESCAPE '\\' OR dessert LIKE ?1 ESCAPE '\\'"
                           " OR fromages LIKE ?1 ESCAPE '\\' OR supplement LIKE ?1 ESCAPE '\\'"
                           " OR categorie LIKE ?1 ESCAPE '\\'")
                       + order,
                   like_contains_pattern(search_term));
    QList<MenuRecord> menus;
    // The column order of the SELECT matches the field order of MenuRecord, which this brace
    // initialisation fills by position.
    while (stmt.step())
        menus.append({stmt.int64(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4), stmt.text(5),
                      stmt.text(6), stmt.text(7)});
    return menus;
}

QString _build_auto_menu_name(const QString& entree, const QString& plat, const QString& dessert,
                              const QDate& day) {
    const QString e = entree.trimmed(), p = plat.trimmed(), d = dessert.trimmed();
    QString base;
    // The main dish wins over the starter, and the starter over the dessert; called directly with
    // all three blank, this still yields "Dessert:" followed by the date.
    if (!p.isEmpty())
        base = QStringLiteral("Plat: ") + p;
    else if (!e.isEmpty())
        base = QStringLiteral("Entrée: ") + e;
    else
        base = QStringLiteral("Dessert: ") + d;
    // Cutting at 60 characters can leave a trailing space, which the loop removes so the separator
    // is not preceded by a double space.
    base = base.left(60);
    while (!base.isEmpty() && base.back().isSpace()) base.chop(1);
    // The default argument is an invalid QDate, so omitting `day` falls back to the clock's today;
    // day 5 of month 3 gives the suffix " • 05/03".
    const QDate when = day.isValid() ? day : clock::today();
    return base + QStringLiteral(" • ") + when.toString(QStringLiteral("dd/MM"));
}

MenuRecord normalized_menu(const MenuRecord& menu, const QDate& day) {
    MenuRecord out = menu;
    // Trimming comes before the dish test and the name check, so both of them judge the stripped
    // texts.
    for (QString* text : {&out.menu_name, &out.entree, &out.plat, &out.dessert, &out.fromages, &out.supplement,
                          &out.categorie})
        *text = stored_text(text->trimmed());
    if (out.entree.isEmpty() && out.plat.isEmpty() && out.dessert.isEmpty()) throw MenuWithoutDishError();
    // The name is built only after the dish test has passed, so here it always comes from a
    // non-empty dish.
    if (out.menu_name.isEmpty()) out.menu_name = _build_auto_menu_name(out.entree, out.plat, out.dessert, day);
    return out;
}

qint64 insert_menu(const MenuRecord& menu) {
    // Normalizing before MenuDb is constructed means a MenuWithoutDishError leaves the database
    // untouched.
    const MenuRecord m = normalized_menu(menu, clock::today());
    MenuDb db;
    db.run(QStringLiteral("INSERT INTO menu (menu_name, entree, plat, dessert, fromages, supplement, categorie)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?)"),
           m.menu_name, m.entree, m.plat, m.dessert, m.fromages, m.supplement, m.categorie);
    // Read on the same connection as the INSERT, so it is the id of the row just stored.
    return db.last_insert_id();
}

void update_menu(const MenuRecord& menu) {
    // normalized_menu keeps `id` unchanged; an id that matches no row updates nothing, and the
    // result of run is not checked.
    const MenuRecord m = normalized_menu(menu, clock::today());
    MenuDb db;
    db.run(QStringLiteral("UPDATE menu SET menu_name = ?, entree = ?, plat = ?, dessert = ?, fromages = ?,"
                          " supplement = ?, categorie = ? WHERE id = ?"),
           m.menu_name, m.entree, m.plat, m.dessert, m.fromages, m.supplement, m.categorie, m.id);
}

void delete_menu(qint64 menu_id) {
    MenuDb db;
    // Seminar rows keep their menu_id; the LEFT JOIN in load_seminar_list then reports them with
    // has_menu false.
    db.run(QStringLiteral("DELETE FROM menu WHERE id = ?"), menu_id);
}

}  // namespace cuivrane::reservations
