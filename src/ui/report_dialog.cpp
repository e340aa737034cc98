/*
 * Builds a modal dialog in which the user picks a subject and writes a description; OK runs
 * send_report, which refuses a blank description, assembles the JSON through build_report and
 * posts it to the vendor API. The traceback given to the constructor is kept and goes into every
 * report. The time, the public address and the operating system line are gathered only when the
 * report is built. On success the report is logged, the user is thanked and the dialog closes. On
 * any failure the error is shown and the dialog stays open, so the typed text is kept for another
 * try.
 */
#include "ui/report_dialog.h"

#include "ui/dialogs.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/log.h"
#include "base/network_probe.h"
#include "base/vendor_api.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace cuivrane {
namespace {
// Translates under the "ReportDialog" context, so every text of the dialog shares one translation
// context.
QString rd_tr(const char* text) { return QCoreApplication::translate("ReportDialog", text); }
}  // namespace

// Gives "<product name> (<kernel type> <kernel version>)" on one line.
QString os_version_text() {
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QLatin1Char(')');
}

ReportDialog::ReportDialog(QWidget* parent, const QString& tb_text) : QDialog(parent), traceback_(tb_text) {
    setObjectName(QStringLiteral("ReportDialog"));
    setWindowTitle(rd_tr("Rapport de bug / suggestion"));
    setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
    setModal(true);
    resize(500, 450);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(rd_tr("Sujet :"), this));
    subject_ = new QComboBox(this);
    subject_->setObjectName(QStringLiteral("report_subject"));
    // The report's "type" field gets the visible text of the chosen item, not its index, so
    // translating these items changes what is sent.
    subject_->addItems({rd_tr("Bug(s)"), rd_tr("Suggestion(s)")});
    row->addWidget(subject_, 1);
    column->addLayout(row);
    column->addWidget(new QLabel(rd_tr("Description :"), this));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("report_description"));
    column->addWidget(description_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK does not close the dialog by itself: send_report calls accept only after a successful
    // post.
    connect(buttons, &QDialogButtonBox::accepted, this, &ReportDialog::send_report);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

nlohmann::ordered_json ReportDialog::build_report() const {
    // ordered_json keeps insertion order, so the fields appear in this order in the report logged
    // after sending.
    nlohmann::ordered_json report;
    report["type"] = subject_->currentText().toStdString();
    report["description"] = description_->toPlainText().trimmed().toStdString();
    // An empty traceback is sent as JSON null rather than as an empty string.
    report["traceback"] = traceback_.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(traceback_.toStdString());
    report["report_date"] = clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
    QString ip;
    // Looking up the public address may throw; both a failure and an empty answer leave "inconnue"
    // in its place instead of stopping the report.
    try {
        ip = check_network(false).public_ip;
    } catch (...) {
    }
    report["ip_address"] = (ip.isEmpty() ? QStringLiteral("inconnue") : ip).toStdString();
    report["os_version"] = os_version_text().toStdString();
    return report;
}

void ReportDialog::send_report() {
    // Trimmed as in build_report, so a description made only of spaces or line breaks counts as
    // empty.
    if (description_->toPlainText().trimmed().isEmpty()) {
        ui::show_warning(this, rd_tr("Champ vide"), rd_tr("Veuillez entrer une description pour envoyer le rapport."));
        return;
    }
    nlohmann::ordered_json report;
    // build_report is inside the try as well, so a conversion error while building is reported
    // like a failed post; each failure logs, shows the message and returns without accept.
    try {
        report = build_report();
        vendor_api::api_post_json(QStringLiteral("/v1/bugreport"), nlohmann::json(report));
    } catch (const http::HttpError& e) {
        log::error(QStringLiteral("Échec d'envoi du rapport (API): ") + QString::fromUtf8(e.what()));
        ui::show_critical(this, rd_tr("Envoi échoué"), rd_tr("Impossible d'envoyer le rapport :") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return;
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Échec d'envoi du rapport (API/JSON): ") + QString::fromUtf8(e.what()));
        ui::show_critical(this, rd_tr("Envoi échoué"), rd_tr("Impossible d'envoyer le rapport :") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return;
    }
    // report keeps the content that was built, so the log holds exactly what was posted.
    log::info(QStringLiteral("Rapport envoyé : ") + QString::fromStdString(report.dump()));
    ui::show_information(this, rd_tr("Merci !"), rd_tr("Votre rapport a bien été envoyé."));
    accept();
}

// Blocks until the dialog closes; the dialog lives on the stack and is destroyed on return.
void open_report_dialog_modal(QWidget* parent, const QString& traceback) {
    ReportDialog dialog(parent, traceback);
    dialog.exec();
}

}  // namespace cuivrane
