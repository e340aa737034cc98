#pragma once
// The "Liste de courses" sub-page of the kitchen assistant: portions per dish
// for the reservations of a period, an editable table, cleaning, merging, the
// AI tidy-up and the spreadsheet export.
#include "tabs/recipes/grocery_list.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace cuivrane {

class AITab;

class AIGroceryPage : public QWidget {
    Q_OBJECT
public:
    enum Column { ColCategory, ColArticle, ColQuantite, ColUnite, ColSource, ColumnCount };

    explicit AIGroceryPage(AITab* tab, QWidget* parent = nullptr);
    ~AIGroceryPage() override;

    // The page-wide busy state (AITab::_set_busy) reaching these buttons.
    void set_busy(bool busy);

    // The table as shown, in its current order.
    QList<grocery::TableRow> table_rows() const;
    const QList<grocery::GroceryRow>& last_rows() const { return last_rows_; }
    QTableWidget* table() const { return table_; }

public slots:
    void on_generate();
    void on_apply_ai_to_grocery();
    void on_export_excel();
    void _clean_grocery_table();
    void _dedup_grocery_table();

private:
    void _on_grocery_done(const grocery::CountResult& result);
    void _on_worker_error(const QString& message);
    // False when nothing was sent (no rows, no AI configured).
    bool start_tidy_up(bool automatic);
    void _on_grocery_ai_done(const grocery::Tidied& tidied);
    void _on_grocery_ai_error(const QString& message);
    void set_table_rows(const QList<grocery::TableRow>& rows);
    void end_busy();

    AITab* tab_;
    QList<grocery::GroceryRow> last_rows_;
    // Table rows a running tidy-up did not send: put back after its answer.
    QList<grocery::TableRow> unsent_rows_;

    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* round_up_ = nullptr;
    QPushButton* generate_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* clean_ = nullptr;
    QPushButton* dedup_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* db_label_ = nullptr;
    QCheckBox* ai_mode_ = nullptr;
    QComboBox* goal_ = nullptr;
    QPushButton* apply_ai_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
};

}  // namespace cuivrane
