// The per-user side-menu settings inside settings.json.
#include "base/menu_settings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace cuivrane;

// Settings is parsed from JSON text and dumped back compact, so each test states its input and
// expected result as literal JSON.
class MenuSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // The position comes from ui_by_user.default.menu_position when that value is recognised after
    // trimming and lower-casing, otherwise from the top-level menu_position if recognised,
    // otherwise "left". A ui_by_user or block that is not an object, another user's block, or a
    // non-string value each count as absent.
    void position_reading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QByteArray("{}") << "left";
        QTest::newRow("block wins") << QByteArray(R"({"menu_position":"left","ui_by_user":{"default":{"menu_position":"right"}}})") << "right";
        QTest::newRow("block upper case with blanks") << QByteArray(R"({"ui_by_user":{"default":{"menu_position":"  RIGHT "}}})") << "right";
        QTest::newRow("unknown block value gives way to top level")
            << QByteArray(R"({"menu_position":"bottom","ui_by_user":{"default":{"menu_position":"center"}}})") << "bottom";
        QTest::newRow("unknown everywhere") << QByteArray(R"({"menu_position":"center","ui_by_user":{"default":{"menu_position":"middle"}}})") << "left";
        QTest::newRow("ui_by_user as a list") << QByteArray(R"({"menu_position":"top","ui_by_user":[1,2]})") << "top";
        QTest::newRow("block not an object") << QByteArray(R"({"ui_by_user":{"default":"right"}})") << "left";
        QTest::newRow("other user's block ignored") << QByteArray(R"({"ui_by_user":{"alice":{"menu_position":"right"}}})") << "left";
        QTest::newRow("number") << QByteArray(R"({"menu_position":3})") << "left";
    }
    void position_reading() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(menu_settings::menu_position(Settings::parse(json.toStdString())), expected);
    }

    // Trims and lower-cases; right, top and bottom pass through, while empty or unknown text gives
    // "left".
    void normalize_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "left";
        QTest::newRow("right") << " Right " << "right";
        QTest::newRow("top") << "TOP" << "top";
        QTest::newRow("bottom") << "bottom" << "bottom";
        QTest::newRow("other") << "center" << "left";
    }
    void normalize() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(menu_settings::normalize_position(input), expected);
    }

    // Only a JSON true inside the default block pins the menu; a string is not a boolean and a
    // list block is ignored, both giving false.
    void pinned_reading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent") << QByteArray("{}") << false;
        QTest::newRow("true") << QByteArray(R"({"ui_by_user":{"default":{"menu_pinned":true}}})") << true;
        QTest::newRow("text true is not a boolean") << QByteArray(R"({"ui_by_user":{"default":{"menu_pinned":"false"}}})") << false;
        QTest::newRow("list block") << QByteArray(R"({"ui_by_user":[{"menu_pinned":true}]})") << false;
    }
    void pinned_reading() {
        QFETCH(QByteArray, json);
        QFETCH(bool, expected);
        QCOMPARE(menu_settings::menu_pinned(Settings::parse(json.toStdString())), expected);
    }

    // Keys of the new block are added to the default block without removing its others; other
    // users and top-level keys are left alone.
    void merging_keeps_the_block_and_other_users() {
        Settings s = Settings::parse(
            R"({"theme":"dark","ui_by_user":{"alice":{"menu_pinned":true},"default":{"menu_position":"right","x":1}}})");
        menu_settings::merge_user_block(s, Settings{{"menu_pinned", true}});
        // The exact text also fixes key order: existing keys keep their place and menu_pinned is
        // appended at the end.
        QCOMPARE(s.dump(), std::string(R"({"theme":"dark","ui_by_user":{"alice":{"menu_pinned":true},"default":{"menu_position":"right","x":1,"menu_pinned":true}}})"));
    }

    // A ui_by_user that is not an object is replaced whole by an object holding only the default
    // block.
    void merging_replaces_a_list_by_an_object() {
        Settings s = Settings::parse(R"({"ui_by_user":["junk"]})");
        menu_settings::merge_user_block(s, Settings{{"menu_position", "left"}});
        QCOMPARE(s.dump(), std::string(R"({"ui_by_user":{"default":{"menu_position":"left"}}})"));
    }

    // The older copy lived in the working directory, where another program's
    // settings.json may stand: it is read once, never written.
    void legacy_copy_is_adopted_once_and_never_written_data() {
        // An empty expected_copy means no copy file may exist. Only a recognised menu_position is
        // copied, normalised, and nothing else from the legacy file; a file without it, with an
        // unknown value, not JSON, or a list yields no copy, and an existing copy is never
        // overwritten.
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QByteArray>("existing_copy");
        QTest::addColumn<QByteArray>("expected_copy");  // empty: no copy made
        QTest::newRow("ours") << QByteArray(R"({"menu_position": " Right "})") << QByteArray()
                              << QByteArray("{\n  \"menu_position\": \"right\"\n}");
        QTest::newRow("another program's, with our key") << QByteArray(R"({"editor":{"font":12},"menu_position":"top"})")
                                                         << QByteArray() << QByteArray("{\n  \"menu_position\": \"top\"\n}");
        QTest::newRow("another program's") << QByteArray(R"({"editor":{"font":12}})") << QByteArray() << QByteArray();
        QTest::newRow("unknown value") << QByteArray(R"({"menu_position":"center"})") << QByteArray() << QByteArray();
        QTest::newRow("not JSON") << QByteArray("[core]\nx=1\n") << QByteArray() << QByteArray();
        QTest::newRow("a list") << QByteArray("[1, 2]") << QByteArray() << QByteArray();
        QTest::newRow("copy already there") << QByteArray(R"({"menu_position":"right"})")
                                            << QByteArray(R"({"menu_position":"left"})")
                                            << QByteArray(R"({"menu_position":"left"})");
    }
    void legacy_copy_is_adopted_once_and_never_written() {
        QFETCH(QByteArray, legacy);
        QFETCH(QByteArray, existing_copy);
        QFETCH(QByteArray, expected_copy);
        QTemporaryDir dir;
        const QString legacy_path = dir.filePath(QStringLiteral("settings.json"));
        const QString copy_path = dir.filePath(QStringLiteral("data/side_menu.json"));
        // mkpath first, as the copy lives in a data subfolder that does not exist yet.
        auto write = [](const QString& path, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // An absent file reads as an empty array, the same as an empty file, which is why
        // existence is checked separately below.
        auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        write(legacy_path, legacy);
        if (!existing_copy.isEmpty()) write(copy_path, existing_copy);
        menu_settings::adopt_legacy_copy(copy_path, legacy_path);
        QCOMPARE(read(copy_path), expected_copy);
        QCOMPARE(QFileInfo::exists(copy_path), !expected_copy.isEmpty());
        // In every row the legacy file keeps its exact bytes.
        QCOMPARE(read(legacy_path), legacy);
    }
};

QTEST_GUILESS_MAIN(MenuSettingsTest)
#include "test_menu_settings.moc"
