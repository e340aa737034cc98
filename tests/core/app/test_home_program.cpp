// The real program with its home page against a local stand-in for the
// product site: the cards ask for their pictures, and quitting while the
// pictures are still on their way ends promptly and cleanly.
#include "support/installed_program.h"
#include "support/local_http_server.h"
#include "support/temp_env.h"

#include <QtTest>

using namespace cuivrane::test;

class TestHomeProgram : public QObject {
    Q_OBJECT

private slots:
    void quit_while_pictures_are_slow() {
        TempEnv env;
        LocalHttpServer server;
        env.set_env("CUIVRANE_BASE_SITE", (server.base_url() + QStringLiteral("/")).toUtf8());
        QByteArray items;
        for (int i = 0; i < 6; ++i)
            items += QStringLiteral("<item><title>Recette %1</title><link>%2/art/%1</link>"
                                    "<enclosure url=\"%2/img/%1.png\"/></item>")
                         .arg(i)
                         .arg(server.base_url())
                         .toUtf8();
        server.route("GET", "/feed/",
                     LocalHttpServer::Reply::text("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + items +
                                                  "</channel></rss>"));
        // Every picture and article page is held back far longer than the
        // program may run. The bound is loose for a loaded machine, yet shorter
        // than waiting for the pictures' own time-outs (3 tries of 12 s each,
        // the article page first); a program still running is killed and
        // run() gives -1.
        LocalHttpServer::Reply slow = LocalHttpServer::Reply::text("late");
        slow.delay_ms = 600000;
        server.set_fallback(slow);

        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        env.set_env("HARNESS_MODE", "quit");
        env.set_env("HARNESS_QUIT_MS", "4000");
        const int code = program.run({}, 60000);
        QCOMPARE(code, 0);
        // The home page built its cards: the feed was read and pictures asked for.
        QVERIFY(server.request_count("/feed/") >= 1);
        int pictures = 0;
        for (const auto& r : server.requests())
            if (r.path.startsWith(QLatin1String("/img/"))) ++pictures;
        QVERIFY2(pictures >= 1, "no picture was asked for");
    }
};

QTEST_GUILESS_MAIN(TestHomeProgram)
#include "test_home_program.moc"
