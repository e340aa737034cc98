// The installation's own files through an update: a package places them
// only where the installation has none, and the ones the installation has
// reach the new program folder as they stand at the switch, writes made
// while the update waits for it included.
#include "support/temp_env.h"
#include "support/update_fixture.h"
#include "utils/update_operator_files.h"
#include "utils/update_package.h"
#include "utils/update_switch.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <cstdio>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The installation's files as the operator left them (no host keys yet).
const QMap<QString, QByteArray> kInstallation{
    {"installation.ini", "[install]\nupdate_public_key=/cles/vendeur.pub\n"},
    {"app_settings.ini", "[General]\nwelcome_shown_version=2.0.0\n"},
    {".env", "LOG_ENCRYPTION_PASSWORD=secret\n"},
    {"tabs/sftp_credentials.json", "{\"host\": \"sauvegardes.local\"}"},
    {"tabs/sftp_credentials.enc", "gAAAA-installation"},
    {"tabs/sftp_key.key", "cle-installation"},
    {"dev_data/last_startup_trace.log", "trace\n"},
};

}  // namespace

class TestUpdateOperatorFiles : public QObject {
    Q_OBJECT

private slots:
    void operator_paths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("operator_file");
        for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << true;
        QTest::newRow("host keys") << "tabs/sftp_known_hosts" << true;
        QTest::newRow("development data") << "dev_data" << true;
        QTest::newRow("deep in the development data") << "dev_data/backups/a.zip" << true;
        QTest::newRow("the program") << "cuivrane" << false;
        QTest::newRow("a page module beside the credentials") << "tabs/temperatures/modules/libreleves.so" << false;
        QTest::newRow("a name that only begins the same") << "dev_data_old/x" << false;
        QTest::newRow("another case") << "Installation.ini" << false;
    }
    void operator_paths() {
        QFETCH(QString, path);
        QFETCH(bool, operator_file);
        QCOMPARE(update::is_operator_path(path), operator_file);
    }

    void kept_and_carried_data() {
        QTest::addColumn<QString>("write_at");  // step of the switch at which the operator writes; empty: none
        QTest::newRow("nothing written meanwhile") << QString();
        QTest::newRow("written once the package is placed") << QStringLiteral("placed 3");
        QTest::newRow("written just before the switch") << QStringLiteral("ready");
    }
    void kept_and_carried() {
        QFETCH(QString, write_at);
        TempEnv env;
        const QString program = env.program_dir();
        for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
            write_file(program + QLatin1Char('/') + it.key(), it.value());
        write_file(program + QStringLiteral("/cuivrane"), "old program");
        // The package holds each of the installation's files, then the program.
        QStringList members;
        for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
            members << it.key() + QStringLiteral("=du paquet");
        members << QStringLiteral("tabs/sftp_known_hosts=hôtes du paquet") << QStringLiteral("version.txt=2.1.0")
                << QStringLiteral("cuivrane=new program");
        const QString zip = env.root() + QStringLiteral("/p.zip");
        QCOMPARE(make_zip(zip, members), QString());
        const QStringList beside = folder_names(env.root());

        // What the operator, or another run of the program, writes meanwhile:
        // a file replaced by a rename, a line appended in place, new files in
        // a new folder, a file removed, host keys of its own.
        const auto write = [&program] {
            write_file(program + QStringLiteral("/tabs/sftp_credentials.enc.tmp"), "gAAAA-réécrit");
            QVERIFY(std::rename(QFile::encodeName(program + QStringLiteral("/tabs/sftp_credentials.enc.tmp")).constData(),
                                QFile::encodeName(program + QStringLiteral("/tabs/sftp_credentials.enc")).constData())
                    == 0);
            QFile trace(program + QStringLiteral("/dev_data/last_startup_trace.log"));
            QVERIFY(trace.open(QIODevice::Append));
            trace.write("suite\n");
            trace.close();
            write_file(program + QStringLiteral("/dev_data/sauvegardes/nouvelle.zip"), "nouvelle");
            QVERIFY(QFile::remove(program + QStringLiteral("/.env")));
            write_file(program + QStringLiteral("/tabs/sftp_known_hosts"), "hôtes de l’installation");
        };
        QStringList steps;
        {
            update::WorkFolder work(program);
            const update::StagedPackage staged = update::stage_package(zip, work.staging_dir(), program);
            QVERIFY2(staged.ok(), qPrintable(staged.error));
            const QString error = update::place_staged(work, staged.files, program, [&](const QString& step) {
                steps << step;
                if (step == write_at) write();
            });
            QCOMPARE(error, QString());
        }
        if (!write_at.isEmpty()) QVERIFY2(steps.contains(write_at), qPrintable(steps.join(QLatin1Char(' '))));

        const bool written = !write_at.isEmpty();
        QCOMPARE(read_file(program + QStringLiteral("/cuivrane")), QByteArray("new program"));
        QCOMPARE(read_file(program + QStringLiteral("/version.txt")), QByteArray("2.1.0"));
        for (const char* kept : {"installation.ini", "app_settings.ini", "tabs/sftp_credentials.json", "tabs/sftp_key.key"})
            QCOMPARE(read_file(program + QLatin1Char('/') + QLatin1String(kept)), kInstallation.value(QLatin1String(kept)));
        QCOMPARE(read_file(program + QStringLiteral("/tabs/sftp_credentials.enc")),
                 written ? QByteArray("gAAAA-réécrit") : kInstallation.value(QStringLiteral("tabs/sftp_credentials.enc")));
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/last_startup_trace.log")),
                 written ? QByteArray("trace\nsuite\n") : QByteArray("trace\n"));
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/sauvegardes/nouvelle.zip")),
                 written ? QByteArray("nouvelle") : QByteArray());
        QCOMPARE(QFile::exists(program + QStringLiteral("/.env")), !written);
        if (!written) QCOMPARE(read_file(program + QStringLiteral("/.env")), kInstallation.value(QStringLiteral(".env")));
        // The installation had no host keys: the package's are placed, unless the operator wrote some meanwhile.
        QCOMPARE(read_file(program + QStringLiteral("/tabs/sftp_known_hosts")),
                 QString(written ? QStringLiteral("hôtes de l’installation") : QStringLiteral("hôtes du paquet")).toUtf8());
        QCOMPARE(folder_names(env.root()), beside);
    }
};

QTEST_GUILESS_MAIN(TestUpdateOperatorFiles)
#include "test_update_operator_files.moc"
