// The real program updating itself against a local stand-in for the vendor
// API that serves signed packages: a package that replaces the program
// leaves one that starts again from the new file; only the installation's
// key is trusted, whatever the .env files say; a program folder that cannot
// be switched over is told so before anything is downloaded.
#include "support/installed_program.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/update_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

namespace {

const QString kNewVersion = QStringLiteral("99.0.0");

// The installed harness, its installation naming the vendor's key, and the
// vendor API offering version 99.0.0 at /paquets/Cuivrane.zip.
struct UpdateBed {
    UpdateBed() : program(env.program_dir(), QStringLiteral("startup_harness")) {
        vendor = make_signing_key(env.root() + QStringLiteral("/cles"), QStringLiteral("vendeur"));
        other = make_signing_key(env.root() + QStringLiteral("/cles"), QStringLiteral("autre"));
        write_file(env.program_dir() + QStringLiteral("/installation.ini"),
                   "[install]\nupdate_public_key=" + vendor.public_pem.toUtf8() + "\n");
        env.unset_env("CUIVRANE_UPDATE_PUBLIC_KEY");
        env.set_env("CUIVRANE_API_BASE", api.base_url().toUtf8());
        env.set_env("HARNESS_MODE", "update");
        api.route("GET", QStringLiteral("/v1/version"), Reply::json("{\"version\":\"" + kNewVersion.toUtf8() + "\"}"));
        api.route("GET", QStringLiteral("/v1/notifications"), Reply::json("{\"ok\":true,\"data\":[]}"));
        api.route("GET", QStringLiteral("/v1/update"),
                  Reply::json("{\"ok\":true,\"url\":\"" + api.url(QStringLiteral("/paquets/Cuivrane.zip")).toString().toUtf8() + "\"}"));
    }

    // A package holding a new program file (the harness with bytes of its own
    // appended, mode 0755), version 99.0.0 and `more_members`, signed with `key`.
    QString serve_package(const SigningKey& key, const QStringList& more_members = {}) {
        const QString zip = env.root() + QStringLiteral("/cles/Cuivrane.zip");
        const QString error = make_zip(zip, QStringList{QStringLiteral("startup_harness|0755=file:" CUIVRANE_BIN_DIR "/startup_harness+\n# ")
                                                            + kNewVersion + QLatin1Char('\n'),
                                                        QStringLiteral("version.txt=") + kNewVersion}
                                                + more_members);
        if (!error.isEmpty()) return error;
        if (!sign_file(key, zip, zip + QStringLiteral(".sig"))) return QStringLiteral("signature impossible");
        api.route("GET", QStringLiteral("/paquets/Cuivrane.zip"), Reply::text(read_file(zip)));
        api.route("GET", QStringLiteral("/paquets/Cuivrane.zip.sig"), Reply::text(read_file(zip + QStringLiteral(".sig"))));
        return QString();
    }

    int trace_count(const QString& message) const { return program.trace_messages().count(message); }

    TempEnv env;
    LocalHttpServer api;
    SigningKey vendor;
    SigningKey other;
    InstalledProgram program;
};

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// What must stay as it was when an update is refused: the program folder
// without what a run writes there (the trace, the welcome marker).
QMap<QString, QByteArray> program_content(const QString& dir) {
    return folder_fingerprint(dir, {QStringLiteral("dev_data"), QStringLiteral("app_settings.ini")});
}

}  // namespace

