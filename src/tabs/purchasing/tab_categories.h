#pragma once
// The categories page: product categories and the suppliers that deliver them.
#include <QWidget>

class QLineEdit;
class QTableWidget;

namespace cuivrane {

class CategoriesTab : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesTab(QWidget* parent = nullptr);

signals:
    // After a category was added, changed or deleted.
    void categoriesUpdated();

public slots:
    void load_categories();
    void open_add_categorie_dialog();
    void edit_categorie(int row);
    void delete_categorie(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int row_of(qint64 id) const;
    qint64 id_at(int row) const;

    QLineEdit* search_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace cuivrane
