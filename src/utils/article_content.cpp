/*
 * Pulls the article body out of a blog page's HTML, strips page furniture and stray labels from
 * it, and makes root-relative and scheme-relative links absolute. _extract_article_content picks
 * the fragment, hands it to _clean_extracted_content, then to _make_abs_urls. Cleaning runs a
 * fixed order of passes over a Working, which keeps an ASCII-folded copy of the same length as the
 * text, so positions found in the copy slice the original. Most passes are single forward scans
 * built on TagScanner and closing_end; a few use regular expressions.
 */
#include "utils/article_content.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

namespace cuivrane::article {
namespace {

constexpr auto CI = QRegularExpression::CaseInsensitiveOption;
constexpr auto DOT = QRegularExpression::DotMatchesEverythingOption;

// One tag: from "<" to the next ">".
struct Tag {
    // -1 until the scanner fills it.
    int start = -1;
    int end = -1;  // just past ">"
    // Points into the scanned string, so that string must outlive the tag.
    QStringRef name;  // as written, without "/"
    bool is(const QString& n) const { return name.compare(n, Qt::CaseInsensitive) == 0; }
    bool is(const char* n) const { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; }
    // Exact comparison: used on folded text against lowercase names.
    bool is_lower(const QString& n) const { return name == n; }
    bool closing = false;
};

// isLetterOrNumber also accepts non-ASCII letters and digits.
bool is_name_char(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'); }

// Walks the tags of a text in order. The position of the next ">" is kept,
// so a run of "<" without any ">" is crossed once, not once per "<".
class TagScanner {
public:
    explicit TagScanner(const QString& text) : text_(text) {}

    // Skips any "<" not followed by a name (or "/" and a name). Example: "a < b <p>": the "<" at 2
    // has a blank after it, so the scan moves to the "<" at 6 and returns "p" spanning 6 to 9,
    // reusing the cached ">" at 8.
    std::optional<Tag> next(int from) {
        int lt = text_.indexOf(QLatin1Char('<'), from);
        while (lt >= 0) {
            // A cached ">" before this "<" belongs to an earlier tag; -2 is kept, since no ">" can
            // appear later.
            if (gt_ != -2 && gt_ <= lt) gt_ = -1;
            if (gt_ == -1) {
                gt_ = text_.indexOf(QLatin1Char('>'), lt + 1);
                if (gt_ < 0) {
                    gt_ = -2;  // no ">" left: no further tag
                }
            }
            if (gt_ == -2) return std::nullopt;
            Tag tag;
            tag.start = lt;
            tag.end = gt_ + 1;
            int i = lt + 1;
            if (i < text_.size() && text_.at(i) == QLatin1Char('/')) {
                tag.closing = true;
                ++i;
            }
            const int name_start = i;
            while (i < gt_ && is_name_char(text_.at(i))) ++i;
            if (i > name_start) {
                tag.name = text_.midRef(name_start, i - name_start);
                return tag;
            }
            lt = text_.indexOf(QLatin1Char('<'), lt + 1);
        }
        return std::nullopt;
    }

private:
    // Callers pass positions that only move forward; the cached ">" is only right under that rule.
    const QString& text_;
    int gt_ = -1;  // cached position of the next ">" (-1 unknown, -2 none)
};

// Any name other than "class" or "id" uses the href pattern. Only quoted values are found, the
// same quote closing them; otherwise the result is empty.
QString attribute(const QStringRef& tag, const char* name) {
    static const QRegularExpression cls(QStringLiteral("\\bclass\\s*=\\s*([\"'])(.*?)\\1"), CI | DOT);
    static const QRegularExpression id(QStringLiteral("\\bid\\s*=\\s*([\"'])(.*?)\\1"), CI | DOT);
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*([\"'])(.*?)\\1"), CI | DOT);
    const QLatin1String which(name);
    const QRegularExpression& re = which == QLatin1String("class") ? cls : which == QLatin1String("id") ? id : href;
    const QRegularExpressionMatch m = re.match(tag.toString());
    return m.hasMatch() ? m.captured(2) : QString();
}

bool contains_any(const QString& value, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (value.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
    return false;
}

// The text with A-Z folded to a-z, same length: every word the rules look
// for is ASCII, so case-insensitive searches become plain (fast) ones.
QString ascii_lower(const QString& text) {
    QString low = text;
    QChar* d = low.data();
    for (int i = 0, n = low.size(); i < n; ++i) {
        const ushort c = d[i].unicode();
        // 'A' (65) + 32 is 'a' (97); every other character keeps its place, so lengths match.
        if (c >= 'A' && c <= 'Z') d[i] = QChar(ushort(c + 32));
    }
    return low;
}

// End of the first closing tag "</name ...>" at or after `from`, or -1.
int closing_end(const QString& text, const QString& name, int from) {
    // Example with "ul": in "</ula></ul >", the first "</ul" is followed by the name character 'a'
    // and skipped; the second ends just past its ">".
    const QString needle = QStringLiteral("</") + name;
    int at = text.indexOf(needle, from, Qt::CaseInsensitive);
    while (at >= 0) {
        const int after = at + needle.size();
        if (after >= text.size() || !is_name_char(text.at(after))) {
            const int gt = text.indexOf(QLatin1Char('>'), after);
            // If no ">" follows, no later match could have one either.
            return gt < 0 ? -1 : gt + 1;
        }
        at = text.indexOf(needle, after, Qt::CaseInsensitive);
    }
    return -1;
}

using TagTest = std::function<bool(const Tag& tag, const QStringRef& tag_text)>;

// Removes every element of the given names whose opening tag passes the test,
// from its opening tag to the first following closing tag of the same name.
// `void_tag`: the opening tag alone is removed (img).
// `low` is ascii_lower(text); tags are found and tested on it.
QString remove_elements(const QString& text, const QString& low, const QStringList& names, const TagTest& test = {},
                        bool void_tag = false) {
    // The first following closing tag ends the element, so in "<div x><div></div>y</div>" the
    // removal stops at the inner "</div>" and leaves "y</div>".
    QString out;
    TagScanner scanner(low);
    // The closing search only moves forward, so once it fails for a name it would fail for every
    // later element of that name.
    QSet<QString> unclosed;  // names with no closing tag left: no later element can end
    int copied = 0, pos = 0;
    while (auto tag = scanner.next(pos)) {
        pos = tag->end;
        if (tag->closing) continue;
        const QString* name = nullptr;
        for (const QString& n : names)
            if (tag->is_lower(n)) name = &n;
        if (!name || unclosed.contains(*name)) continue;
        // Tests see folded text and so must look for lowercase words.
        const QStringRef tag_text = low.midRef(tag->start, tag->end - tag->start);
        if (test && !test(*tag, tag_text)) continue;
        int end = tag->end;
        if (!void_tag) {
            end = closing_end(low, *name, tag->end);
            if (end < 0) {
                unclosed.insert(*name);
                continue;
            }
        }
        // Positions found in `low` slice `text`; this holds because ascii_lower keeps the length.
        out += text.midRef(copied, tag->start - copied);
        // The scan resumes after the removed element, so tags inside it are never tested.
        copied = pos = end;
    }
    // Returning the input itself lets Working::set see the same data and skip refolding.
    if (copied == 0) return text;
    out += text.midRef(copied);
    return out;
}

// Applies removal passes, keeping the folded copy in step with the text.
struct Working {
    QString text;
    QString low;
    explicit Working(const QString& t) : text(t), low(ascii_lower(t)) {}
    void set(QString next) {
        // Same data and size means the pass changed nothing, so the folded copy is still right.
        if (next.constData() == text.constData() && next.size() == text.size()) return;
        text = std::move(next);
        low = ascii_lower(text);
    }
    // `needs`: words a matching tag must hold; a pass whose names or words
    // occur nowhere in the text cannot match and is skipped.
    void remove(const QStringList& names, const TagTest& test = {}, bool void_tag = false,
                std::initializer_list<const char*> needs = {}) {
        bool named = false;
        // A cheap check for "<name" in the folded text; a longer name such as "<divx" only lets
        // the pass run for nothing.
        for (const QString& n : names) named = named || low.contains(QLatin1Char('<') + n);
        if (!named || (needs.size() > 0 && !has_any(needs))) return;
        set(remove_elements(text, low, names, test, void_tag));
    }
    bool has_any(std::initializer_list<const char*> words) const {
        for (const char* w : words)
            if (low.contains(QLatin1String(w))) return true;
        return false;
    }
};

// The words are copied because an initializer_list's storage ends with the call, while the test
// lives on.
TagTest class_has(std::initializer_list<const char*> words) {
    std::vector<const char*> list(words);
    return [list](const Tag&, const QStringRef& tag_text) {
        // Most tags hold none of the words: no need to read their class.
        bool any = false;
        for (const char* w : list)
            if (tag_text.contains(QLatin1String(w))) {
                any = true;
                break;
            }
        if (!any) return false;
        const QString cls = attribute(tag_text, "class");
        for (const char* w : list)
            if (cls.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
        return false;
    };
}

// Every match is replaced by nothing.
QString remove_by_regex(const QString& text, const QRegularExpression& re) {
    QString out = text;
    out.replace(re, QString());
    return out;
}

// Quoted event attributes (" onclick = '...'"). A value whose closing quote
// never comes ends the pass for that quote: no later value could close.
QString remove_event_attributes(const QString& text) {
    // Removes from the leading whitespace through the closing quote: `<a onclick="go()" href="/">`
    // becomes `<a href="/">`. Matches are sought case-insensitively in the original text.
    static const QRegularExpression start(QStringLiteral("\\s+on\\w+\\s*=\\s*([\"'])"), CI);
    QString out;
    int copied = 0, pos = 0;
    bool open_double = true, open_single = true;
    QRegularExpressionMatchIterator it = start.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // This match lies inside a value already removed.
        if (m.capturedStart() < pos) continue;
        const QChar quote = m.captured(1).at(0);
        bool& open = quote == QLatin1Char('"') ? open_double : open_single;
        if (!open) continue;
        // The value ends at the next quote of the same kind, so single quotes inside a
        // double-quoted value do not end it.
        const int close = text.indexOf(quote, m.capturedEnd());
        if (close < 0) {
            open = false;
            continue;
        }
        out += text.midRef(copied, m.capturedStart() - copied);
        copied = pos = close + 1;
    }
    if (copied == 0) return text;
    out += text.midRef(copied);
    return out;
}

// A "<!--" with no "-->" after it stays, along with the rest of the text; earlier comments are
// still removed.
QString remove_html_comments(const QString& text) {
    QString out;
    int copied = 0;
    int at = text.indexOf(QLatin1String("<!--"));
    while (at >= 0) {
        const int end = text.indexOf(QLatin1String("-->"), at + 4);
        if (end < 0) break;
        out += text.midRef(copied, at - copied);
        copied = end + 3;
        at = text.indexOf(QLatin1String("<!--"), copied);
    }
    if (copied == 0) return text;
    out += text.midRef(copied);
    return out;
}

const QRegularExpression& nav_phrase() {
    // At most one whitespace between the words: "PreviousPost" and "Next Article" both match.
    static const QRegularExpression re(QStringLiteral("(?:Previous|Next)\\s?(?:Post|Article)"), CI);
    return re;
}

// From a list's opening tag to the first navigation phrase after it, then on
// to the first closing list tag. Phrase and closing positions only move
// forward, so the pass stays linear even with thousands of lists.
QString remove_navigation_lists(const QString& text) {
    QString out;
    TagScanner scanner(text);
    int copied = 0, pos = 0;
    while (auto tag = scanner.next(pos)) {
        pos = tag->end;
        if (tag->closing || (!tag->is("ul") && !tag->is("ol"))) continue;
        // The phrase is sought anywhere after this list's opening tag. Example: "<ul><li>Next
        // Post</li></ul>" is removed whole.
        const QRegularExpressionMatch phrase = nav_phrase().match(text, tag->end);
        // No phrase after this list means none after any later one.
        if (!phrase.hasMatch()) break;
        const int ul = closing_end(text, QStringLiteral("ul"), phrase.capturedEnd());
        const int ol = closing_end(text, QStringLiteral("ol"), phrase.capturedEnd());
        // The nearer of the two closing tags, whichever exists.
        const int end = (ul < 0) ? ol : (ol < 0 ? ul : std::min(ul, ol));
        if (end < 0) break;
        out += text.midRef(copied, tag->start - copied);
        copied = pos = end;
    }
    if (copied == 0) return text;
    out += text.midRef(copied);
    return out;
}

// A run of two or more whitespace characters becomes one space, while a single one stays as it is:
// "a \n b\tc" becomes "a b\tc", then the ends are trimmed.
QString collapse_runs(const QString& text) {
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    int i = 0;
    while (i < n) {
        if (!text.at(i).isSpace()) {
            out += text.at(i++);
            continue;
        }
        int j = i;
        while (j < n && text.at(j).isSpace()) ++j;
        out += (j - i >= 2) ? QString(QLatin1Char(' ')) : QString(text.at(i));
        i = j;
    }
    return out.trimmed();
}

QString origin_of(const QString& address) {
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return QString();
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                        QUrl::StripTrailingSlash);
}

}  // namespace

namespace {
void remove_media_in(Working& w) {
    // Whole elements first, so an img inside a figure leaves with it; the remaining img tags go
    // alone.
    w.remove({QStringLiteral("figure"), QStringLiteral("picture"), QStringLiteral("video"), QStringLiteral("iframe")});
    w.remove({QStringLiteral("img")}, {}, true);
}
}  // namespace

QString remove_media(const QString& fragment) {
    Working w(fragment);
    remove_media_in(w);
    return w.text;
}

QString _clean_extracted_content(const QString& fragment) {
    Working w(fragment);
    // 1-2: scripts, styles and quoted event attributes
    w.remove({QStringLiteral("script"), QStringLiteral("style")});
    w.set(remove_event_attributes(w.text));
    // 3: page furniture
    w.remove({QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("nav"),
                            QStringLiteral("aside"), QStringLiteral("form")});
    // 4: sharing buttons
#define WORDS_SHARE {"sharedaddy", "jp-share", "share-", "sd-sharing", "heateor", "addtoany", "addthis", "a2a_"}
    // The same words serve as the class test and as the whole-text check that skips the pass.
    w.remove({QStringLiteral("div")}, class_has(WORDS_SHARE), false, WORDS_SHARE);
    w.remove({QStringLiteral("section")}, class_has(WORDS_SHARE), false, WORDS_SHARE);
    // 5-6: related posts and terms
#define WORDS_RELATED {"jp-relatedposts", "related", "related-posts", "yarpp"}
#define WORDS_TERMS {"post-tags", "tags-links", "cat-links", "entry-terms", "wp-block-post-terms", "tax-links", "term-links"}
    w.remove({QStringLiteral("div")}, class_has(WORDS_RELATED), false, WORDS_RELATED);
    w.remove({QStringLiteral("div")}, class_has(WORDS_TERMS), false, WORDS_TERMS);
    // 7-10: comments
    w.remove({QStringLiteral("div")}, [](const Tag&, const QStringRef& tag_text) {
        if (!tag_text.contains(QLatin1String("comments"))) return false;
        return attribute(tag_text, "id").compare(QLatin1String("comments"), Qt::CaseInsensitive) == 0;
    }, false, {"comments"});
#define WORDS_COMMENTS_DIV {"comments-area", "comment-respond", "respond", "wp-comments", "comments-template", \
                            "commentlist", "comment-list", "comments-link", "comment-link"}
#define WORDS_COMMENTS_SECTION {"comments-area", "comment-respond", "respond", "wp-comments", "comments-link", \
                                "comment-link"}
    // The div list also holds the comment-list classes, which the section list does not.
    w.remove({QStringLiteral("div")}, class_has(WORDS_COMMENTS_DIV), false, WORDS_COMMENTS_DIV);
    w.remove({QStringLiteral("section")}, class_has(WORDS_COMMENTS_SECTION), false, WORDS_COMMENTS_SECTION);
    w.remove({QStringLiteral("ol")}, class_has({"comment-list", "commentlist"}), false, {"comment-list", "commentlist"});
    // 11: post navigation
    w.remove({QStringLiteral("div")}, [](const Tag&, const QStringRef& tag_text) {
        // A tag passes only if it holds "nav" and its class holds one of the words or "navigation"
        // then "post-navigation".
        static const QRegularExpression nav(QStringLiteral("navigation\\s+post-navigation"), CI);
        if (!tag_text.contains(QLatin1String("nav"))) return false;
        const QString cls = attribute(tag_text, "class");
        return contains_any(cls, {"post-navigation", "navigation-post", "nav-links", "nav-previous", "nav-next",
                                  "post-nav-links"}) ||
               nav.match(cls).hasMatch();
    }, false, {"navigation", "nav-"});
    // 12: links to the comments
    w.remove({QStringLiteral("a")}, [](const Tag&, const QStringRef& tag_text) {
        // The element is removed with its text through the first following "</a>".
        if (!tag_text.contains(QLatin1String("comment"))) return false;
        return attribute(tag_text, "href").contains(QLatin1String("#comments"), Qt::CaseInsensitive) ||
               contains_any(attribute(tag_text, "class"), {"comments-link", "comment-link"});
    }, false, {"#comments", "comments-link", "comment-link"});
    // 13: comment labels alone in their block
    if (w.has_any({"comment", "reply"})) {
        // Only a block holding nothing but the label goes, e.g. "<p> 12 Comments </p>".
        static const QRegularExpression labels(
            QStringLiteral("<(?:p|div|span|li)\\b[^>]*>\\s*(?:Leave a Comment|Cancel Comment|Leave a Reply|Reply|"
                           "\\d+\\s*Comments?)\\s*</(?:p|div|span|li)\\s*>"),
            CI | DOT);
        w.set(remove_by_regex(w.text, labels));
    }
    // 14-15: previous / next links
    if (w.has_any({"previous", "next"}) && nav_phrase().match(w.text).hasMatch()) {
        // Other tags may sit inside the block up to its first closing p, div or li: "<p>Next Post:
        // <a href='/x'>Title</a></p>" is removed whole.
        static const QRegularExpression blocks(
            QStringLiteral("<(?:p|div|li)\\b[^>]*>\\s*(?:Previous\\s?Post|Next\\s?Post|Previous\\s?Article|"
                           "Next\\s?Article)[^<]*(?:<(?!/(?:p|div|li)\\b)[^<]*)*</(?:p|div|li)\\s*>"),
            CI | DOT);
        w.set(remove_by_regex(w.text, blocks));
        // After the block pass, any list reaching a remaining phrase goes too.
        w.set(remove_navigation_lists(w.text));
    }
    // 16: empty labels
    if (w.has_any({"tag", "share"})) {
        // Only labels with nothing after the colon go: "<li>Tags:</li>".
        static const QRegularExpression empty_labels(
            QStringLiteral("<(?:p|li|div|span)\\b[^>]*>\\s*(?:Tags?|Share)\\s*:\\s*</(?:p|li|div|span)\\s*>"), CI);
        w.set(remove_by_regex(w.text, empty_labels));
    }
    // 17: media
    remove_media_in(w);
    // 18: stray labels in running text
    static const QRegularExpression words(
        QStringLiteral("\\b(?:Tags?\\s*:|Share\\s*:|\\d+\\s*Comments?|Leave a Comment|Cancel Comment|Previous Post|"
                       "Next Post|Standard WP Gallery Post|Leave a Reply)\\b"),
        CI);
    // Only the words go, not their block: "see Previous Post here" becomes "see  here", and
    // collapse_runs later turns the two blanks into one.
    w.set(remove_by_regex(w.text, words));
    // 19-20
    w.set(remove_html_comments(w.text));
    // Last, so the gaps left by every pass are collapsed together.
    return collapse_runs(w.text);
}

