#include "base/smtp_send.h"

#include "base/install_config.h"
#include "utils/lazy_library.h"

#include <QRegularExpression>
// Calls go through curl_api() below, never the macros' type checks.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <cstring>
#include <memory>
#include <mutex>

namespace cuivrane {
namespace {

// libcurl (with the many libraries it brings) is loaded at the first sending
// rather than with the program: start-up would pay for it on every run.
inline constexpr char kCurlSoname[] = CUIVRANE_LIBCURL_SONAME;

struct CurlApi {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// Two of its functions take variable arguments, which a lazy forwarder
// (utils/lazy_library.h) cannot pass on: the pointers are kept here instead.
CurlApi load_curl() {
    CurlApi api;
    const auto resolve = [](auto& target, const char* name) {
        try {
            target = reinterpret_cast<std::decay_t<decltype(target)>>(system_library_symbol(kCurlSoname, name));
        } catch (const std::runtime_error& e) {
            throw SmtpError(std::string("Envoi SMTP indisponible : libcurl inutilisable (") + e.what() + ").");
        }
    };
    resolve(api.global_init, "curl_global_init");
    resolve(api.easy_init, "curl_easy_init");
    resolve(api.easy_setopt, "curl_easy_setopt");
    resolve(api.easy_perform, "curl_easy_perform");
    resolve(api.easy_getinfo, "curl_easy_getinfo");
    resolve(api.easy_cleanup, "curl_easy_cleanup");
    resolve(api.easy_strerror, "curl_easy_strerror");
    resolve(api.slist_append, "curl_slist_append");
    resolve(api.slist_free_all, "curl_slist_free_all");
    api.global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

// Thread-safe; a failed load is tried again at the next sending.
const CurlApi& curl_api() {
    static std::mutex mutex;
    static std::unique_ptr<CurlApi> api;
    std::lock_guard<std::mutex> lock(mutex);
    if (!api) api = std::make_unique<CurlApi>(load_curl());
    return *api;
}

struct Upload {
    const QByteArray* bytes = nullptr;
    qint64 offset = 0;
};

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
    static const QRegularExpression forbidden(QStringLiteral("[\\s/?#@\\\\\\[\\]%<>\"'`]|[\\x00-\\x1f\\x7f]"));
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) bare = bare.mid(1, bare.size() - 2);
    if (bare.isEmpty() || forbidden.match(bare).hasMatch())
        throw SmtpError(QStringLiteral("Hôte SMTP invalide : « %1 ».").arg(host).toStdString());
    return bare.contains(QLatin1Char(':')) ? QLatin1Char('[') + bare + QLatin1Char(']') : bare;
}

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
    void operator()(CURL* c) const { curl_api().easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_api().slist_free_all(l); }
};

}  // namespace

SmtpAccount smtp_account_from_settings(const QMap<QString, QString>& settings) {
    SmtpAccount account;
    account.host = settings.value(QStringLiteral("host")).trimmed();
    const QString port = settings.value(QStringLiteral("port")).trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        const int value = port.toInt(&ok);
        if (!ok || value < 1 || value > 65535)
            throw SmtpError(QStringLiteral("Port SMTP invalide : « %1 » (un nombre entier de 1 à 65535 est attendu).")
                                .arg(port)
                                .toStdString());
        account.port = value;
    }
    const QString security = settings.value(QStringLiteral("security")).trimmed().toUpper();
    if (security.isEmpty() || security == QLatin1String("STARTTLS"))
        account.security = SmtpSecurity::StartTls;
    else if (security == QLatin1String("SSL"))
        account.security = SmtpSecurity::Ssl;
    else if (security == QLatin1String("NONE"))
        account.security = SmtpSecurity::None;
    else
        throw SmtpError(QStringLiteral("Sécurité SMTP inconnue : « %1 ». Choisissez Aucune, STARTTLS ou SSL/TLS dans les "
                                       "paramètres email ; rien n’a été envoyé.")
                            .arg(settings.value(QStringLiteral("security")).trimmed())
                            .toStdString());
    account.user = settings.value(QStringLiteral("user")).trimmed();
    account.password = settings.value(QStringLiteral("password"));
    account.from_email = settings.value(QStringLiteral("from_email")).trimmed();
    if (account.host.isEmpty() || account.from_email.isEmpty())
        throw SmtpError("SMTP non configuré (host/from_email).");
    return account;
}

