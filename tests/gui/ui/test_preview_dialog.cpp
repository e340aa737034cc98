// The article preview against a local stand-in for the site: the document
// shown, the watchdog, the cache, the hero, and the view's safety and limits.
#include "support/gui/article_text.h"
#include "support/gui/gui_test_main.h"
#include "support/local_http_server.h"
#include "support/temp_env.h"
#include "ui/dialogs.h"
#include "ui/preview_dialog.h"
#include "ui/theme_look.h"
#include "ui/web_module.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

using namespace cuivrane;
using cuivrane::test::LocalHttpServer;

namespace {
QByteArray png(const QColor& color) {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QWebEngineView* web_view_of(const PreviewDialog& dialog) { return qobject_cast<QWebEngineView*>(dialog.web_view()); }

QString page_html(QWebEngineView* view) {
    QString html;
    bool done = false;
    view->page()->toHtml([&](const QString& h) {
        html = h;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000) QTest::qWait(20);
    return html;
}

QVariant run_app_script(QWebEngineView* view, const QString& script) {
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000) QTest::qWait(20);
    return result;
}
}  // namespace

// A web view whose engine stops as soon as the test says so.
class StoppingView : public QWidget, public web::PreviewView {
public:
    explicit StoppingView(QWidget* parent) : QWidget(parent) {}
    QWidget* widget() override { return this; }
    void show_document(const QString& html, const QUrl&) override { shown = html; }
    void scroll_fix() override {}
    void on_engine_failure(std::function<void(const QString&)> handler) override { stop = std::move(handler); }
    QString shown;
    std::function<void(const QString&)> stop;
};

class TestPreviewDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempEnv> env;
    std::unique_ptr<LocalHttpServer> server;

    FeedItemPtr item(const QString& path, const QString& title = QStringLiteral("Version 2.4 disponible")) {
        auto it = std::make_shared<FeedItem>();
        it->title = title;
        it->link = server->base_url() + path;
        it->date_text = QStringLiteral("04/03/2025 10:15");
        it->categories << QString() << QStringLiteral("Mises à jour");
        it->excerpt = QStringLiteral("Le résumé <court> de l’article.");
        return it;
    }
    void article(const QString& path, const QByteArray& body, int delay_ms = 0) {
        auto r = LocalHttpServer::Reply::text(body);
        r.content_type = "text/html; charset=utf-8";
        r.delay_ms = delay_ms;
        server->route("GET", path, r);
    }

private slots:
    void initTestCase() { news_feed::testing::set_pause_scale(0.02); }
    void init() {
        env = std::make_unique<test::TempEnv>();
        server = std::make_unique<LocalHttpServer>();
        env->set_env("CUIVRANE_BASE_SITE", (server->base_url() + QStringLiteral("/")).toUtf8());
    }
    void cleanup() {
        ui::apply_application_theme(QStringLiteral("light"));
        preview_testing::set_view_factory({});
        server.reset();
        env.reset();
    }

