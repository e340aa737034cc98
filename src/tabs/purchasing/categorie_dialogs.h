#pragma once
// The add and edit dialogs of the categories page; both write the database
// themselves and close as accepted on success.
#include <QDialog>
#include <QList>

class QLineEdit;
class QListWidget;

namespace cuivrane {

class AddCategorieDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddCategorieDialog(QWidget* parent = nullptr);
public slots:
    void save();

private:
    QLineEdit* nom_ = nullptr;
    QLineEdit* description_ = nullptr;
    QListWidget* fournisseurs_ = nullptr;
};

class EditCategorieDialog : public QDialog {
    Q_OBJECT
public:
    EditCategorieDialog(qint64 categorie_id, const QString& nom, const QString& description, QWidget* parent = nullptr);
public slots:
    void save();

private:
    qint64 id_;
    QLineEdit* nom_ = nullptr;
    QLineEdit* description_ = nullptr;
    QListWidget* fournisseurs_ = nullptr;
};

}  // namespace cuivrane
