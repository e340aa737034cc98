// The product site's feed reader, checked against Python's own readers
// (html.unescape, email.utils, len) and against a local stand-in for the site.
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/article_content.h"
#include "base/news_feed.h"

#include <QElapsedTimer>
#include <QtTest>
#include <ctime>
#include <tuple>

using namespace cuivrane;
using namespace cuivrane::news_feed;
using cuivrane::test::LocalHttpServer;

namespace {
// Runs the snippet through test::run_python with input on stdin and returns its stdout as UTF-8. A
// non-zero exit only logs Python's stderr and still returns whatever was printed. Callers must
// therefore check the text, as unescape_matches_python does with its isEmpty check.
QString python_out(const QString& code, const QByteArray& input = {}) {
    const auto r = test::run_python(code, {}, input);
    if (r.exit_code != 0) qWarning("python: %s", r.err.constData());
    return QString::fromUtf8(r.out);
}

// Wraps the given item XML in an RSS 2.0 document that declares the content, media and dc prefixes
// the tests use. extra_ns is pasted inside the rss start tag after a space, so it must be whole
// attributes. Empty items give a valid channel holding only a title, which feed_choice relies on.
QByteArray rss(const QByteArray& items, const QByteArray& extra_ns = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
           "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" " +
           extra_ns + "><channel><title>Site</title>" + items + "</channel></rss>";
}
}  // namespace

