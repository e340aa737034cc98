/*
 * Builds the settings page's display texts from plain key/value maps and finds the newest log
 * file. It holds no state: each function reads only its arguments, and newest_log_file also reads
 * the directory.
 */
#include "tabs/settings/settings_page_model.h"

#include <QDir>
#include <QFileInfo>

namespace cuivrane {

QString smtp_summary_text(const QMap<QString, QString>& a) {
    const QString host = a.value(QStringLiteral("host")).trimmed();
    const QString from = a.value(QStringLiteral("from_email")).trimmed();
    // Both the host and the sender are required; without either the line shows the "not
    // configured" prompt.
    if (host.isEmpty() || from.isEmpty())
        return QStringLiteral("⚠️ SMTP non configuré • Cliquez sur « Configurer SMTP… »");
    QString port = a.value(QStringLiteral("port")).trimmed();
    if (port.isEmpty()) port = QStringLiteral("—");
    // A missing port shows "—", and a missing security shows STARTTLS. With host "mail", port 465
    // and security "ssl", the middle reads "mail:465 • SSL".
    QString security = a.value(QStringLiteral("security")).trimmed().toUpper();
    if (security.isEmpty()) security = QStringLiteral("STARTTLS");
    QString text = QStringLiteral("✅ SMTP configuré • ") + host + QLatin1Char(':') + port + QStringLiteral(" • ") +
                   security + QStringLiteral(" • From: ") + from;
    if (!a.value(QStringLiteral("user")).trimmed().isEmpty()) text += QStringLiteral(" • Auth");
    return text;
}

QString etablissement_summary_html(const QMap<QString, QString>& p, const QString& caption_colour) {
    const auto v = [&p](const char* key) {
        const QString s = p.value(QLatin1String(key)).trimmed();
        return s.isEmpty() ? QStringLiteral("—") : s.toHtmlEscaped();
    };
    QStringList address;
    for (const char* key : {"adresse", "cp", "ville"}) {
        const QString s = p.value(QLatin1String(key)).trimmed();
        if (!s.isEmpty()) address << s;
    }
    // Blank address parts are skipped, and the rest are joined with spaces and escaped after
    // joining.
    const QString addr = address.isEmpty() ? QStringLiteral("—") : address.join(QLatin1Char(' ')).toHtmlEscaped();
    const auto cap = [&caption_colour](const char* text) {
        return QStringLiteral("<span style='color:%1;'>").arg(caption_colour.toHtmlEscaped()) + QString::fromUtf8(text) +
               QStringLiteral("</span> ");
    };
    return QStringLiteral("<b>") + v("nom") + QStringLiteral("</b><br>") + cap("Contact :") + v("contact") +
           QStringLiteral("<br>") + cap("Adresse :") + addr + QStringLiteral("<br>") + cap("Téléphone :") +
           v("telephone") + QStringLiteral("&nbsp;&nbsp;") + cap("Email :") + v("email") + QStringLiteral("<br>") +
           cap("SIRET :") + v("siret");
}

bool etablissement_email_acceptable(const QString& email) {
    // An empty e-mail is accepted, because the field is optional.
    return email.isEmpty() || (email.contains(QLatin1Char('@')) && email.contains(QLatin1Char('.')));
}

QString newest_log_file(const QString& dir, const QString& prefix) {
    const QFileInfoList files =
        QDir(dir).entryInfoList({prefix + QStringLiteral("_*.log")}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

}  // namespace cuivrane
