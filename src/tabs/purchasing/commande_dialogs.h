#pragma once
// Dialogs of the orders page: one line, several lines, editing a line,
// choosing the supplier to send to, and the preview of a past order.
#include "tabs/purchasing/commandes_lines.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QTextBrowser;

namespace cuivrane {

QString supplier_placeholder();  // "--- Sélectionnez un fournisseur ---"
QString pair_placeholder();      // "--- Choisir un jour (Cmd -> Liv) ---"

// "Lundi -> Jeudi"; read back by cutting at the first "->".
QString day_pair_text(const DayPair& pair);
// nullopt when the text holds no "->".
std::optional<DayPair> parse_day_pair_text(const QString& text);

// The choice of a supplier's day pairs: empty for the placeholder or an
// unknown supplier, else the placeholder then one entry per pair.
void fill_day_pairs(QComboBox* combo, const FournisseursData& data, const QString& supplier_name);
// Suggestions that match the typed text anywhere, ignoring case; none for an empty list.
void attach_product_completer(QLineEdit* edit, const QStringList& suggestions);
// Hands a file to the desktop's default application; an empty path does
// nothing, a failure is logged ("Open file failed").
void open_order_file(const QString& path);
// Whole numbers from 0 to 999999.
void set_quantity_validator(QLineEdit* edit);

// The fields shared by the one-line and several-lines dialogs.
struct CommandeFields {
    QComboBox* fournisseur = nullptr;
    QLineEdit* produit = nullptr;
    QLineEdit* quantite = nullptr;
    QComboBox* jours = nullptr;
    // The warning for the first missing value, empty when all are there.
    QString missing() const;
};

// "Nouveau produit dans une commande".
class AddCommandeDialog : public QDialog {
    Q_OBJECT
public:
    AddCommandeDialog(const FournisseursData& data, const QStringList& suggestions, QWidget* parent = nullptr);
    QString fournisseur() const;
    QString produit() const;
    QString quantite() const;  // cleaned
    QString jours() const;     // the chosen pair's text

private:
    void on_ok();
    FournisseursData data_;
    CommandeFields fields_;
};

// "Ajouter plusieurs commandes": lines collected, then stored together.
class MultiCommandeDialog : public QDialog {
    Q_OBJECT
public:
    MultiCommandeDialog(const FournisseursData& data, const QStringList& supplier_names,
                        const QStringList& suggestions, QWidget* parent = nullptr);
    const QList<NewLine>& lines() const { return lines_; }

private:
    void add_line();
    void save();
    FournisseursData data_;
    CommandeFields fields_;
    QTableWidget* table_ = nullptr;
    QList<NewLine> lines_;
};

// "Modifier la commande": product and quantity of one line.
class EditCommandeDialog : public QDialog {
    Q_OBJECT
public:
    EditCommandeDialog(qint64 line_id, const QString& produit, const QString& quantite, const QStringList& suggestions,
                       QWidget* parent = nullptr);

private:
    void save();
    qint64 line_id_;
    QLineEdit* produit_ = nullptr;
    QLineEdit* quantite_ = nullptr;
};

// "Envoyer au fournisseur".
class SendOneSupplierDialog : public QDialog {
    Q_OBJECT
public:
    SendOneSupplierDialog(QWidget* parent, const QStringList& supplier_names);
    // The chosen name trimmed; empty for the placeholder.
    QString selected_supplier() const;
    bool generate_pdf() const;
    bool attach_pdf() const;
    bool mark_ordered() const;

private:
    QComboBox* fournisseur_ = nullptr;
    QCheckBox* generer_ = nullptr;
    QCheckBox* joindre_ = nullptr;
    QCheckBox* marquer_ = nullptr;
};

// "Voir la commande".
class OrderPreviewDialog : public QDialog {
    Q_OBJECT
public:
    OrderPreviewDialog(const QString& html, const QString& pdf_path, QWidget* parent = nullptr);
};

}  // namespace cuivrane
