// Dish photo sources against local stand-ins of the recipe database and the
// media library: the queries built from a recipe, the scores, the order of
// the requests and every way a source ends as "not found".
#include "support/local_http_server.h"
#include "tabs/recipes/photo_search.h"
#include "utils/background_request.h"

#include <QElapsedTimer>
#include <QUrlQuery>
#include <QtTest>

using namespace cuivrane::ai_recipes;
using cuivrane::StopToken;
using cuivrane::test::LocalHttpServer;
using Reply = LocalHttpServer::Reply;
// Registers Reply as a metatype so it can be used as a QTest data column in mealdb_not_found_data.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

namespace {

// Points both sources at the one local server. The recipe base gets a trailing slash and the media
// base none; the routes show the paths each one then asks for: /api/json/v1/1/search.php and
// /w/api.php.
PhotoSources sources_for(const LocalHttpServer& server) {
    PhotoSources s;
    s.mealdb_base = server.base_url() + "/";
    s.wikimedia_base = server.base_url();
    return s;
}

// Accepts bytes that start with "PIC" and remembers them; real decoding is
// the page's business.
struct FakeCheck {
    // Every set of bytes handed to the check, accepted or not, in the order received.
    QByteArrayList seen;
    // The lambda captures this, so the FakeCheck must outlive every search it is given to.
    PictureCheck check() {
        return [this](const QByteArray& bytes) {
            seen << bytes;
            return bytes.startsWith("PIC");
        };
    }
};

// A default StopToken, never asked to stop.
const StopToken kNeverStop;

// The fully decoded value of one query parameter, or an empty string when it is absent.
QString param(const LocalHttpServer::RecordedRequest& r, const QString& name) {
    return QUrlQuery(r.url).queryItemValue(name, QUrl::FullyDecoded);
}

// One media page as JSON text: title, MIME type and size, plus thumburl only when thumb is not
// empty.
QByteArray page(const QByteArray& title, const QByteArray& mime, int w, int h, const QByteArray& thumb = {}) {
    return "{\"title\": \"" + title + "\", \"imageinfo\": [{\"mime\": \"" + mime + "\", \"width\": " +
           QByteArray::number(w) + ", \"height\": " + QByteArray::number(h) +
           (thumb.isEmpty() ? QByteArray() : ", \"thumburl\": \"" + thumb + "\"") + "}]}";
}

// Builds query.pages keyed by page id, in the order given, so a test controls the order of the
// answer apart from the ids.
QByteArray pages_answer(const QList<QPair<QByteArray, QByteArray>>& pages) {
    QByteArray body = "{\"query\": {\"pages\": {";
    for (int i = 0; i < pages.size(); ++i) body += (i ? ", \"" : "\"") + pages[i].first + "\": " + pages[i].second;
    return body + "}}}";
}

}  // namespace

