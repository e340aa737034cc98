/*
 * Dialogs for typing a numeric code and for moving an account from an old password to such a code.
 * PinKeypadBase gathers digits from its on-screen keys or the keyboard, shows them as dots with a
 * length counter, and calls the virtual on_valid_code() once validation passes length_ok().
 * PinEnterDialog only sets the title and hint, while PinSetDialog runs an entry stage and then a
 * confirmation stage. The free functions chain the migration: old password through
 * LegacyPasswordDialog, authentication, a forced PinSetDialog, a guarded save, and only then a
 * session.
 */
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "ui/page_parts.h"

#include "tabs/temperatures/user_selector_guard.h"
#include "ui/dialogs.h"
#include "ui/theme_look.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cuivrane::haccp {

namespace {

using ui::plain_label;
using ui::repolish;

// Uses the same "PinKeypad" translation context as the inline translate calls, so every string
// here sits in one context.
QString tr_(const char* text) { return QCoreApplication::translate("PinKeypad", text); }

// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* kKeypadStyle = R"(
QDialog#HaccpPwPopup, QDialog#HaccpLegacyPwPopup {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${surface}, stop:1 ${surface_alt});
}
#HaccpPwTitle { font-size: 18px; font-weight: 800; color: ${text}; }
#HaccpPwSub { font-size: 12px; color: ${muted}; }
#HaccpPwDots { font-size: 26px; font-weight: 800; color: ${accent_ink}; letter-spacing: 2px; }
#HaccpPwLenInfo { font-size: 12px; color: ${muted}; }
#HaccpPwErr { color: ${danger_strong}; font-weight: 700; }
#HaccpPwKeypad { background: transparent; }
QPushButton#HaccpPwKey {
    background: ${surface}; color: ${text}; font-size: 22px; font-weight: 800;
    border: 1px solid rgba(99, 102, 241, 0.35); border-radius: 18px;
}
QPushButton#HaccpPwKey:hover { background: rgba(99, 102, 241, 0.08); border: 1px solid rgba(99, 102, 241, 0.75); }
QPushButton#HaccpPwKey:pressed { background: rgba(99, 102, 241, 0.18); }
QPushButton#HaccpPwKeyGhost {
    background: ${chip_bg}; color: ${text_2}; font-size: 20px; font-weight: 800;
    border: 1px solid ${line}; border-radius: 18px;
}
QPushButton#HaccpPwKeyGhost:pressed { background: ${card_border}; }
QPushButton#HaccpPwValidate {
    background: ${btn_a}; color: ${on_accent}; font-weight: 800; border: none; border-radius: 14px; padding: 10px 18px;
}
QPushButton#HaccpPwValidate:disabled { background: rgba(99, 102, 241, 0.40); color: rgba(255, 255, 255, 0.85); }
QPushButton#HaccpPwCancel {
    background: ${chip_bg}; color: ${text}; font-weight: 700; border: none; border-radius: 14px; padding: 10px 18px;
}
QLineEdit#HaccpLegacyPwInput {
    border: 1px solid ${input_border}; border-radius: 14px; padding: 8px 12px; background: ${input_bg}; color: ${text}; font-size: 15px;
}
QLineEdit#HaccpLegacyPwInput:focus { border: 2px solid ${btn_a}; background: rgba(99, 102, 241, 0.05); }
)";

// Builds one keypad key with a minimum size of 92x68 and a name that the keypad style sheet
// selects on, such as HaccpPwKey or HaccpPwKeyGhost.
QPushButton* key_button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(92, 68);
    b->setCursor(Qt::PointingHandCursor);
    // Keys never take the focus, so the keyboard always reaches the dialog.
    b->setFocusPolicy(Qt::NoFocus);
    // With auto-default off, a key never becomes the default button, so Enter cannot fire the last
    // pressed key.
    b->setAutoDefault(false);
    return b;
}

// The message quotes the PIN_MIN_LEN and PIN_MAX_LEN constants, not the min_len_ and max_len_ this
// dialog was built with.
QString length_error() {
    return QCoreApplication::translate("PinKeypad", "Le code doit contenir entre %1 et %2 chiffres.").arg(PIN_MIN_LEN).arg(PIN_MAX_LEN);
}

}  // namespace

