// Cost of cutting an article out of its page for the preview, against one
// linear pass over the same text (the plain-text reduction), in one run.
//   preview.clean_vs_strip_article       extraction + cleaning of a ~2 MB article / strip
//   preview.clean_vs_strip_pathological  the same on a ~1 MB page of 20,000 unclosed lists and divs
//   preview.clean_vs_strip               the larger of the two
//   preview.pathological_s               seconds for the pathological page
#include "bench_stats.h"
#include "utils/article_content.h"
#include "base/news_feed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cuivrane;
using bench::median;

namespace {

// Each page is measured five times; the median of five sorted timings is the third one (index 2).
constexpr int kRuns = 5;

// Builds one article body of repeated numbered blocks, wrapped in the page parts that extraction
// has to leave out: head scripts and styles, header navigation, sharing, related posts, tags,
// comments, previous-post links and footer.
QString realistic_article() {
    QString body;
    body += QStringLiteral(
        "<!doctype html><html><head><title>Article</title><meta property='og:image' content='/img/a.jpg'>"
        "<script>var x = 1;</script><style>.a{color:red}</style></head><body><header class='site-header'>"
        "<nav><ul><li><a href='/'>Accueil</a></li><li><a href='/blog/'>Blog</a></li></ul></nav></header>"
        "<main id='main'><article class='post'><div class='entry-content'>");
    int i = 0;
    // The size is checked before each append, so the body stops just past 1,900,000 UTF-16 units;
    // the accented letters make its UTF-8 size, printed by main, larger than that count.
    while (body.size() < 1900 * 1000) {
        // QString::arg fills every %1 in a block with the same i, so block 12 has heading, link,
        // image, srcset, caption, handler and comment all numbered 12.
        body += QStringLiteral(
                    "<h2>Étape %1 : préparer la cuisine</h2><p>Le service du midi commence à 11h30. "
                    "<strong>Vérifiez</strong> les températures des chambres froides, notez-les dans le registre "
                    "HACCP et &laquo;&nbsp;contrôlez&nbsp;&raquo; les dates limites. <a href='/haccp/%1'>En savoir "
                    "plus</a>.</p><figure class='wp-block-image'><img src='/img/%1.jpg' alt='' "
                    "srcset='/img/%1-300.webp 300w, /img/%1.jpg 900w'><figcaption>Photo %1</figcaption></figure>"
                    "<ul><li>Entrées froides</li><li>Plats chauds</li><li>Desserts</li></ul>"
                    "<p onclick=\"track(%1)\">Astuce : préparez les mises en place la veille.</p>"
                    "<!-- bloc %1 -->")
                    .arg(i++);
    }
    // Closes the entry-content div, then appends the trailing blocks inside the article before
    // closing article, main, body and html.
    body += QStringLiteral(
        "</div><div class='sharedaddy sd-sharing-enabled'><div class='sd-block'>Share:</div></div>"
        "<div class='jp-relatedposts'><h3>Related</h3></div><div class='post-tags'>Tags: cuisine</div>"
        "<div id='comments'><ol class='comment-list'><li>Bravo</li></ol></div>"
        "<div class='nav-links'><div class='nav-previous'>Previous Post</div></div>"
        "</article></main><footer>© Site</footer></body></html>");
    return body;
}

// Each of the 20,000 pieces opens a ul and a div that are never closed, so both nest 20,000 deep;
// for i = 7 the piece is <ul><li>x</li><div class="block-7 layout">texte followed by a space.
QString pathological_page() {
    QString body;
    for (int i = 0; i < 20000; ++i)
        body += QStringLiteral("<ul><li>x</li><div class=\"block-%1 layout\">texte ").arg(i);
    return body;
}

// clean_s is the median extraction time in seconds; ratio is that median divided by the median
// strip time.
struct Figures {
    double clean_s;
    double ratio;
};

// Each run times extraction and then the strip of the same page; the two medians are taken
// separately, so the ratio is of medians, not a median of per-run ratios.
Figures measure(const QString& page) {
    std::vector<double> clean, strip;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const QString fragment = article::_extract_article_content(page, QStringLiteral("https://site.example/a/"));
        clean.push_back(t.nsecsElapsed() / 1e9);
        // restart resets the timer, so the strip timing does not include the extraction.
        t.restart();
        const QString plain = news_feed::_strip_html(page);
        strip.push_back(t.nsecsElapsed() / 1e9);
        // Both results are read here, so neither call's output goes unused; the message appears
        // only when both are empty.
        if (fragment.size() + plain.size() == 0) std::fprintf(stderr, "empty\n");
    }
    // A ratio above 1 means extraction is slower than the strip: c = 0.30 s and s = 0.05 s give
    // 6.00.
    const double c = median(clean), s = median(strip);
    return {c, c / s};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString article = realistic_article();
    const QString hostile = pathological_page();
    // Both sizes are UTF-8 byte counts, taken before any timing starts.
    std::fprintf(stderr, "article %lld bytes, pathological %lld bytes\n",
                 static_cast<long long>(article.toUtf8().size()), static_cast<long long>(hostile.toUtf8().size()));
    const Figures a = measure(article);
    const Figures p = measure(hostile);
    std::printf("preview.clean_vs_strip_article: %.2f\n", a.ratio);
    std::printf("preview.clean_vs_strip_pathological: %.2f\n", p.ratio);
    // The headline figure follows whichever page makes extraction costlier relative to the strip.
    std::printf("preview.clean_vs_strip: %.2f\n", std::max(a.ratio, p.ratio));
    std::printf("preview.pathological_s: %.3f\n", p.clean_s);
    return 0;
}
