#pragma once
// The add and edit dialogs of the suppliers page.
#include <QDialog>

class QLineEdit;

namespace cuivrane {

class DayPairsWidget;

struct FournisseurValues {
    QString nom;
    QString reference;
    QString telephone;
    QString email;
    QString jours_commande;
    QString jours_livraison;
};

class AddFournisseurDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddFournisseurDialog(QWidget* parent = nullptr);
    // The six values to insert: the four texts trimmed, the two day lists as stored.
    FournisseurValues get_data() const;

private:
    QLineEdit* nom_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QLineEdit* telephone_ = nullptr;
    QLineEdit* email_ = nullptr;
    DayPairsWidget* pairs_ = nullptr;
};

// Saves the supplier itself ("Enregistrer") and closes as accepted; a
// refused value keeps it open.
class EditFournisseurDialog : public QDialog {
    Q_OBJECT
public:
    EditFournisseurDialog(qint64 fournisseur_id, const QString& nom, const QString& reference, const QString& telephone,
                          const QString& email, const QString& jours_commande, const QString& jours_livraison,
                          QWidget* parent = nullptr);

public slots:
    void save_changes();

private:
    qint64 id_;
    QLineEdit* nom_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QLineEdit* telephone_ = nullptr;
    QLineEdit* email_ = nullptr;
    DayPairsWidget* pairs_ = nullptr;
};

}  // namespace cuivrane