void smtp_send_message(const SmtpAccount& account, const MailMessage& message, int timeout_seconds) {
    QByteArray bytes;
    QStringList recipients;
    QString sender;
    try {
        bytes = build_mime_message(message);
        recipients = mail_addresses(message.to);
        sender = mail_addresses(message.from).value(0);
    } catch (const MimeError& e) {
        throw SmtpError(e.what());
    }
    const QString host = url_host(account.host);
    const CurlApi& lib = curl_api();
    std::unique_ptr<CURL, CurlDeleter> curl(lib.easy_init());
    if (!curl) throw SmtpError("Impossible d’initialiser l’envoi SMTP.");
    CURL* c = curl.get();

    const bool implicit_tls = account.security == SmtpSecurity::Ssl;
    const QByteArray url = ((implicit_tls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host
                            + QLatin1Char(':') + QString::number(account.port))
                               .toUtf8();
    lib.easy_setopt(c, CURLOPT_URL, url.constData());
    lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    lib.easy_setopt(c, CURLOPT_PROXY, "");
    lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(account.security == SmtpSecurity::None ? CURLUSESSL_NONE
                                                                                                    : CURLUSESSL_ALL));
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca_file = install_setting(QStringLiteral("smtp_ca_file"), QString()).trimmed().toUtf8();
    if (!ca_file.isEmpty()) lib.easy_setopt(c, CURLOPT_CAINFO, ca_file.constData());
    const long timeout = timeout_seconds;
    lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    lib.easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    lib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);

    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    if (!account.user.isEmpty()) {
        lib.easy_setopt(c, CURLOPT_USERNAME, user.constData());
        lib.easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = (QLatin1Char('<') + sender + QLatin1Char('>')).toUtf8();
    lib.easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* raw = nullptr;
    for (const QString& rcpt : recipients)
        raw = lib.slist_append(raw, (QLatin1Char('<') + rcpt + QLatin1Char('>')).toUtf8().constData());
    std::unique_ptr<curl_slist, SlistDeleter> rcpts(raw);
    lib.easy_setopt(c, CURLOPT_MAIL_RCPT, rcpts.get());

    Upload upload{&bytes, 0};
    lib.easy_setopt(c, CURLOPT_UPLOAD, 1L);
    lib.easy_setopt(c, CURLOPT_READFUNCTION, &read_upload);
    lib.easy_setopt(c, CURLOPT_READDATA, &upload);
    lib.easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));

    char error_buffer[CURL_ERROR_SIZE] = {0};
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    const CURLcode code = lib.easy_perform(c);
    if (code != CURLE_OK) {
        long response = 0;
        lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
        QString detail = QString::fromUtf8(error_buffer).trimmed();
        if (detail.isEmpty()) detail = QString::fromUtf8(lib.easy_strerror(code));
        throw SmtpError(describe_failure(code, account, detail, response).toStdString());
    }
}

void smtp_send_email_smtp(const QMap<QString, QString>& settings, const QString& to_email, const QString& subject,
                          const QString& html_body, const QList<MailAttachment>& attachments) {
    const SmtpAccount account = smtp_account_from_settings(settings);
    MailMessage message;
    message.from = account.from_email;
    message.to = to_email;
    message.subject = subject;
    message.html_body = html_body;
    message.attachments = attachments;
    smtp_send_message(account, message);
}

}  // namespace cuivrane
