#pragma once
// The mail account dialog and its test e-mail.
#include <QDialog>
#include <QMap>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace cuivrane {

// Style shared by the account dialog and the test dialog, written with the
// theme's colour roles.
QString smtp_dialog_style_sheet();

class SmtpSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmtpSettingsDialog(QWidget* parent = nullptr);
    // The six SMTP keys from the entries (host, user and sender trimmed, port
    // "587" when empty, the password as typed).
    QMap<QString, QString> collect() const;

public slots:
    void save();
    void open_test_dialog();

private:
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QComboBox* security_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* from_ = nullptr;
};

// "Email de test": sends through the account that `account` answers at the
// moment "Envoyer" is pressed (saved or not).
class SmtpTestDialog : public QDialog {
    Q_OBJECT
public:
    SmtpTestDialog(std::function<QMap<QString, QString>()> account, QWidget* parent = nullptr);

public slots:
    void send();

private:
    std::function<QMap<QString, QString>()> account_;
    QLineEdit* recipient_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QLabel* status_ = nullptr;
};

// Opens the account dialog; true when it was accepted.
bool open_smtp_settings_dialog(QWidget* parent = nullptr);
inline bool open_smtp_dialog(QWidget* parent = nullptr) { return open_smtp_settings_dialog(parent); }

}  // namespace cuivrane
