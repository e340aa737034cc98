// The users administration's widget-free rules: stored states, the
// at-least-one-administrator repair (read back with the sqlite3 shell),
// imported icon names, initials, last sign-in text and search.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/admin_guard.h"
#include "tabs/temperatures/modules/users_admin_rules.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {
// Reads through the sqlite3 shell helper and trims the trailing newline. A row with several
// columns comes back joined by '|', as in the admin row checked below.
QString db_text(const QString& sql) { return sqlite3_text(get_haccp_db_path(), sql).trimmed(); }
}  // namespace

class UsersAdminRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Each row is a raw SQL literal written into is_active and whether read_admin_rows treats the
    // account as active. NULL counts as active, the text '0', the text ' OFF ' and the integer 0
    // count as inactive, and other text such as 'oui' or 'x' counts as active.
    void stored_state_data() {
        QTest::addColumn<QString>("sql_value");
        QTest::addColumn<bool>("active");
        QTest::newRow("NULL") << "NULL" << true;
        QTest::newRow("'2'") << "'2'" << true;
        QTest::newRow("'0'") << "'0'" << false;
        QTest::newRow("'oui'") << "'oui'" << true;
        // The surrounding blanks show that they are ignored when the stored text is read.
        QTest::newRow("'OFF'") << "' OFF '" << false;
        QTest::newRow("'x'") << "'x'" << true;
        QTest::newRow("0") << "0" << false;
    }
    // What the sqlite3 shell stores is what the list reads.
    void stored_state() {
        QFETCH(QString, sql_value);
        QFETCH(bool, active);
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 id = auth.create_user("marie");
        // The sqlite3 shell writes the literal with its own storage type, so the text '0' and the
        // integer 0 are tested separately.
        QVERIFY(run_sqlite3(get_haccp_db_path(), QStringLiteral("UPDATE haccp_users SET is_active = %1 WHERE id = %2")
                                                     .arg(sql_value)
                                                     .arg(id))
                    .exit_code == 0);
        const QVector<AdminUserRow> rows = read_admin_rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().is_active, active);
    }

    // Active accounts come first. a was created first but is deactivated, so it is listed last,
    // after b and c.
    void rows_list_active_accounts_first() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 a = auth.create_user("a");
        const qint64 b = auth.create_user("b", QString(), QString(), "  ");
        const qint64 c = auth.create_user("c");
        auth.set_user_active(a, false);
        const QVector<AdminUserRow> rows = read_admin_rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, b);
        QCOMPARE(rows[0].display_name, QString("b"));  // blank display name reads as the user name
        QCOMPARE(rows[1].id, c);
        QCOMPARE(rows[2].id, a);
        QVERIFY(!rows[2].is_active);
    }

    // Empty database: "admin" alone holds the administration; an existing
    // account without it: the lowest active id gains it, codes sorted.
    void admin_repair() {
        TempEnv env;
        HaccpAuthManager auth;
        // On an empty database the repair creates "admin" with an empty password hash, is_active
        // 1, and HACCP_ADMIN_USERS as its only permission.
        QCOMPARE(ensure_active_admin(auth), AdminRepair::CreatedAdmin);
        QCOMPARE(db_text("SELECT username, display_name, password_hash, is_active FROM haccp_users"),
                 QString("admin|Administrateur||1"));
        QCOMPARE(db_text("SELECT p.code FROM haccp_user_permissions up JOIN haccp_permissions p ON p.id = "
                         "up.permission_id"),
                 QString("HACCP_ADMIN_USERS"));
        // Once an active admin exists, the repair does nothing and reports None.
        QCOMPARE(ensure_active_admin(auth), AdminRepair::None);
    }

    // ancien holds HACCP_ADMIN_USERS but is inactive, so it does not count. zoe, the lowest active
    // id, gains the code on top of her two existing ones.
    void admin_repair_promotes_the_first_active_account() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 off = auth.create_user("ancien");
        auth.set_user_permissions(off, {"HACCP_ADMIN_USERS"});
        auth.set_user_active(off, false);
        const qint64 first = auth.create_user("zoe", "1234");
        auth.create_user("yann");
        auth.set_user_permissions(first, {"HACCP_SUIVI_VIEW", "HACCP_FRIGO_VIEW"});
        // Inactive holders of the admin code are not counted.
        QCOMPARE(count_active_admins(), 0);
        QCOMPARE(ensure_active_admin(auth), AdminRepair::PromotedFirst);
        QCOMPARE(db_text(QStringLiteral("SELECT group_concat(p.code, ',') FROM (SELECT p.code FROM "
                                        "haccp_user_permissions up JOIN haccp_permissions p ON p.id = up.permission_id "
                                        "WHERE up.user_id = %1 ORDER BY p.code) p")
                             .arg(first)),
                 QString("HACCP_ADMIN_USERS,HACCP_FRIGO_VIEW,HACCP_SUIVI_VIEW"));
        // Promotion leaves zoe's password hash ("1234") in place.
        QVERIFY(!db_text(QStringLiteral("SELECT password_hash FROM haccp_users WHERE id = %1").arg(first)).isEmpty());
        QCOMPARE(count_active_admins(), 1);
        // With an id given, that account is left out of the count; zoe is the only admin, so the
        // count drops to 0.
        QCOMPARE(count_active_admins(first), 0);
    }

    // An inactive "admin" already holds the name: creation fails and says so.
    void admin_repair_with_an_inactive_admin_throws() {
        TempEnv env;
        HaccpAuthManager auth;
        auth.set_user_active(auth.create_user("admin"), false);
        // Creating a second "admin" fails and throws, and the row count stays at 1, so nothing is
        // added.
        QVERIFY_EXCEPTION_THROWN(ensure_active_admin(auth), std::exception);
        QCOMPARE(db_text("SELECT COUNT(*) FROM haccp_users"), QString("1"));
    }

    // A free name is kept as given. On a clash the lowest free _N is appended and the extension
    // becomes .png unless it was webp, which stays as lowercase .webp. For example, Logo.PNG with
    // Logo.PNG and Logo_1.png present becomes Logo_2.png.
    void import_names_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList() << "/x/Logo.PNG" << "Logo.PNG";
        QTest::newRow("first copy") << QStringList{"Logo.PNG"} << "/x/Logo.PNG" << "Logo_1.png";
        QTest::newRow("second copy") << QStringList{"Logo.PNG", "Logo_1.png"} << "/y/Logo.PNG" << "Logo_2.png";
        QTest::newRow("no extension") << QStringList{"photo"} << "/x/photo" << "photo_1.png";
        QTest::newRow("other extension") << QStringList{"a.gif"} << "/x/a.gif" << "a_1.png";
        QTest::newRow("webp kept") << QStringList{"a.WEBP"} << "/x/a.WEBP" << "a_1.webp";
    }
    void import_names() {
        QFETCH(QStringList, present);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Only the existence of a file matters for the clash check, so one byte of content is
        // enough.
        for (const QString& name : present) write_file(dir.path() + "/" + name, "x");
        QCOMPARE(import_target_name(dir.path(), source), expected);
    }

    // Initials take the first letter of the first two words, with a hyphen also splitting words,
    // and are uppercased. A blank display name falls back to the first two characters of the user
    // name, and both empty give "U". The emoji row shows a surrogate pair is kept whole rather
    // than cut in half.
    void initials_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "marie dupont" << "md" << "MD";
        QTest::newRow("hyphen") << "Jean-Paul Martin" << "jp" << "JP";
        QTest::newRow("one word") << "chef" << "c" << "C";
        QTest::newRow("no display name") << "  " << "zoe" << "ZO";
        QTest::newRow("nothing") << "" << "" << "U";
        QTest::newRow("emoji") << "" << QString::fromUtf8("😀b") << QString::fromUtf8("😀B");
    }
    void initials() {
        QFETCH(QString, display);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        QCOMPARE(admin_initials(display, user), expected);
    }

    // Stored times are read as UTC. 07:15 UTC on 12 March is 08:15 in Paris, which is UTC+1 in
    // winter. Empty text gives "Jamais connecté", and text that is not a date is returned
    // unchanged.
    void last_login_text() {
        TempEnv env;
        env.set_env("TZ", "Europe/Paris");
        // tzset makes the C runtime read the new TZ now; without it the old zone could still
        // apply.
        tzset();
        QCOMPARE(admin_last_login(""), QString::fromUtf8("Jamais connecté"));
        QCOMPARE(admin_last_login("2024-03-12 07:15:00"), QString("12/03/2024 08:15"));
        QCOMPARE(admin_last_login("pas une date"), QString("pas une date"));
    }

    void search() {
        // The query is trimmed and matched without regard to case, so " DUP " finds Dupont.
        QVERIFY(admin_search_matches(" DUP ", "Marie Dupont", "marie"));
        QVERIFY(!admin_search_matches(" DUP ", "Chef", "chef"));
        QVERIFY(admin_search_matches("dupont ma", "Marie Dupont", "marie"));  // display name, space, user name
        // A query of blanks only matches every account.
        QVERIFY(admin_search_matches("   ", "x", "y"));
    }
};

QTEST_GUILESS_MAIN(UsersAdminRulesTest)
#include "test_users_admin_rules.moc"