class TestNewsFeed : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Local time is Paris, so converted and unconverted dates differ.
        qputenv("TZ", "Europe/Paris");
        // The C library caches the zone, so TZ is reread here before any local-time conversion.
        // Without it, Python's astimezone and the reader's own conversion could use different
        // zones.
        tzset();
        // Set once here, so the value holds for every slot below, including the retrying fetches.
        testing::set_pause_scale(0.05);
    }

    void unescape_matches_python() {
        // Every named reference with and without its semicolon, numeric edge
        // cases, and text around them, in one document for one Python run.
        const QString names = python_out(QStringLiteral(
            "import html.entities,sys; sys.stdout.write('\\n'.join(sorted(html.entities.html5)))"));
        // Each name from Python gives two pieces, "&name" and "&namex". The second checks that a
        // letter right after the reference is treated the same way as Python treats it.
        QStringList parts;
        for (const QString& n : names.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            parts << QLatin1Char('&') + n << QLatin1Char('&') + n + QStringLiteral("x");
        // Numeric and malformed forms: a C1-range number, zero, a surrogate, a value past the last
        // code point, a number too long for any integer, a missing semicolon, an empty number, an
        // unknown name and a bare ampersand.
        parts << QStringLiteral("&#x80;") << QStringLiteral("&#0;") << QStringLiteral("&#xD800;")
              << QStringLiteral("&#x110000;") << QStringLiteral("&#99999999999999999999;") << QStringLiteral("&#65")
              << QStringLiteral("&#x1F600;") << QStringLiteral("&#1;") << QStringLiteral("&#xFFFE;")
              << QStringLiteral("&amp") << QStringLiteral("&notit;") << QStringLiteral("&unknown;")
              << QStringLiteral("& ") << QStringLiteral("&#;") << QStringLiteral("&#x;") << QStringLiteral("AT&T");
        // Joining with '|' lets a single Python run decode everything. Both results are split on
        // '|' again and compared piece by piece against parts.
        const QString doc = parts.join(QLatin1Char('|'));
        // surrogatepass lets Python write a lone surrogate in its result instead of raising, so
        // the script does not die on such a piece.
        const QString expected = python_out(
            QStringLiteral("import html,sys; d=sys.stdin.buffer.read().decode('utf-8'); "
                           "sys.stdout.buffer.write(html.unescape(d).encode('utf-8','surrogatepass'))"),
            doc.toUtf8());
        // Empty output means the Python run failed. Without this check the failure would only show
        // up as a confusing size mismatch.
        QVERIFY(!expected.isEmpty());
        const QStringList ours = html_unescape(doc).split(QLatin1Char('|'));
        const QStringList theirs = expected.split(QLatin1Char('|'));
        // Both sides must split into the same number of pieces before the index-by-index loop can
        // line inputs up with results.
        QCOMPARE(ours.size(), theirs.size());
        // The report names the input piece, our result and Python's for the first mismatch only.
        for (int i = 0; i < ours.size(); ++i)
            if (ours[i] != theirs[i]) QFAIL(qPrintable(QStringLiteral("%1 -> %2, Python %3").arg(parts[i], ours[i], theirs[i])));
    }

    void strip_html() {
        // Tags go and entities are decoded; &nbsp;, newlines and blank runs collapse to single
        // spaces, and both ends are trimmed. "&lt;tag&gt;" disappears as well, so text that only
        // becomes a tag after decoding is removed too.
        QCOMPARE(_strip_html(QStringLiteral("<p>Caf&eacute;&nbsp;<b>bio</b></p>\n\n<br/>&lt;tag&gt;  ok ")),
                 QStringLiteral("Café bio ok"));
        // Empty input gives empty output, not a crash or a stray space.
        QCOMPARE(_strip_html(QString()), QString());
    }

    // The rows cover an offset with and without a colon, Z, the GMT and UTC names, lower-case day
    // and month, and summer time. Worked case: "Fri, 4 Jul 2025 23:15:00 -0500" is 04:15 UTC on 5
    // July, which is 06:15 in Paris (UTC+2), so the date itself moves to 05/07/2025.
    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("+0000") << "Tue, 04 Mar 2025 09:15:00 +0000";
        QTest::newRow("+01:00") << "Tue, 04 Mar 2025 09:15:00 +01:00";
        QTest::newRow("Z") << "Tue, 04 Mar 2025 09:15:00 Z";
        QTest::newRow("-0500 across midnight") << "Fri, 4 Jul 2025 23:15:00 -0500";
        QTest::newRow("lower case") << "tue, 04 mar 2025 09:15:00 +0000";
        QTest::newRow("GMT converted") << "Tue, 04 Mar 2025 09:15:00 GMT";
        QTest::newRow("UTC converted") << "Tue, 04 Mar 2025 09:15:00 UTC";
        QTest::newRow("summer") << "Sun, 06 Jul 2025 22:30:00 +0000";
    }
    void dates() {
        QFETCH(QString, text);
        // The reference is Python's parse, converted to the local zone set in initTestCase and
        // printed as day/month/year hour:minute. The text reaches the script on stdin because no
        // argv is passed.
        const QString expected =
            python_out(QStringLiteral("import email.utils,sys; "
                                      "print(email.utils.parsedate_to_datetime(sys.argv[1] if len(sys.argv)>1 else "
                                      "sys.stdin.read()).astimezone().strftime('%d/%m/%Y %H:%M'))"),
                       text.toUtf8())
                .trimmed();
        // Example: "Tue, 04 Mar 2025 09:15:00 +0000" is 10:15 in Paris in winter (UTC+1), so both
        // sides must give "04/03/2025 10:15".
        QCOMPARE(_format_pubdate(text), expected);
    }

    void dates_unconverted() {
        // A date with no time of day and no zone is returned exactly as written.
        QCOMPARE(_format_pubdate(QStringLiteral("04/03/2025")), QStringLiteral("04/03/2025"));
        // Blank text gives an empty result.
        QCOMPARE(_format_pubdate(QStringLiteral("   ")), QString());
        // Without a zone no conversion happens. 09:15 stays 09:15 here, while the same time with
        // +0000 becomes 10:15 in dates().
        QCOMPARE(_format_pubdate(QStringLiteral("04 Mar 2025 09:15:00")), QStringLiteral("04/03/2025 09:15"));
        QCOMPARE(_format_pubdate(QStringLiteral("Tue, 04 Mar 2025 09:15:00")), QStringLiteral("04/03/2025 09:15"));
        // A date that does not read stays as written, less its trailing zone.
        QCOMPARE(_format_pubdate(QStringLiteral("Mon, 31 Feb 2025 09:15:00 +0000")),
                 QStringLiteral("Mon, 31 Feb 2025 09:15:00"));
    }

    void shorten_counts_code_points() {
        const QString s220 = QString(QLatin1Char('a')).repeated(220);
        // A text exactly at the limit is left whole, with no ellipsis.
        QCOMPARE(_shorten(s220, 220), s220);
        const QString s221 = QString(QLatin1Char('a')).repeated(218) + QStringLiteral(" bc");
        // At 221 characters the text is over the limit. It is cut back to the last space and "…"
        // is appended, giving 218 letters plus the ellipsis, 219 characters in all.
        QCOMPARE(_shorten(s221, 220), QString(QLatin1Char('a')).repeated(218) + QStringLiteral("…"));
        // Emoji are one character each, as Python counts them.
        const QString emoji = QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀");
        // Each emoji takes two UTF-16 units, so QString::size() would say 20. Python's len is the
        // reference count of 10 that _shorten must also use.
        const int py_len = python_out(QStringLiteral("import sys; print(len(sys.stdin.buffer.read().decode()))"),
                                      emoji.toUtf8())
                               .trimmed()
                               .toInt();
        QCOMPARE(py_len, 10);
        QCOMPARE(_shorten(emoji, 10), emoji);
        // With a limit of 5, four emoji and the ellipsis make exactly five code points; no space
        // exists, so the cut falls mid-run.
        QCOMPARE(_shorten(emoji, 5), QString::fromUtf8("😀😀😀😀…"));
    }

    void classification_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("update");
        // The category alone marks an update, even with a neutral title.
        QTest::newRow("category Mises à jour") << "Bonjour" << "Mises à jour" << true;
        QTest::newRow("version in title") << "Nouveautés 1.2" << "" << true;
        // "maj" is matched inside "majeur", so a word containing it is enough.
        QTest::newRow("maj inside a word") << "Menu majeur de printemps" << "" << true;
        QTest::newRow("neutral") << "Bienvenue" << "" << false;
        // "14 juillet" has digits but no dotted number, so it is not taken as a version.
        QTest::newRow("date is not a version") << "Ouvert le 14 juillet" << "Vie du site" << false;
    }
    void classification() {
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(bool, update);
        FeedItem item;
        item.title = title;
        // The excerpt is fixed and neutral, so only the title and category decide each row.
        item.excerpt = QStringLiteral("Un texte sans rien de particulier.");
        if (!category.isEmpty()) item.categories << category;
        QCOMPARE(_is_update_item(item), update);
    }

    void versions() {
        // A leading V or v is dropped, in either case, and only the dotted number is returned.
        QCOMPARE(_extract_version(QStringLiteral("Sortie V2.1 !")), QStringLiteral("2.1"));
        QCOMPARE(_extract_version(QStringLiteral("v1.10.4 corrige")), QStringLiteral("1.10.4"));
        // No version in the text gives an empty string.
        QCOMPARE(_extract_version(QStringLiteral("aucune")), QString());
    }

    void addresses() {
        test::TempEnv env;
        // TempEnv restores the variable when it goes out of scope. The /blog/ path in it matters,
        // because absolute paths below are joined to the site's origin only.
        env.set_env("CUIVRANE_BASE_SITE", "https://site.example/blog/");
        // A protocol-relative address gets https: in front.
        QCOMPARE(_safe_abs_url(QStringLiteral("//cdn.example/a.jpg")), QStringLiteral("https://cdn.example/a.jpg"));
        QCOMPARE(_safe_abs_url(QStringLiteral(" /img/a.jpg ")), QStringLiteral("https://site.example/img/a.jpg"));
        // A relative path without a leading slash, and a file: address, both give an empty result.
        QCOMPARE(_safe_abs_url(QStringLiteral("img/a.jpg")), QString());
        QCOMPARE(_safe_abs_url(QStringLiteral("file:///etc/passwd")), QString());
        // A non-webp candidate wins even at a smaller width (600w over 900w). With only webp
        // candidates, the widest is taken.
        QCOMPARE(_pick_best_from_srcset(QStringLiteral("a.webp 300w, b.jpg 600w, c.webp 900w")), QStringLiteral("b.jpg"));
        QCOMPARE(_pick_best_from_srcset(QStringLiteral("a.webp 300w, c.webp 900w")), QStringLiteral("c.webp"));
        QCOMPARE(_pick_best_from_srcset(QStringLiteral(" , ")), QString());
        // For a webp address the list is the original, then jpg, jpeg and png swaps that keep the
        // query, then the name with "-scaled" removed. An address already in another format yields
        // only itself.
        QCOMPARE(_url_variants_non_webp(QStringLiteral("https://s/x/photo-scaled.webp?v=2")),
                 QStringList({"https://s/x/photo-scaled.webp?v=2", "https://s/x/photo-scaled.jpg?v=2",
                              "https://s/x/photo-scaled.jpeg?v=2", "https://s/x/photo-scaled.png?v=2",
                              "https://s/x/photo.webp?v=2"}));
        QCOMPARE(_url_variants_non_webp(QStringLiteral("https://s/p-scaled.jpg")), QStringList({"https://s/p-scaled.jpg"}));
        // The result comes from the second tag's data-lazy-src, made absolute, not from the first
        // tag's src.
        QCOMPARE(_first_image_from_html(QStringLiteral("<IMG src='/a.png'><img data-lazy-src=\"//c/b.jpg\">")),
                 QStringLiteral("https://c/b.jpg"));
        // The srcset wins over src, and its non-webp candidate is returned exactly as written.
        QCOMPARE(_first_image_from_html(QStringLiteral("<img srcset='x.webp 1x, y.png 2x' src='z.gif'>")),
                 QStringLiteral("y.png"));
        // A relative meta image without a leading slash: none, even with a twitter image.
        QCOMPARE(_extract_og_image_from_html(QStringLiteral(
                     "<meta property='og:image' content='img/a.jpg'><meta name='twitter:image' content='https://t/b.jpg'>")),
                 QString());
        // A twitter:image with a leading slash is used when no og:image exists, and is resolved
        // against the site's origin.
        QCOMPARE(_extract_og_image_from_html(QStringLiteral("<meta name=\"twitter:image\" content=\"/t.jpg\">")),
                 QStringLiteral("https://site.example/t.jpg"));
        // Only a webp image on the page gives no image at all.
        QCOMPARE(_prefer_non_webp_image(QStringLiteral("<img src='https://s/a.webp'>")), QString());
    }

    void parse_rss_rules() {
        // Of the four items, the second lacks a link and the third has only dc:title, so only the
        // first and fourth should be kept.
        const QByteArray body = rss(
            "<item><title> Premier </title><link> https://s/1 </link>"
            "<pubDate>Tue, 04 Mar 2025 09:15:00 +0000</pubDate>"
            "<category> Vie </category><category>  </category><category>Cuisine</category>"
            "<description>&lt;p&gt;court&lt;/p&gt;</description>"
            "<content:encoded><![CDATA[<p>Le <b>long</b> texte <img src=\"/i/a.jpg\"></p>]]></content:encoded></item>"
            "<item><title>Sans lien</title></item>"
            "<item><dc:title>Pas un titre</dc:title><link>https://s/2</link></item>"
            "<item><title>Media</title><link>https://s/3</link><media:content url=\"img/rel.jpg\"/>"
            "<media:thumbnail url=\"//cdn/t.jpg\"/><enclosure url=\"https://s/e.jpg\"/>"
            "<description>x</description></item>");
        const FeedItems items = _parse_rss(body);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->title, QStringLiteral("Premier"));
        QCOMPARE(items[0]->link, QStringLiteral("https://s/1"));
        // The pubDate is converted to Paris time: 09:15 UTC becomes 10:15.
        QCOMPARE(items[0]->date_text, QStringLiteral("04/03/2025 10:15"));
        // Category text is trimmed and the blank category is dropped.
        QCOMPARE(items[0]->categories, QStringList({"Vie", "Cuisine"}));
        // The excerpt comes from content:encoded, with tags stripped, rather than from the shorter
        // description.
        QCOMPARE(items[0]->excerpt, QStringLiteral("Le long texte"));
        QVERIFY(items[0]->image_url.endsWith(QLatin1String("/i/a.jpg")));
        // media:content is relative without a slash, so it is refused. The protocol-relative
        // thumbnail is used, made https, ahead of the enclosure.
        QCOMPARE(items[1]->image_url, QStringLiteral("https://cdn/t.jpg"));

        // Checked against Python's ElementTree reading the same feed.
        const QString py = python_out(
            QStringLiteral("import sys,xml.etree.ElementTree as E; r=E.fromstring(sys.stdin.buffer.read()); "
                           "print(len([i for i in r.find('channel').findall('item') "
                           "if (i.findtext('title') or '').strip() and (i.findtext('link') or '').strip()]))"),
            body);
        // Python's ElementTree keeps items with a non-blank title and link; its count must equal
        // ours.
        QCOMPARE(py.trimmed().toInt(), items.size());

        // Truncated: nothing, although items came first.
        QVERIFY(_parse_rss(body.left(body.size() - 30)).isEmpty());
        // Atom: accepted as a feed, gives no item.
        QVERIFY(_parse_rss("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>a</title></entry></feed>").isEmpty());
    }

    void fetch_tries_and_headers() {
        LocalHttpServer server;
        // The replies are served in turn on each request: a 500, an empty 200, then "corps".
        server.route_sequence("GET", "/flaky", {LocalHttpServer::Reply::text("", 500),
                                                LocalHttpServer::Reply::text("", 200),
                                                LocalHttpServer::Reply::text("corps", 200)});
        server.route("GET", "/moved", LocalHttpServer::Reply::redirect(server.url("/target").toEncoded()));
        server.route("GET", "/target", LocalHttpServer::Reply::text("cible"));
        const auto body = _fetch_url(server.url("/flaky").toString(), "text/html", QStringLiteral("https://ref/"));
        QVERIFY(body);
        QCOMPARE(*body, QByteArray("corps"));
        QCOMPARE(server.request_count("/flaky"), 3);  // 500, then an empty 200: both retried
        // Headers are checked on the first request only.
        const auto req = server.requests().first();
        QCOMPARE(req.header("User-Agent"), QByteArray(BROWSER_UA));
        QCOMPARE(req.header("Accept"), QByteArray("text/html"));
        QCOMPARE(req.header("Referer"), QByteArray("https://ref/"));
        QCOMPARE(req.header("Connection").toLower(), QByteArray("close"));
        // The redirect to /target is followed, and its body is returned.
        QCOMPARE(*_fetch_url(server.url("/moved").toString(), "*/*", QString()), QByteArray("cible"));

        // Other schemes: refused at once, nothing read, no request made.
        server.clear_records();
        // The one-second bound shows refused schemes return without any retry waits.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!_fetch_url(QStringLiteral("file:///etc/hostname"), "*/*", QString()));
        QVERIFY(!_fetch_url(QStringLiteral("data:text/plain,abc"), "*/*", QString()));
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(server.request_count(), 0);
    }

    void feed_choice() {
        LocalHttpServer server;
        test::TempEnv env;
        // The candidate addresses are built from this site setting: /feed/ first, then /rss/.
        env.set_env("CUIVRANE_BASE_SITE", (server.base_url() + QStringLiteral("/")).toUtf8());
        // Atom at the first address: accepted, the second never asked.
        server.route("GET", "/feed/", LocalHttpServer::Reply::text("<feed xmlns='http://www.w3.org/2005/Atom'></feed>"));
        server.route("GET", "/rss/", LocalHttpServer::Reply::text(rss("")));
        // An Atom root counts as a working feed, even though _parse_rss gets no item from it.
        auto chosen = _pick_first_working_feed(feed_candidates());
        QVERIFY(chosen);
        QCOMPARE(chosen->first, server.base_url() + QStringLiteral("/feed/"));
        QCOMPARE(server.request_count("/rss/"), 0);
        // "<rss" only after byte 5000: refused, the next address is tried.
        server.route("GET", "/feed/", LocalHttpServer::Reply::text(QByteArray(5000, ' ') + rss("")));
        chosen = _pick_first_working_feed(feed_candidates());
        QVERIFY(chosen);
        QCOMPARE(chosen->first, server.base_url() + QStringLiteral("/rss/"));
    }

    void welcome_feed() {
        LocalHttpServer server;
        test::TempEnv env;
        env.set_env("CUIVRANE_BASE_SITE", (server.base_url() + QStringLiteral("/")).toUtf8());
        server.route("GET", "/feed/",
                     LocalHttpServer::Reply::text(rss("<item><title>Version 2.0 sortie</title><link>https://s/u</link>"
                                                      "<pubDate>Tue, 04 Mar 2025 09:15:00 +0000</pubDate></item>")));
        // A single item is both news and update, since its title holds a version.
        auto [news, update] = fetch_latest_news_and_update();
        QVERIFY(news && update);
        // The two results are pointers into the feed's items, so equality here means the same
        // object in both cards.
        QCOMPARE(news, update);  // only updates: the same item in both cards
        // On this path the date text stays exactly as in the feed, unlike in _parse_rss.
        QCOMPARE(update->date_text, QStringLiteral("Tue, 04 Mar 2025 09:15:00 +0000"));
        // This path identifies itself as the application, not with BROWSER_UA as _fetch_url does.
        QCOMPARE(server.requests().first().header("User-Agent"), QByteArray("CUIVRANE/1.0 (+desktop-app)"));
        // Both candidates now answer 500, so no feed can be chosen.
        server.route("GET", "/feed/", LocalHttpServer::Reply::text("", 500));
        server.route("GET", "/rss/", LocalHttpServer::Reply::text("", 500));
        server.clear_records();
        std::tie(news, update) = fetch_latest_news_and_update();
        QVERIFY(!news && !update);
        QCOMPARE(server.request_count("/feed/"), 1);  // one try per candidate
    }

    void cleaning_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("script, style, comment") << "<p>a</p><script>x()</script><style>p{}</style><!-- c --><p>b</p>"
                                                << "<p>a</p><p>b</p>";
        QTest::newRow("quoted event attribute") << "<p onclick = \"x()\" class='k'>a</p>" << "<p class='k'>a</p>";
        // The removal stops at the first closing div, so the outer "</div>" stays in the output.
        QTest::newRow("share block") << "<p>a</p><div class=\"sharedaddy sd-block\"><div>x</div></div>"
                                     << "<p>a</p></div>";
        QTest::newRow("comments div by id") << "<p>a</p><div id='comments'>c</div>" << "<p>a</p>";
        // A label such as " 3 Comments " in its own element is dropped whole.
        QTest::newRow("comment label") << "<p>a</p><span> 3 Comments </span>" << "<p>a</p>";
        QTest::newRow("next post block") << "<p>a</p><p>Next Post: Menu</p><p>b</p>" << "<p>a</p><p>b</p>";
        // Everything from the first list up to the list holding "Next Post" goes, including the
        // paragraph between them.
        QTest::newRow("list up to Next Post") << "<ul><li>1</li></ul><p>mid</p><ul><li><a href='/n'>Next Post</a></li></ul><p>end</p>"
                                              << "<p>end</p>";
        // The first "Tags:", which touches its word, loses only the label. The later "Tags: bio",
        // with a space, stays.
        QTest::newRow("Tags: then a word") << "<p>Tags:cuisine et Tags: bio</p>" << "<p>cuisine et Tags: bio</p>";
        QTest::newRow("empty label") << "<p>a</p><li> Share : </li>" << "<p>a</p>";
        // Images and whole figure blocks, captions included, are removed; the paragraph they sat
        // in is kept.
        QTest::newRow("media") << "<p>a<img src='x.jpg'></p><figure><img src='y'><figcaption>c</figcaption></figure>"
                               << "<p>a</p>";
        // A header with no closing tag is left in place rather than swallowing the rest of the
        // text.
        QTest::newRow("unclosed header keeps the rest") << "<header><p>a</p>" << "<header><p>a</p>";
        // Blank runs with newlines become one space, and the trailing newline goes.
        QTest::newRow("blank runs") << "<p>a  \n\n b</p>\n" << "<p>a b</p>";
    }
    void cleaning() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(article::_clean_extracted_content(html), expected);
    }

    void extraction() {
        const QString base = QStringLiteral("https://site.example/2025/article/");
        // The class only has to appear among others. Content ends at the first closing div, so a
        // nested div cuts it: "Avant<div>nid".
        QCOMPARE(article::_extract_article_content(
                     QStringLiteral("<div class='x entry-content'>Avant<div>nid</div>après</div>"), base),
                 QStringLiteral("Avant<div>nid"));
        // main is taken over article in this input, where main comes first.
        QCOMPARE(article::_extract_article_content(QStringLiteral("<main><p>m</p></main><article>a</article>"), base),
                 QStringLiteral("<p>m</p>"));
        // Links are resolved against the base's origin, and their quotes are rewritten as double
        // quotes.
        QCOMPARE(article::_extract_article_content(QStringLiteral("<p><a href='/x'>l</a> <a href=\"//c/y\">m</a></p>"),
                                                   base),
                 QStringLiteral("<p><a href=\"https://site.example/x\">l</a> <a href=\"https://c/y\">m</a></p>"));
    }
};

QTEST_GUILESS_MAIN(TestNewsFeed)
#include "test_news_feed.moc"
