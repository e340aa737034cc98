#pragma once
// The "Inventaires" page: the stock counted at the end of a month, one line
// per product, grouped by category with the value of each group and of the
// whole month, and last month's list offered when a month starts empty.
#include "ui/page_services.h"
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace cuivrane {

namespace ui {
class FoldingGroup;
}

struct InventaireLine;

class InventairesItemsTab : public QWidget, public TranslatablePage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::TranslatablePage)
public:
    explicit InventairesItemsTab(QWidget* parent = nullptr);

    // Data roles of the product cell.
    enum Role { IdRole = Qt::UserRole + 1, CategorieRole, FournisseurRole };

    QTableWidget* table() const { return table_; }
    QString devise() const { return devise_; }

signals:
    // After each load has rebuilt the table.
    void inventaire_loaded();

public slots:
    void mark_dirty(bool immediate = false);
    void _refresh_if_dirty();
    void _tick_refresh();
    void load_inventaires();
    void on_date_changed();
    void reset_current_month();
    void add_inventaire();
    void edit_inventaire(int row);
    void delete_inventaire(int row);
    void refresh_ui_texts() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    void refill_lists();
    void refill_add_suppliers();
    int chosen_month() const;
    int chosen_year() const;
    void maybe_carry_over(int year, int month);
    void rebuild_table(const QList<InventaireLine>& lines);
    int row_of(qint64 id) const;
    void set_total_text(const QString& amount);

    QString devise_;
    // Refresh control.
    bool stale_ = true;
    bool visible_ = false;
    bool loading_ = false;
    bool closing_ = false;
    bool user_asked_ = false;  // the next load answers a user's action: its failure is shown
    qint64 last_load_ms_ = -1;
    QTimer* throttle_ = nullptr;
    QTimer* tick_ = nullptr;
    // Carry-over memory.
    bool question_open_ = false;
    bool carry_refused_ = false;
    std::optional<qint64> last_carry_step_ms_;

    QComboBox* mois_ = nullptr;
    QComboBox* annee_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* filter_categorie_ = nullptr;
    QComboBox* filter_fournisseur_ = nullptr;
    QLineEdit* produit_ = nullptr;
    QComboBox* add_categorie_ = nullptr;
    QComboBox* add_fournisseur_ = nullptr;
    QLineEdit* quantite_ = nullptr;
    QLineEdit* prix_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* total_ = nullptr;
    ui::FoldingGroup* add_folding_ = nullptr;
};

}  // namespace cuivrane
