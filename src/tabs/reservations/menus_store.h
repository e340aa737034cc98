#pragma once
// Menus of the reservations area (table `menu` of the main database).
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <stdexcept>

namespace cuivrane {
class SqliteDb;
}

namespace cuivrane::reservations {

struct MenuRecord {
    qint64 id = -1;
    QString menu_name;
    QString entree;
    QString plat;
    QString dessert;
    QString fromages;
    QString supplement;
    QString categorie;
};

// Raised when a menu has none of starter, main dish and dessert.
class MenuWithoutDishError : public std::runtime_error {
public:
    MenuWithoutDishError();
};

// Creates `menu` when missing, in the same shape as the main database's base
// tables, then adds `fromages`, `supplement` and `categorie` when absent.
void ensure_menu_table_schema(SqliteDb& db);

// (menu id, name) of every menu, by name.
QList<QPair<qint64, QString>> load_menus_list();

// Menus page list: every menu, or those where one of the seven texts contains
// the term (ASCII case ignored, taken literally); newest first.
QList<MenuRecord> load_menus(const QString& search_term = QString());

// The seven texts stripped; an empty name replaced by the automatic name of
// `day`. Throws MenuWithoutDishError when starter, main dish and dessert are empty.
MenuRecord normalized_menu(const MenuRecord& menu, const QDate& day);
// Store the normalized menu (automatic name of today's date when the name is empty).
qint64 insert_menu(const MenuRecord& menu);
void update_menu(const MenuRecord& menu);
void delete_menu(qint64 menu_id);

// "Plat: …", else "Entrée: …", else "Dessert: …", cut to 60 characters,
// then " • " and the day as dd/MM (`day` defaults to today).
QString _build_auto_menu_name(const QString& entree, const QString& plat, const QString& dessert,
                              const QDate& day = QDate());

}  // namespace cuivrane::reservations
