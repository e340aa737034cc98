#pragma once
// The modal dialogs that collect HACCP codes (sign-in keypad, PIN definition
// keypad, old password entry) and the flow that moves an account from an old
// password to a PIN. The dialogs only collect text; every check and write
// goes through the account manager.
#include "tabs/temperatures/auth.h"

#include <QDialog>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cuivrane::haccp {

// Keypad dialog: dots, length line, error line, 3×4 keys, "Annuler" and
// "Valider". Digits, Backspace/Delete, Enter/Return and Escape act wherever
// the focus lies in the dialog, and Enter validates even while "Valider" is
// disabled (the validation then explains the length rule).
class PinKeypadBase : public QDialog {
    Q_OBJECT
public:
    PinKeypadBase(QWidget* parent, const QString& title, const QString& subtitle, int min_len = PIN_MIN_LEN,
                  int max_len = PIN_MAX_LEN);
    QString pin() const { return digits_; }
    void set_error(const QString& msg);
    QString error() const { return error_; }

public slots:
    void press_digit(int digit);
    void press_backspace();
    void press_clear();
    void validate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Called with a valid length; the default accepts.
    virtual void on_valid_code() { accept(); }
    void set_subtitle(const QString& text);
    void clear_digits();
    bool length_ok() const { return digits_.size() >= min_len_ && digits_.size() <= max_len_; }

private:
    void refresh();
    int min_len_;
    int max_len_;
    QString digits_;
    QString error_;
    QLabel* subtitle_ = nullptr;
    QLabel* dots_ = nullptr;
    QLabel* len_info_ = nullptr;
    QLabel* error_label_ = nullptr;
    QPushButton* validate_ = nullptr;
};

// Sign-in keypad: "Connexion — {display_name}". The caller checks the code.
class PinEnterDialog : public PinKeypadBase {
    Q_OBJECT
public:
    PinEnterDialog(QWidget* parent, const QString& display_name);
    QString password() const { return pin(); }
};

// The keypad the sign-in flows open (the same dialog).
class PasswordDialog : public PinEnterDialog {
    Q_OBJECT
public:
    using PinEnterDialog::PinEnterDialog;
};

// PIN definition: enter, then confirm; a mismatch starts again.
class PinSetDialog : public PinKeypadBase {
    Q_OBJECT
public:
    PinSetDialog(QWidget* parent, const QString& display_name);
    QString new_pin() const { return first_; }
    int stage() const { return stage_; }

protected:
    void on_valid_code() override;

private:
    void back_to_stage_one();
    int stage_ = 1;
    QString first_;
};

// Old password entry for the migration; "Continuer" accepts without checking.
class LegacyPasswordDialog : public QDialog {
    Q_OBJECT
public:
    LegacyPasswordDialog(QWidget* parent, const QString& display_name);
    QString password() const;
    void set_error(const QString& msg);
    QString error() const;

private:
    QLineEdit* input_ = nullptr;
    QLabel* error_label_ = nullptr;
};

// Trimmed text is non-empty ASCII digits only.
bool _is_digits_only(const QString& text);

// The account (id > 0) still holds a code that is not a PIN. Store errors are thrown.
bool _user_needs_pin_migration(const HaccpAuthManager& auth, const HaccpUser& user);

// Old password, then a new PIN; the session obtained with the old password
// once the PIN is stored, else null. Store errors during the check are
// thrown; a failed save is reported here and gives null.
HaccpSessionPtr _try_legacy_migration_flow(QWidget* parent, const HaccpAuthManager& auth, qint64 user_id,
                                           const QString& display_name);

// (chosen, saved): (false, false) when cancelled; saved is false when the store refused it.
std::pair<bool, bool> _force_pin_change_after_legacy(QWidget* parent, const HaccpAuthManager& auth,
                                                     qint64 user_id, const QString& display_name);

// Stores the PIN through set_password; true only when the store took it. A
// failure is logged and shown ("Impossible d'enregistrer le code.").
bool _save_pin_if_possible(QWidget* parent, const HaccpAuthManager& auth, qint64 user_id, const QString& new_pin);

// Accounts keep no job role: nothing is stored and the answer is false.
bool _set_user_role_if_possible(const HaccpAuthManager& auth, qint64 user_id, const QString& role_label);

}  // namespace cuivrane::haccp
