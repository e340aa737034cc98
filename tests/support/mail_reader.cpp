/*
 * Hands raw message bytes to a Python script on stdin through run_python and turns the single JSON
 * line it prints into a QJsonObject, or into an error object when the script fails. sha256_hex
 * gives the same lowercase hex digest the script computes, so tests can match part bytes.
 */
#include "support/mail_reader.h"

#include "support/process_util.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace cuivrane::test {

namespace {
// get_payload(decode=True) undoes the transfer encoding before hashing, and defects are gathered
// from every part, not only the top one.
const char* kScript = R"PY(
import email, email.policy, hashlib, json, sys
raw = sys.stdin.buffer.read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
parts = []
for part in msg.walk():
    entry = {"content_type": part.get_content_type(),
             "filename": part.get_filename(),
             "disposition": part.get_content_disposition(),
             "charset": part.get_content_charset()}
    if not part.is_multipart():
        payload = part.get_payload(decode=True) or b""
        entry["sha256"] = hashlib.sha256(payload).hexdigest()
        entry["size"] = len(payload)
        if part.get_content_maintype() == "text" and part.get_filename() is None:
            entry["text"] = part.get_content()
    parts.append(entry)
print(json.dumps({"ok": True,
                  "subject": str(msg["subject"]),
                  "from": str(msg["from"]),
                  "to": str(msg["to"]),
                  "date": str(msg["date"]),
                  "message_id": str(msg["message-id"]),
                  "content_type": msg.get_content_type(),
                  "defects": [str(d) for p in msg.walk() for d in p.defects],
                  "parts": parts}))
)PY";
}  // namespace

QJsonObject inspect_mail(const QByteArray& raw) {
    const CommandResult result = run_python(QString::fromUtf8(kScript), {}, raw);
    if (!result.finished || result.exit_code != 0) {
        QJsonObject error;
        error.insert(QStringLiteral("ok"), false);
        error.insert(QStringLiteral("error"), QString::fromUtf8(result.err));
        return error;
    }
    // Output that is not a JSON object yields an empty object, with no "ok" key.
    return QJsonDocument::fromJson(result.out).object();
}

QString sha256_hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace cuivrane::test
