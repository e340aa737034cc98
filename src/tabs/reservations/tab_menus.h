/*
 * Declares two Qt widgets that work on menus through the menus store: a modal dialog that writes
 * one menu's seven texts back under its id, and a page whose table rows carry each menu's id and
 * offer edit and delete buttons. Both classes hold their seven line edits in the order of the
 * page's field table.
 */
#pragma once
// The "Menus" page of the reservations area: menus of up to five dishes
// created, searched, edited in a dialog and deleted after a confirmation.
#include <QDialog>
#include <QString>
#include <QWidget>

#include "tabs/reservations/menus_store.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace cuivrane {

namespace ui {
class FoldingGroup;
}

class EditMenuDialog : public QDialog {
    Q_OBJECT
public:
    EditMenuDialog(qint64 menu_id, const QString& menu_name, const QString& entree, const QString& plat,
                   const QString& dessert, const QString& fromages, const QString& supplement,
                   const QString& categorie, QWidget* parent = nullptr);

public slots:
    void save_changes();

private:
    qint64 menu_id_;
    // Index 0 holds the name, then entrée, plat, dessert, fromages, supplément and catégorie, the
    // order record_from reads them in.
    QLineEdit* fields_[7];
};

class MenusTab : public QWidget {
    Q_OBJECT
public:
    // The first seven columns hold the texts in the order of the edits, so one index serves both.
    // ColumnCount counts the columns and is not a column itself.
    enum Column { Name, Entree, Plat, Dessert, Fromages, Supplement, Categorie, Actions, ColumnCount };

    explicit MenusTab(QWidget* parent = nullptr);

    bool confirm_action(const QString& title, const QString& message);

public slots:
    void load_menus(const QString& search_term = QString());
    void search_menus();
    void add_menu();
    void on_edit_button_clicked(qint64 menu_id);
    void on_delete_button_clicked(qint64 menu_id);
    // Takes a row of the table as it stands now; the id-based click slots look the row up first,
    // so a sort between building the buttons and the click does not matter.
    void edit_menu(int row);
    void delete_menu(int row);
    Q_INVOKABLE void refresh_ui_texts();

private:
    void build_ui();

    QLineEdit* fields_[7] = {};
    QLineEdit* search_edit_ = nullptr;
    QLabel* title_label_ = nullptr;
    QPushButton* search_button_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QTableWidget* table_ = nullptr;
    ui::FoldingGroup* create_folding_ = nullptr;
};

}  // namespace cuivrane
