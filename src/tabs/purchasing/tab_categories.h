#pragma once
// The categories page: product categories and the suppliers that deliver them.
#include "ui/page_services.h"
#include <QWidget>

class QLineEdit;
class QTableWidget;

namespace cuivrane {

class CategoriesTab : public QWidget, public CategoriesSource {
    Q_OBJECT
    Q_INTERFACES(cuivrane::CategoriesSource)
public:
    explicit CategoriesTab(QWidget* parent = nullptr);

    // CategoriesSource
    QMetaObject::Connection connect_categories_updated(QObject* context, std::function<void()> on_update) override {
        return connect(this, &CategoriesTab::categoriesUpdated, context, std::move(on_update));
    }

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