    void full_preview_and_hero() {
        article("/a/1",
                "<html><head><meta property='og:image' content='/img/h.png'></head><body>"
                "<div class='entry-content'><p>Le <b>texte</b> de l’article.</p><script>bad()</script></div>"
                "</body></html>");
        server->route("GET", "/img/h.png", LocalHttpServer::Reply::text(png(Qt::darkGreen)));
        auto caches = std::make_shared<news_feed::FeedCaches>();
        auto it = item("/a/1", QStringLiteral("<script>alert(1)</script> Version 2.4"));
        PreviewDialog dialog(it, caches);
        dialog.show();
        QVERIFY(dialog.shown_document().contains(QStringLiteral("Chargement de l’article…")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Aperçu — CUIVRANE"));
        QTRY_VERIFY(dialog.done());
        const QString doc = dialog.shown_document();
        for (const char* text : {"Publié le", "04/03/2025 10:15", "Catégorie", "Mises à jour", "Type", "Version",
                                 "v2.4", "Le <b>texte</b> de l’article."})
            QVERIFY2(doc.contains(QString::fromUtf8(text)), text);
        QVERIFY(doc.contains(QStringLiteral("Mise à jour")));
        QVERIFY(doc.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
        QVERIFY(!doc.contains(QStringLiteral("bad()")));
        // Shown by the web view, as built.
        QTRY_VERIFY_WITH_TIMEOUT(page_html(web_view_of(dialog)).contains(QStringLiteral("de l’article.")), 15000);
        // The hero is filed under the article and the image's address.
        QTRY_VERIFY(caches->has_pix(it->link));
        QVERIFY(caches->has_pix(server->base_url() + QStringLiteral("/img/h.png")));
        QTRY_VERIFY(dialog.hero()->pixmap() && !dialog.hero()->pixmap()->isNull());

        // A second opening within 600 s shows the stored document at once.
        const QString stored = doc;
        PreviewDialog again(it, caches);
        QCOMPARE(again.shown_document(), stored);
    }

    // The article's paragraphs are drawn in the dialog, in both sheets: text
    // standing out against the flat colour of the body, where a blank view
    // would show that colour alone.
    void article_text_is_drawn_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void article_text_is_drawn() {
        QFETCH(QString, theme);
        ui::apply_application_theme(theme);
        QByteArray body = "<div class='entry-content'>";
        for (int i = 0; i < 14; ++i) body += "<p>Vérifiez les chambres froides avant le service du midi.</p>";
        // The page is answered once the test has seen the body without it.
        auto gate = std::make_shared<QSemaphore>();
        server->route("GET", "/a/drawn", [gate, body](const LocalHttpServer::RecordedRequest&) {
            gate->tryAcquire(1, 60000);
            auto r = LocalHttpServer::Reply::text(body + "</div>");
            r.content_type = "text/html; charset=utf-8";
            return r;
        });
        PreviewDialog dialog(item("/a/drawn"), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The loading line sits under the title: the paragraphs' area is bare.
        QVERIFY(!test::shows_article_text(dialog.grab().toImage(), dialog));
        gate->release();
        QTRY_VERIFY(dialog.done());
        QVERIFY(dialog.uses_web());
        QTRY_VERIFY_WITH_TIMEOUT(test::shows_article_text(dialog.grab().toImage(), dialog), 60000);
        // The view draws through OpenGL on a desktop, where a graphics effect on
        // it or around it leaves it blank on screen (widgets' own pictures still
        // show the text, so this is checked here too).
        for (QWidget* w = dialog.web_view(); w; w = w->parentWidget())
            QVERIFY2(!w->graphicsEffect(), w->metaObject()->className());
    }

    void failures_fall_back() {
        test::TempEnv local;
        // No link.
        auto no_link = std::make_shared<FeedItem>();
        no_link->title = QStringLiteral("Bienvenue");
        {
            PreviewDialog dialog(no_link, nullptr);
            QTRY_VERIFY(dialog.done());
            QVERIFY(dialog.shown_document().contains(QStringLiteral("Aperçu indisponible.")));
            QVERIFY(dialog.shown_document().contains(QStringLiteral("Lien article manquant")));
        }
        // Page not fetched.
        server->route("GET", "/a/missing", LocalHttpServer::Reply::text("", 404));
        {
            auto caches = std::make_shared<news_feed::FeedCaches>();
            PreviewDialog dialog(item("/a/missing"), caches);
            QTRY_VERIFY(dialog.done());
            QVERIFY(dialog.shown_document().contains(QStringLiteral("Impossible de récupérer la page (réseau)")));
            QVERIFY(caches->preview.isEmpty());  // the fallback is not stored
        }
        // Watchdog: the page comes too late.
        article("/a/slow", "<p>tard</p>", 3000);
        {
            auto caches = std::make_shared<news_feed::FeedCaches>();
            PreviewDialog dialog(item("/a/slow"), caches);
            dialog.watchdog()->start(0);
            QTRY_VERIFY(dialog.done());
            QVERIFY(dialog.shown_document().contains(QStringLiteral("Timeout aperçu (watchdog)")));
            QTest::qWait(3500);  // the late page changes nothing and is not stored
            QVERIFY(!dialog.shown_document().contains(QStringLiteral("tard")));
            QVERIFY(caches->preview.isEmpty());
        }
    }

    void huge_article_shows_the_excerpt() {
        QByteArray big = "<div class='entry-content'>";
        for (int i = 0; i < 60000; ++i) big += "<p>Paragraphe de remplissage</p>";
        big += "</div>";
        article("/a/big", big);
        PreviewDialog dialog(item("/a/big"), nullptr);
        // Reading 2 MB may outlast the dialog's 10 s watchdog on a loaded
        // machine: the size is under test here, the watchdog further up.
        dialog.watchdog()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.done(), 120000);
        QVERIFY(dialog.shown_document().toUtf8().size() < kMaxPreviewDocumentBytes);
        QVERIFY(dialog.shown_document().contains(QStringLiteral("Le résumé &lt;court&gt; de l’article.")));
        QTRY_VERIFY_WITH_TIMEOUT(page_html(web_view_of(dialog)).contains(QStringLiteral("Le résumé")), 15000);
    }

    void web_view_runs_no_article_script() {
        article("/a/evil",
                "<div class='entry-content'><p id='m'>0</p><svg/onload=\"document.getElementById('m').textContent=1\">"
                "<img src=x onerror=\"document.getElementById('m').textContent=2\"></svg></div>");
        PreviewDialog dialog(item("/a/evil"), nullptr);
        dialog.show();
        QTRY_VERIFY(dialog.done());
        QTRY_VERIFY_WITH_TIMEOUT(page_html(web_view_of(dialog)).contains(QStringLiteral("id=\"m\"")), 15000);
        QTest::qWait(300);
        QCOMPARE(run_app_script(web_view_of(dialog), QStringLiteral("document.getElementById('m').textContent"))
                     .toString(),
                 QStringLiteral("0"));
        // Navigating to a local file is refused: the view keeps its address.
        const QUrl before = web_view_of(dialog)->url();
        web_view_of(dialog)->load(QUrl(QStringLiteral("file:///etc/hostname")));
        QTest::qWait(500);
        QVERIFY(web_view_of(dialog)->url() != QUrl(QStringLiteral("file:///etc/hostname")));
        QVERIFY(!page_html(web_view_of(dialog)).contains(QStringLiteral("<pre")));
        Q_UNUSED(before);
    }

    // The web view cannot be made (engine library or helper missing, engine
    // refusing to start): the text view shows the same article, in its own
    // table document, without any setting.
    void engine_failure_falls_back_to_the_text_view_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no view") << QStringLiteral("null");
        QTest::newRow("factory throws") << QStringLiteral("throw");
        QTest::newRow("engine stops at once") << QStringLiteral("stop");
    }
    void engine_failure_falls_back_to_the_text_view() {
        QFETCH(QString, failure);
        article("/a/f", "<div class='entry-content'><p>Texte complet <a href='/suite'>suite</a></p></div>", 300);
        QPointer<StoppingView> stopping;
        preview_testing::set_view_factory([&](QWidget* parent) -> web::PreviewView* {
            if (failure == QLatin1String("throw")) throw std::runtime_error("moteur web indisponible : test");
            if (failure == QLatin1String("null")) return nullptr;
            auto* view = new StoppingView(parent);
            stopping = view;
            return view;
        });
        ui::testing::DialogScript script;
        auto it = item("/a/f");
        PreviewDialog dialog(it, nullptr);
        dialog.show();
        if (failure == QLatin1String("stop")) {
            QVERIFY(stopping && stopping->stop);
            QVERIFY(dialog.uses_web());
            stopping->stop(QStringLiteral("moteur web arrêté"));
            QTRY_VERIFY(!stopping);  // the dead view is gone
        }
        QVERIFY(!dialog.uses_web());
        QCOMPARE(dialog.web_view(), nullptr);
        QVERIFY(dialog.text_browser());
        QVERIFY(dialog.text_browser()->isVisibleTo(&dialog));
        // The loading line, then the article, in the text view's document.
        QVERIFY(dialog.shown_document().contains(QStringLiteral("cellspacing='8'")));
        QVERIFY(dialog.text_browser()->toPlainText().contains(QStringLiteral("Chargement de l’article…")));
        QTRY_VERIFY(dialog.done());
        QVERIFY(dialog.shown_document().contains(QStringLiteral("cellspacing='8'")));
        const QString text = dialog.text_browser()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Texte complet")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Publié le")));
        // Its links open in the desktop's browser, web addresses only.
        emit dialog.text_browser()->anchorClicked(QUrl(server->base_url() + QStringLiteral("/suite")));
        QCOMPARE(script.texts(QStringLiteral("open_url")), QStringList{server->base_url() + QStringLiteral("/suite")});
    }

    void text_browser_mode_and_links() {
        env->set_env("CUIVRANE_PREVIEW_ENGINE", "text");
        article("/a/t", "<article><p>Texte <a href='file:///etc/passwd'>local</a></p></article>");
        ui::testing::DialogScript script;
        auto it = item("/a/t");
        PreviewDialog dialog(it, nullptr);
        QVERIFY(!dialog.uses_web());
        QVERIFY(dialog.text_browser());
        QTRY_VERIFY(dialog.done());
        QVERIFY(dialog.shown_document().contains(QStringLiteral("cellspacing='8'")));
        QVERIFY(dialog.text_browser()->toPlainText().contains(QStringLiteral("Texte")));
        emit dialog.text_browser()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        QVERIFY(script.texts(QStringLiteral("open_url")).isEmpty());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnPrimary")), Qt::LeftButton);
        QCOMPARE(script.texts(QStringLiteral("open_url")), QStringList{it->link});
    }
};

CUIVRANE_GUI_TEST_MAIN(TestPreviewDialog)
#include "test_preview_dialog.moc"
