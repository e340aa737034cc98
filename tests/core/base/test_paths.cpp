// Development mode, folders and the database registry.
#include "base/app_paths.h"
#include "base/db_init.h"
#include "support/temp_env.h"
#include "utils/log.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

class PathsTest : public QObject {
    Q_OBJECT
private slots:
    // The variable is trimmed and matched in any case against dev, debug or development. The flag
    // is matched in any case, but only exactly --dev; --develop does not count.
    void dev_mode_data() {
        QTest::addColumn<QByteArray>("env_value");  // null: unset
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("dev");
        QTest::newRow("nothing") << QByteArray() << QStringList{"prog"} << false;
        QTest::newRow("env dev") << QByteArray("dev") << QStringList{"prog"} << true;
        QTest::newRow("env Debug with blanks") << QByteArray("  Debug ") << QStringList{"prog"} << true;
        QTest::newRow("env development") << QByteArray("DEVELOPMENT") << QStringList{"prog"} << true;
        QTest::newRow("env prod") << QByteArray("prod") << QStringList{"prog"} << false;
        QTest::newRow("--dev") << QByteArray() << QStringList{"prog", "--dev"} << true;
        QTest::newRow("--DEV") << QByteArray() << QStringList{"prog", "--DEV"} << true;
        QTest::newRow("--develop") << QByteArray() << QStringList{"prog", "--develop"} << false;
    }

    void dev_mode() {
        QFETCH(QByteArray, env_value);
        QFETCH(QStringList, args);
        QFETCH(bool, dev);
        // A fresh TempEnv per row keeps one row's variable from reaching the next.
        TempEnv env;
        if (!env_value.isNull()) env.set_env("CUIVRANE_ENV", env_value);
        decide_dev_mode(args);
        QCOMPARE(is_dev_mode(), dev);
        // In dev mode both the data and the log folder are the dev data folder.
        QCOMPARE(get_data_dir(), dev ? env.dev_data() : env.data_dir());
        QCOMPARE(get_log_dir(), dev ? env.dev_data() : env.log_dir());
    }

    // An empty, unknown or main-like name falls back to seminaires. Names are trimmed and
    // case-insensitive, and dev mode adds "_dev" before ".db".
    void registry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prod_file");
        QTest::addColumn<QString>("dev_file");
        QTest::newRow("default") << QString() << "seminaires.db" << "seminaires_dev.db";
        QTest::newRow("empty") << "" << "seminaires.db" << "seminaires_dev.db";
        QTest::newRow("Main") << "Main" << "seminaires.db" << "seminaires_dev.db";
        QTest::newRow("principale blanks") << " principale " << "seminaires.db" << "seminaires_dev.db";
        QTest::newRow("unknown") << "autre" << "seminaires.db" << "seminaires_dev.db";
        QTest::newRow("INVENTAIRES") << "INVENTAIRES" << "inventaires.db" << "inventaires_dev.db";
        QTest::newRow("plannings") << "plannings" << "plannings.db" << "plannings_dev.db";
        QTest::newRow("commandes") << "commandes" << "commandes.db" << "commandes_dev.db";
        QTest::newRow("haccp") << "haccp" << "haccp.db" << "haccp_dev.db";
    }

    void registry() {
        QFETCH(QString, name);
        QFETCH(QString, prod_file);
        QFETCH(QString, dev_file);
        // Every row is checked in both modes, each with its own TempEnv.
        for (bool dev : {false, true}) {
            TempEnv env;
            decide_dev_mode(dev ? QStringList{"--dev"} : QStringList{});
            // A null name calls the no-argument overload, so that overload is checked to give the
            // same default.
            const QString path = name.isNull() ? get_db_path() : get_db_path(name);
            QCOMPARE(path, (dev ? env.dev_data() : env.data_dir()) + '/' + (dev ? dev_file : prod_file));
            QVERIFY(!QFile::exists(path));  // resolving never opens the file
        }
    }

    void shorthands_and_single_log_line() {
        TempEnv env;
        decide_dev_mode({});
        QStringList lines;
        const int sink = log::add_sink([&](log::Level, const QString& line) { lines << line; });
        // Each shorthand must equal the named call for its database.
        QCOMPARE(get_inventaires_db_path(), get_db_path("inventaires"));
        QCOMPARE(get_plannings_db_path(), get_db_path("plannings"));
        QCOMPARE(get_commandes_db_path(), get_db_path("commandes"));
        QCOMPARE(get_haccp_db_path(), get_db_path("haccp"));
        get_db_path("main");
        get_db_path("seminaires");
        log::remove_sink(sink);
        // main and seminaires both resolve to PRINCIPALE. The line is logged once for it, as for
        // INVENTAIRES, although each path was resolved more than once.
        QCOMPARE(lines.filter("[DB] Mode=PROD | PRINCIPALE => ").size(), 1);
        QCOMPARE(lines.filter("[DB] Mode=PROD | INVENTAIRES => " + env.data_dir() + "/inventaires.db").size(), 1);
    }

    void data_folder_that_cannot_be_created_fails_then_retries() {
        TempEnv env;
        decide_dev_mode({});
        // A file where the data folder's parent should be makes folder creation fail.
        write_file(env.home() + "/.local/share", "a file, not a folder");
        QVERIFY_EXCEPTION_THROWN(get_db_path("haccp"), std::runtime_error);
        QFile::remove(env.home() + "/.local/share");
        // Once the file is gone the next call succeeds, so the failure is not remembered.
        QCOMPARE(get_db_path("haccp"), env.data_dir() + "/haccp.db");
    }

    void create_db_if_not_exists_creates_empty_file_once() {
        TempEnv env;
        QStringList lines;
        const int sink = log::add_sink([&](log::Level, const QString& line) { lines << line; });
        const QString path = env.root() + "/x.db";
        create_db_if_not_exists(path, "x.db");
        QVERIFY(QFile::exists(path));
        create_db_if_not_exists(path, "x.db");
        // A missing parent folder is not created; the call logs an error instead of throwing.
        create_db_if_not_exists(env.root() + "/missing/dir/y.db", "y.db");
        log::remove_sink(sink);
        // The log lines come in call order: created, already existing, then the error.
        QVERIFY(lines.value(0).endsWith("INFO: Base de données 'x.db' créée à " + path));
        QVERIFY(lines.value(1).endsWith("INFO: Base de données 'x.db' déjà existante à " + path));
        QVERIFY(lines.value(2).contains("ERROR: Erreur lors de la création de 'y.db' à "));
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "test_paths.moc"