class TestUpdateProgram : public QObject {
    Q_OBJECT

private slots:
    void a_package_that_replaces_the_program_restarts_from_the_new_file() {
        UpdateBed bed;
        QVERIFY(!bed.vendor.public_pem.isEmpty());
        QCOMPARE(bed.serve_package(bed.vendor), QString());
        const QStringList beside = folder_names(bed.env.root());
        const QByteArray expected = read_file(QStringLiteral(CUIVRANE_BIN_DIR "/startup_harness")) + "\n# " + kNewVersion.toUtf8() + "\n";
        // Restored or synchronised data asking for development mode: neither
        // this run nor the one after the update opens another data folder.
        write_file(bed.env.data_dir() + QStringLiteral("/.env"), "CUIVRANE_ENV=dev\n");

        QByteArray output;
        QCOMPARE(bed.program.run({}, 300000, &output), 0);
        QVERIFY2(bed.program.read_trace().contains(QStringLiteral("harness: updating from ")), output.constData());
        // The first run ends by starting the program again; that one runs from the new file.
        QTRY_VERIFY_WITH_TIMEOUT(bed.program.read_trace().contains(QStringLiteral("harness: running ")), 300000);
        QTRY_COMPARE_WITH_TIMEOUT(bed.trace_count(QStringLiteral("app.exec_ returned: 0")), 2, 300000);
        const QString program_file = bed.env.program_dir() + QStringLiteral("/startup_harness");
        QCOMPARE(sha256(read_file(program_file)), sha256(expected));
        QVERIFY(bed.program.trace_messages().contains(QStringLiteral("harness: running ") + QString::fromLatin1(sha256(expected))
                                                      + QStringLiteral(" version ") + kNewVersion));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(program_file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0755);
        QCOMPARE(read_file(bed.env.program_dir() + QStringLiteral("/version.txt")), kNewVersion.toUtf8());
        QVERIFY(!bed.program.read_trace().contains(QStringLiteral("Redémarrage impossible")));
        QCOMPARE(bed.trace_count(QStringLiteral("harness: development mode no")), 1);
        QCOMPARE(bed.trace_count(QStringLiteral("harness: development mode yes")), 0);
        QVERIFY(bed.program.trace_messages().contains(QStringLiteral("harness dialog warning: Aucun exécutable d’installation trouvé.")));
        QCOMPARE(bed.api.request_count(QStringLiteral("/paquets/Cuivrane.zip")), 1);
        QCOMPARE(folder_names(bed.env.root()), beside);
    }

    // Restored or synchronised data (the data folder's .env) and the program
    // folder's .env both name another key: a package signed with it is refused.
    void a_key_named_by_env_files_is_not_trusted() {
        UpdateBed bed;
        QVERIFY(!bed.other.public_pem.isEmpty());
        const QByteArray line = "CUIVRANE_UPDATE_PUBLIC_KEY=" + bed.other.public_pem.toUtf8() + "\n";
        write_file(bed.env.data_dir() + QStringLiteral("/.env"), line);
        write_file(bed.env.program_dir() + QStringLiteral("/.env"), line);
        QCOMPARE(bed.serve_package(bed.other), QString());
        const auto before = program_content(bed.env.program_dir());
        const QStringList beside = folder_names(bed.env.root());

        QVERIFY(bed.program.run_until_trace(
            {}, QStringLiteral("harness dialog warning: La mise à jour n’a pas pu être vérifiée (signature invalide"), 300000));
        QCOMPARE(bed.api.request_count(QStringLiteral("/paquets/Cuivrane.zip")), 1);
        QCOMPARE(program_content(bed.env.program_dir()), before);
        QCOMPARE(folder_names(bed.env.root()), beside);
        for (const QString& folder : {bed.env.program_dir(), bed.env.data_dir()})
            QVERIFY(bed.program.trace_messages().contains(QStringLiteral(".env: CUIVRANE_UPDATE_PUBLIC_KEY ignored in ") + folder
                                                          + QStringLiteral("/.env")));
    }

