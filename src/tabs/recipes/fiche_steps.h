#pragma once
// The numbered steps of a technical sheet and their stored form (a JSON
// array of strings; older sheets hold plain text, one step per line).
#include <QString>
#include <QStringList>

namespace cuivrane::fiches {

// Each step trimmed, a leading number prefix ("3.", "4-", " 2 ) ") removed,
// then numbered from 1: "1) Mélanger". A blank step becomes "1)".
QString renumber_step(int position, const QString& text);
QStringList renumber_steps(const QStringList& steps);
// The steps kept for saving and printing: trimmed, empty ones dropped.
QStringList steps_for_saving(const QStringList& steps);
// JSON array, non-ASCII characters written as they are: ["1) a", "2) b"].
QString steps_to_json(const QStringList& steps);
// The stored value's steps, blank items dropped, not renumbered.
QStringList parse_stored_steps(const QString& stored);

}  // namespace cuivrane::fiches
