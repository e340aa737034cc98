#pragma once
// A real SMTP server (aiosmtpd, scripts/smtp_server.py) on 127.0.0.1 for one
// test: plain, STARTTLS or implicit TLS with a self-signed certificate, AUTH
// accepted or refused, every message received saved to a private folder.
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace cuivrane::test {

struct TestCertificate {
    QString cert_path;
    QString key_path;
};
// Self-signed certificate (openssl) for the given subjectAltName entries,
// e.g. {"IP:127.0.0.1", "DNS:localhost"}. Empty paths when openssl failed.
TestCertificate make_test_certificate(const QString& folder, const QStringList& alt_names);

class SmtpServer {
public:
    enum class Mode { Plain, StartTls, ImplicitTls };
    enum class Auth { None, Accept, Refuse };
    struct Options {
        Mode mode = Mode::Plain;
        Auth auth = Auth::None;
        QString user = QStringLiteral("chef");
        QString password = QStringLiteral("s3cret %pass");
        // Names the certificate is made for (TLS modes).
        QStringList cert_names = {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")};
    };
    struct Received {
        QString eml_path;
        QByteArray raw;
        QString mail_from;
        QStringList rcpt_tos;
        QString login;
        bool tls = false;
    };

    SmtpServer();
    explicit SmtpServer(Options options);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // Starts the server; false (with the reason) when it did not come up.
    bool start(QString* error = nullptr);
    void stop();
    quint16 port() const { return port_; }
    // The certificate a client must trust (TLS modes), empty otherwise.
    QString ca_file() const { return certificate_.cert_path; }
    QString folder() const { return dir_.path() + QStringLiteral("/received"); }
    const Options& options() const { return options_; }

    // The messages received so far, oldest first.
    QList<Received> messages() const;
    bool wait_for_messages(int count, int timeout_ms = 10000) const;

    // An account for smtp_send_email_smtp: host 127.0.0.1, this port, the
    // mode's security, the fixture's login when AUTH is on.
    QMap<QString, QString> settings(const QString& from_email = QStringLiteral("cuisine@resto.test")) const;

    static QString script_path();

private:
    Options options_;
    QTemporaryDir dir_;
    TestCertificate certificate_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

}  // namespace cuivrane::test
