// The main database's base tables.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

class DbInitTest : public QObject {
    Q_OBJECT
private slots:
    // The tables are listed by rowid, which follows creation order, so the expected list fixes the
    // order init_db creates them in.
    void creates_six_tables_once() {
        TempEnv env;
        init_db();
        const QString path = get_db_path();
        const CommandResult tables =
            run_sqlite3(path, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
        QCOMPARE(QString::fromUtf8(tables.out).split('\n', Qt::SkipEmptyParts),
                 QStringList({"menu", "seminar", "client", "fiches_techniques", "fiche_ingredients", "fiche_photos"}));
        // A byte-identical schema after a second init_db shows a repeated call changes nothing.
        const QByteArray schema = run_sqlite3(path, ".schema").out;
        init_db();
        QCOMPARE(run_sqlite3(path, ".schema").out, schema);
        // group_concat follows the table's column order, so this also fixes the order of the
        // ingredient columns.
        const CommandResult columns = run_sqlite3(path, "SELECT group_concat(name, ',') FROM pragma_table_info('fiche_ingredients')");
        QCOMPARE(columns.out.trimmed(),
                 QByteArray("id,fiche_id,ingredient,quantite,unite,prix_unitaire,unite_prix,rendement_pct,fournisseur,notes"));
    }

    // Tables that already exist with fewer columns keep their own definition, while the tables
    // still missing are created alongside them.
    void existing_tables_are_left_alone() {
        TempEnv env;
        {
            SqliteDb db(get_db_path());
            db.exec("CREATE TABLE client (id INTEGER PRIMARY KEY, groupe TEXT, nom TEXT);"
                    "CREATE TABLE seminar (id INTEGER PRIMARY KEY, client_name TEXT, date TEXT, person_count INTEGER,"
                    " menu_id INTEGER, time_slot TEXT, allergens TEXT)");
        }
        init_db();
        SqliteDb db(get_db_path());
        QCOMPARE(db.column_names("client"), QStringList({"id", "groupe", "nom"}));
        QVERIFY(db.column_names("seminar").contains("allergens"));
        QVERIFY(db.table_exists("fiche_photos"));
        db.run("INSERT INTO client (groupe) VALUES (NULL)");  // still nullable
    }

    // A sheet inserted with only its name and timestamps receives the schema's default values; its
    // ingredient and photo rows are then removed with it.
    void defaults_and_cascade() {
        TempEnv env;
        init_db();
        SqliteDb db(get_db_path(), SqliteDb::Options{5000, true, false});
        db.run("INSERT INTO fiches_techniques (nom, created_at, updated_at) VALUES (?, ?, ?)", QString("Tarte"),
               QString("2026-01-01 10:00:00"), QString("2026-01-01 10:00:00"));
        const qint64 fiche = db.last_insert_id();
        auto sheet = db.query("SELECT type, portions, difficulte, tva_pct, chef, notes FROM fiches_techniques WHERE id=?", fiche);
        QVERIFY(sheet.step());
        QCOMPARE(sheet.text(0), QString("Plat"));
        QCOMPARE(sheet.integer(1), 1);
        QCOMPARE(sheet.text(2), QString("Facile"));
        QCOMPARE(sheet.real(3), 10.0);
        // The chef default is an empty string rather than NULL, since text() compares against "".
        QCOMPARE(sheet.text(4), QString(""));
        db.run("INSERT INTO fiche_ingredients (fiche_id, ingredient) VALUES (?, ?)", fiche, QString("Farine"));
        auto line = db.query("SELECT quantite, unite, prix_unitaire, unite_prix, rendement_pct FROM fiche_ingredients");
        QVERIFY(line.step());
        // An ingredient line given only its name defaults to a quantity of 0 in grams, priced per
        // kilogram at a yield of 100 percent.
        QCOMPARE(line.real(0), 0.0);
        QCOMPARE(line.text(1), QString("g"));
        QCOMPARE(line.text(3), QString("kg"));
        QCOMPARE(line.real(4), 100.0);
        db.run("INSERT INTO fiche_photos (fiche_id, image_path, created_at) VALUES (?, 'a.png', 'now')", fiche);
        // Deleting the sheet must leave no ingredient or photo row behind; both counts drop from
        // one to zero.
        db.run("DELETE FROM fiches_techniques WHERE id=?", fiche);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM fiche_ingredients")->toInt(), 0);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM fiche_photos")->toInt(), 0);
    }

    // A file that is no database (damaged, or replaced by another program) is
    // named in a French message and left byte for byte as it was.
    void unusable_file_raises_in_french_and_is_left_alone() {
        TempEnv env;
        // 4096 bytes of 'x' do not form a valid database file, so opening it must fail.
        const QByteArray junk(4096, 'x');
        write_file(get_db_path(), junk);
        QString message;
        try {
            init_db();
        } catch (const std::runtime_error& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QStringLiteral("n’est pas une base de données")), qPrintable(message));
        QVERIFY2(message.contains(get_db_path()), qPrintable(message));
        // The message must be the French explanation naming the path, not a raw error text
        // starting with "SQL".
        QVERIFY2(!message.startsWith(QStringLiteral("SQL")), qPrintable(message));
        QFile file(get_db_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The damaged file must not be recreated or overwritten while init_db fails.
        QCOMPARE(file.readAll(), junk);
    }
};

QTEST_GUILESS_MAIN(DbInitTest)
#include "test_db_init.moc"