QString _make_abs_urls(const QString& fragment, const QString& base_address) {
    static const QRegularExpression attr(QStringLiteral("\\b(href|src)\\s*=\\s*([\"'])(.*?)\\2"), CI | DOT);
    const QString origin = origin_of(base_address);
    QString out;
    int copied = 0;
    QRegularExpressionMatchIterator it = attr.globalMatch(fragment);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(3);
        QString rewritten;
        if (value.startsWith(QLatin1String("//")))
            rewritten = QStringLiteral("https:") + value;
        else if (value.startsWith(QLatin1Char('/')) && !origin.isEmpty())
            rewritten = origin + value;
        else
            continue;
        // The rewritten value is always written in double quotes, so a double quote inside it is
        // escaped.
        rewritten.replace(QLatin1Char('"'), QLatin1String("&quot;"));
        out += fragment.midRef(copied, m.capturedStart() - copied);
        out += m.captured(1) + QStringLiteral("=\"") + rewritten + QLatin1Char('"');
        copied = m.capturedEnd();
    }
    if (copied == 0) return fragment;
    out += fragment.midRef(copied);
    return out;
}

QString _extract_article_content(const QString& page, const QString& base_address) {
    QString fragment;
    bool found = false;
    {
        TagScanner scanner(page);
        int pos = 0;
        while (auto tag = scanner.next(pos)) {
            pos = tag->end;
            if (tag->closing || !tag->is("div")) continue;
            const QString cls = attribute(page.midRef(tag->start, tag->end - tag->start), "class");
            if (!contains_any(cls, {"entry-content", "wp-block-post-content"})) continue;
            // The fragment ends at the first "</div>" after the opening tag, whichever div it
            // closes.
            const int close = page.indexOf(QLatin1String("</div>"), tag->end, Qt::CaseInsensitive);
            // With no "</div>" left, the main and article passes are tried instead.
            if (close < 0) break;
            fragment = page.mid(tag->end, close - tag->end);
            found = true;
            break;
        }
    }
    // Only the first element of each name is tried: the scan breaks after it whether or not it
    // closes.
    for (const char* name : {"main", "article"}) {
        if (found) break;
        TagScanner scanner(page);
        int pos = 0;
        while (auto tag = scanner.next(pos)) {
            pos = tag->end;
            if (tag->closing || !tag->is(name)) continue;
            const int close = page.indexOf(QStringLiteral("</%1").arg(QLatin1String(name)), tag->end, Qt::CaseInsensitive);
            if (close >= 0 && page.indexOf(QLatin1Char('>'), close) >= 0) {
                fragment = page.mid(tag->end, close - tag->end);
                found = true;
            }
            break;
        }
    }
    // Neither kind of container was found, so the whole page is cleaned.
    if (!found) fragment = page;
    return _make_abs_urls(_clean_extracted_content(fragment), base_address);
}

}  // namespace cuivrane::article
