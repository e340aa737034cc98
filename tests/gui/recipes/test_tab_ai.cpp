// The assistant page's frame: theme and local rules, header and sub-pages,
// toast placement, the AI configuration lines in the log, and requests that
// never outlive the page.
#include "support/gui/gui_test_main.h"
#include "support/gui/page_fixture.h"
#include "support/installed_program.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "tabs/data/sftp_credentials.h"
#include "tabs/recipes/tab_ai.h"
#include "tabs/recipes/tab_ai_workers.h"
#include "base/themes.h"
#include "base/encrypted_log.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTabWidget>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

namespace {
// Checks the AI page as shown: its style sheet, header and sub-pages, where the toast and busy
// overlay sit, the log lines that report whether OpenAI is configured, and how a slow image
// request ends when the page or the whole program goes away. Each test builds its page through
// PageFixture and writes the settings or credentials files before constructing the page, so the
// constructor reads them. kKey is the API key written to the credentials file, and several tests
// check that it never appears in any log line.
const QByteArray kKey = "sk-page-SECRET-987654";

// Writes the credentials JSON the page reads when it is built. With configured set, it writes an
// "ai" object naming the openai provider with kKey; otherwise it writes only a host, so the page
// finds no AI section.
void write_ai_credentials(bool configured) {
    write_file(sftp_credentials_json_path(),
               configured ? R"({"host":"h","ai":{"provider":"openai","openai_api_key":")" + kKey + R"("}})"
                          : QByteArray(R"({"host":"h"})"));
}
}  // namespace

