// HACCP accounts and sign-in, with Python's hashlib and bcrypt as peers.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/auth.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QtTest>
#include <sqlite3.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Python's verdict on our stored forms: one line "ok" per (code, form) pair.
const char* kPythonCheck =
    "import sys,hashlib,re\n"
    "for code,form in zip(sys.argv[1::2], sys.argv[2::2]):\n"
    "    m=re.fullmatch(r'pbkdf2_sha256\\$(\\d+)\\$([0-9a-f]{32})\\$([0-9a-f]{64})', form)\n"
    "    assert m, form\n"
    "    it,salt,key=int(m[1]),bytes.fromhex(m[2]),m[3]\n"
    "    assert it==200000, it\n"
    "    assert hashlib.pbkdf2_hmac('sha256', code.encode(), salt, it).hex()==key, code\n"
    "    print('ok')\n";

// Builds a stored form the way Python's hashlib does, independently of our own hashing: a fresh
// 16-byte random salt, the given iteration count, and the layout
// pbkdf2_sha256$count$salt-hex$key-hex. qFatal stops the whole run if Python fails. trimmed()
// drops the newline that print adds.
QString python_pbkdf2_form(const QString& code, int iterations) {
    const CommandResult r = run_python(
        "import sys,os,hashlib\n"
        "salt=os.urandom(16); it=int(sys.argv[2])\n"
        "print('pbkdf2_sha256$%d$%s$%s' % (it, salt.hex(), hashlib.pbkdf2_hmac('sha256', sys.argv[1].encode(), salt, it).hex()))",
        {code, QString::number(iterations)});
    if (r.exit_code != 0) qFatal("python failed: %s", r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}

// Builds a bcrypt form with the Python bcrypt module. The prefix is passed without dollar signs,
// such as "2b". The default cost of 4 is the lowest the module allows, so each hash stays fast.
QString python_bcrypt_form(const QString& code, const QByteArray& prefix, int rounds = 4) {
    const CommandResult r = run_python(
        "import sys,bcrypt\n"
        "print(bcrypt.hashpw(sys.argv[1].encode(), bcrypt.gensalt(rounds=int(sys.argv[3]), "
        "prefix=sys.argv[2].encode())).decode())",
        {code, QString::fromLatin1(prefix), QString::number(rounds)});
    if (r.exit_code != 0) qFatal("python failed: %s", r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}

// Writes password_hash and pin_only straight into the table without going through
// HaccpAuthManager. This lets a test put forms and flag combinations there that the manager would
// never write itself.
void store_form(qint64 id, const QString& form, bool pin_only) {
    SqliteDb(get_haccp_db_path()).run("UPDATE haccp_users SET password_hash = ?, pin_only = ? WHERE id = ?", form,
                                      pin_only, id);
}

// Reads the raw stored form back. Dereferencing the scalar result assumes the id names an existing
// row.
QString stored_form(qint64 id) {
    return SqliteDb(get_haccp_db_path()).scalar("SELECT password_hash FROM haccp_users WHERE id = ?", id)->toString();
}

// Signs in by id only, with a null name, and reports only whether a session came back.
bool signs_in(const HaccpAuthManager& m, qint64 id, const QString& code) {
    return m.authenticate(id, QString(), code).has_value();
}

// Keeps the order of the given list, so comparisons against this also check the order of the
// listing.
QStringList usernames(const QVector<HaccpUser>& users) {
    QStringList names;
    for (const HaccpUser& u : users) names << u.username;
    return names;
}

}  // namespace

// Each slot that touches the database opens a TempEnv first, before any HaccpAuthManager or direct
// SqliteDb access.
class HaccpAuthTest : public QObject {
    Q_OBJECT
private slots:
    // Qt runs cleanup after every test function. This drops the fixed clock set in
    // sign_in_stamps_last_login so later tests see real time again.
    void cleanup() { clock::testing::clear(); }

    // Codes are stored through create_user and then checked by Python, which also asserts the
    // 200000 round count.
    void python_checks_our_stored_codes() {
        TempEnv env;
        HaccpAuthManager m;
        const QStringList codes = {"1234", QString::fromUtf8("Crème brûlée 42")};
        QStringList args;
        for (const QString& code : codes) {
            // args grows by two per loop, so the names come out as "u0" and then "u2". The code is
            // padded with blanks, and Python hashes it unpadded, so the stored form must be of the
            // trimmed code.
            const qint64 id = m.create_user("u" + QString::number(args.size()), " " + code + " ");
            args << code << stored_form(id);
        }
        // The two stored forms differ, since both the codes and the random salts differ.
        QVERIFY(args[1] != args[3]);
        const CommandResult r = run_python(kPythonCheck, args);
        QVERIFY2(r.exit_code == 0, r.err.constData());
        // kPythonCheck prints exactly one "ok" per pair it accepts, so two pairs give two lines.
        QCOMPARE(r.out, QByteArray("ok\nok\n"));
    }

    // Round counts other than the 200000 that new forms use, to show that a foreign count is read
    // from the form itself.
    void python_codes_verify_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("iterations");
        QTest::newRow("PIN, 1000 rounds") << "2580" << 1000;
        QTest::newRow("PIN, 200000 rounds") << "090807" << 200000;
        QTest::newRow("older password, 50000 rounds") << QString::fromUtf8("Sécurité 1er") << 50000;
    }

    void python_codes_verify() {
        QFETCH(QString, code);
        QFETCH(int, iterations);
        TempEnv env;
        HaccpAuthManager m;
        const qint64 id = m.create_user("chef");
        const QString form = python_pbkdf2_form(code, iterations);
        // The pin_only flag follows the PIN rule: true for "2580" and "090807", false for the
        // password with letters and a space.
        store_form(id, form, haccp::is_valid_pin(code));
        QVERIFY(signs_in(m, id, code));
        // Blanks around the typed code are trimmed before it is checked.
        QVERIFY(signs_in(m, id, " " + code + "\t"));
        QVERIFY(!signs_in(m, id, code + "0"));
        // An account that has a form refuses empty input.
        QVERIFY(!signs_in(m, id, ""));
        QCOMPARE(stored_form(id), form);  // other round counts are kept as they are
    }

    void bcrypt_codes_verify_and_are_rewritten_data() {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("pin_only");
        QTest::newRow("$2b$ PIN") << QByteArray("2b") << "4321" << true;
        QTest::newRow("$2a$ PIN") << QByteArray("2a") << "987654" << true;
        QTest::newRow("$2y$ older password") << QByteArray("2y") << QString::fromUtf8("Mot de passe é") << false;
    }

    void bcrypt_codes_verify_and_are_rewritten() {
        QFETCH(QByteArray, prefix);
        QFETCH(QString, code);
        QFETCH(bool, pin_only);
        TempEnv env;
        HaccpAuthManager m;
        const qint64 id = m.create_user("chef");
        // The Python module only makes $2a$ and $2b$; $2y$ is the same algorithm under another name.
        QString form = python_bcrypt_form(code, prefix == "2y" ? QByteArray("2b") : prefix);
        // Replacing the first four characters swaps exactly the "$2b$" head for "$2y$". The salt
        // and hash after it stay as they were.
        if (prefix == "2y") form.replace(0, 4, "$2y$");
        QVERIFY(form.startsWith("$" + QString::fromLatin1(prefix) + "$"));
        store_form(id, form, pin_only);

        // A wrong code is refused, and the failed attempt leaves the bcrypt form untouched, as the
        // next check confirms.
        QVERIFY(!signs_in(m, id, pin_only ? "1111" : "mauvais"));
        QCOMPARE(stored_form(id), form);

        // A successful sign-in with a padded code rewrites the stored bcrypt form into a PBKDF2
        // form with 200000 rounds.
        const auto session = m.authenticate(id, QString(), " " + code + " ");
        QVERIFY(session.has_value());
        const QString rewritten = stored_form(id);
        QVERIFY2(rewritten.startsWith("pbkdf2_sha256$200000$"), qPrintable(rewritten));
        // Python confirms the rewritten form is of the trimmed code, not of the padded input.
        const CommandResult r = run_python(kPythonCheck, {code, rewritten});
        QVERIFY2(r.exit_code == 0, r.err.constData());
        QCOMPARE(m.is_password_numeric(id), pin_only);  // left as it was

        // Once rewritten, the form is stable: a further good or bad sign-in leaves it exactly as
        // it was.
        QVERIFY(signs_in(m, id, code));
        QVERIFY(!signs_in(m, id, pin_only ? "1111" : "mauvais"));
        QCOMPARE(stored_form(id), rewritten);
    }

    // The rule under test: after trimming blanks, only ASCII 0 to 9 count as digits, and lengths 4
    // and 6 pass while 3 and 7 fail.
    void pin_rule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four digits") << "1234" << true;
        QTest::newRow("six digits") << "000000" << true;
        QTest::newRow("blanks around") << " \t1234\n" << true;
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("seven digits") << "1234567" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "      " << false;
        QTest::newRow("letter inside") << "12a4" << false;
        QTest::newRow("blank inside") << "12 34" << false;
        QTest::newRow("sign") << "+1234" << false;
        // These rows show that digits from other scripts, full-width digits and superscripts are
        // all refused.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤") << false;
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３４") << false;
        QTest::newRow("superscript digits") << QString::fromUtf8("²²²²") << false;
    }

    // The rule is a free function, so this test needs no database.
    void pin_rule() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(haccp::is_valid_pin(text), valid);
    }

    // hash_password needs no database, which is why this data function opens no TempEnv. Splitting
    // on '$' gives four parts: algorithm, count, salt and key.
    void stored_form_parser_data() {
        // The fields of a valid form for "2580" with 1000 rounds, altered per row.
        const QString valid = haccp::hash_password("2580", 1000);
        const QStringList p = valid.split('$');
        QCOMPARE(p.size(), 4);
        const QString salt = p[2], key = p[3];
        // Reassembles a form from the altered parts, always under the pbkdf2_sha256 tag.
        const auto form = [&](const QString& iterations, const QString& s, const QString& k) {
            return "pbkdf2_sha256$" + iterations + "$" + s + "$" + k;
        };
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("matches");
        // The sign-in trims the stored form first; only the line-break row differs.
        QTest::newRow("valid") << valid << true;
        // The count is read as a number, so "0001000" means 1000 and the key still matches.
        QTest::newRow("count with leading zeros") << form("0001000", salt, key) << true;
        // Hex fields must be lower-case. Changing only the case of the salt or the key is enough
        // to be refused.
        QTest::newRow("upper-case salt") << form("1000", salt.toUpper(), key) << false;
        QTest::newRow("upper-case key") << form("1000", salt, key.toUpper()) << false;
        // A salt of 31 characters or a key of 63 cannot be whole bytes. A key of 62 characters is
        // even but shorter than the 64 a SHA-256 key gives.
        QTest::newRow("odd-length salt") << form("1000", salt.left(31), key) << false;
        QTest::newRow("odd-length key") << form("1000", salt, key.left(63)) << false;
        QTest::newRow("short key") << form("1000", salt, key.left(62)) << false;
        QTest::newRow("empty salt") << form("1000", "", key) << false;
        // The count must be a positive number that fits: zero, empty, negative and overflowing
        // counts are all refused.
        QTest::newRow("zero count") << form("0", salt, key) << false;
        QTest::newRow("empty count") << form("", salt, key) << false;
        QTest::newRow("negative count") << form("-1000", salt, key) << false;
        QTest::newRow("overflowing count") << form("99999999999999999999999999", salt, key) << false;
        // One round past PBKDF2_MAX_ITERATIONS is enough to be refused.
        QTest::newRow("count above the bound") << form(QString::number(haccp::PBKDF2_MAX_ITERATIONS + 1), salt, key)
                                               << false;
        // The leading character is a full-width digit, so even a digit count that looks right is
        // refused when it is not ASCII.
        QTest::newRow("non-ASCII digit in count") << form(QString::fromUtf8("１000"), salt, key) << false;
        // The trailing "$00" makes five fields instead of four.
        QTest::newRow("extra field") << valid + "$00" << false;
        // verify_password refuses this form itself. The sign-in trims the form first, so in
        // stored_form_parser this row alone expects the sign-in to succeed.
        QTest::newRow("trailing line break") << valid + "\n" << false;
        // The copy leaves valid unchanged. Salt and key are lower-case hex and so cannot contain
        // "sha256", which means only the algorithm tag changes.
        QTest::newRow("other algorithm") << QString(valid).replace("sha256", "sha1") << false;
        // This row is also the one that ends stored_form_parser early, since a blank form means no
        // code.
        QTest::newRow("blank") << "   " << false;
        // Has the bcrypt head but far too little after it.
        QTest::newRow("malformed bcrypt") << "$2b$04$short" << false;
        // Costs above the bound are refused unread: cost 31 would run for days.
        QTest::newRow("bcrypt cost above the bound")
            << python_bcrypt_form("2580", "2b", haccp::BCRYPT_MAX_COST + 1) << false;
        // Seven characters of head plus 53 gives the 60-character bcrypt length, so only the cost
        // of 31 can cause the refusal.
        QTest::newRow("bcrypt cost 31") << "$2b$31$" + QString(53, QLatin1Char('a')) << false;
        // Cost 20 is refused too, so BCRYPT_MAX_COST lies below 20.
        QTest::newRow("bcrypt cost 20") << "$2a$20$" + QString(53, QLatin1Char('a')) << false;
        // The cost must be written as two digits; "4" alone is refused.
        QTest::newRow("bcrypt cost not two digits") << "$2b$4$" + QString(53, QLatin1Char('a')) << false;
        // A crypt scheme other than bcrypt or PBKDF2 is refused.
        QTest::newRow("other crypt scheme") << "$1$abcdefgh$0123456789abcdefghijkl" << false;
    }

    // Each form is judged twice: once by verify_password directly and once through the sign-in,
    // where it is read from the table.
    void stored_form_parser() {
        QFETCH(QString, stored);
        QFETCH(bool, matches);
        QCOMPARE(haccp::verify_password("2580", stored), matches);
        // Through the sign-in too, where the form comes from the table.
        TempEnv env;
        HaccpAuthManager m;
        const qint64 id = m.create_user("chef");
        // The account is flagged PIN-only, and "2580" passes the PIN rule, so only the stored form
        // can decide the outcome.
        store_form(id, stored, true);
        // An account with a blank form accepts any input, so comparing against matches would be
        // meaningless for that row.
        if (stored.trimmed().isEmpty()) return;  // a blank form is an account without code
        QCOMPARE(signs_in(m, id, "2580"), matches || QTest::currentDataTag() == QLatin1String("trailing line break"));
    }

    // Each row gives a code, the account state it should produce, and the inputs that must be
    // accepted or refused.
    void code_rule_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("has_code");
        QTest::addColumn<bool>("pin_only");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QStringList>("refused");
        // The code is stored trimmed and counts as a PIN. " 1234 5" trims to "1234 5", which is
        // refused.
        QTest::newRow("PIN with blanks") << " 1234 " << true << true << QStringList{"1234", " 1234 "}
                                         << QStringList{"12345", "abcd", "", " 1234 5"};
        // Seven digits make a code but not a PIN, so pin_only is false and the account needs a PIN
        // upgrade.
        QTest::newRow("seven digits") << "1234567" << true << false << QStringList{"1234567"}
                                      << QStringList{"1234", "123456"};
        // Codes are case-sensitive: "ABC123" does not match "abc123".
        QTest::newRow("letters and digits") << "abc123" << true << false << QStringList{"abc123", " abc123 "}
                                            << QStringList{"ABC123", ""};
        // A blank code means no code at all, so any input signs in, even a valid-looking PIN.
        QTest::newRow("blank code") << "   " << false << false << QStringList{"", "n'importe quoi", "1234"}
                                    << QStringList{};
        QTest::newRow("no code") << QString() << false << false << QStringList{""} << QStringList{};
    }

    // The same code reaches one account through create_user and another through set_pin, replacing
    // "ancien code". Both must end in the same state.
    void code_rule() {
        QFETCH(QString, code);
        QFETCH(bool, has_code);
        QFETCH(bool, pin_only);
        QFETCH(QStringList, accepted);
        QFETCH(QStringList, refused);
        TempEnv env;
        HaccpAuthManager m;
        const qint64 created = m.create_user("creee", code);
        const qint64 changed = m.create_user("changee", "ancien code");
        m.set_pin(changed, code);
        for (const qint64 id : {created, changed}) {
            // Index 0 is the first-created account, even though "changee" sorts before "creee".
            // The test therefore relies on active accounts being listed in creation order.
            const HaccpUser user = m.list_users_all().at(id == created ? 0 : 1);
            QCOMPARE(user.id, id);
            QCOMPARE(user.has_password, has_code);
            // An account without a code has an empty hash, never a null one.
            QCOMPARE(user.password_hash.isEmpty(), !has_code);
            QVERIFY(!user.password_hash.isNull());
            QCOMPARE(user.pin_only, pin_only);
            QCOMPARE(user.password_is_numeric, pin_only);
            QCOMPARE(m.is_password_numeric(id), pin_only);
            // An upgrade is asked for only when there is a code and it is not a PIN.
            QCOMPARE(m.needs_pin_upgrade(id), has_code && !pin_only);
            for (const QString& input : accepted) QVERIFY2(signs_in(m, id, input), qPrintable(input));
            for (const QString& input : refused) QVERIFY2(!signs_in(m, id, input), qPrintable(input));
        }
    }

    // "abcd" and "123" are stored as ordinary forms. Re-storing the same form only flips the
    // PIN-only flag on.
    void pin_account_refuses_other_input_unchecked() {
        TempEnv env;
        HaccpAuthManager m;
        // Stored forms that the code check would accept, on accounts flagged
        // as PIN accounts: only the PIN rule can refuse them.
        const qint64 letters = m.create_user("lettres", "abcd");
        const qint64 short_pin = m.create_user("court", "123");
        store_form(letters, stored_form(letters), true);
        store_form(short_pin, stored_form(short_pin), true);
        QVERIFY(!signs_in(m, letters, "abcd"));
        QVERIFY(!signs_in(m, short_pin, "123"));
        // The hash itself still matches, so the refusal above comes from the PIN rule alone.
        QVERIFY(haccp::verify_password("abcd", stored_form(letters)));
    }

    // A fresh account lists an empty last_login, not a null one. The timestamp uses the layout
    // yyyy-MM-dd HH:mm:ss.
    void sign_in_stamps_last_login() {
        TempEnv env;
        HaccpAuthManager m;
        const qint64 id = m.create_user("plonge");  // no code: any input
        QCOMPARE(m.list_users().at(0).last_login, QString(""));
        clock::testing::set(QDateTime(QDate(2026, 3, 1), QTime(6, 30, 5), Qt::UTC));
        const auto first = m.authenticate(id, QString(), "peu importe");
        QVERIFY(first.has_value());
        QCOMPARE(first->last_login, QString("2026-03-01 06:30:05"));
        // advance takes milliseconds: 90 * 1000 is 90 s, so 06:30:05 becomes 06:31:35.
        clock::testing::advance(90 * 1000);
        // This sign-in goes by name alone. The empty input passes because the account has no code.
        const auto second = m.authenticate(std::nullopt, "plonge", "");
        QVERIFY(second.has_value());
        QCOMPARE(second->last_login, QString("2026-03-01 06:31:35"));
        QCOMPARE(m.list_users().at(0).last_login, QString("2026-03-01 06:31:35"));
        QCOMPARE(first->last_login, QString("2026-03-01 06:30:05"));  // a detached record
    }

    // A deactivated account is refused both by id and by name, and it is left out of list_users.
    void inactive_accounts() {
        TempEnv env;
        HaccpAuthManager m;
        const qint64 a = m.create_user("a");
        m.create_user("b");
        m.create_user("c");
        m.deactivate_user(a);
        QVERIFY(!m.authenticate(a, QString(), "").has_value());
        QVERIFY(!m.authenticate(std::nullopt, "a", "").has_value());
        QCOMPARE(usernames(m.list_users()), QStringList({"b", "c"}));
        const auto all = m.list_users_all();
        // list_users_all lists the inactive account last. count_users counts only active accounts
        // by default: 2 here, against 3 with false.
        QCOMPARE(usernames(all), QStringList({"b", "c", "a"}));
        QVERIFY(!all.last().is_active);
        QCOMPARE(m.count_users(), 2);
        QCOMPARE(m.count_users(false), 3);
        m.set_user_active(a, true);
        // Once reactivated, "a" returns to the front of the listing and can sign in again.
        QCOMPARE(usernames(m.list_users()), QStringList({"a", "b", "c"}));
        QVERIFY(m.authenticate(a, QString(), "").has_value());
    }

    void permission_setter() {
        TempEnv env;
        HaccpAuthManager m;
        const qint64 id = m.create_user("chef");
        const qint64 other = m.create_user("second");
        m.set_user_permissions(other, {"HACCP_HUILE_VIEW"});
        // The unknown code, the blank entry and the duplicate are all dropped, leaving a single
        // permission.
        m.set_user_permissions(id, {"HACCP_FRIGO_VIEW", "PAS_AU_CATALOGUE", "  ", "HACCP_FRIGO_VIEW"});
        QCOMPARE(m.get_user_permissions(id), QStringList({"HACCP_FRIGO_VIEW"}));
        // The raw count shows that the duplicate was never stored, not just hidden when reading.
        QCOMPARE(run_sqlite3(get_haccp_db_path(), QString("SELECT COUNT(*) FROM haccp_user_permissions WHERE user_id=%1").arg(id))
                     .out.trimmed(),
                 QByteArray("1"));
        // A second call replaces the whole set rather than adding to it, and each code is trimmed.
        m.set_user_permissions(id, {" HACCP_SUIVI_VIEW ", "HACCP_ADMIN_USERS"});
        QStringList codes = m.get_user_permissions(id);
        // Sorted before comparing, because the test does not rely on the order in which
        // permissions are returned.
        codes.sort();
        QCOMPARE(codes, QStringList({"HACCP_ADMIN_USERS", "HACCP_SUIVI_VIEW"}));
        const auto session = m.authenticate(id, QString(), "");
        // HACCP_ADMIN_USERS gives the Admin role but is not a wildcard: HACCP_FRIGO_VIEW is not
        // granted.
        QCOMPARE(session->role, QString("Admin"));
        QVERIFY(session->has_permission("HACCP_SUIVI_VIEW"));
        QVERIFY(!session->has_permission("HACCP_FRIGO_VIEW"));
        // Called with no list, the setter clears this user's permissions and leaves the other
        // user's alone.
        m.set_user_permissions(id);
        QVERIFY(m.get_user_permissions(id).isEmpty());
        QCOMPARE(m.get_user_permissions(other), QStringList({"HACCP_HUILE_VIEW"}));
    }

    // An empty or null code is always granted, but a single blank counts as a real code. Matching
    // is case-sensitive. Only "*" and lower-case "admin" act as wildcards.
    void has_permission_and_role_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("role");
        QTest::newRow("empty code, no permission") << QStringList{} << "" << true << "Utilisateur";
        QTest::newRow("null code") << QStringList{"HACCP_FRIGO_VIEW"} << QString() << true << "Utilisateur";
        QTest::newRow("blank code is a code") << QStringList{"HACCP_FRIGO_VIEW"} << " " << false << "Utilisateur";
        QTest::newRow("own code") << QStringList{"HACCP_FRIGO_VIEW"} << "HACCP_FRIGO_VIEW" << true << "Utilisateur";
        QTest::newRow("letter case counts") << QStringList{"HACCP_FRIGO_VIEW"} << "haccp_frigo_view" << false
                                            << "Utilisateur";
        QTest::newRow("administrator, record tile") << QStringList{"HACCP_ADMIN_USERS"} << "HACCP_FRIGO_VIEW" << false
                                                    << "Admin";
        QTest::newRow("administrator, own code") << QStringList{"HACCP_ADMIN_USERS"} << "HACCP_ADMIN_USERS" << true
                                                 << "Admin";
        QTest::newRow("star wildcard") << QStringList{"HACCP_HUILE_VIEW", "*"} << "HACCP_FRIGO_VIEW" << true << "Admin";
        QTest::newRow("admin wildcard") << QStringList{"admin"} << "N_IMPORTE_QUOI" << true << "Admin";
        QTest::newRow("Admin is not a wildcard") << QStringList{"Admin"} << "HACCP_FRIGO_VIEW" << false << "Utilisateur";
    }

    void has_permission_and_role() {
        QFETCH(QStringList, permissions);
        QFETCH(QString, code);
        QFETCH(bool, granted);
        QFETCH(QString, role);
        // The session is built by hand, so neither database nor TempEnv is needed here.
        HaccpSession session;
        session.permissions = permissions;
        QCOMPARE(session.has_permission(code), granted);
        QCOMPARE(haccp::role_for_permissions(permissions), role);
    }

    // "*" is not in the default catalogue, and unknown codes are dropped by set_user_permissions.
    // Adding "*" to the catalogue first lets the setter keep it.
    void wildcard_added_to_catalogue_reaches_the_session() {
        TempEnv env;
        HaccpAuthManager m;
        SqliteDb(get_haccp_db_path()).run("INSERT INTO haccp_permissions (code, description) VALUES ('*', 'Tout')");
        const qint64 id = m.create_user("patron");
        m.set_user_permissions(id, {"*"});
        const auto session = m.authenticate(id, QString(), "");
        QCOMPARE(session->role, QString("Admin"));
        QVERIFY(session->has_permission("HACCP_LIVRAISON_VIEW"));
    }

    void authenticate_chooses_number_then_name() {
        TempEnv env;
        HaccpAuthManager m;
        // The arguments to create_user are user name, code, icon and display name, in that order.
        const qint64 a = m.create_user("alice", QString(), "builtin:#2e7d32:AL");
        const qint64 b = m.create_user("bob", "9999", QString(), "Bob Martin");
        // When both an id and a name are given, the id decides: this returns alice, not bob.
        // Without a display name, the user name is shown instead.
        const auto by_number = m.authenticate(a, "bob", "");
        QVERIFY(by_number.has_value());
        QCOMPARE(by_number->user_id, a);
        QCOMPARE(by_number->username, QString("alice"));
        QCOMPARE(by_number->display_name, QString("alice"));
        QCOMPARE(by_number->icon, QString("builtin:#2e7d32:AL"));
        QCOMPARE(by_number->role, QString("Utilisateur"));
        // A name given with blanks around it is trimmed before lookup. An account created without
        // an icon reports an empty string.
        const auto by_name = m.authenticate(std::nullopt, " bob ", "9999");
        QVERIFY(by_name.has_value());
        QCOMPARE(by_name->user_id, b);
        QCOMPARE(by_name->display_name, QString("Bob Martin"));
        QCOMPARE(by_name->icon, QString(""));
        // Sign-in fails with neither id nor name, with an unknown name or id, and with a name in
        // another case.
        QVERIFY(!m.authenticate(std::nullopt, QString(), "").has_value());
        QVERIFY(!m.authenticate(std::nullopt, "inconnu", "").has_value());
        QVERIFY(!m.authenticate(4242, QString(), "").has_value());
        QVERIFY(!m.authenticate(std::nullopt, "BOB", "9999").has_value());
    }

    // Names are trimmed before they are stored, so " chef " collides with "chef", while "Chef" is
    // a different name.
    void user_names_are_unique_by_exact_spelling() {
        TempEnv env;
        HaccpAuthManager m;
        m.create_user("chef");
        for (const QString& taken : {QString("chef"), QString(" chef ")}) {
            try {
                m.create_user(taken);
                QFAIL("a taken user name was accepted");
            } catch (const SqliteError& e) {
                // Masking with 0xff reduces an extended SQLite result code to its primary code.
                QCOMPARE(e.code() & 0xff, SQLITE_CONSTRAINT);
            }
        }
        const qint64 upper = m.create_user("Chef");
        QCOMPARE(m.authenticate(std::nullopt, "Chef", "")->user_id, upper);
    }

    void new_database_holds_the_catalogue_once() {
        TempEnv env;
        HaccpAuthManager m;
        const QString db = get_haccp_db_path();
        QStringList expected;
        int id = 1;
        for (const auto& p : haccp::PERMISSION_CATALOGUE)
            expected << QString("%1|%2|%3").arg(id++).arg(p.code, QString::fromUtf8(p.description));
        const auto rows = [&] {
            return QString::fromUtf8(run_sqlite3(db, "SELECT id, code, description FROM haccp_permissions ORDER BY id").out)
                .split('\n', Qt::SkipEmptyParts);
        };
        QCOMPARE(rows(), expected);
        QCOMPARE(expected.at(0), QString::fromUtf8("1|HACCP_ADMIN_USERS|Administration des utilisateurs HACCP"));
        QCOMPARE(expected.at(11), QString::fromUtf8("12|HACCP_LIVRAISON_VIEW|Accès Livraison de plats"));
        // The description is edited behind the manager's back. A second manager must neither add
        // the catalogue again nor restore the old text.
        run_sqlite3(db, "UPDATE haccp_permissions SET description='Frigos' WHERE code='HACCP_FRIGO_VIEW'");
        HaccpAuthManager again;
        // Index 4 holds id 5, HACCP_FRIGO_VIEW.
        expected[4] = "5|HACCP_FRIGO_VIEW|Frigos";
        QCOMPARE(rows(), expected);
    }

    void delete_user_removes_its_links() {
        TempEnv env;
        HaccpAuthManager m;
        const qint64 gone = m.create_user("parti");
        const qint64 kept = m.create_user("reste");
        m.set_user_permissions(gone, {"HACCP_FRIGO_VIEW", "HACCP_HUILE_VIEW"});
        m.set_user_permissions(kept, {"HACCP_FRIGO_VIEW"});
        m.remove_user(gone);
        // Only the kept user's link row remains: removing an account also removes its permission
        // links.
        QCOMPARE(run_sqlite3(get_haccp_db_path(), "SELECT user_id FROM haccp_user_permissions").out.trimmed(),
                 QByteArray::number(kept));
        QCOMPARE(usernames(m.list_users_all()), QStringList({"reste"}));
        // delete_user on an id with no row returns without throwing.
        m.delete_user(4242);  // nothing to delete: no error
    }

    void unknown_accounts_change_nothing() {
        TempEnv env;
        HaccpAuthManager m;
        m.create_user("chef", "1234");
        // Setting a code on a missing id adds no row, as the count of 1 confirms. The queries
        // return false or empty for that id.
        m.set_password(4242, "5678");
        QVERIFY(!m.is_password_numeric(4242));
        QVERIFY(!m.needs_pin_upgrade(4242));
        QVERIFY(m.get_user_permissions(4242).isEmpty());
        QCOMPARE(run_sqlite3(get_haccp_db_path(), "SELECT COUNT(*) FROM haccp_users").out.trimmed(), QByteArray("1"));
    }

    void profile_update_trims() {
        TempEnv env;
        HaccpAuthManager m;
        // The user name, icon and display name are all trimmed on creation.
        const qint64 id = m.create_user("  paul  ", QString(), "  icones/chef.png ", "  Paul B.  ");
        HaccpUser user = m.list_users().at(0);
        QCOMPARE(user.username, QString("paul"));
        QCOMPARE(user.display_name, QString("Paul B."));
        QCOMPARE(user.icon, QString("icones/chef.png"));
        // A blank display name is stored as an empty string, and the listing falls back to the
        // user name. quote() shows the stored value is '' rather than NULL.
        m.update_user_profile(id, "   ", " builtin:#ff0000:PB ");
        user = m.list_users().at(0);
        QCOMPARE(user.display_name, QString("paul"));
        QCOMPARE(user.icon, QString("builtin:#ff0000:PB"));
        QCOMPARE(run_sqlite3(get_haccp_db_path(), "SELECT quote(display_name) FROM haccp_users").out.trimmed(),
                 QByteArray("''"));
    }

    // Each trigger blocks updates to one column only.
    void sign_in_survives_failed_side_writes_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("bcrypt");
        QTest::newRow("bcrypt rewrite refused") << "BEFORE UPDATE OF password_hash" << true;
        QTest::newRow("last login stamp refused") << "BEFORE UPDATE OF last_login" << false;
    }

    // RAISE(ABORT) makes the blocked UPDATE fail, yet the sign-in still returns a session. For the
    // PBKDF2 account the stored form needs no rewrite, so it stays the same either way.
    void sign_in_survives_failed_side_writes() {
        QFETCH(QString, trigger);
        QFETCH(bool, bcrypt);
        TempEnv env;
        HaccpAuthManager m;
        const qint64 id = m.create_user("chef", "1357");
        if (bcrypt) store_form(id, python_bcrypt_form("1357", "2b"), true);
        const QString before = stored_form(id);
        SqliteDb(get_haccp_db_path())
            .exec("CREATE TRIGGER refuse " + trigger + " ON haccp_users BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const auto session = m.authenticate(id, QString(), "1357");
        QVERIFY(session.has_value());
        QCOMPARE(stored_form(id), before);
        // When the stamp is refused the session reports no login time. When only the rewrite is
        // refused, the stamp still goes through.
        if (!bcrypt) QCOMPARE(session->last_login, QString(""));
        else QVERIFY(!session->last_login.isEmpty());
    }

    // 4096 bytes of 'x' are not a SQLite database. The constructor and the free functions both
    // raise SqliteError instead of carrying on.
    void unusable_database_raises() {
        TempEnv env;
        write_file(get_haccp_db_path(), QByteArray(4096, 'x'));
        QVERIFY_EXCEPTION_THROWN(HaccpAuthManager(), SqliteError);
        QVERIFY_EXCEPTION_THROWN(haccp::list_users(), SqliteError);
        QVERIFY_EXCEPTION_THROWN(haccp::authenticate_by_user_id(1, "1234"), SqliteError);
    }
};

// QTEST_GUILESS_MAIN builds a main that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(HaccpAuthTest)
#include "test_haccp_auth.moc"
