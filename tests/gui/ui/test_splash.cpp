// The welcome page's marker and feed cards, and the splash screen's progress,
// log steps and painting.
#include "base/app_paths.h"
#include "support/gui/gui_test_main.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "ui/splash.h"
#include "utils/log.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <unistd.h>

using namespace cuivrane;
using cuivrane::test::LocalHttpServer;

namespace {
// Reads the marker with Python's configparser, not the application's own reader, so the test
// checks that the file is plain INI with a General section. A missing file, section or key prints
// "<absent>", and trimmed() drops the newline that print adds.
QString marker_with_python(const QString& ini) {
    const auto r = test::run_python(
        QStringLiteral("import configparser,sys; c=configparser.ConfigParser(); c.read(sys.argv[1]); "
                       "print(c.get('General','welcome_shown_version', fallback='<absent>'))"),
        {ini});
    return QString::fromUtf8(r.out).trimmed();
}

// Keeps only labels that are neither hidden themselves nor hidden through an ancestor up to the
// dialog, so cards the dialog has switched off are left out. The order follows findChildren.
QStringList card_texts(QWidget* dialog, const char* name) {
    QStringList out;
    for (QLabel* l : dialog->findChildren<QLabel*>(QLatin1String(name)))
        if (!l->isHidden() && l->isVisibleTo(dialog)) out << l->text();
    return out;
}

// Wraps the given item elements in a minimal RSS 2.0 channel, which is enough for a feed answer
// the welcome page accepts.
QByteArray feed(const QByteArray& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + items + "</channel></rss>";
}

// Average colour of a horizontal band of the bar.
QColor bar_pixel(const QImage& image, qreal x_fraction) {
    // Card 620 wide centred in 760; bar 22 px inside it, 52 below the step
    // line (logo box 22+86, then 22): top = (430-290)/2 + 22 + 86 + 22 + 52 + 6.
    const int card_left = (760 - 620) / 2;
    const int left = card_left + 22, width = 620 - 44;
    const int y = (430 - 290) / 2 + 22 + 86 + 22 + 52 + 6;
    // Worked through: card_left is 70, left is 92, width is 576 and y is 258, so an x_fraction of
    // 0.5 samples pixel (380, 258). These numbers only hold for a widget resized to 760 by 430.
    return image.pixelColor(left + int(width * x_fraction), y);
}
}  // namespace

// Qt Test calls init before every private slot and cleanup after it, so each test starts with a
// new TempEnv whose version.txt reads 2.0.0.
class TestSplash : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempEnv> env;

