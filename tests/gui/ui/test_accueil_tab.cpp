// The home page against a local stand-in for the product site: columns,
// failures and retries, layout, plain texts and thumbnails.
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "ui/feed_workers.h"
#include "ui/tab_accueil.h"
#include "base/news_feed.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

using namespace cuivrane;
using cuivrane::test::LocalHttpServer;

namespace {
// Builds an in-memory PNG filled with one flat colour, 40×30 by default. The thumbnail tests serve
// these and tell the pictures apart by colour alone, red for the enclosure and blue for the
// article page's image.
QByteArray png(const QColor& color, int w = 40, int h = 30) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds one RSS item with an optional category and enclosure URL, and every item gets the same
// description. Only the title is HTML-escaped, so markup in a title reaches the page as literal
// text once the XML is parsed; feed_text_shows_as_plain_text relies on this. Link, category and
// image are inserted as given.
QByteArray item_xml(const QString& title, const QString& link, const QString& category = QString(),
                    const QString& image = QString()) {
    QString x = QStringLiteral("<item><title>%1</title><link>%2</link>").arg(title.toHtmlEscaped(), link);
    if (!category.isEmpty()) x += QStringLiteral("<category>%1</category>").arg(category);
    x += QStringLiteral("<description>Un texte.</description>");
    if (!image.isEmpty()) x += QStringLiteral("<enclosure url=\"%1\"/>").arg(image);
    return (x + QStringLiteral("</item>")).toUtf8();
}

// Wraps items in an RSS 2.0 channel titled "S"; items is inserted between the channel title and
// the closing tags without any change.
QByteArray feed(const QByteArray& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>S</title>" + items + "</channel></rss>";
}

// Columns are told apart by the "kind" property ("news" or "updates") on their ColumnSep frame.
// Only cards that are not hidden are counted, so the sizes the tests compare match what the page
// shows rather than cards kept but hidden.
QList<FeedCard*> cards_in(QWidget* page, const char* column_kind) {
    QList<FeedCard*> out;
    for (ColumnWrap* col : page->findChildren<ColumnWrap*>()) {
        const auto* sep = col->findChild<QFrame*>(QStringLiteral("ColumnSep"));
        if (sep->property("kind").toString() != QLatin1String(column_kind)) continue;
        for (FeedCard* c : col->findChildren<FeedCard*>())
            if (!c->isHidden()) out << c;
    }
    return out;
}

// The first news card shows a picture. Cards are rebuilt by every load, and
// a new one has no picture until it arrives: false meanwhile, never a crash.
bool first_card_has_picture(QWidget* page) {
    const QList<FeedCard*> cards = cards_in(page, "news");
    if (cards.isEmpty()) return false;
    const auto* image = cards.first()->findChild<QLabel*>(QStringLiteral("CardImage"));
    return image && image->pixmap() && !image->pixmap()->isNull();
}

// Joins the visible placeholder texts of the first column of that kind with '|'. It gives an empty
// string when no column matches. The tests use startsWith and contains on the result, so the first
// label's text leads.
QString column_text(QWidget* page, const char* kind) {
    for (ColumnWrap* col : page->findChildren<ColumnWrap*>()) {
        const auto* sep = col->findChild<QFrame*>(QStringLiteral("ColumnSep"));
        if (sep->property("kind").toString() != QLatin1String(kind)) continue;
        QStringList texts;
        for (QLabel* l : col->findChildren<QLabel*>(QStringLiteral("PlaceholderLabel")))
            if (!l->isHidden()) texts << l->text();
        return texts.join(QLatin1Char('|'));
    }
    return QString();
}
}  // namespace