// Builds, top to bottom: title, subtitle, dot display, length counter, a hidden error line, the
// 4x3 keypad, then Annuler and Valider. min_len_ and max_len_ are set in the initializer list
// because refresh() at the end already reads them.
PinKeypadBase::PinKeypadBase(QWidget* parent, const QString& title, const QString& subtitle, int min_len,
                             int max_len)
    : QDialog(parent), min_len_(min_len), max_len_(max_len) {
    setObjectName(QStringLiteral("HaccpPwPopup"));
    setModal(true);
    setWindowTitle(title);
    setMinimumWidth(480);
    ui::set_themed_style_sheet(this, QString::fromLatin1(kKeypadStyle));
    // The keys, Annuler and Valider all refuse focus, so the dialog itself must take it to receive
    // the key presses handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 18, 18, 18);
    root->setSpacing(12);
    root->addWidget(plain_label(this, title, "HaccpPwTitle", true));
    subtitle_ = plain_label(this, subtitle, "HaccpPwSub", true);
    root->addWidget(subtitle_);
    root->addSpacing(6);
    dots_ = plain_label(this, QString(), "HaccpPwDots", false);
    dots_->setAlignment(Qt::AlignCenter);
    dots_->setMinimumHeight(54);
    root->addWidget(dots_);
    len_info_ = plain_label(this, QString(), "HaccpPwLenInfo", false);
    len_info_->setAlignment(Qt::AlignCenter);
    root->addWidget(len_info_);
    error_label_ = plain_label(this, QString(), "HaccpPwErr", true);
    error_label_->hide();
    root->addWidget(error_label_);

    auto* pad = new QFrame(this);
    pad->setObjectName(QStringLiteral("HaccpPwKeypad"));
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(12);
    // Digits fill rows by (d - 1) / 3 and columns by (d - 1) % 3. For example, 5 goes to row 1,
    // column 1 (the centre), and 7 goes to row 2, column 0. Row 3 holds C, 0 and ⌫.
    for (int d = 1; d <= 9; ++d) {
        QPushButton* b = key_button(pad, QString::number(d), "HaccpPwKey");
        connect(b, &QPushButton::clicked, this, [this, d] { press_digit(d); });
        grid->addWidget(b, (d - 1) / 3, (d - 1) % 3);
    }
    QPushButton* clear = key_button(pad, QStringLiteral("C"), "HaccpPwKeyGhost");
    connect(clear, &QPushButton::clicked, this, &PinKeypadBase::press_clear);
    grid->addWidget(clear, 3, 0);
    QPushButton* zero = key_button(pad, QStringLiteral("0"), "HaccpPwKey");
    connect(zero, &QPushButton::clicked, this, [this] { press_digit(0); });
    grid->addWidget(zero, 3, 1);
    QPushButton* back = key_button(pad, QStringLiteral("⌫"), "HaccpPwKeyGhost");
    back->setProperty("key", QStringLiteral("backspace"));
    connect(back, &QPushButton::clicked, this, &PinKeypadBase::press_backspace);
    grid->addWidget(back, 3, 2);
    root->addWidget(pad);

    root->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QCoreApplication::translate("PinKeypad", "Annuler"), this);
    cancel->setObjectName(QStringLiteral("HaccpPwCancel"));
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    validate_ = new QPushButton(QCoreApplication::translate("PinKeypad", "Valider"), this);
    validate_->setObjectName(QStringLiteral("HaccpPwValidate"));
    validate_->setFocusPolicy(Qt::NoFocus);
    // Valider only gets the default-button role here. Return and Enter are caught by keyPressEvent
    // and sent straight to validate().
    validate_->setDefault(true);
    connect(validate_, &QPushButton::clicked, this, &PinKeypadBase::validate);
    buttons->addWidget(cancel);
    buttons->addWidget(validate_);
    root->addLayout(buttons);

    // Gives the empty start state: placeholder dashes, "0/max" in the counter, and Valider enabled
    // only if length_ok() accepts an empty code.
    refresh();
}

// An empty message hides the label. Digit, backspace and clear all pass an empty message, so any
// earlier error disappears as soon as the user types.
void PinKeypadBase::set_error(const QString& msg) {
    error_ = msg;
    error_label_->setText(msg);
    error_label_->setVisible(!msg.isEmpty());
}

void PinKeypadBase::set_subtitle(const QString& text) { subtitle_->setText(text); }

// Unlike press_clear, this keeps the current error. PinSetDialog can then wipe the digits and
// still show its mismatch message.
void PinKeypadBase::clear_digits() {
    digits_.clear();
    refresh();
}

// Input is ignored once max_len_ digits are held, or when the digit is outside 0 to 9. A valid
// digit is appended as its ASCII character, so 7 becomes '7'.
void PinKeypadBase::press_digit(int digit) {
    if (digits_.size() >= max_len_ || digit < 0 || digit > 9) return;
    digits_ += QChar(QLatin1Char(static_cast<char>('0' + digit)));
    set_error(QString());
    refresh();
}

// On an empty code, nothing happens and the current error stays visible.
void PinKeypadBase::press_backspace() {
    if (digits_.isEmpty()) return;
    digits_.chop(1);
    set_error(QString());
    refresh();
}

