#pragma once
// The settings page's texts and file work, without widgets: the SMTP and
// profile summaries, the profile e-mail check and the newest log file.
#include <QMap>
#include <QString>

namespace cuivrane {

// The summary line of the mail account (plain text).
QString smtp_summary_text(const QMap<QString, QString>& account);
// The five-line profile summary as rich text, every value escaped; the
// captions in `caption_colour` (the theme's muted text).
QString etablissement_summary_html(const QMap<QString, QString>& profile,
                                   const QString& caption_colour = QStringLiteral("#6b7280"));
// Empty or holding both "@" and ".".
bool etablissement_email_acceptable(const QString& email);
// The newest (by modification time) prefix_*.log of `dir`; empty when none.
QString newest_log_file(const QString& dir, const QString& prefix);

}  // namespace cuivrane
