// Avatars, initials, colours, last sign-in texts and the row card of HACCP accounts.
#include "base/app_paths.h"
#include "base/db_init.h"
#include "support/gui/gui_test_main.h"
#include "support/temp_env.h"
#include "tabs/temperatures/user_selector_avatar.h"

#include <QLabel>
#include <QPainter>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {

QColor centre(const QPixmap& pix) { return pix.toImage().pixelColor(pix.width() / 2, pix.height() / 2 - 0); }

// A pixel of the disc away from the letters (left edge, middle height).
QColor disc_colour(const QPixmap& pix) { return pix.toImage().pixelColor(4, pix.height() / 2); }

// Compares each of red, green and blue within 6 on the 0 to 255 scale and ignores alpha, so
// antialiasing near the sampled pixel cannot fail a colour check.
bool close_to(const QColor& a, const QColor& b, int tol = 6) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// The letters drawn on an avatar, read back by drawing candidates the same way.
QPixmap disc_with(const QColor& colour, const QString& letters, int size, const QColor& ink) {
    // The avatar check below compares images pixel for pixel, so each step here must match the
    // avatar painter: a transparent square, an antialiased disc with no outline, then bold letters
    // centred in the whole square.
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, size, size));
    QFont font = p.font();
    font.setBold(true);
    // The point size is 0.3 of the side, truncated: a 62 px avatar gives 18.6, so 18 pt.
    font.setPointSize(static_cast<int>(0.3 * size));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letters);
    return pix;
}

// Builds an account whose display name equals its username. It counts as having a code only when a
// hash is given, and the last sign-in text is kept raw.
HaccpUser user(qint64 id, const QString& name, const QString& hash = QString(), const QString& last = QString()) {
    HaccpUser u;
    u.id = id;
    u.username = name;
    u.display_name = name;
    u.password_hash = hash;
    u.has_password = !hash.isEmpty();
    u.last_login = last;
    return u;
}

}  // namespace

