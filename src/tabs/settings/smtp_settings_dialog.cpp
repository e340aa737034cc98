/*
 * Shows two modal dialogs for the outgoing mail account. The settings dialog fills its form from
 * load_smtp_settings and, on save, checks and writes the form with save_smtp_settings. Its test
 * button opens the test dialog with a callback that reads the settings form at send time, so
 * unsaved edits are what gets tested. open_smtp_settings_dialog runs the settings dialog and
 * reports whether it closed as saved. Both dialogs share one style sheet whose selectors depend on
 * the object names set on their widgets.
 */
#include "tabs/settings/smtp_settings_dialog.h"

#include "tabs/settings/app_settings_store.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/theme_look.h"
#include "utils/log.h"
#include "base/smtp_send.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// Used both as the test subject's initial text and as its fallback when the field is cleared.
const QString kDefaultTestSubject = QStringLiteral("CUIVRANE — Test SMTP");

void add_shadow(QWidget* widget) {
    // The effect is parented to the widget, and setGraphicsEffect hands it to the widget, which
    // deletes it with itself.
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 5);
    widget->setGraphicsEffect(shadow);
}


QLabel* heading(const QString& text, double points, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("smtpHeading"));
    // The label's own style sheet takes precedence over the dialog's QLabel rule for size and
    // weight. Points may be fractional, for example 12.5.
    label->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: 900;").arg(points));
    return label;
}

}  // namespace

QString smtp_dialog_style_sheet() {
    // The ${...} names are theme tokens for ui::set_themed_style_sheet. The #names must match the
    // object names set in the constructors, or the matching widgets lose their style.
    return QStringLiteral(
        "QDialog { background: ${bg}; }"
        "QLabel { font-weight: bold; color: ${text}; }"
        "QLabel#smtpHint { font-weight: normal; color: ${muted}; }"
        "QLabel#smtpTestStatus { font-weight: normal; color: ${danger_strong}; }"
        "QLineEdit, QComboBox { border: 1px solid ${input_border}; border-radius: 12px; padding: 6px 10px;"
        " background: ${input_bg}; color: ${text}; }"
        "QPushButton { border-radius: 12px; padding: 8px 16px; border: 1px solid ${input_border};"
        " background: ${surface}; color: ${text}; }"
        "QPushButton#btnPrimary { background: ${accent}; color: ${on_accent}; border: none; font-weight: bold; }"
        "QPushButton#btnPrimary:hover { background: ${accent_hover}; }"
        "QPushButton#btnDanger { background: ${danger_bg}; color: ${danger_strong}; border: 1px solid ${danger_border}; }"
        "QPushButton#btnDanger:hover { background: ${danger_border}; }");
}

