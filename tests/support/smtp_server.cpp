/*
 * Runs a Python SMTP server script as a child process, set up for plain, STARTTLS or implicit TLS
 * and for no, accepted or refused login. start() waits for the script's "READY <port>" line. Each
 * received message lands as an .eml file with a same-named .json of envelope data in folder().
 * messages() reads these pairs back, and settings() turns the port and options into the key/value
 * map the mail settings use. make_test_certificate uses openssl to make the self-signed
 * certificate the TLS modes need.
 */
#include "support/smtp_server.h"

#include "support/process_util.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace cuivrane::test {

TestCertificate make_test_certificate(const QString& folder, const QStringList& alt_names) {
    QDir().mkpath(folder);
    const QString cert = folder + QStringLiteral("/cert.pem");
    const QString key = folder + QStringLiteral("/key.pem");
    const CommandResult result = run_command(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
         QStringLiteral("-subj"), QStringLiteral("/CN=Cuivrane test"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=") + alt_names.join(QLatin1Char(','))});
    // An empty result means failure; callers test cert_path.
    if (!result.finished || result.exit_code != 0 || !QFile::exists(cert)) return {};
    return {cert, key};
}

SmtpServer::SmtpServer() : SmtpServer(Options{}) {}
SmtpServer::SmtpServer(Options options) : options_(std::move(options)) {}
SmtpServer::~SmtpServer() { stop(); }

QString SmtpServer::script_path() {
    return QStringLiteral(CUIVRANE_TEST_SOURCE_DIR) + QStringLiteral("/support/scripts/smtp_server.py");
}

bool SmtpServer::start(QString* error) {
    // Every failure also stops the child, so a failed start leaves no server running.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        stop();
        return false;
    };
    QDir().mkpath(folder());
    QStringList args{script_path(), QStringLiteral("--outdir"), folder()};
    switch (options_.mode) {
        case Mode::Plain: args << QStringLiteral("--mode") << QStringLiteral("plain"); break;
        case Mode::StartTls: args << QStringLiteral("--mode") << QStringLiteral("starttls"); break;
        case Mode::ImplicitTls: args << QStringLiteral("--mode") << QStringLiteral("tls"); break;
    }
    // Only the TLS modes need a certificate; it is made afresh in the temporary folder at each
    // start.
    if (options_.mode != Mode::Plain) {
        certificate_ = make_test_certificate(dir_.path() + QStringLiteral("/tls"), options_.cert_names);
        if (certificate_.cert_path.isEmpty()) return fail(QStringLiteral("openssl could not make the certificate"));
        args << QStringLiteral("--cert") << certificate_.cert_path << QStringLiteral("--key") << certificate_.key_path;
    }
    // With Auth::None no login flags are passed; Refuse still passes the user and password so the
    // script knows what it is refusing.
    if (options_.auth != Auth::None) {
        args << QStringLiteral("--auth") << (options_.auth == Auth::Accept ? QStringLiteral("accept") : QStringLiteral("refuse"))
             << QStringLiteral("--user") << options_.user << QStringLiteral("--password") << options_.password;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(python3(), args);
    if (!process_->waitForStarted(kHelperReadyMs)) return fail(QStringLiteral("python3 did not start"));
    QByteArray out;
    QDeadlineTimer deadline(kHelperReadyMs);
    // Reads until the first full line, giving up at the deadline or as soon as the script exits,
    // and reports its error output.
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || process_->state() != QProcess::Running)
            return fail(QStringLiteral("server did not come up: ") + QString::fromUtf8(process_->readAllStandardError()));
        process_->waitForReadyRead(200);
        out += process_->readAllStandardOutput();
    }
    // The line must be exactly two words, e.g. "READY 2525" sets the port to 2525; a non-numeric
    // second word would give 0.
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "READY") return fail(QStringLiteral("unexpected: ") + QString::fromUtf8(out));
    port_ = static_cast<quint16>(words[1].toUInt());
    return true;
}

void SmtpServer::stop() {
    // Returns at once once the process has been reset, so the destructor after an explicit stop()
    // does nothing.
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->closeWriteChannel();  // the script stops when its standard input closes
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    process_.reset();
}

QList<SmtpServer::Received> SmtpServer::messages() const {
    QList<Received> out;
    // Messages come back in file-name order. Each .eml is paired with the .json of the same stem,
    // chopped(4) removing ".eml".
    const QStringList names = QDir(folder()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        Received r;
        r.eml_path = folder() + QLatin1Char('/') + name;
        QFile eml(r.eml_path);
        // A missing or unreadable file leaves its fields empty, but the message is still listed.
        if (eml.open(QIODevice::ReadOnly)) r.raw = eml.readAll();
        QFile meta(folder() + QLatin1Char('/') + name.chopped(4) + QStringLiteral(".json"));
        if (meta.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(meta.readAll()).object();
            r.mail_from = o.value(QStringLiteral("mail_from")).toString();
            for (const QJsonValue& v : o.value(QStringLiteral("rcpt_tos")).toArray()) r.rcpt_tos << v.toString();
            r.login = o.value(QStringLiteral("login")).toString();
            r.tls = o.value(QStringLiteral("tls")).toBool();
        }
        out << r;
    }
    return out;
}

bool SmtpServer::wait_for_messages(int count, int timeout_ms) const {
    QDeadlineTimer deadline(timeout_ms);
    // Polls every 20 ms, re-reading the whole folder each time, until at least `count` messages
    // exist or the deadline passes.
    while (messages().size() < count) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

QMap<QString, QString> SmtpServer::settings(const QString& from_email) const {
    QMap<QString, QString> s;
    s.insert(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    s.insert(QStringLiteral("port"), QString::number(port_));
    // Maps the server mode onto the settings' security names: Plain to NONE, StartTls to STARTTLS,
    // ImplicitTls to SSL.
    s.insert(QStringLiteral("security"), options_.mode == Mode::Plain       ? QStringLiteral("NONE")
                                         : options_.mode == Mode::StartTls ? QStringLiteral("STARTTLS")
                                                                           : QStringLiteral("SSL"));
    // Without login the user and password are written as empty strings rather than left out.
    s.insert(QStringLiteral("user"), options_.auth == Auth::None ? QString() : options_.user);
    s.insert(QStringLiteral("password"), options_.auth == Auth::None ? QString() : options_.password);
    s.insert(QStringLiteral("from_email"), from_email);
    return s;
}

}  // namespace cuivrane::test