class HaccpAvatarsTest : public QObject {
    Q_OBJECT
private slots:
    // The rows show the rules. One word gives its first two letters, several words give the first
    // letter of each of the first two, and underscores split words like spaces. Blank input gives
    // "?", and letters are upper-cased, accented ones included.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("one word") << "marie" << "MA";
        QTest::newRow("several words, underscores as spaces") << "jean_paul martin" << "JM";
        QTest::newRow("blank") << "   " << "?";
        QTest::newRow("underscores only") << "__" << "?";
        QTest::newRow("one letter") << "x" << "X";
        QTest::newRow("accented") << QString::fromUtf8("élodie") << QString::fromUtf8("ÉL");
        // Code points, never half of a surrogate pair.
        QTest::newRow("emoji first") << QString::fromUtf8("😀abc") << QString::fromUtf8("😀A");
        QTest::newRow("emoji words") << QString::fromUtf8("😀 🍕") << QString::fromUtf8("😀🍕");
    }
    // Besides the exact value, every row must give a non-empty string, so a name with nothing
    // usable falls back to "?".
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(_initials(name), initials);
        QVERIFY(!_initials(name).isEmpty());
    }

    // The expected hues fold the seed's UTF-8 bytes in as h*131 + byte, modulo 360. For abc: 97,
    // then 97*131+98 leaves 205, then 205*131+99 leaves 314. For é: 195*131+169 = 25714, which
    // leaves 154. Empty stays 0.
    void pastel_colours_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<int>("hue");
        QTest::newRow("abc") << "abc" << 314;
        QTest::newRow("empty") << "" << 0;
        // é is two UTF-8 bytes, 195 then 169.
        QTest::newRow("utf-8 bytes") << QString::fromUtf8("é") << (195 * 131 + 169) % 360;
    }
    void pastel_colours() {
        QFETCH(QString, seed);
        QFETCH(int, hue);
        const QColor c = _random_pastel(seed);
        // hsvHue() is -1 for a colour without hue, so the guard maps that case onto 0, the empty
        // seed's value.
        QCOMPARE(c.hsvHue() == -1 ? 0 : c.hsvHue(), hue);
        // Saturation 80 and value 230 out of 255 hold for every seed; only the hue varies. The
        // last check shows the same seed always gives the same colour.
        QCOMPARE(c.hsvSaturation(), 80);
        QCOMPARE(c.value(), 230);
        QCOMPARE(_random_pastel(seed), c);
    }

    // "builtin:<colour>:<text>" draws the text on that colour, and an empty text falls back to the
    // name's initials. A missing second colon, a bad colour, an empty icon or an absent file all
    // give the name's pastel with the name's initials.
    void avatar_forms_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("disc");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QColor>("ink");  // white where it reads on the disc, else black
        const QColor white(Qt::white), black(Qt::black);
        QTest::newRow("builtin colour and text")
            << "marie" << "builtin:#3366CC:ab" << QColor("#3366CC") << "AB" << white;
        QTest::newRow("builtin without text: name initials")
            << "marie" << "builtin:#3366CC:" << QColor("#3366CC") << "MA" << white;
        // The text after the second colon is upper-cased and cut to two characters, so "x:y" shows
        // "X:".
        QTest::newRow("colons after the second belong to the text")
            << "marie" << "builtin:#3366CC:x:y" << QColor("#3366CC") << "X:" << white;
        // The ink is white on the darker blue and black on gold and on every pastel, which a value
        // of 230 makes light.
        QTest::newRow("light builtin colour") << "marie" << "builtin:#FFD700:ok" << QColor("#FFD700") << "OK" << black;
        QTest::newRow("builtin without second colon: pastel")
            << "marie" << "builtin:red" << _random_pastel("marie") << "MA" << black;
        QTest::newRow("builtin with a bad colour: pastel")
            << "marie" << "builtin:notacolour:zz" << _random_pastel("marie") << "MA" << black;
        QTest::newRow("empty icon: pastel")
            << "jean_paul martin" << "" << _random_pastel("jean_paul martin") << "JM" << black;
        QTest::newRow("missing file: pastel") << "abc" << "nowhere.png" << _random_pastel("abc") << "AB" << black;
    }
    void avatar_forms() {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(QColor, disc);
        QFETCH(QString, letters);
        QFETCH(QColor, ink);
        TempEnv env;
        // A 62 px avatar compared pixel for pixel with a disc drawn the same way, so colour,
        // letters and ink are checked at once.
        const QPixmap pix = _avatar_pixmap(name, icon, 62);
        QCOMPARE(pix.size(), QSize(62, 62));
        QVERIFY2(close_to(disc_colour(pix), disc), qPrintable(disc_colour(pix).name()));
        QCOMPARE(pix.toImage().pixelColor(0, 0).alpha(), 0);  // corner outside the disc
        QCOMPARE(pix.toImage(), disc_with(disc, letters, 62, ink).toImage());
    }

    // The picture fills the disc by height: 100 px becomes 64, so 200 px of width become 128. The
    // square kept starts at the left edge and spans source x 0 to 100, all red. A centred crop
    // would put pixel 60 near source x 144, in the blue half, which the second check rules out.
    void picture_covers_the_disc_from_the_left() {
        TempEnv env;
        paths_testing::set_program_dir(env.program_dir());
        // 200×100: left half red, right half blue.
        QImage wide(200, 100, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QPainter(&wide).fillRect(0, 0, 100, 100, Qt::red);
        QDir().mkpath(env.program_dir() + "/ressources/icones");
        QVERIFY(wide.save(env.program_dir() + "/ressources/icones/chef.png"));

        const QImage img = _avatar_pixmap("chef", "chef.png", 64).toImage();
        QCOMPARE(img.pixelColor(32, 32), QColor(Qt::red));  // the left part covers the square
        QCOMPARE(img.pixelColor(60, 32), QColor(Qt::red));
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(img.pixelColor(63, 63).alpha(), 0);

        // The icons folder beside the HACCP database, and an absolute path.
        QImage green(10, 10, QImage::Format_RGB32);
        green.fill(Qt::green);
        // Bare file names are also looked up in haccp_user_icons beside the HACCP database. Both
        // the bare name and the absolute path must give the green image.
        const QString user_icons = QFileInfo(get_haccp_db_path()).absolutePath() + "/haccp_user_icons";
        QDir().mkpath(user_icons);
        QVERIFY(green.save(user_icons + "/g.png"));
        QCOMPARE(_avatar_pixmap("x", "g.png", 40).toImage().pixelColor(20, 20), QColor(Qt::green));
        QCOMPARE(_avatar_pixmap("x", user_icons + "/g.png", 40).toImage().pixelColor(20, 20), QColor(Qt::green));
        // A bare name is never looked up in the working directory.
        QCOMPARE(resolve_icon_file("../" + QFileInfo(user_icons).fileName() + "/nothing.png"), QString());
        // Undoes the program folder override so later tests see the default paths.
        paths_testing::reset();
    }

    // Empty or blank texts show an em dash. Text that is not a date is trimmed and cut to 16
    // characters, as in "garbage-text-lon".
    void last_login_texts_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("never") << "" << QString::fromUtf8("—");
        QTest::newRow("blank") << "   " << QString::fromUtf8("—");
        QTest::newRow("unreadable, long") << "garbage-text-longer-than-16" << "garbage-text-lon";
        QTest::newRow("unreadable, short") << "  n/a  " << "n/a";
    }
    void last_login_texts() {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(_format_last_login(raw), shown);
    }

    // The stored time is read as UTC. Paris is at UTC+1 on 12 March 2024, before summer time, so
    // 07:15 shows as 08:15; the form without a leading zero is also accepted.
    void last_login_in_local_time() {
        TempEnv env;
        env.set_env("TZ", "Europe/Paris");
        const QString shown = _format_last_login("2024-03-12 07:15:00");
        QVERIFY2(shown.contains("08:15") || shown.contains("8:15"), qPrintable(shown));
        QVERIFY(shown.contains(QString::fromUtf8(" • ")));
    }

    // _get_user gives a null result for an unknown id. A code is required only for an account with
    // a hash, and never for an id absent from the list. An account with no names shows as
    // "Utilisateur", and a plain account has an empty role label.
    void users_lookup_and_codes() {
        const QVector<HaccpUser> users = {user(3, "a"), user(5, "b", "pbkdf2_sha256$1$aa$bb")};
        QCOMPARE(_get_user(users, 5)->username, QString("b"));
        QVERIFY(!_get_user(users, 4));
        QVERIFY(_pw_is_required(users, 5));
        QVERIFY(!_pw_is_required(users, 3));
        QVERIFY(!_pw_is_required(users, 99));
        HaccpUser nameless = user(7, "");
        nameless.display_name = "";
        QCOMPARE(_display_name(nameless), QString("Utilisateur"));
        QCOMPARE(_user_role_label(users[0]), QString());
    }

    void row_card_shows_markup_literally_and_follows_selection() {
        TempEnv env;
        // The name is markup on purpose: the label must show it as plain text. The account has a
        // code and no last sign-in.
        const HaccpUser u = user(9, "<b>x</b><img src=y>", "pbkdf2_sha256$1$aa$bb", "");
        UserRowCard row(u);
        // The border is blue normally and red when the dynamic property selected is "true". Such
        // attribute selectors take effect only after the style is applied again, which the second
        // grab checks.
        row.setStyleSheet("#HaccpAdminUserRow { border: 3px solid rgb(0,0,255); background: white; }"
                          "#HaccpAdminUserRow[selected=\"true\"] { border: 3px solid rgb(255,0,0); }");
        row.resize(400, 70);
        auto* name = row.findChild<QLabel*>("HaccpAdminUserName");
        QCOMPARE(name->text(), u.username);
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(row.findChild<QLabel*>("HaccpAdminUserSub")->text(), QString::fromUtf8("—"));
        QCOMPARE(row.findChild<QLabel*>("HaccpAdminUserMeta")->text(), QString::fromUtf8("Dernière connexion • —"));
        // The locked pill appears because the account has a hash, and the free pill is absent.
        QVERIFY(row.findChild<QLabel*>("HaccpAdminPillLocked"));
        QVERIFY(!row.findChild<QLabel*>("HaccpAdminPillFree"));

        // Pixel (1,35) lies in the 3 px left border, at half of the 70 px height.
        QCOMPARE(row.grab().toImage().pixelColor(1, 35), QColor(0, 0, 255));
        row.set_selected(true);
        QCOMPARE(row.grab().toImage().pixelColor(1, 35), QColor(255, 0, 0));

        QSignalSpy clicked(&row, &UserRowCard::clicked);
        // Only the left click emits clicked, once, carrying the account id 9 as its first
        // argument.
        QTest::mouseClick(&row, Qt::LeftButton);
        QTest::mouseClick(&row, Qt::RightButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toLongLong(), 9);
    }
};

CUIVRANE_GUI_TEST_MAIN(HaccpAvatarsTest)
#include "test_haccp_avatars.moc"