SmtpSettingsDialog::SmtpSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SmtpSettingsDialog"));
    setWindowTitle(QStringLiteral("Paramètres email (SMTP)"));
    setModal(true);
    setMinimumWidth(560);
    ui::set_themed_style_sheet(this, smtp_dialog_style_sheet());
    add_shadow(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("✉️ Réglages d’envoi email (SMTP)"), 13, this));

    const StringMap stored = load_smtp_settings();
    auto* form = new QFormLayout;
    host_ = new QLineEdit(stored.value(QStringLiteral("host")), this);
    host_->setObjectName(QStringLiteral("smtpHost"));
    port_ = new QLineEdit(stored.value(QStringLiteral("port")), this);
    port_->setObjectName(QStringLiteral("smtpPort"));
    // Typing is limited to digits up to 65535, but an empty field stays possible; collect then
    // fills it with 587.
    port_->setValidator(new QIntValidator(1, 65535, port_));
    security_ = new QComboBox(this);
    security_->setObjectName(QStringLiteral("smtpSecurity"));
    // The item data holds the stored code, and collect reads that code, not the visible label.
    security_->addItem(QStringLiteral("Aucune"), QStringLiteral("NONE"));
    security_->addItem(QStringLiteral("STARTTLS"), QStringLiteral("STARTTLS"));
    security_->addItem(QStringLiteral("SSL/TLS"), QStringLiteral("SSL"));
    const QString security = stored.value(QStringLiteral("security")).trimmed().toUpper();
    // The stored value is compared in upper case. Anything other than NONE or SSL, including
    // empty, selects STARTTLS.
    security_->setCurrentIndex(security == QLatin1String("NONE") ? 0 : security == QLatin1String("SSL") ? 2 : 1);
    user_ = new QLineEdit(stored.value(QStringLiteral("user")), this);
    user_->setObjectName(QStringLiteral("smtpUser"));
    password_ = new QLineEdit(stored.value(QStringLiteral("password")), this);
    password_->setObjectName(QStringLiteral("smtpPassword"));
    password_->setEchoMode(QLineEdit::Password);
    from_ = new QLineEdit(stored.value(QStringLiteral("from_email")), this);
    from_->setObjectName(QStringLiteral("smtpFrom"));
    form->addRow(QStringLiteral("Hôte SMTP"), host_);
    form->addRow(QStringLiteral("Port"), port_);
    form->addRow(QStringLiteral("Sécurité"), security_);
    form->addRow(QStringLiteral("Utilisateur"), user_);
    form->addRow(QStringLiteral("Mot de passe"), password_);
    form->addRow(QStringLiteral("Email expéditeur (From)"), from_);
    layout->addLayout(form);

    auto* hint = new QLabel(
        QStringLiteral("Astuce : pour Gmail/Outlook, utilisez un mot de passe d’application si nécessaire."), this);
    hint->setWordWrap(true);
    hint->setObjectName(QStringLiteral("smtpHint"));
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    auto* test = ui::named_button(this, QStringLiteral("Tester"), QStringLiteral("btnTest"));
    auto* save_button = ui::named_button(this, QStringLiteral("Enregistrer"), QStringLiteral("btnPrimary"));
    auto* cancel = ui::named_button(this, QStringLiteral("Annuler"), QStringLiteral("btnDanger"));
    buttons->addWidget(test);
    buttons->addStretch();
    buttons->addWidget(save_button);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(test, &QPushButton::clicked, this, &SmtpSettingsDialog::open_test_dialog);
    connect(save_button, &QPushButton::clicked, this, &SmtpSettingsDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QMap<QString, QString> SmtpSettingsDialog::collect() const {
    QMap<QString, QString> out;
    // Every field is trimmed except the password, which is kept exactly as typed.
    out.insert(QStringLiteral("host"), host_->text().trimmed());
    const QString port = port_->text().trimmed();
    // An empty port becomes 587, so the port check in save never fails.
    out.insert(QStringLiteral("port"), port.isEmpty() ? QStringLiteral("587") : port);
    out.insert(QStringLiteral("security"), security_->currentData().toString());
    out.insert(QStringLiteral("user"), user_->text().trimmed());
    out.insert(QStringLiteral("password"), password_->text());
    out.insert(QStringLiteral("from_email"), from_->text().trimmed());
    return out;
}

void SmtpSettingsDialog::save() {
    const QMap<QString, QString> values = collect();
    // A missing field closes the dialog as cancelled with only a log warning, so
    // open_smtp_settings_dialog answers false.
    if (values.value(QStringLiteral("host")).isEmpty() || values.value(QStringLiteral("port")).isEmpty()
        || values.value(QStringLiteral("from_email")).isEmpty()) {
        log::warning(QStringLiteral("[HelpTab] SMTP: champs manquants (host/port/from_email)."));
        reject();
        return;
    }
    try {
        save_smtp_settings(values);
    } catch (const std::exception& e) {
        // Never closed as saved when the file or the password did not reach the disk.
        log::exception(QStringLiteral("[HelpTab] SMTP: enregistrement impossible"));
        ui::show_critical(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        // Returning without accept keeps the dialog open with the typed values after the error
        // box.
        return;
    }
    log::info(QStringLiteral("[HelpTab] SMTP: paramètres enregistrés."));
    accept();
}

void SmtpSettingsDialog::open_test_dialog() {
    // The callback captures this, which stays valid because the test dialog runs modally within
    // this dialog's lifetime.
    SmtpTestDialog dialog([this] { return collect(); }, this);
    dialog.exec();
}

SmtpTestDialog::SmtpTestDialog(std::function<QMap<QString, QString>()> account, QWidget* parent)
    : QDialog(parent), account_(std::move(account)) {
    setObjectName(QStringLiteral("SmtpTestDialog"));
    setWindowTitle(QStringLiteral("Email de test"));
    setModal(true);
    setMinimumWidth(520);
    ui::set_themed_style_sheet(this, smtp_dialog_style_sheet());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("🧪 Envoyer un email de test"), 12.5, this));
    auto* form = new QFormLayout;
    recipient_ = new QLineEdit(this);
    recipient_->setObjectName(QStringLiteral("smtpTestRecipient"));
    recipient_->setPlaceholderText(QStringLiteral("ex : commandes@fournisseur.fr"));
    subject_ = new QLineEdit(kDefaultTestSubject, this);
    subject_->setObjectName(QStringLiteral("smtpTestSubject"));
    form->addRow(QStringLiteral("Destinataire"), recipient_);
    form->addRow(QStringLiteral("Sujet"), subject_);
    layout->addLayout(form);

    // The failure's text stays visible in the dialog (no message box).
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("smtpTestStatus"));
    status_->setWordWrap(true);
    // Hidden until a send fails; the next failure overwrites its text.
    status_->hide();
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    auto* send_button = ui::named_button(this, QStringLiteral("Envoyer"), QStringLiteral("btnPrimary"));
    auto* cancel = ui::named_button(this, QStringLiteral("Annuler"), QStringLiteral("btnDanger"));
    buttons->addStretch();
    buttons->addWidget(send_button);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(send_button, &QPushButton::clicked, this, &SmtpTestDialog::send);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SmtpTestDialog::send() {
    const QString to = recipient_->text().trimmed();
    // An empty recipient leaves the dialog open with only a log warning.
    if (to.isEmpty()) {
        log::warning(QStringLiteral("[HelpTab] SMTP test: destinataire vide."));
        return;
    }
    QString subject = subject_->text().trimmed();
    if (subject.isEmpty()) subject = kDefaultTestSubject;
    const QString body = QStringLiteral(
        "<p>Test SMTP OK ✅</p><p style='color:#64748b;'>Cet email a été envoyé depuis CUIVRANE.</p>");
    // The wait cursor is restored on both the failure path and the success path, so no exit leaves
    // it set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // account_() calls collect at this moment, so the form's current, possibly unsaved, values
        // are used.
        smtp_send_email_smtp(account_(), to, subject, body);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        const QString error = QString::fromUtf8(e.what());
        log::error(QStringLiteral("[HelpTab] SMTP test failed: ") + error);
        status_->setText(QStringLiteral("Échec de l’envoi : ") + error);
        status_->show();
        return;
    }
    QApplication::restoreOverrideCursor();
    log::info(QStringLiteral("[HelpTab] SMTP test: email envoyé."));
    // Only a successful send closes the dialog; a failure keeps it open with the error shown.
    accept();
}

bool open_smtp_settings_dialog(QWidget* parent) {
    SmtpSettingsDialog dialog(parent);
    // True only when save accepted the dialog; a cancel or missing fields give false.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace cuivrane