    // A program folder that cannot be switched over in one step, made so in a
    // mount namespace of the run's own: told before anything is requested,
    // and whatever is mounted keeps every file.
    void a_program_folder_that_cannot_be_switched_is_told_before_downloading_data() {
        // Run as `sh -c SCRIPT PROGRAM_DIR SCRATCH EXECUTABLE ARGS...`: the
        // setup may mount things and name another executable to start (X).
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("program folder bound onto itself") << R"(mount --bind "$P" "$P")"
                                                         << "le dossier de l’application est un point de montage";
        QTest::newRow("a volume on a folder of the program folder")
            << R"(mount --bind "$S" "$P/volume")"
            << "un autre système de fichiers est monté dans le dossier de l’application : {program}/volume";
        QTest::newRow("program folder in an overlay's lower layer")
            << R"sh(mkdir "$S/u" "$S/w" "$S/m" && mount -t overlay overlay -o "lowerdir=$(dirname "$P"),upperdir=$S/u,workdir=$S/w" "$S/m" && X="$S/m/$(basename "$P")/$(basename "$X")")sh"
            << "le dossier de l’application est sur un système de fichiers superposé (overlay), où il ne peut pas être échangé";
    }
    void a_program_folder_that_cannot_be_switched_is_told_before_downloading() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        if (run_command(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "true"}).exit_code != 0)
            QSKIP("no private mount namespace on this machine");
        UpdateBed bed;
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        write_file(scratch.path() + QStringLiteral("/sauvegarde.zip"), "the volume's own");
        write_file(scratch.path() + QStringLiteral("/dossier/notes.txt"), "more of it");
        const auto volume = folder_fingerprint(scratch.path());
        QDir().mkpath(bed.env.program_dir() + QStringLiteral("/volume"));
        QCOMPARE(bed.serve_package(bed.vendor), QString());
        const auto before = program_content(bed.env.program_dir());
        const QStringList beside = folder_names(bed.env.root());
        if (QTest::currentDataTag() == QLatin1String("program folder in an overlay's lower layer"))
            bed.program.set_trace_path(scratch.path() + QStringLiteral("/u/program/dev_data/last_startup_trace.log"));
        bed.program.set_wrapper(QStringLiteral("unshare"),
                                {"--mount", "--propagation", "private", "sh", "-c",
                                 QStringLiteral(R"(P="$0"; S="$1"; X="$2"; shift 2; )") + setup + QStringLiteral(R"( && exec "$X" "$@")"),
                                 bed.env.program_dir(), scratch.path()});

        QVERIFY2(bed.program.run_until_trace(
                     {}, QStringLiteral("harness dialog warning: Cette installation ne peut pas être mise à jour automatiquement (")
                             + QString(reason).replace(QStringLiteral("{program}"), bed.env.program_dir())
                             + QStringLiteral("). Rien n’a été téléchargé ni modifié. Elle doit être mise à jour à la main, comme "
                                              "l’explique la rubrique « Updates » du fichier README."),
                     300000),
                 qPrintable(bed.program.trace_messages().filter(QStringLiteral("harness dialog")).join(QLatin1Char('\n'))));
        QCOMPARE(bed.api.request_count(QStringLiteral("/v1/update")), 0);
        QCOMPARE(bed.api.request_count(QStringLiteral("/paquets/Cuivrane.zip")), 0);
        QCOMPARE(program_content(bed.env.program_dir()), before);
        QCOMPARE(folder_names(bed.env.root()), beside);
        for (auto it = volume.constBegin(); it != volume.constEnd(); ++it)
            QVERIFY2(folder_fingerprint(scratch.path()).value(it.key()) == it.value(), qPrintable(it.key()));
    }

    // The installation keeps an unsigned install.sh among its own files; a
    // package brings a signed one to the same place. The package is refused
    // whole: neither installer runs, nothing is placed.
    void an_installer_among_the_installations_files_never_runs() {
        UpdateBed bed;
        const QString own = bed.env.program_dir() + QStringLiteral("/dev_data/install.sh");
        const QByteArray own_script = "echo unsigned > \"$PWD/installer.marker\"\n";
        write_file(own, own_script);
        const QString work = bed.env.root() + QStringLiteral("/cles");
        write_file(work + QStringLiteral("/install.sh"), "echo signed > \"$PWD/installer.marker\"\n");
        QVERIFY(sign_file(bed.vendor, work + QStringLiteral("/install.sh"), work + QStringLiteral("/install.sh.sig")));
        QCOMPARE(bed.serve_package(bed.vendor, {QStringLiteral("dev_data/install.sh=file:") + work + QStringLiteral("/install.sh"),
                                                QStringLiteral("dev_data/install.sh.sig=file:") + work + QStringLiteral("/install.sh.sig")}),
                 QString());
        const auto before = program_content(bed.env.program_dir());

        QVERIFY(bed.program.run_until_trace(
            {}, QStringLiteral("harness dialog warning: Le paquet de mise à jour est refusé (son installateur dev_data/install.sh "
                               "est placé parmi les fichiers propres à l’installation). La mise à jour n’a pas été installée et "
                               "le programme n’a pas été modifié."),
            300000));
        QCOMPARE(program_content(bed.env.program_dir()), before);
        QCOMPARE(read_file(own), own_script);
        QVERIFY(!QFileInfo::exists(bed.env.program_dir() + QStringLiteral("/installer.marker")));
        QVERIFY(!QFileInfo::exists(bed.env.program_dir() + QStringLiteral("/dev_data/installer.marker")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateProgram)
#include "test_update_program.moc"
