#pragma once
// The suppliers page: list with search, add, edit, delete, the PDF list and its printing.
#include "ui/page_services.h"
#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace cuivrane {

class FournisseursTab : public QWidget, public RefreshablePage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::RefreshablePage)
public:
    explicit FournisseursTab(QWidget* parent = nullptr);

    // The report of the list as the table shows it (search applied, names in capitals).
    QString generate_html() const;
    // The file that print_table() last handed to the printer (for tests).
    QString last_print_file() const { return last_print_file_; }

public slots:
    void load_fournisseurs();
    void refresh_data() override;
    Q_INVOKABLE void refresh_ui_texts() {}
    void handle_add_fournisseur_dialog();
    void edit_fournisseur(int row);
    void delete_fournisseur(int row);
    void export_pdf();
    void print_table();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int row_of(qint64 id) const;
    qint64 id_at(int row) const;
    void sync_after_change();

    QLineEdit* search_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* duplicates_ = nullptr;
    QString last_print_file_;
};

}  // namespace cuivrane
