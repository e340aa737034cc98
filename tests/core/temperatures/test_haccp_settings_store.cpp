// The HACCP settings table: value encoding, migration of older tables,
// fallback reading and failed saves.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/auth.h"
#include "tabs/temperatures/settings_store.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Json = HaccpSettings;

namespace {

// Collects log lines for the lifetime of the object.
struct LogCapture {
    // Each formatted line the sink receives while this object lives, in the order it arrives.
    QStringList lines;
    // The id that add_sink returns; the destructor needs it to detach the sink.
    int handle;
    LogCapture() {
        // The lambda captures this, so the sink must be removed before the object dies; the
        // destructor does that.
        handle = log::add_sink([this](log::Level, const QString& formatted) { lines << formatted; });
    }
    ~LogCapture() { log::remove_sink(handle); }
    // Matches a substring of any captured line, so a test can look for a message prefix without
    // knowing the rest of the line.
    bool contains(const QString& text) const {
        for (const QString& line : lines)
            if (line.contains(text)) return true;
        return false;
    }
};

// Reads a query result as text straight from the database file through sqlite3_text rather than
// through the store, so tests see the bytes that are really stored.
QString sql_one(const QString& db, const QString& sql) { return sqlite3_text(db, sql); }

}  // namespace

class HaccpSettingsStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Constructing a store on a fresh TempEnv is enough to create both tables; their names come
    // back sorted and comma-joined, so the table order does not matter.
    void new_database_loads_empty_and_has_both_tables() {
        TempEnv env;
        HaccpSettingsStore store;
        QCOMPARE(store.db_path(), get_haccp_db_path());
        QCOMPARE(store.load(), Json::object());
        QCOMPARE(sql_one(get_haccp_db_path(),
                         "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='table' "
                         "AND name LIKE 'haccp%' ORDER BY name)"),
                 QString("haccp_settings,haccp_users"));
    }

    // Each row is one value saved under key "k", the exact text it must leave in the table, and
    // what load returns. Strings are stored without their quotes, so "\"300\"" becomes the text
    // 300 and loads back as the number 300, and "\"true\"" loads back as true. Text that does not
    // parse as JSON, such as abc, stays a string.
    void values_round_trip_data() {
        QTest::addColumn<QByteArray>("value");    // what is saved, as JSON
        QTest::addColumn<QString>("stored");      // the text in the table
        QTest::addColumn<QByteArray>("loaded");   // what load gives back, as JSON
        QTest::newRow("whole number") << QByteArray("300") << "300" << QByteArray("300");
        QTest::newRow("negative number") << QByteArray("-5") << "-5" << QByteArray("-5");
        QTest::newRow("real number") << QByteArray("1.5") << "1.5" << QByteArray("1.5");
        QTest::newRow("text that looks like a number") << QByteArray("\"300\"") << "300" << QByteArray("300");
        QTest::newRow("plain text") << QByteArray("\"abc\"") << "abc" << QByteArray("\"abc\"");
        QTest::newRow("empty text") << QByteArray("\"\"") << "" << QByteArray("\"\"");
        // "{abc" is not valid JSON once unquoted, so load keeps it as the string it was.
        QTest::newRow("broken JSON text") << QByteArray("\"{abc\"") << "{abc" << QByteArray("\"{abc\"");
        QTest::newRow("true") << QByteArray("true") << "true" << QByteArray("true");
        QTest::newRow("text true") << QByteArray("\"true\"") << "true" << QByteArray("true");
        QTest::newRow("null") << QByteArray("null") << "null" << QByteArray("null");
        QTest::newRow("accented text") << QByteArray("\"Chambre froide n°2 — crème\"")
                                       << QString::fromUtf8("Chambre froide n°2 — crème")
                                       << QByteArray("\"Chambre froide n°2 — crème\"");
        // The stored text keeps the given key order and uses ", " and ": " separators, with
        // accents left unescaped; load is compared as a JSON value, so key order does not matter
        // there.
        QTest::newRow("mapping") << QByteArray(R"({"seuil":3.5,"actif":true,"nom":"Frigo é","vide":{}})")
                                 << QString::fromUtf8(R"({"seuil": 3.5, "actif": true, "nom": "Frigo é", "vide": {}})")
                                 << QByteArray(R"({"seuil":3.5,"actif":true,"nom":"Frigo é","vide":{}})");
        // (no raw strings with escaped quotes here: moc misreads them)
        QTest::newRow("list") << QByteArray("[1,\"deux\",[3],{\"q\":\"\\\"x\\\"\"},null]")
                              << QString("[1, \"deux\", [3], {\"q\": \"\\\"x\\\"\"}, null]")
                              << QByteArray("[1,\"deux\",[3],{\"q\":\"\\\"x\\\"\"},null]");
    }

    void values_round_trip() {
        QFETCH(QByteArray, value);
        QFETCH(QString, stored);
        QFETCH(QByteArray, loaded);
        TempEnv env;
        HaccpSettingsStore store;
        // Json::parse turns the row's JSON into the single value saved under "k".
        store.save(Json{{"k", Json::parse(value.toStdString())}});
        // hex() tells an empty text from NULL and shows the exact bytes.
        QCOMPARE(sql_one(store.db_path(), "SELECT typeof(value) || ':' || hex(value) FROM haccp_settings WHERE key='k'"),
                 QString("text:") + QString::fromLatin1(stored.toUtf8().toHex().toUpper()));
        // The comparison is between parsed JSON values, so it checks the decoding rule rather than
        // the text layout.
        QCOMPARE(store.load().at("k"), Json::parse(loaded.toStdString()));
    }

    // The Python script reads the raw column, decodes it with json.loads and checks two things:
    // nested values survive, and json.dumps(ensure_ascii=False) of the result gives back exactly
    // the stored text, layout and accents included.
    void python_json_reads_and_writes_the_same_text() {
        TempEnv env;
        HaccpSettingsStore store;
        store.save(Json{{"zones", Json::parse(R"({"Frigo 1": {"min": 0, "max": 3.5, "notes": ["Crème", "Œufs"]},
                                                    "Congélateur": {"min": -25, "max": -18, "actif": false}})")}});
        const CommandResult r = run_python(
            "import sqlite3,sys,json\n"
            "raw=sqlite3.connect(sys.argv[1]).execute(\"SELECT value FROM haccp_settings WHERE key='zones'\").fetchone()[0]\n"
            "v=json.loads(raw)\n"
            "assert v['Congélateur']['min']==-25 and v['Frigo 1']['notes'][1]=='Œufs', v\n"
            "assert json.dumps(v, ensure_ascii=False)==raw, (json.dumps(v, ensure_ascii=False), raw)\n",
            {store.db_path()});
        // A failed assertion makes the script exit non-zero, and its stderr becomes the failure
        // message.
        QVERIFY2(r.exit_code == 0, r.err.constData());
    }

    // A save merges into the table: keys left out of a later save keep their old values, and an
    // empty object adds no row, so exactly 2 rows remain.
    void save_keeps_missing_keys_and_empty_writes_nothing() {
        TempEnv env;
        HaccpSettingsStore store;
        store.save(Json{{"auto_logout_seconds", 300}, {"theme_haccp", "clair"}});
        store.save(Json{{"auto_logout_seconds", 120}});
        store.save(Json::object());
        const Json loaded = store.load();
        QCOMPARE(loaded.at("auto_logout_seconds"), Json(120));
        QCOMPARE(loaded.at("theme_haccp"), Json("clair"));
        QCOMPARE(sql_one(store.db_path(), "SELECT COUNT(*) FROM haccp_settings"), QString("2"));
    }

    // Each row names the columns of an older settings table and the column that holds the values.
    // The last row has both data and json, and json must win.
    void older_value_column_is_migrated_data() {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("source");
        QTest::newRow("json") << "json TEXT" << "json";
        QTest::newRow("data") << "data TEXT" << "data";
        QTest::newRow("val") << "val TEXT" << "val";
        QTest::newRow("content") << "content TEXT" << "content";
        QTest::newRow("json preferred over data") << "data TEXT, json TEXT" << "json";
    }

    void older_value_column_is_migrated() {
        QFETCH(QString, columns);
        QFETCH(QString, source);
        TempEnv env;
        const QString path = get_haccp_db_path();
        {
            SqliteDb db(path);
            db.exec("CREATE TABLE haccp_settings (key TEXT PRIMARY KEY, " + columns + ")");
            // Only the source column is filled, so after migration the value column can only hold
            // what came from that column.
            db.run("INSERT INTO haccp_settings (key, " + source + ") VALUES ('auto_logout_seconds', '300'), "
                   "('zones', '{\"a\": [1, 2]}')");
            // In the two-column row, data gets a different value ('999'), so the checks below fail
            // if data were copied instead of json.
            if (columns.contains("data") && source != "data") db.run("UPDATE haccp_settings SET data = '999'");
        }
        // The schema step must move the old text unchanged into value; '300' is still the text
        // 300.
        ensure_haccp_schema(path);
        QCOMPARE(sql_one(path, "SELECT value FROM haccp_settings WHERE key='auto_logout_seconds'"), QString("300"));
        // On load, the migrated text is decoded: '300' becomes the number 300 and the zones text
        // becomes an object.
        const Json loaded = HaccpSettingsStore(path).load();
        QCOMPARE(loaded.at("auto_logout_seconds"), Json(300));
        QCOMPARE(loaded.at("zones"), Json::parse(R"({"a":[1,2]})"));
    }

    // The schema step must be idempotent: a second run leaves the sqlite3 shell's .schema output
    // byte for byte the same.
    void schema_step_twice_changes_nothing() {
        TempEnv env;
        const QString path = get_haccp_db_path();
        ensure_haccp_schema(path);
        const QByteArray schema = run_sqlite3(path, ".schema").out;
        QVERIFY(!schema.isEmpty());
        ensure_haccp_schema(path);
        QCOMPARE(run_sqlite3(path, ".schema").out, schema);
    }

    void both_schema_steps_give_every_users_column_data() {
        QTest::addColumn<bool>("settings_first");
        QTest::newRow("settings step first") << true;
        QTest::newRow("accounts step first") << false;
    }

    // ensure_haccp_schema and haccp::ensure_schema both shape haccp_users. In either order the
    // table must end with the same eleven columns; the list is sorted, so the order in which
    // columns were added does not matter.
    void both_schema_steps_give_every_users_column() {
        QFETCH(bool, settings_first);
        TempEnv env;
        if (settings_first) ensure_haccp_schema();
        haccp::ensure_schema();
        if (!settings_first) ensure_haccp_schema();
        SqliteDb db(get_haccp_db_path());
        QStringList columns = db.column_names("haccp_users");
        columns.sort();
        QCOMPARE(columns, QStringList({"created_at", "display_name", "icon", "icon_path", "id", "is_active", "last_login",
                                       "password_hash", "permissions_json", "pin_only", "username"}));
    }

    void older_users_table_with_rows_gains_its_columns() {
        TempEnv env;
        const QString path = get_haccp_db_path();
        {
            SqliteDb db(path);
            // An older users table with only id and username, plus one row, checks that adding
            // columns works on a table that already holds data.
            db.exec("CREATE TABLE haccp_users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE);"
                    "INSERT INTO haccp_users (username) VALUES ('ancien')");
        }
        ensure_haccp_schema(path);
        HaccpAuthManager manager;
        QVERIFY(SqliteDb(path).column_names("haccp_users").contains("created_at"));
        // The old account keeps working (NULL is_active counts as active) and
        // a new one is stamped although the added column has no default.
        QCOMPARE(manager.list_users().size(), 1);
        // The old row has no password set, so it is authenticated with an empty secret and no id.
        QVERIFY(manager.authenticate(std::nullopt, "ancien", "").has_value());
        const qint64 id = manager.create_user("nouveau", "1234");
        QVERIFY(!sql_one(path, QString("SELECT created_at FROM haccp_users WHERE id=%1").arg(id)).isEmpty());
    }

    // Here haccp_settings is a view over a table whose value column is json, so the ALTER in the
    // schema step fails. load's normal read fails too, and the fallback still reads the key/json
    // pairs.
    void unreadable_table_falls_back_to_a_plain_read() {
        TempEnv env;
        const QString path = get_haccp_db_path();
        {
            // A view cannot be altered: the schema step fails on it, the plain read does not.
            SqliteDb db(path);
            db.exec("CREATE TABLE old_settings (key TEXT, json);"
                    "INSERT INTO old_settings VALUES ('auto_logout_seconds', '300'), ('nom', 'Cuisine'), ('n', 42);"
                    "CREATE VIEW haccp_settings AS SELECT key, json FROM old_settings");
        }
        // The capture starts before the store is built because the schema failure is logged by the
        // constructor.
        LogCapture log;
        HaccpSettingsStore store(path);
        QVERIFY(log.contains("[HACCP] ensure_haccp_schema() échoué"));
        const Json loaded = store.load();
        QVERIFY(log.contains("[HACCP] load() settings échoué"));
        // The fallback decodes values the same way: the text '300' becomes the number 300,
        // 'Cuisine' stays a string, and the stored integer 42 stays 42.
        QCOMPARE(loaded, Json({{"auto_logout_seconds", 300}, {"nom", "Cuisine"}, {"n", 42}}));
    }

    // 4096 bytes of 'x' are not an SQLite database. The constructor and load swallow the error,
    // and load returns an empty object, while save throws HaccpSettingsError and logs the failure.
    void unusable_file_loads_empty_and_refuses_saves() {
        TempEnv env;
        const QString path = get_haccp_db_path();
        write_file(path, QByteArray(4096, 'x'));
        HaccpSettingsStore store(path);  // does not throw
        QCOMPARE(store.load(), Json::object());
        LogCapture log;
        QVERIFY_EXCEPTION_THROWN(store.save(Json{{"a", 1}}), HaccpSettingsError);
        QVERIFY(log.contains("[HACCP] save() settings failed"));
    }

    void failed_save_keeps_nothing_of_it() {
        TempEnv env;
        HaccpSettingsStore store;
        store.save(Json{{"a", 1}});
        // The trigger aborts only the insert of key 'refuse', after "a" and "b" may already have
        // been written.
        SqliteDb(store.db_path())
            .exec("CREATE TRIGGER refuse BEFORE INSERT ON haccp_settings WHEN NEW.key = 'refuse' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_EXCEPTION_THROWN(store.save(Json{{"a", 2}, {"b", 3}, {"refuse", 4}}), HaccpSettingsError);
        // Only the earlier "a": 1 survives: "a" is not 2 and "b" is absent, so a save writes all
        // of its keys or none.
        QCOMPARE(store.load(), Json({{"a", 1}}));
        // A JSON array has no keys to store, and save refuses it with the same error.
        QVERIFY_EXCEPTION_THROWN(store.save(Json::array({1, 2})), HaccpSettingsError);
    }
};

QTEST_GUILESS_MAIN(HaccpSettingsStoreTest)
#include "test_haccp_settings_store.moc"