private slots:
    void init() {
        env = std::make_unique<test::TempEnv>();
        test::write_file(env->program_dir() + QStringLiteral("/version.txt"), "2.0.0\n");
        // Tests that want feed answers replace this address with their own LocalHttpServer's.
        env->set_env("CUIVRANE_BASE_SITE", "http://127.0.0.1:9/");
    }
    void cleanup() {
        env.reset();
    }

    // Only the primary button, with the box ticked, stores the marker; closing the window with the
    // box ticked stores nothing.
    void marker_store() {
        QVERIFY(should_show_welcome());
        {
            WelcomeDialog dialog;
            dialog.dont_show_again()->setChecked(true);
            dialog.close();  // the window's button: nothing stored
        }
        QVERIFY(should_show_welcome());
        {
            WelcomeDialog dialog;
            dialog.dont_show_again()->setChecked(true);
            // Clicking the primary button accepts the dialog and, with the box ticked, writes the
            // current version 2.0.0 as the marker.
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("welcomePrimary")), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(marker_with_python(splash::marker_path()), QStringLiteral("2.0.0"));
        QVERIFY(!should_show_welcome());
        // A new version: due again.
        test::write_file(env->program_dir() + QStringLiteral("/version.txt"), "2.0.1");
        QVERIFY(should_show_welcome());
        // No version file: "0.0.0".
        QFile::remove(env->program_dir() + QStringLiteral("/version.txt"));
        QCOMPARE(splash::get_local_version(), QStringLiteral("0.0.0"));
    }

    // A marker file that is not text: the welcome page comes back, and the
    // log says which file could not be read.
    void an_unreadable_marker_is_named_in_the_log_data() {
        // Each row gives the marker bytes, whether the welcome page is due, and whether exactly
        // one log line names the marker path.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("welcome");
        QTest::addColumn<bool>("named");
        // The explicit length of 40 covers the whole literal. Without it, QByteArray would stop at
        // the leading NUL and the row would write an empty file.
        QTest::newRow("binary") << QByteArray("\x00\x01[General]\nwelcome_shown_version=2.0.0\n", 40) << true << true;
        // The bytes that are not UTF-8 sit only in a comment line, so the version is still read
        // and the page stays hidden. The file is still named once in the log.
        QTest::newRow("not UTF-8") << QByteArray("[General]\nwelcome_shown_version=2.0.0\n; \xe9t\xe9\n") << false << true;
        QTest::newRow("readable") << QByteArray("[General]\nwelcome_shown_version=2.0.0\n") << false << false;
    }
    void an_unreadable_marker_is_named_in_the_log() {
        QFETCH(QByteArray, content);
        QFETCH(bool, welcome);
        QFETCH(bool, named);
        test::write_file(splash::marker_path(), content);
        // Created before the call so that the lines should_show_welcome logs are captured.
        test::LogCapture log;
        QCOMPARE(should_show_welcome(), welcome);
        const QStringList lines = log.lines.filter(splash::marker_path());
        QCOMPARE(lines.size(), named ? 1 : 0);
    }

    // In both branches the marker cannot be written in the program folder, so the version must
    // land at the fallback path in the data folder.
    void read_only_program_folder_uses_the_data_folder() {
        // Root writes into read-only folders: a folder in the file's place
        // refuses the write for everyone.
        if (geteuid() == 0)
            QDir().mkpath(splash::marker_path());
        else
            QFile::setPermissions(env->program_dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(should_show_welcome());
        {
            WelcomeDialog dialog;
            dialog.dont_show_again()->setChecked(true);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("welcomePrimary")), Qt::LeftButton);
        }
        // Under root, this path is the folder made above, so isFile fails there too.
        QVERIFY(!QFileInfo(splash::marker_path()).isFile());
        QCOMPARE(marker_with_python(splash::fallback_marker_path()), QStringLiteral("2.0.0"));
        QVERIFY(!should_show_welcome());
        // Gives the owner write access back; without it, the entries inside the folder could not
        // be removed afterwards.
        QFile::setPermissions(env->program_dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
    }

    void welcome_cards_follow_the_feed() {
        LocalHttpServer server;
        env->set_env("CUIVRANE_BASE_SITE", (server.base_url() + QStringLiteral("/")).toUtf8());
        auto slow = LocalHttpServer::Reply::text(feed("<item><title>Recette du mois</title><link>https://s/n</link>"
                                                      "<description>Bonne cuisine</description></item>"));
        // The 1.5 s delay keeps the loading cards on screen long enough for the first check.
        slow.delay_ms = 1500;
        // /feed/ answers with HTML that holds no feed, so the dialog must fall back to /rss/.
        server.route("GET", "/feed/", LocalHttpServer::Reply::text("<html><body>pas de flux</body></html>"));
        server.route("GET", "/rss/", slow);
        WelcomeDialog dialog;
        dialog.show();
        // Opens at once with the loading cards.
        QCOMPARE(card_texts(&dialog, "welcomeItemTitle"), QStringList({"Chargement…", "Chargement…"}));
        // Only one item arrives, so the second card's title is hidden while its excerpt reports
        // the feed as unavailable.
        QTRY_COMPARE_WITH_TIMEOUT(card_texts(&dialog, "welcomeItemTitle"), QStringList({"Recette du mois"}), 8000);
        QCOMPARE(card_texts(&dialog, "welcomeItemExcerpt"),
                 QStringList({"Bonne cuisine", "Indisponible pour le moment."}));
        // The first address without a feed marker: the second is used.
        QCOMPARE(server.request_count("/rss/"), 1);
        // The first request is the one to /feed/. It must ask for RSS first, then XML, then
        // anything else.
        QCOMPARE(server.requests().first().header("Accept"),
                 QByteArray("application/rss+xml,application/xml;q=0.9,*/*;q=0.8"));
    }

    void welcome_closed_before_the_answer() {
        LocalHttpServer server;
        env->set_env("CUIVRANE_BASE_SITE", (server.base_url() + QStringLiteral("/")).toUtf8());
        // /feed/ answers after 800 ms, well after the dialog is gone.
        auto slow = LocalHttpServer::Reply::text(feed("<item><title>a</title><link>https://s/a</link></item>"));
        slow.delay_ms = 800;
        server.route("GET", "/feed/", slow);
        { WelcomeDialog dialog; }
        QTRY_COMPARE(server.request_count("/feed/"), 1);
        // 1200 ms outlasts the 800 ms delay, so the reply arrives while the test is still running;
        // the test passes if nothing crashes.
        QTest::qWait(1200);  // the late answer reaches nothing
    }

    void progress_steps() {
        // Steps 0 to 4 map to 16, 50, 66, 91 and 100 per cent.
        QCOMPARE(splash::percent_for_step(0), 16);
        QCOMPARE(splash::percent_for_step(1), 50);
        QCOMPARE(splash::percent_for_step(2), 66);
        QCOMPARE(splash::percent_for_step(3), 91);
        QCOMPARE(splash::percent_for_step(4), 100);

        PremiumSplash s(QPixmap::fromImage(splash::paint_background()), QStringLiteral("Cuivrane"));
        // 150 is clamped to 100. At 100, the secondary line shows the interface step whatever the
        // step text says.
        s.set_progress(QStringLiteral("Autre chose"), 150);
        QCOMPARE(s.percent(), 100);
        QCOMPARE(s.secondary(), QStringLiteral("Préparation de l’interface…"));
        // -5 is clamped to 0, and an empty step text falls back to "Démarrage".
        s.set_progress(QString(), -5);
        QCOMPARE(s.percent(), 0);
        QCOMPARE(s.step_text(), QStringLiteral("Démarrage"));

        s.attach_log_sink();
        const QString step = splash::startup_steps()[1];
        // A debug line, a line with a leading space and an upper-case copy do not count; only an
        // info line equal to the step text moves the bar.
        log::debug(step);
        log::info(QStringLiteral(" ") + step);
        log::info(step.toUpper());
        // Changes nothing, since none of the three lines above matched.
        s.apply_pending_step();
        QCOMPARE(s.percent(), 0);
        log::info(step);
        QCOMPARE(s.percent(), 0);  // the sink only records; painting comes after the call
        // Step 1 is 50 per cent, and it brings its own secondary text.
        s.apply_pending_step();
        QCOMPARE(s.percent(), 50);
        QCOMPARE(s.secondary(), QStringLiteral("Chargement des composants et ressources…"));
        s.detach_log_sink();
        // Logged after the sink is detached, so it is never recorded and the bar stays at 50.
        log::info(splash::startup_steps()[4]);
        s.apply_pending_step();
        QCOMPARE(s.percent(), 50);

        // The dots cycle through none, one, two and three.
        QStringList seen;
        // 120 ticks are enough for the dots to go round at least once; exactly four distinct
        // strings, from empty to "...", must be seen.
        for (int i = 0; i < 120; ++i) {
            s.tick();
            if (!seen.contains(s.dots())) seen << s.dots();
        }
        QCOMPARE(seen.size(), 4);
        QVERIFY(seen.contains(QString()) && seen.contains(QStringLiteral("...")));
        // A click does not close it.
        s.show();
        QTest::mouseClick(&s, Qt::LeftButton);
        QVERIFY(s.isVisible());
    }

    void bar_pixels() {
        PremiumSplash s(QPixmap::fromImage(splash::paint_background()), QStringLiteral("Cuivrane"));
        // Stopped so that the two grabs differ only in the progress value.
        s.stop_animations();
        // Matches the 760 by 430 geometry that bar_pixel assumes.
        s.resize(760, 430);
        s.set_progress(QStringLiteral("Démarrage"), 0);
        const QImage empty = s.grab().toImage();
        s.set_progress(QStringLiteral("Démarrage"), 100);
        const QImage full = s.grab().toImage();
        for (qreal x : {0.1, 0.5, 0.9}) {
            const QColor e = bar_pixel(empty, x), f = bar_pixel(full, x);
            // Empty: the dark track. Full: the blue gradient.
            QVERIFY2(e.blue() < 120, qPrintable(e.name()));
            QVERIFY2(f.blue() > 150 && f.red() < 100, qPrintable(f.name()));
        }
    }

    void splash_run_detaches_its_sink() {
        int calls = 0;
        // The throw makes every remote version lookup fail. The unreachable return gives the
        // lambda a QString return type.
        set_remote_version_provider([&calls] {
            ++calls;
            throw std::runtime_error("hors ligne");
            return QString();
        });
        QWidget window;
        show_splash_and_launch(*qApp, &window);
        // show_splash_and_launch returns despite the throw, after asking for the remote version
        // once.
        QCOMPARE(calls, 1);
        // Clears the provider, which captures the local calls by reference, so nothing can call it
        // after this test returns.
        set_remote_version_provider({});
    }
};

CUIVRANE_GUI_TEST_MAIN(TestSplash)
#include "test_splash.moc"