class TabAiTest : public QObject {
    Q_OBJECT
private slots:
    // A value that differs from "dark" only by case and a trailing space still selects the dark
    // theme. An unknown name or a missing key falls back to light.
    void theme_then_local_rules_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Dark with a space") << QByteArray(R"({"theme":"Dark "})") << true;
        QTest::newRow("light") << QByteArray(R"({"theme":"light"})") << false;
        QTest::newRow("other") << QByteArray(R"({"theme":"sombre"})") << false;
        QTest::newRow("none") << QByteArray("{}") << false;
    }
    // The sheet holds the theme's full sheet first and the page's local rules last, so with equal
    // selectors the local rules win. The last check catches any ${...} role placeholder that
    // fill_theme_roles left unfilled.
    void theme_then_local_rules() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, dark);
        PageFixture<AITab> fx;
        // Written before show_page so the page finds the theme when it is constructed.
        write_file(settings_path(), settings);
        fx.page = show_page<AITab>(QSize(1200, 800));
        const QString sheet = fx.page->styleSheet();
        QVERIFY(sheet.startsWith(dark ? dark_theme() : light_theme()));
        // The page's rules in the colours of the same theme.
        QVERIFY(sheet.endsWith(fill_theme_roles(AITab::local_style_sheet(), dark ? "dark" : "light")));
        QVERIFY(!sheet.contains(QLatin1String("${")));
    }

    // Everything here is checked on the first show: the header texts, the hidden "pill" label,
    // exactly two sub-pages, and neither the toast nor the busy overlay visible before anything
    // triggers them.
    void header_and_sub_pages() {
        PageFixture<AITab> fx;
        fx.page = show_page<AITab>(QSize(1200, 800));
        auto* title = fx.w<QLabel>("aiHeaderTitle");
        QCOMPARE(title->text(), QStringLiteral("IA • Achats & Recettes"));
        QCOMPARE(fx.w<QLabel>("aiHeaderSubtitle")->text(),
                 QStringLiteral("Liste de courses + recettes IA, sans ouvrir de navigateur."));
        QVERIFY(!fx.w<QLabel>("pill")->isVisible());
        QTabWidget* tabs = fx.page->sub_pages();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Liste de courses"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Recettes"));
        QVERIFY(!fx.page->toast()->isVisible());
        QVERIFY(!fx.page->busy_overlay()->isVisible());
    }

    void toast_and_overlay_placement_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 600;
    }
    // The toast width is capped at 640 and otherwise leaves 20 px on each side; it is centred and
    // sits 10 px from the top. For example, content 580 px wide gives min(640, 540) = 540 and x =
    // (580 − 540) / 2 = 20.
    void toast_and_overlay_placement() {
        QFETCH(int, width);
        PageFixture<AITab> fx;
        fx.page = show_page<AITab>(QSize(width, 700));
        // A 60-second duration keeps the toast up through all the geometry checks below.
        fx.page->_show_toast(QStringLiteral("Nettoyé ✅"), 60000);
        QFrame* toast = fx.page->toast();
        QWidget* content = fx.w<QWidget>("aiScrollContainer");
        QTRY_VERIFY(toast->isVisible());
        const int w = content->width();
        QCOMPARE(toast->width(), std::min(640, w - 40));
        QCOMPARE(toast->x(), (w - toast->width()) / 2);
        QCOMPARE(toast->y(), 10);
        fx.page->_set_busy_overlay(true, QStringLiteral("Génération de la liste…"));
        // The overlay takes exactly the scroll container's rectangle, so it covers the whole
        // content area.
        QCOMPARE(fx.page->busy_overlay()->geometry(), content->rect());
        QCOMPARE(fx.w<QLabel>("busyText")->text(), QStringLiteral("Génération de la liste…"));
        // Called without text, the label falls back to "Chargement…" instead of keeping the
        // previous message.
        fx.page->_set_busy_overlay(true);
        QCOMPARE(fx.w<QLabel>("busyText")->text(), QStringLiteral("Chargement…"));
        fx.page->_set_busy_overlay(false);
        QVERIFY(!fx.page->busy_overlay()->isVisible());
    }

    void toast_hides_itself() {
        PageFixture<AITab> fx;
        fx.page = show_page<AITab>(QSize(1000, 700));
        // A 50 ms duration: the toast is visible right after the call, then QTRY_VERIFY polls the
        // event loop until its timer hides it.
        fx.page->_show_toast(QStringLiteral("Liste de courses générée."), 50);
        QVERIFY(fx.page->toast()->isVisible());
        QTRY_VERIFY(!fx.page->toast()->isVisible());
    }

    void configuration_lines_in_the_log_data() {
        QTest::addColumn<bool>("configured");
        QTest::newRow("configured") << true;
        QTest::newRow("not configured") << false;
    }
    // LogCapture starts before the page is built, so the constructor's configuration line is
    // captured. The page is only constructed, not shown, because only construction is under test.
    void configuration_lines_in_the_log() {
        QFETCH(bool, configured);
        PageFixture<AITab> fx;
        write_ai_credentials(configured);
        LogCapture log;
        fx.page = std::make_unique<AITab>();
        if (configured)
            QVERIFY(log.contains(QStringLiteral("INFO: AITab: OpenAI configuré (model=gpt-4o-mini, image_model=gpt-image-1).")));
        else
            QVERIFY(log.contains(QStringLiteral("WARNING: AITab: OpenAI NON configuré (tabs/sftp_credentials.json).")));
        // available matches the credentials file: it is true only when the AI section with a key
        // was written.
        QCOMPARE(fx.page->ai_config().available, configured);
        for (const QString& line : log.lines) QVERIFY(!line.contains(QString::fromLatin1(kKey)));
    }

    // The settings tag "en-GB" comes back with an underscore as "en_GB" for language_code, and as
    // the part before the separator, "en", for short_language.
    void language_read_once_from_the_settings() {
        PageFixture<AITab> fx;
        write_file(settings_path(), R"({"locale":"en-GB"})");
        fx.page = std::make_unique<AITab>();
        QCOMPARE(fx.page->language_code(), QStringLiteral("en_GB"));
        QCOMPARE(fx.page->short_language(), QStringLiteral("en"));
    }

    // The server holds its answer for 120 s, and the base-URL variable sends the page's OpenAI
    // calls to it. Once the request has reached the server, destroying the page must return in
    // under 15 s, and the worker must end long before the reply, with neither callback invoked.
    void page_going_away_ends_a_slow_image_request() {
        PageFixture<AITab> fx;
        LocalHttpServer server;
        Reply slow = Reply::json(R"({"data":[]})");
        slow.delay_ms = 120000;
        server.route("POST", "/v1/images/generations", slow);
        fx.env.set_env("CUIVRANE_OPENAI_BASE_URL", server.base_url().toUtf8());
        write_ai_credentials(true);
        fx.page = show_page<AITab>(QSize(1000, 700));
        int delivered = 0;
        WorkerSlot& slot = fx.page->worker_slot(AITab::Worker::AiImage);
        // Both the result and the error callback count into delivered, so anything reaching the
        // page after its destruction makes the final count non-zero.
        slot.start(make_ai_image_worker(QStringLiteral("Tarte"), fx.page->ai_config()), fx.page.get(),
                   [&](const QVariant&) { ++delivered; }, [&](const QString&) { ++delivered; });
        QTRY_COMPARE(server.request_count(), 1);
        // QPointer becomes null when the worker object is deleted, which lets the test see the
        // worker end after the page is gone.
        QPointer<BackgroundRequest> worker = slot.current();
        QElapsedTimer timer;
        timer.start();
        // Destroying the page is timed, so a destructor that blocks on the request shows up as a
        // long elapsed time.
        fx.page.reset();
        QVERIFY2(timer.elapsed() < 15000, "the page waited for the request");  // a loose bound
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 60000);  // aborted: long before the answer
        QCOMPARE(delivered, 0);
    }

    // Runs the installed startup_harness in the mode named by HARNESS_MODE against a server that
    // never answers. The harness is told to quit after 200 ms, and the program must exit with 0
    // rather than wait. The log password lets the test decrypt the program's encrypted log
    // afterwards.
    void quitting_during_a_slow_image_request_exits_at_once() {
        TempEnv env;
        LocalHttpServer server;
        Reply slow = Reply::json(R"({"data":[]})");
        slow.delay_ms = 600000;  // never within the test
        server.route("POST", "/v1/images/generations", slow);
        env.set_env("CUIVRANE_OPENAI_BASE_URL", server.base_url().toUtf8());
        env.set_env("HARNESS_MODE", "ai_image_quit");
        env.set_env("HARNESS_QUIT_MS", "200");
        env.set_env("LOG_ENCRYPTION_PASSWORD", "mot de passe du test");
        write_ai_credentials(true);
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        // A bound loose for a loaded machine, yet shorter than the request's
        // own 120 s time-out: a program waiting for it is killed (run() gives -1).
        QCOMPARE(program.run({}, 90000), 0);
        // The trace shows the request was under way when the quit came, and the server confirms
        // that exactly one call reached it.
        QVERIFY(program.trace_messages().contains(QStringLiteral("harness: image request started")));
        QCOMPARE(server.request_count(QStringLiteral("/v1/images/generations")), 1);

        // The log file, read back as the administration page reads it, never holds the key.
        const QStringList traced = program.trace_messages().filter(QStringLiteral("Encrypted log file: "));
        // Exactly one trace line names the log file. Its path follows the prefix and is decrypted
        // with the key derived from the same password the program was given.
        QCOMPARE(traced.size(), 1);
        const DecryptedLog log = decrypt_log_file(traced[0].mid(QStringLiteral("Encrypted log file: ").size()),
                                                  derive_key(QStringLiteral("mot de passe du test")));
        QVERIFY(log.open_error.isEmpty());
        bool configured_line = false;
        for (const DecryptedLogLine& line : log.lines) {
            // Every line must decrypt cleanly and none may hold the key. At least one must be the
            // configured line, which shows the log was written and read back.
            QCOMPARE(line.status, DecryptedLogLine::Status::Ok);
            QVERIFY2(!line.text.contains(QString::fromLatin1(kKey)), qPrintable(line.text));
            configured_line = configured_line || line.text.contains(QStringLiteral("AITab: OpenAI configuré"));
        }
        QVERIFY(configured_line);
    }
};

CUIVRANE_GUI_TEST_MAIN(TabAiTest)
#include "test_tab_ai.moc"
