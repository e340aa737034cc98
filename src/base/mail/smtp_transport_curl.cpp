// SMTP sending with libcurl (see mail_module.h).
#include "base/install_config.h"
#include "base/mail/mail_transport.h"

#include <QRegularExpression>
#include <curl/curl.h>
#include <cstring>
#include <memory>
#include <mutex>

namespace cuivrane {
namespace {

// call_once makes curl_global_init run only on the first send, even under concurrent sends.
void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Read cursor for libcurl's upload callback. It points at the built message, which outlives
// curl_easy_perform.
struct Upload {
    const QByteArray* bytes = nullptr;
    qint64 offset = 0;
};

// Copies at most size times count bytes per call and returns 0 at the end, which libcurl takes as
// end of upload. A 10000-byte message with a 4096-byte buffer is sent as 4096, 4096 and 1808, then
// 0.
size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const qint64 left = upload->bytes->size() - upload->offset;
    const qint64 room = static_cast<qint64>(size * count);
    const qint64 n = left < room ? left : room;
    if (n <= 0) return 0;
    std::memcpy(buffer, upload->bytes->constData() + upload->offset, static_cast<size_t>(n));
    upload->offset += n;
    return static_cast<size_t>(n);
}

QString url_host(const QString& host) {
    // Rejects white space, control characters and URL delimiters that would change which host or
    // path the URL names.
    static const QRegularExpression forbidden(QStringLiteral("[\\s/?#@\\\\\\[\\]%<>\"'`]|[\\x00-\\x1f\\x7f]"));
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) bare = bare.mid(1, bare.size() - 2);
    if (bare.isEmpty() || forbidden.match(bare).hasMatch())
        throw SmtpError(QStringLiteral("Hôte SMTP invalide : « %1 ».").arg(host).toStdString());
    // A bare host containing ':' is treated as an IPv6 literal and bracketed: "::1" and "[::1]"
    // both give "[::1]".
    return bare.contains(QLatin1Char(':')) ? QLatin1Char('[') + bare + QLatin1Char(']') : bare;
}

// Turns a libcurl code into a French message naming host:port, then adds curl's detail and the
// server's reply code in parentheses, for example "(... ; réponse du serveur : 535)".
QString describe_failure(CURLcode code, const SmtpAccount& account, const QString& detail, long response) {
    const QString server = account.host + QLatin1Char(':') + QString::number(account.port);
    QString text;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            text = QStringLiteral("Serveur SMTP introuvable : « %1 ».").arg(account.host);
            break;
        case CURLE_COULDNT_CONNECT:
            text = QStringLiteral("Connexion impossible au serveur SMTP %1 (connexion refusée ou serveur injoignable).")
                       .arg(server);
            break;
        case CURLE_OPERATION_TIMEDOUT:
            text = QStringLiteral("Le serveur SMTP %1 ne répond pas (délai dépassé).").arg(server);
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM < 0x073e00
        // This code exists as a separate value only in older libcurl, hence the version test
        // around it.
        case CURLE_SSL_CACERT:
#endif
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            text = QStringLiteral("Certificat du serveur SMTP %1 refusé (certificat non reconnu ou établi pour un autre "
                                  "nom) : la connexion a été interrompue.")
                       .arg(server);
            break;
        case CURLE_SSL_CONNECT_ERROR:
            text = QStringLiteral("Échec de la connexion sécurisée (TLS) avec le serveur SMTP %1.").arg(server);
            break;
        case CURLE_USE_SSL_FAILED:
            text = QStringLiteral("Le serveur SMTP %1 ne propose pas STARTTLS : l’envoi chiffré est impossible.").arg(server);
            break;
        case CURLE_LOGIN_DENIED:
            text = QStringLiteral("Identifiant ou mot de passe SMTP refusé par le serveur %1.").arg(server);
            break;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UPLOAD_FAILED:
            text = QStringLiteral("Le serveur SMTP %1 a refusé ou interrompu l’envoi.").arg(server);
            break;
        default:
            text = QStringLiteral("Échec de l’envoi par le serveur SMTP %1.").arg(server);
            break;
    }
    QStringList extra;
    if (!detail.isEmpty()) extra << detail;
    if (response > 0) extra << QStringLiteral("réponse du serveur : %1").arg(response);
    if (!extra.isEmpty()) text += QStringLiteral(" (") + extra.join(QStringLiteral(" ; ")) + QLatin1Char(')');
    return text;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

void curl_send_message(const SmtpAccount& account, const MailMessage& message, int timeout_seconds) {
    QByteArray bytes;
    QStringList recipients;
    QString sender;
    // Build errors are rethrown as SmtpError, so callers of send catch a single type.
    try {
        bytes = gmime_build_message(message);
        // Only the To list becomes envelope recipients. The envelope sender is the first From
        // address.
        recipients = gmime_mail_addresses(message.to);
        sender = gmime_mail_addresses(message.from).value(0);
    } catch (const MimeError& e) {
        throw SmtpError(e.what());
    }
    const QString host = url_host(account.host);
    init_curl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw SmtpError("Impossible d’initialiser l’envoi SMTP.");
    CURL* c = curl.get();

    const bool implicit_tls = account.security == SmtpSecurity::Ssl;
    // Ssl uses implicit TLS through smtps. Every other mode starts in plain SMTP.
    const QByteArray url = ((implicit_tls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host
                            + QLatin1Char(':') + QString::number(account.port))
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only SMTP and SMTPS may be used, even if the URL were altered.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // An empty proxy stops libcurl from picking one up from the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Any security mode but None requires TLS, so STARTTLS mode fails with CURLE_USE_SSL_FAILED
    // rather than sending in clear.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(account.security == SmtpSecurity::None ? CURLUSESSL_NONE
                                                                                                    : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca_file = install_setting(QStringLiteral("smtp_ca_file"), QString()).trimmed().toUtf8();
    // An installation CA file replaces libcurl's default trust store only when the setting is
    // non-empty.
    if (!ca_file.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.constData());
    const long timeout = timeout_seconds;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // A transfer below 1 byte per second for timeout seconds is aborted. This catches a server
    // that stalls mid-send.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);

    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    // Credentials are set only for a non-empty user, so an empty user means no SMTP
    // authentication.
    if (!account.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = (QLatin1Char('<') + sender + QLatin1Char('>')).toUtf8();
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* raw = nullptr;
    for (const QString& rcpt : recipients)
        raw = curl_slist_append(raw, (QLatin1Char('<') + rcpt + QLatin1Char('>')).toUtf8().constData());
    // The recipient list is freed when the function returns, after curl_easy_perform has used it.
    std::unique_ptr<curl_slist, SlistDeleter> rcpts(raw);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpts.get());

    Upload upload{&bytes, 0};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &read_upload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // The exact size lets libcurl know the message length up front.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));

    char error_buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        long response = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
        QString detail = QString::fromUtf8(error_buffer).trimmed();
        // libcurl may leave the error buffer empty, so the generic text for the code stands in.
        if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
        throw SmtpError(describe_failure(code, account, detail, response).toStdString());
    }
}

}  // namespace cuivrane