void PinKeypadBase::press_clear() {
    digits_.clear();
    set_error(QString());
    refresh();
}

// Keyboard Enter reaches this method even while Valider is disabled. The length check here is what
// stops an invalid code from reaching on_valid_code().
void PinKeypadBase::validate() {
    if (!length_ok()) {
        set_error(length_error());
        return;
    }
    on_valid_code();
}

// Shows one ● per digit, so three digits read "● ● ●". The counter reads, for example, "3/6  (min
// 4)" when max_len_ is 6 and min_len_ is 4.
void PinKeypadBase::refresh() {
    if (digits_.isEmpty()) {
        dots_->setText(QStringLiteral("— — — —"));
    } else {
        QStringList dots;
        for (int i = 0; i < digits_.size(); ++i) dots << QStringLiteral("●");
        dots_->setText(dots.join(QLatin1Char(' ')));
    }
    len_info_->setText(QStringLiteral("%1/%2  (min %3)").arg(digits_.size()).arg(max_len_).arg(min_len_));
    validate_->setEnabled(length_ok());
}

// Qt's key codes for 0 to 9 are consecutive, so key - Qt::Key_0 gives the digit. Backspace and
// Delete both remove the last digit, and Escape rejects. Only unhandled keys go on to QDialog, and
// handled keys are accepted so they stop here.
void PinKeypadBase::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        press_digit(key - Qt::Key_0);
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        press_backspace();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        validate();
    } else if (key == Qt::Key_Escape) {
        reject();
    } else {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

// No length bounds are passed, so the base constructor's default bounds apply. The hint text
// quotes PIN_MIN_LEN and PIN_MAX_LEN.
PinEnterDialog::PinEnterDialog(QWidget* parent, const QString& display_name)
    : PinKeypadBase(parent, QCoreApplication::translate("PinKeypad", "Connexion — %1").arg(display_name),
                    QCoreApplication::translate("PinKeypad", "Saisissez votre code (chiffres uniquement) • %1 à %2 chiffres.")
                        .arg(PIN_MIN_LEN)
                        .arg(PIN_MAX_LEN)) {}

namespace {
// Used both by the constructor and by back_to_stage_one, so a restart shows the same text as the
// first entry.
QString stage_one_subtitle() {
    return QCoreApplication::translate("PinKeypad", "Entrez votre nouveau code (%1 à %2 chiffres).").arg(PIN_MIN_LEN).arg(PIN_MAX_LEN);
}
}  // namespace

PinSetDialog::PinSetDialog(QWidget* parent, const QString& display_name)
    : PinKeypadBase(parent, QCoreApplication::translate("PinKeypad", "Sécurité — %1").arg(display_name), stage_one_subtitle()) {}

// In stage 1, the code is stored in first_, the keypad is cleared, and the dialog moves to
// confirmation. In stage 2, a match accepts the dialog. Any mismatch, such as 1234 then 1243,
// drops the stored code and starts over at stage 1 with an error shown.
void PinSetDialog::on_valid_code() {
    if (stage_ == 1) {
        first_ = pin();
        clear_digits();
        stage_ = 2;
        set_subtitle(QCoreApplication::translate("PinKeypad", "Confirmez le code."));
        set_error(QString());
        return;
    }
    if (pin() == first_) {
        accept();
        return;
    }
    back_to_stage_one();
    set_error(QCoreApplication::translate("PinKeypad", "Les codes ne correspondent pas. Recommencez."));
}

// Empties first_ so a stale first entry can never match a later confirmation.
void PinSetDialog::back_to_stage_one() {
    first_.clear();
    clear_digits();
    stage_ = 1;
    set_subtitle(stage_one_subtitle());
}

// A single password field with no checks of its own. Return and Continuer both accept, and the
// caller validates the text and reopens the dialog with an error if needed.
LegacyPasswordDialog::LegacyPasswordDialog(QWidget* parent, const QString& display_name) : QDialog(parent) {
    setObjectName(QStringLiteral("HaccpLegacyPwPopup"));
    setWindowTitle(QCoreApplication::translate("PinKeypad", "Migration sécurité"));
    setModal(true);
    setMinimumWidth(520);
    ui::set_themed_style_sheet(this, QString::fromLatin1(kKeypadStyle));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 18, 18, 18);
    root->setSpacing(10);
    root->addWidget(plain_label(this, QCoreApplication::translate("PinKeypad", "Migration — %1").arg(display_name), "HaccpPwTitle", true));
    root->addWidget(plain_label(this,
                                tr_("Votre mot de passe actuel n'est pas compatible avec le nouveau clavier "
                                    "sécurisé.\nSaisissez l'ancien mot de passe une dernière fois pour migrer "
                                    "vers un code numérique."),
                                "HaccpPwSub", true));
    root->addSpacing(8);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("HaccpLegacyPwInput"));
    input_->setEchoMode(QLineEdit::Password);
    input_->setPlaceholderText(QCoreApplication::translate("PinKeypad", "Ancien mot de passe"));
    input_->setMinimumHeight(44);
    connect(input_, &QLineEdit::returnPressed, this, &QDialog::accept);
    root->addWidget(input_);
    error_label_ = plain_label(this, QString(), "HaccpPwErr", true);
    error_label_->hide();
    root->addWidget(error_label_);
    root->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QCoreApplication::translate("PinKeypad", "Annuler"), this);
    cancel->setObjectName(QStringLiteral("HaccpPwCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* go = new QPushButton(QCoreApplication::translate("PinKeypad", "Continuer"), this);
    go->setObjectName(QStringLiteral("HaccpPwValidate"));
    go->setDefault(true);
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    root->addLayout(buttons);
    input_->setFocus();
}

// Spaces at either end are dropped, so a blank or space-only entry comes back empty, which the
// migration flow refuses.
QString LegacyPasswordDialog::password() const { return input_->text().trimmed(); }

void LegacyPasswordDialog::set_error(const QString& msg) {
    error_label_->setText(msg);
    error_label_->setVisible(!msg.isEmpty());
}

// Reads the text back from the label, so it holds whatever set_error last displayed.
QString LegacyPasswordDialog::error() const { return error_label_->text(); }

// The text is trimmed first, and every remaining character must be an ASCII digit. For example, "
// 0423 " gives true, while "12a" and an empty string give false.
bool _is_digits_only(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Ids of zero or below never need migration and are not passed to the account manager.
bool _user_needs_pin_migration(const HaccpAuthManager& auth, const HaccpUser& user) {
    if (user.id <= 0) return false;
    return auth.password_needs_pin_upgrade(user.id);
}

// Reopens the same dialog after each rejected try, so the typed text and the error message are
// still there. Cancelling at any point returns a null session.
HaccpSessionPtr _try_legacy_migration_flow(QWidget* parent, const HaccpAuthManager& auth, qint64 user_id,
                                           const QString& display_name) {
    LegacyPasswordDialog dialog(parent, display_name);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return nullptr;
        const QString text = dialog.password();
        if (text.isEmpty()) {
            dialog.set_error(QCoreApplication::translate("PinKeypad", "Veuillez saisir l'ancien mot de passe."));
            continue;
        }
        // The old password is checked through authenticate with an empty QString() as its second
        // argument. A failed check asks again rather than ending the flow.
        const std::optional<HaccpSession> session = auth.authenticate(user_id, QString(), text);
        if (!session) {
            dialog.set_error(QCoreApplication::translate("PinKeypad", "Mot de passe incorrect."));
            continue;
        }
        // chosen is false when the user cancels the PinSetDialog. saved tells whether the new code
        // was written.
        const auto [chosen, saved] = _force_pin_change_after_legacy(parent, auth, user_id, display_name);
        if (!chosen) {
            ui::show_warning(parent, QCoreApplication::translate("PinKeypad", "Migration annulée"), QCoreApplication::translate("PinKeypad", "Vous devez définir un code numérique pour continuer."));
            return nullptr;
        }
        if (!saved) return nullptr;  // already reported; the old password is still the code
        // The session is created only after a new code was both chosen and saved.
        return std::make_shared<HaccpSession>(*session);
    }
}

// Returns {false, false} on cancel, and otherwise {true, the result of saving the confirmed code}.
std::pair<bool, bool> _force_pin_change_after_legacy(QWidget* parent, const HaccpAuthManager& auth,
                                                     qint64 user_id, const QString& display_name) {
    PinSetDialog dialog(parent, display_name);
    if (dialog.exec() != QDialog::Accepted) return {false, false};
    return {true, _save_pin_if_possible(parent, auth, user_id, dialog.new_pin())};
}

// Runs set_password through guarded, with a log tag naming the user id and a message for the user.
// It returns guarded's result, which the flow reads as "saved".
bool _save_pin_if_possible(QWidget* parent, const HaccpAuthManager& auth, qint64 user_id, const QString& new_pin) {
    return guarded(parent, QStringLiteral("save PIN failed (user %1)").arg(user_id),
                   QCoreApplication::translate("PinKeypad", "Impossible d'enregistrer le code."), [&] { auth.set_password(user_id, new_pin); });
}

bool _set_user_role_if_possible(const HaccpAuthManager&, qint64, const QString&) {
    // The accounts keep no job role and offer no operation to store one.
    return false;
}

}  // namespace cuivrane::haccp