// init builds a fresh server and environment before each test and cleanup drops them after it, so
// no routes, request counts or environment variables carry over between tests.
class TestAccueilTab : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempEnv> env;
    std::unique_ptr<LocalHttpServer> server;

    // The default width of 1400 is above the 1150 px width at which layout_breakpoint shows the
    // two columns side by side. Waiting for the window to be exposed lets the loads tied to the
    // first show start before the test goes on.
    std::unique_ptr<AccueilTab> show_page(int width = 1400) {
        auto page = std::make_unique<AccueilTab>();
        page->resize(width, 900);
        page->show();
        QTest::qWaitForWindowExposed(page.get());
        return page;
    }
    // Reads the StatusLabel's text, where the page reports the last update time or the sync error
    // with its retry delay.
    QString status(AccueilTab* page) { return page->findChild<QLabel*>(QStringLiteral("StatusLabel"))->text(); }

private slots:
    // Set once before any test, so every page built afterwards uses the scaled pauses of the feed
    // code.
    void initTestCase() { news_feed::testing::set_pause_scale(0.02); }
    // The server comes first because the variable is built from its URL. The trailing slash makes
    // the page request "<base>/feed/", the path every test routes.
    void init() {
        env = std::make_unique<test::TempEnv>();
        server = std::make_unique<LocalHttpServer>();
        env->set_env("CUIVRANE_BASE_SITE", (server->base_url() + QStringLiteral("/")).toUtf8());
    }
    // Reverse of init: the server goes first, then the environment variables are restored.
    void cleanup() {
        server.reset();
        env.reset();
    }

    // Thirty plain items are interleaved with thirty "Mises à jour" items, plus one Roadmap item.
    // News is capped at 8 cards and updates at 10. The summary lists the first three update titles
    // in feed order, and the pill shows the first one. No request to "/rss/" shows that this path
    // is only tried when "/feed/" fails.
    void columns_are_split_and_capped() {
        QByteArray items;
        for (int i = 0; i < 30; ++i) {
            items += item_xml(QStringLiteral("Recette %1").arg(i), QStringLiteral("https://s/n%1").arg(i));
            items += item_xml(QStringLiteral("Version 2.%1").arg(i), QStringLiteral("https://s/u%1").arg(i),
                              QStringLiteral("Mises à jour"));
        }
        items += item_xml(QStringLiteral("Roadmap été"), QStringLiteral("https://s/r"), QStringLiteral("Roadmap"));
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(items)));
        auto page = show_page();
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 8);
        QCOMPARE(cards_in(page.get(), "updates").size(), 10);
        QVERIFY(status(page.get()).startsWith(QStringLiteral("Dernière mise à jour : ")));
        auto* sum = page->findChild<QLabel*>(QStringLiteral("SumText"));
        QVERIFY(sum);
        QCOMPARE(sum->text(), QStringLiteral("• Version 2.0 • Version 2.1 • Version 2.2"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("SumPill"))->text(), QStringLiteral("Version 2.0"));
        // The version pill on update cards only.
        QVERIFY(cards_in(page.get(), "updates").first()->findChild<QLabel*>(QStringLiteral("CardVersion")));
        QCOMPARE(server->request_count("/rss/"), 0);
    }

    // Twelve items with no category but titled like versions: eight go to news and the other four
    // to updates (8 + 4 = 12). The first news card carries the NEWS badge and no version pill, so
    // a version-like title alone doesn't make an update card.
    void updates_only_fill_the_news_column() {
        QByteArray items;
        for (int i = 0; i < 12; ++i)
            items += item_xml(QStringLiteral("Version 3.%1").arg(i), QStringLiteral("https://s/u%1").arg(i));
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(items)));
        auto page = show_page();
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 8);
        QCOMPARE(cards_in(page.get(), "updates").size(), 4);
        FeedCard* first = cards_in(page.get(), "news").first();
        QCOMPARE(first->findChild<QLabel*>(QStringLiteral("CardBadge"))->text(), QStringLiteral("NEWS"));
        QVERIFY(!first->findChild<QLabel*>(QStringLiteral("CardVersion")));
    }

    void atom_fails_then_retries_with_growing_delay() {
        // An empty Atom document counts as a feed with nothing usable; both columns show their
        // failure text and a retry is scheduled.
        server->route("GET", "/feed/", LocalHttpServer::Reply::text("<feed xmlns='http://www.w3.org/2005/Atom'/>"));
        auto page = show_page();
        // The start-up triggers may each fail in turn: a failure while the
        // retry is pending leaves the status without its delay. The delays
        // shown are checked below, where the test starts each load itself.
        QTRY_VERIFY_WITH_TIMEOUT(column_text(page.get(), "news").startsWith(QStringLiteral("Impossible de charger les actualités.\n")),
                                 test::kHelperReadyMs);
        QVERIFY(status(page.get()).startsWith(QStringLiteral("Erreur de synchronisation")));
        QVERIFY(page->retry_timer()->isActive());
        const QString news = column_text(page.get(), "news");
        QVERIFY(news.contains(QStringLiteral("Flux RSS trouvé mais aucun contenu exploitable.")));
        QVERIFY(column_text(page.get(), "updates").startsWith(QStringLiteral("Impossible de charger les mises à jour.")));
        QCOMPARE(server->request_count("/rss/"), 0);

        // Let the start-up triggers (construction, first show, activation) pass,
        // then start from a success.
        QTest::qWait(800);
        // The failing reply is kept to be routed again once the page has been brought back to a
        // success.
        const auto atom = LocalHttpServer::Reply::text("<feed xmlns='http://www.w3.org/2005/Atom'/>");
        auto* button = page->findChild<QPushButton*>(QStringLiteral("btnPrimary"));
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(item_xml("Bonjour", "https://s/b"))));
        QTRY_VERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        // A success clears the backoff: retry_ms returns to 0 and no retry stays pending.
        QCOMPARE(page->retry_ms(), 0);
        QVERIFY(!page->retry_timer()->isActive());

        // Seven failures in a row, each after the previous retry expired.
        server->route("GET", "/feed/", atom);
        // Each delay is 1.8 times the previous one, capped at 300000 ms: 15000, 27000, 48600,
        // 87480, 157464, then 283435.2 truncated to 283435, and the next would be 510183, so it is
        // capped. The status shows whole seconds, truncated: 48600 ms reads 48s and 283435 ms
        // reads 283s.
        const int expected_ms[] = {15000, 27000, 48600, 87480, 157464, 283435, 300000};
        const int shown_s[] = {15, 27, 48, 87, 157, 283, 300};
        for (int i = 0; i < 7; ++i) {
            page->retry_timer()->stop();  // as if it had expired
            // The id is taken before the click so the wait below knows that this click's load has
            // finished, not an earlier one.
            const int id = page->load_id();
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(page->load_id() > id && button->isEnabled());
            QTRY_COMPARE(page->retry_ms(), expected_ms[i]);
            QVERIFY(page->retry_timer()->isActive());
            QCOMPARE(page->retry_timer()->interval(), expected_ms[i]);
            QCOMPARE(status(page.get()),
                     QStringLiteral("Erreur de synchronisation — nouvelle tentative dans %1s…").arg(shown_s[i]));
        }
        // A success resets the delay.
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(item_xml("Bonjour", "https://s/b"))));
        // Firing the pending retry at once makes the retry path itself perform the successful load
        // that resets the delay.
        page->retry_timer()->start(0);
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        QCOMPARE(page->retry_ms(), 0);
        QVERIFY(!page->retry_timer()->isActive());
    }

    void hidden_failure_schedules_nothing_and_show_reloads() {
        // Both paths fail: 500 on "/feed/" and 404 on "/rss/". The page reports that no feed was
        // found and names the "/feed/" address.
        server->route("GET", "/feed/", LocalHttpServer::Reply::text("", 500));
        server->route("GET", "/rss/", LocalHttpServer::Reply::text("", 404));
        AccueilTab page;  // never shown: the construction's load runs anyway
        // load_id 1 means only the construction's load has run. Because the page is hidden, the
        // status has no delay and no retry is scheduled; showing the page is what brings the next
        // load.
        QTRY_VERIFY(page.load_id() == 1);
        QTRY_VERIFY(page.findChild<QLabel*>(QStringLiteral("StatusLabel"))->text() ==
                    QStringLiteral("Erreur de synchronisation."));
        QVERIFY(!page.retry_timer()->isActive());
        QCOMPARE(page.retry_ms(), 0);
        QVERIFY(column_text(&page, "news").contains(QStringLiteral("Aucun flux RSS détecté. Vérifie que ") +
                                                    server->base_url() + QStringLiteral("/feed/ est accessible.")));
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(item_xml("Bonjour", "https://s/b"))));
        page.show();
        QTRY_COMPARE(cards_in(&page, "news").size(), 1);
    }

    void older_load_is_ignored() {
        // The first answer is slow and says one thing; the second is quick.
        server->route_sequence("GET", "/feed/",
                               {[] {
                                    auto r = LocalHttpServer::Reply::text(feed(item_xml("Ancien", "https://s/a")));
                                    r.delay_ms = 1500;
                                    return r;
                                }(),
                                LocalHttpServer::Reply::text(feed(item_xml("Récent", "https://s/r")))});
        auto page = show_page();
        QTRY_VERIFY(server->request_count("/feed/") >= 1);
        page->refresh();  // a second load while the first still waits
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        QCOMPARE(cards_in(page.get(), "news").first()->item()->title, QStringLiteral("Récent"));
        // The first load's answer comes later and changes nothing.
        QTest::qWait(2500);
        QCOMPARE(cards_in(page.get(), "news").size(), 1);
        QCOMPARE(cards_in(page.get(), "news").first()->item()->title, QStringLiteral("Récent"));
    }

    // The breakpoint is 1150 px: at 1150 the two columns share a top edge, and at 1149 they stack.
    // The check assumes the page holds at least two ColumnWrap children.
    void layout_breakpoint() {
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(item_xml("Bonjour", "https://s/b"))));
        auto page = show_page(1150);
        QTRY_VERIFY(page->two_columns());
        page->resize(1149, 900);
        QTRY_VERIFY(!page->two_columns());
        auto cols = page->findChildren<ColumnWrap*>();
        QTRY_VERIFY(cols[0]->geometry().top() != cols[1]->geometry().top());
        page->resize(1150, 900);
        QTRY_VERIFY(page->two_columns());
        QTRY_COMPARE(cols[0]->geometry().top(), cols[1]->geometry().top());
    }

    void feed_text_shows_as_plain_text() {
        server->route("GET", "/feed/",
                      LocalHttpServer::Reply::text(feed(item_xml("<b>Gras</b> <img src=x>", "https://s/b"))));
        auto page = show_page();
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        auto* title = cards_in(page.get(), "news").first()->findChild<QLabel*>(QStringLiteral("CardTitle"));
        // The title was escaped in the XML, so the parsed title holds literal tags. PlainText
        // keeps the label from rendering them as markup.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), QStringLiteral("<b>Gras</b> <img src=x>"));
    }

    // The enclosure a.png is red. The article page names b.webp, which answers 404, and only b.jpg
    // serves, in blue. Both pictures end up cached, under the image URL and under the article
    // link. The test expects b.jpg to be asked for and b.jpeg never.
    void thumbnails_are_cached_once() {
        const QString image = server->base_url() + QStringLiteral("/img/a.png");
        server->route("GET", "/img/a.png", LocalHttpServer::Reply::text(png(Qt::red)));
        // The article page names a WebP meta image served only as .jpg.
        server->route("GET", "/art/1",
                      LocalHttpServer::Reply::text("<html><head><meta property='og:image' content='/img/b.webp'>"
                                                   "</head><body>x</body></html>"));
        server->route("GET", "/img/b.webp", LocalHttpServer::Reply::text("", 404));
        server->route("GET", "/img/b.jpg", LocalHttpServer::Reply::text(png(Qt::blue)));
        const QString link = server->base_url() + QStringLiteral("/art/1");
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(item_xml("Bonjour", link, {}, image))));
        auto page = show_page();
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        QTRY_VERIFY(page->caches()->has_pix(link));
        QTRY_VERIFY(page->caches()->has_pix(image));
        QTRY_VERIFY(first_card_has_picture(page.get()));
        QVERIFY(server->request_count("/img/b.jpg") >= 1);
        QCOMPARE(server->request_count("/img/b.jpeg"), 0);

        // A new load builds new cards: shown from the caches, no new request.
        // Fetches started before the caches filled may still be under way.
        QTRY_VERIFY(news_feed::testing::workers_idle());
        // Request counts taken after the workers go idle are the baseline; the second load must
        // not raise them.
        const int images = server->request_count("/img/a.png") + server->request_count("/img/b.jpg");
        const int pages = server->request_count("/art/1");
        auto* button = page->findChild<QPushButton*>(QStringLiteral("btnPrimary"));
        // The load the construction asks for 250 ms later may still run, or
        // come after the click: either way, cards come from the caches.
        QTRY_VERIFY(button->isEnabled());
        const int load = page->load_id();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(page->load_id() > load && button->isEnabled());
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        auto* thumb = cards_in(page.get(), "news").first()->findChild<QLabel*>(QStringLiteral("CardImage"));
        QVERIFY(thumb->pixmap() && !thumb->pixmap()->isNull());
        // The page's image (filed under the article address) wins: blue centre.
        QCOMPARE(thumb->pixmap()->toImage().pixelColor(46, 46), QColor(Qt::blue));
        QTest::qWait(700);  // past the kick after the load
        QTRY_VERIFY(news_feed::testing::workers_idle());
        QCOMPARE(server->request_count("/img/a.png") + server->request_count("/img/b.jpg"), images);
        QCOMPARE(server->request_count("/art/1"), pages);
    }

    // A load that comes while the modal preview is open (the auto timer, a
    // retry, the window coming back to the front) discards the card that
    // opened it: closing the preview leaves the page whole and working.
    void card_discarded_while_its_preview_is_open() {
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(item_xml("Bonjour", "https://s/b"))));
        auto page = show_page();
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        auto* button = page->findChild<QPushButton*>(QStringLiteral("btnPrimary"));
        QTRY_VERIFY(button->isEnabled());
        QPointer<FeedCard> card = cards_in(page.get(), "news").first();
        int opened = 0;
        page->set_preview_opener([&](const FeedItemPtr& item) {
            ++opened;
            QCOMPARE(item->title, QStringLiteral("Bonjour"));
            if (opened > 1) return;
            page->refresh();
            QTRY_VERIFY(card.isNull());
        });
        const auto press = [](QWidget* target) {
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        };
        press(card);
        QCOMPARE(opened, 1);
        QVERIFY(card.isNull());
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        press(cards_in(page.get(), "news").first());
        QCOMPARE(opened, 2);
    }

    void image_for_a_discarded_card_is_only_cached() {
        const QString image = server->base_url() + QStringLiteral("/img/slow.png");
        auto slow = LocalHttpServer::Reply::text(png(Qt::green));
        slow.delay_ms = 1200;
        server->route("GET", "/img/slow.png", slow);
        const QString link = QStringLiteral("https://127.0.0.1:1/none");
        server->route("GET", "/feed/", LocalHttpServer::Reply::text(feed(item_xml("Bonjour", link, {}, image))));
        auto page = show_page();
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 1);
        // The feed fails from the click on, whichever start-up load is still to come.
        auto* button = page->findChild<QPushButton*>(QStringLiteral("btnPrimary"));
        QTRY_VERIFY(button->isEnabled());
        server->route("GET", "/feed/", LocalHttpServer::Reply::text("", 500));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(cards_in(page.get(), "news").size(), 0);  // failed: the card is gone
        // The image that arrives late is still stored in the cache, even though no card is left to
        // show it.
        QTRY_VERIFY(page->caches()->has_pix(image));
    }
};

CUIVRANE_GUI_TEST_MAIN(TestAccueilTab)
#include "test_accueil_tab.moc"