class PhotoSearchTest : public QObject {
    Q_OBJECT
private slots:
    // Parenthesised text and filler words in any case (façon, Délicieux, MAISON) are removed.
    // Punctuation such as "!", "," and the « » quotes goes too, while apostrophes and dashes stay.
    // Spaces are folded and the result is cut to 120 characters.
    void cleaning_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("parentheses and filler") << "Tarte fine (façon grand-mère) aux pommes" << "Tarte fine aux pommes";
        QTest::newRow("filler words in any case") << "Le Délicieux gratin MAISON!" << "Le gratin";
        QTest::newRow("apostrophe and dash kept") << "  Pot-au-feu d'hiver, « revisité »  " << "Pot-au-feu d'hiver revisité";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("cut at 120") << QString(130, 'x') << QString(120, 'x');
    }
    void cleaning() {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(_clean_dish_query(text), cleaned);
    }

    // In every row, the cleaned image query comes first, then the cleaned title, then shorter
    // forms of both. After that come " dish" and " food" for the first three queries only, and the
    // list stops at twelve. "Riz au lait" gets no shorter form, while "Bœuf à la bière" is cut to
    // "Bœuf".
    void queries_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("image_query");
        QTest::addColumn<QStringList>("queries");
        QTest::newRow("title only, eleven") << "Filet de bar sauce vierge et légumes" << ""
            << QStringList{"Filet de bar sauce vierge et légumes", "Filet de bar", "Filet de bar sauce vierge",
                           "Filet de bar sauce vierge et", "Filet de bar sauce",
                           "Filet de bar sauce vierge et légumes dish", "Filet de bar sauce vierge et légumes food",
                           "Filet de bar dish", "Filet de bar food", "Filet de bar sauce vierge dish",
                           "Filet de bar sauce vierge food"};
        QTest::newRow("image query first, ten") << "Tarte fine (façon grand-mère) aux pommes" << "Tarte aux pommes"
            << QStringList{"Tarte aux pommes", "Tarte fine aux pommes", "Tarte", "Tarte fine",
                           "Tarte aux pommes dish", "Tarte aux pommes food", "Tarte fine aux pommes dish",
                           "Tarte fine aux pommes food", "Tarte dish", "Tarte food"};
        QTest::newRow("separator at the fourth character") << "Bœuf à la bière" << ""
            << QStringList{"Bœuf à la bière", "Bœuf", "Bœuf à la bière dish", "Bœuf à la bière food", "Bœuf dish",
                           "Bœuf food"};
        QTest::newRow("separator too early") << "Riz au lait" << ""
            << QStringList{"Riz au lait", "Riz au lait dish", "Riz au lait food"};
        // "Pavé de saumon" would repeat the image query when case is ignored, so only "pavé DE
        // SAUMON" appears, in the image query's spelling.
        QTest::newRow("dash and case-blind duplicates") << "Pavé de saumon - beurre blanc" << "pavé DE SAUMON"
            << QStringList{"pavé DE SAUMON", "Pavé de saumon - beurre blanc", "Pavé de saumon -",
                           "pavé DE SAUMON dish", "pavé DE SAUMON food", "Pavé de saumon - beurre blanc dish",
                           "Pavé de saumon - beurre blanc food", "Pavé de saumon - dish",
                           "Pavé de saumon - food"};
        // Nine base queries plus variants for the first three would make fifteen; the list stops
        // after the twelfth.
        QTest::newRow("at most twelve") << "Un deux trois quatre cinq six sept sauce huit et neuf sur dix"
            << "Onze douze treize quatorze quinze seize dix-sept"
            << QStringList{"Onze douze treize quatorze quinze seize dix-sept",
                           "Un deux trois quatre cinq six sept sauce huit et neuf sur dix",
                           "Onze douze treize quatorze quinze seize", "Onze douze treize quatorze",
                           "Un deux trois quatre cinq six sept", "Un deux trois quatre cinq six sept sauce huit",
                           "Un deux trois quatre cinq six sept sauce huit et neuf",
                           "Un deux trois quatre cinq six", "Un deux trois quatre",
                           "Onze douze treize quatorze quinze seize dix-sept dish",
                           "Onze douze treize quatorze quinze seize dix-sept food",
                           "Un deux trois quatre cinq six sept sauce huit et neuf sur dix dish"};
    }
    void queries() {
        QFETCH(QString, title);
        QFETCH(QString, image_query);
        QFETCH(QStringList, queries);
        QCOMPARE(_build_image_queries(title, image_query), queries);
    }

    // The image query wins unless cleaning leaves it empty, as " ( ) " does; then the cleaned
    // title is used.
    void mealdb_query_prefers_the_image_query() {
        QCOMPARE(mealdb_query("Tarte fine (façon grand-mère) aux pommes", "Tarte aux pommes"), QString("Tarte aux pommes"));
        QCOMPARE(mealdb_query("Tarte fine (façon grand-mère) aux pommes", " ( ) "), QString("Tarte fine aux pommes"));
    }

    // Worked scores. JPEG: 1200×900 = 1,080,000 plus a 2,000,000 bonus gives 3,080,000. PNG:
    // 4,000,000 plus a 1,000,000 bonus gives 5,000,000, and the upper-case MIME still counts.
    // WebP: 100×10 = 1000 with no bonus. A JPEG with no size gets the bonus alone. SVG scores 0,
    // and a non-image or a missing imageinfo scores -1.
    void scores_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<qint64>("score");
        QTest::newRow("jpeg") << page("File:a.jpg", "image/jpeg", 1200, 900) << qint64(3080000);
        QTest::newRow("png") << page("File:a.png", "IMAGE/PNG", 2000, 2000) << qint64(5000000);
        QTest::newRow("svg") << page("File:a.svg", "image/svg+xml", 1000, 1000) << qint64(0);
        QTest::newRow("webp, no bonus") << page("File:a.webp", "image/webp", 100, 10) << qint64(1000);
        QTest::newRow("no size") << QByteArray(R"({"title": "x", "imageinfo": [{"mime": "image/jpeg"}]})")
                                 << qint64(2000000);
        QTest::newRow("not a picture") << page("File:a.pdf", "application/pdf", 100, 100) << qint64(-1);
        QTest::newRow("no imageinfo") << QByteArray(R"({"title": "x", "imageinfo": []})") << qint64(-1);
    }
    void scores() {
        QFETCH(QByteArray, page);
        QFETCH(qint64, score);
        QCOMPARE(wikimedia_score(nlohmann::ordered_json::parse(page.constData())), score);
    }

    // The title is trimmed, and an empty one becomes "Plat". A non-blank second argument is
    // returned trimmed, in place of the template.
    void ai_prompt() {
        QCOMPARE(ai_image_prompt(" Tarte ", "  "),
                 QString("Photo culinaire réaliste de: Tarte. Style restaurant, lumière douce, fond neutre, très appétissant."));
        QCOMPARE(ai_image_prompt("", ""),
                 QString("Photo culinaire réaliste de: Plat. Style restaurant, lumière douce, fond neutre, très appétissant."));
        QCOMPARE(ai_image_prompt("Tarte", " Une tarte "), QString("Une tarte"));
    }

    // The thumbnail URL, padded with spaces, is trimmed before the fetch. Only the first meal's
    // picture is asked for, so there are two requests: the search, then the picture. The s
    // parameter carries the query unchanged, apostrophe included.
    void mealdb_found() {
        LocalHttpServer server;
        server.route("GET", "/api/json/v1/1/search.php",
                     Reply::json("{\"meals\": [{\"strMealThumb\": \" " + server.base_url().toUtf8() +
                                 "/img/tarte.jpg \"}, {\"strMealThumb\": \"x\"}]}"));
        server.route("GET", "/img/tarte.jpg", Reply::text("PICTURE"));
        FakeCheck check;
        QCOMPARE(search_mealdb("Tarte aux pommes d'été", sources_for(server), check.check(), kNeverStop),
                 SearchOutcome::Found);
        QCOMPARE(check.seen, QByteArrayList{"PICTURE"});
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(param(requests[0], "s"), QString("Tarte aux pommes d'été"));
    }

    // Columns: the search reply, the picture reply, how many requests reach the server and how
    // many pictures reach the check. A refused or non-JSON search stops after one request. A
    // refused or empty picture is never checked. The HTML body is checked once and rejected. A
    // picture larger than the 1000-byte limit set below is dropped before the check. A file:
    // address is never fetched.
    void mealdb_not_found_data() {
        QTest::addColumn<Reply>("search");
        QTest::addColumn<Reply>("picture");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("checked");
        const QByteArray thumb = "{\"meals\": [{\"strMealThumb\": \"THUMB\"}]}";
        QTest::newRow("meals null") << Reply::json("{\"meals\": null}") << Reply::text("PIC") << 1 << 0;
        QTest::newRow("meals empty") << Reply::json("{\"meals\": []}") << Reply::text("PIC") << 1 << 0;
        QTest::newRow("no thumbnail") << Reply::json("{\"meals\": [{\"strMealThumb\": \" \"}]}") << Reply::text("PIC")
                                      << 1 << 0;
        QTest::newRow("search refused") << Reply::json(thumb, 500) << Reply::text("PIC") << 1 << 0;
        QTest::newRow("not json") << Reply::text("<html>") << Reply::text("PIC") << 1 << 0;
        QTest::newRow("picture refused") << Reply::json(thumb) << Reply::text("PIC", 404) << 2 << 0;
        QTest::newRow("picture empty") << Reply::json(thumb) << Reply::text("") << 2 << 0;
        QTest::newRow("not a picture") << Reply::json(thumb) << Reply::text("<html>") << 2 << 1;
        QTest::newRow("picture too large") << Reply::json(thumb) << Reply::text("PIC" + QByteArray(5000, 'x')) << 2
                                           << 0;
        QTest::newRow("local file address") << Reply::json("{\"meals\": [{\"strMealThumb\": \"file:///etc/passwd\"}]}")
                                            << Reply::text("PIC") << 1 << 0;
    }
    void mealdb_not_found() {
        QFETCH(Reply, search);
        QFETCH(Reply, picture);
        QFETCH(int, requests);
        QFETCH(int, checked);
        LocalHttpServer server;
        // The server's address is only known once it exists, so the THUMB placeholder is replaced
        // here.
        search.body.replace("THUMB", server.url("/img/x.jpg").toString().toUtf8());
        server.route("GET", "/api/json/v1/1/search.php", search);
        server.route("GET", "/img/x.jpg", picture);
        PhotoSources sources = sources_for(server);
        sources.max_picture_bytes = 1000;
        FakeCheck check;
        QCOMPARE(search_mealdb("Tarte", sources, check.check(), kNeverStop), SearchOutcome::NotFound);
        QCOMPARE(server.request_count(), requests);
        QCOMPARE(check.seen.size(), checked);
    }

    // A blank query and a token stopped beforehand both send nothing. The stopped search reports
    // Stopped, not NotFound.
    void mealdb_empty_query_and_stop_send_nothing() {
        LocalHttpServer server;
        FakeCheck check;
        QCOMPARE(search_mealdb(" ", sources_for(server), check.check(), kNeverStop), SearchOutcome::NotFound);
        StopToken stopped;
        stopped.request_stop();
        QCOMPARE(search_mealdb("Tarte", sources_for(server), check.check(), stopped), SearchOutcome::Stopped);
        QCOMPARE(server.request_count(), 0);
    }

    // " " is skipped and the first query finds no pages. Every query is searched before any
    // details are asked for: requests 0 to 2 are searches, 3 the details, 4 the picture. b and c
    // both score 1,000,000 + 2,000,000 = 3,000,000. b wins because it comes first in the answer,
    // even though its id 200 is higher than 100. The PNG without a size scores only 1,000,000.
    void wikimedia_keeps_the_best_page_in_answer_order() {
        LocalHttpServer server;
        const QByteArray thumb = server.url("/thumb/b.jpg").toString().toUtf8();
        server.route("GET", "/w/api.php", [&](const LocalHttpServer::RecordedRequest& r) {
            if (!param(r, "titles").isEmpty())
                return Reply::json(pages_answer({{"-1", page(param(r, "titles").toUtf8(), "image/jpeg", 1, 1, thumb)}}));
            if (param(r, "gsrsearch") == "Tarte")
                // Ids out of order on purpose: "200" comes first and ties with "100".
                return Reply::json(pages_answer({{"200", page("File:b.jpg", "image/jpeg", 1000, 1000)},
                                                 {"100", page("File:c.jpg", "image/jpeg", 1000, 1000)},
                                                 {"300", page("File:d.svg", "image/svg+xml", 1000, 1000)},
                                                 {"400", R"({"title": "", "imageinfo": [{"mime": "image/png"}]})"}}));
            return Reply::json("{\"batchcomplete\": \"\"}");
        });
        server.route("GET", "/thumb/b.jpg", Reply::text("PICTURE B"));
        FakeCheck check;
        QCOMPARE(search_wikimedia({"Tarte aux pommes", " ", "Tarte", "Tarte dish"}, sources_for(server),
                                  check.check(), kNeverStop),
                 SearchOutcome::Found);
        QCOMPARE(check.seen, QByteArrayList{"PICTURE B"});
        const auto requests = server.requests();
        QStringList searched;
        for (const auto& r : requests)
            if (r.path == "/w/api.php" && param(r, "titles").isEmpty()) searched << param(r, "gsrsearch");
        QCOMPARE(searched, (QStringList{"Tarte aux pommes", "Tarte", "Tarte dish"}));
        const auto& search = requests[0];
        QCOMPARE(param(search, "generator"), QString("search"));
        QCOMPARE(param(search, "gsrnamespace"), QString("6"));
        QCOMPARE(param(search, "gsrlimit"), QString("12"));
        QCOMPARE(param(search, "iiprop"), QString("url|size|mime"));
        QCOMPARE(param(search, "iiurlwidth"), QString("1200"));
        QCOMPARE(param(search, "origin"), QString("*"));
        const auto& info = requests[3];
        QCOMPARE(param(info, "titles"), QString("File:b.jpg"));
        QCOMPARE(param(info, "iiurlwidth"), QString("1400"));
        QCOMPARE(requests[4].path, QString("/thumb/b.jpg"));
    }

    // The first query's page scores 5,000,000, which ends the queries at once, whereas 3,000,000
    // in the test above did not. Its details come as a pages array with url and no thumburl, and
    // the full picture is fetched.
    void wikimedia_good_picture_ends_the_queries() {
        LocalHttpServer server;
        const QByteArray url = server.url("/full/a.png").toString().toUtf8();
        server.route("GET", "/w/api.php", [&](const LocalHttpServer::RecordedRequest& r) {
            if (!param(r, "titles").isEmpty())
                return Reply::json(R"({"query": {"pages": [{"title": "File:a.png", "imageinfo": [{"url": ")" + url +
                                   R"("}]}]}})");
            return Reply::json(pages_answer({{"1", page("File:a.png", "image/png", 2000, 2000)}}));
        });
        server.route("GET", "/full/a.png", Reply::text("PIC A"));
        FakeCheck check;
        QCOMPARE(search_wikimedia({"a", "b", "c"}, sources_for(server), check.check(), kNeverStop),
                 SearchOutcome::Found);
        QCOMPARE(server.request_count("/w/api.php"), 2);  // one query, then the picture's details
    }

    // A time-out or a non-JSON body on q3 ends the search after three queries. A 503 answer is
    // passed over, so all five are sent.
    void wikimedia_failures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("queries_sent");
        QTest::newRow("time-out on the third query ends the search") << "timeout" << 3;
        QTest::newRow("body not json ends the search") << "garbage" << 3;
        QTest::newRow("refused query goes on") << "refused" << 5;
    }
    void wikimedia_failures() {
        QFETCH(QString, failure);
        QFETCH(int, queries_sent);
        LocalHttpServer server;
        server.route("GET", "/w/api.php", [&](const LocalHttpServer::RecordedRequest& r) {
            if (param(r, "gsrsearch") != "q3") return Reply::json(R"({"query": {}})");
            if (failure == "timeout") {
                Reply slow = Reply::json(R"({"query": {}})");
                // Far longer than the 5000 ms query limit set below, so this reply only ever ends
                // by time-out.
                slow.delay_ms = 120000;
                return slow;
            }
            return failure == "garbage" ? Reply::text("<html>busy</html>") : Reply::json("{}", 503);
        });
        PhotoSources sources = sources_for(server);
        // Short enough to keep the test quick, long enough for a loaded
        // machine to answer the other queries in time.
        sources.wikimedia_query_ms = 5000;
        FakeCheck check;
        QCOMPARE(search_wikimedia({"q1", "q2", "q3", "q4", "q5"}, sources, check.check(), kNeverStop),
                 SearchOutcome::NotFound);
        QCOMPARE(server.request_count("/w/api.php"), queries_sent);
    }

    // The stop is requested while the only query is under way. The reply's 60 s delay and the 120
    // s limit mean that finishing under 30 s, with one request, can only come from the stop
    // aborting that query.
    void wikimedia_stop_aborts_the_query_under_way() {
        LocalHttpServer server;
        StopToken token;
        // Asked to stop while the first query is still unanswered.
        server.route("GET", "/w/api.php", [&](const LocalHttpServer::RecordedRequest&) {
            token.request_stop();
            Reply slow = Reply::json(R"({"query": {}})");
            slow.delay_ms = 60000;
            return slow;
        });
        FakeCheck check;
        PhotoSources sources = sources_for(server);
        sources.wikimedia_query_ms = 120000;  // only the stop can end the query early
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(search_wikimedia({"a", "b"}, sources, check.check(), token), SearchOutcome::Stopped);
        QCOMPARE(server.request_count(), 1);
        QVERIFY(timer.elapsed() < 30000);  // not the server's delay
    }
};

QTEST_GUILESS_MAIN(PhotoSearchTest)
#include "test_photo_search.moc"
