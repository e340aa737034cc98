#pragma once
// Editing one inventory line; the dialog saves the line itself.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QValidator;

namespace cuivrane {

// Number fields of the inventory: 0 to 9999999, a comma or a point as
// decimal separator, at most `decimals` decimals.
QValidator* inventaire_number_validator(int decimals, QObject* parent);

// Refills `suppliers` with those of the category (or "Aucun fournisseur"
// alone), its change signal blocked meanwhile.
void fill_category_suppliers(QComboBox* suppliers, qint64 category_id);

class EditInventaireDialog : public QDialog {
    Q_OBJECT
public:
    EditInventaireDialog(qint64 inventaire_id, const QString& article, double quantite, double prix_ht, qint64 cat_id,
                         qint64 fourn_id, QWidget* parent = nullptr);

public slots:
    void save();

private:
    qint64 id_;
    QLineEdit* produit_ = nullptr;
    QLineEdit* quantite_ = nullptr;
    QLineEdit* prix_ = nullptr;
    QComboBox* categorie_ = nullptr;
    QComboBox* fournisseur_ = nullptr;
};

}  // namespace cuivrane
