// The real program under Xvfb, with its web engine drawing through OpenGL as
// on a desktop: articles of the home page's feed, served locally, opened one
// after the other; each preview must show its text on the screen, not only in
// the widget's own picture of itself, and closing it leaves the program
// running (a feed load may have rebuilt the cards meanwhile). Pictures are
// kept for a look when CUIVRANE_KEEP_SHOTS names a folder.
#include "support/gui/gui_test_main.h"
#include "support/installed_program.h"
#include "support/local_http_server.h"
#include "support/temp_env.h"

#include <QBuffer>
#include <QImage>
#include <QProcessEnvironment>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The fault this guards against showed in most openings, not all: several
// openings make a miss unlikely.
constexpr int kArticles = 5;

// A feed of `kArticles` articles, each page a photo and several paragraphs.
void serve_site(LocalHttpServer& server) {
    QByteArray items;
    for (int i = 1; i <= kArticles; ++i)
        items += QStringLiteral("<item><title>Nouveauté %1</title><link>%2/article/%1</link>"
                                "<description>Le résumé.</description></item>")
                     .arg(i)
                     .arg(server.base_url())
                     .toUtf8();
    server.route("GET", "/feed/",
                 LocalHttpServer::Reply::text("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Site</title>" +
                                              items + "</channel></rss>"));
    QByteArray page = "<html><head><meta property='og:image' content='/photo.png'></head><body>"
                      "<div class='entry-content'>";
    for (int p = 0; p < 14; ++p)
        page += "<p>Le service du midi commence à 11 h 30 : vérifiez les chambres froides et notez-les.</p>";
    page += "</div></body></html>";
    auto reply = LocalHttpServer::Reply::text(page);
    reply.content_type = "text/html; charset=utf-8";
    for (int i = 1; i <= kArticles; ++i) server.route("GET", QStringLiteral("/article/%1").arg(i), reply);
    QImage photo(800, 400, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    auto image = LocalHttpServer::Reply::text(png);
    image.content_type = "image/png";
    server.route("GET", "/photo.png", image);
}

}  // namespace

class PreviewDialogOnScreenTest : public QObject {
    Q_OBJECT
private slots:
    void articles_show_their_text_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("screen");
        QTest::newRow("light, laptop screen") << "light" << "1366x768x24";
        QTest::newRow("dark, large screen") << "dark" << "1920x1080x24";
    }
    void articles_show_their_text() {
        QFETCH(QString, theme);
        QFETCH(QString, screen);
        if (!InstalledProgram::screen_available()) QSKIP("xvfb-run is not installed");
        TempEnv env;
        LocalHttpServer server;
        serve_site(server);
        env.set_env("CUIVRANE_BASE_SITE", (server.base_url() + QStringLiteral("/")).toUtf8());
        write_file(env.data_dir() + "/settings.json", QStringLiteral("{\"theme\": \"%1\"}").arg(theme).toUtf8());
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        const QString shot = env.root() + "/preview_" + theme;
        QProcessEnvironment penv;
        penv.insert("HARNESS_MODE", "article_preview");
        penv.insert("HARNESS_PREVIEWS", QString::number(kArticles));
        penv.insert("HARNESS_SHOT", shot);
        // Each preview waits at most 120 s for its text; the program ends by itself.
        const int code = program.run_on_screen(screen, penv, kArticles * 120000 + 120000);
        if (code != 0)
            qWarning("exit %d\n%s\n%s", code, qPrintable(program.read_trace().right(3000)),
                     read_file(program.dir() + "/dev_data/faulthandler_dump.log").constData());
        QCOMPARE(code, 0);
        QStringList expected;
        for (int i = 1; i <= kArticles; ++i)
            expected << QStringLiteral("preview %1 web=yes").arg(i) << QStringLiteral("preview %1 drawn").arg(i);
        const QString keep = qEnvironmentVariable("CUIVRANE_KEEP_SHOTS");
        for (int i = 1; i <= kArticles && !keep.isEmpty(); ++i)
            QImage(shot + QStringLiteral("_%1.png").arg(i)).save(keep + QStringLiteral("/preview_%1_%2.png").arg(theme).arg(i));
        QCOMPARE(program.trace_messages().filter(QStringLiteral("preview ")), expected);
        for (int i = 1; i <= kArticles; ++i)
            QVERIFY2(!QImage(shot + QStringLiteral("_%1.png").arg(i)).isNull(), qPrintable(QString::number(i)));
    }
};

CUIVRANE_GUI_TEST_MAIN(PreviewDialogOnScreenTest)
#include "test_preview_dialog_on_screen.moc"
