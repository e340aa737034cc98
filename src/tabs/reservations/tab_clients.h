/*
 * Declares the clients page and its edit dialog. ClientsTab owns the creation fields, the search
 * field and the client table; EditClientDialog is built with a client's id and current texts and
 * writes the trimmed edits back when saved. The Column enum fixes the table's column order, which
 * the page uses both to place cells and to find a row by id.
 */
#pragma once
// The "Clients" page of the reservations area: group clients created,
// searched, edited in a dialog and deleted after a confirmation.
#include <QDialog>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace cuivrane {

class EditClientDialog : public QDialog {
    Q_OBJECT
public:
    EditClientDialog(qint64 client_id, const QString& groupe, const QString& nom, const QString& telephone,
                     const QString& email, QWidget* parent = nullptr);

public slots:
    void save_changes();

private:
    qint64 client_id_;
    QLineEdit* groupe_edit_;
    QLineEdit* nom_edit_;
    QLineEdit* telephone_edit_;
    QLineEdit* email_edit_;
};

class ClientsTab : public QWidget {
    Q_OBJECT
public:
    // ColumnCount is last, so its value is the number of columns, 5.
    enum Column { Group, Contact, Phone, Email, Actions, ColumnCount };

    explicit ClientsTab(QWidget* parent = nullptr);

    bool confirm_action(const QString& title, const QString& message);

public slots:
    // The default empty term loads with no search filter.
    void load_clients(const QString& search_term = QString());
    void search_clients();
    void add_client();
    void edit_client(qint64 client_id);
    void delete_client(qint64 client_id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_ui();
    QString search_term() const;

    QLineEdit* groupe_edit_ = nullptr;
    QLineEdit* nom_edit_ = nullptr;
    QLineEdit* telephone_edit_ = nullptr;
    QLineEdit* email_edit_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace cuivrane
