#pragma once
// Reads an e-mail the way a mail program would: Python's email package
// parses the bytes and answers its structure as JSON.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace cuivrane::test {

// {"ok": true, "subject", "from", "to", "date", "message_id", "content_type",
//  "parts": [{"content_type", "filename", "disposition", "charset", "text" (text parts),
//             "sha256" (bytes of every leaf part), "size"}...]} in depth-first order,
// multiparts included (without text and sha256). {"ok": false, "error"} when
// Python failed.
QJsonObject inspect_mail(const QByteArray& raw);

QString sha256_hex(const QByteArray& bytes);

}  // namespace cuivrane::test
