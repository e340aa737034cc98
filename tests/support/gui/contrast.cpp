/*
 * Takes one picture of the window that holds `root`, then visits `root` and each widget under it
 * in that window, and finds in window coordinates the area where each one's text is painted. Where
 * the colour comes from the palette, rich text or the model, `declared` lays it over the area's
 * dominant colour. Where the style picks it, `drawn` takes the pixel that stands out most. Either
 * way the contrast ratio is compared with `minimum`. The picture is taken once in the constructor,
 * so widgets must already be laid out and painted when a check starts.
 */
#include "support/gui/contrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <cmath>

namespace cuivrane::test {
namespace {

// Turns one sRGB channel in 0..1 into linear light, as the well-known relative luminance formula
// does. For example 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Relative luminance, from 0 for black to 1 for white. Alpha plays no part.
double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Sum of the absolute channel differences, from 0 to 765. Pixels 8 apart in every channel sum to
// 24 and so count as the same colour under kSameColour.
int distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// Pixels this close (sum of the three channel differences) count as one colour.
constexpr int kSameColour = 24;
// A text needs at least this many of its own pixels to count as drawn.
constexpr int kTextPixels = 6;

// Newlines become blanks and tags are dropped, so rich text reads as its words. Anything over 40
// characters is cut to 39 plus an ellipsis.
QString short_text(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.size() > 40 ? text.left(39) + QStringLiteral("…") : text;
}

QString describe(const QWidget* w, const QString& text) {
    return QStringLiteral("%1 \"%2\" [%3]")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), short_text(text));
}

// The explicit colours a rich text gives some of its words.
QList<QColor> rich_text_colours(const QString& html) {
    QList<QColor> out;
    // The look-behind rejects a `color` that follows a hyphen or a word character, so
    // `background-color` and `border-color` are not taken as text colours. Values may be hex,
    // rgb()/rgba() or a bare word.
    static const QRegularExpression css(
        QStringLiteral("(?<![-\\w])color\\s*:\\s*(#[0-9a-fA-F]{3,8}|rgba?\\([^)]*\\)|[a-zA-Z]+)"));
    static const QRegularExpression attribute(QStringLiteral("<font[^>]*color\\s*=\\s*['\"]?(#?[0-9a-zA-Z]+)"));
    for (const QRegularExpression* re : {&css, &attribute}) {
        auto it = re->globalMatch(html);
        while (it.hasNext()) {
            const QString value = it.next().captured(1).trimmed();
            // rgb() and rgba() are parsed by hand, and the fourth number becomes the alpha. Hex
            // and names go to QColor, and values it cannot parse are dropped as invalid. Each
            // occurrence is kept, so a colour used twice is checked twice.
            static const QRegularExpression functional(
                QStringLiteral("rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9.]+)\\s*)?\\)"));
            const QRegularExpressionMatch m = functional.match(value);
            QColor c;
            if (m.hasMatch()) {
                c = QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
                if (!m.captured(4).isEmpty()) c.setAlphaF(m.captured(4).toDouble());
            } else {
                c = QColor(value);
            }
            if (c.isValid()) out << c;
        }
    }
    return out;
}

class Checker {
public:
    // window_ is the top-level window of `root`. Its picture is converted to RGB32 so
    // dominant_colour and strongest_colour can read each scan line as QRgb values.
    Checker(QWidget* root, double minimum) : root_(root), minimum_(minimum) {
        window_ = root->window();
        shot_ = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // `root` is put first so it is checked too. Widgets in another window, hidden or disabled
    // widgets, and widgets with nothing showing in the picture are skipped.
    QStringList run() {
        QList<QWidget*> widgets = root_->findChildren<QWidget*>();
        widgets.prepend(root_);
        for (QWidget* w : widgets) {
            if (w->window() != window_ || !w->isVisible() || !w->isEnabled()) continue;
            if (area_of(w, w->rect()).isEmpty()) continue;
            check(w);
        }
        return faults_;
    }

private:
    // The part of `local` (in `w`'s coordinates) that shows in the window, in window coordinates.
    QRect area_of(const QWidget* w, const QRect& local) const {
        // visibleRegion leaves out what siblings and ancestors cover. The result is mapped into
        // the window and clipped to the picture.
        const QRect visible = w->visibleRegion().boundingRect() & local;
        if (visible.isEmpty()) return {};
        return QRect(w->mapTo(window_, visible.topLeft()), visible.size()) & shot_.rect();
    }

    // A text drawn in a colour the widget declares (its palette, or its rich text).
    void declared(const QWidget* w, const QString& text, const QRect& area, QColor colour) {
        // Areas thinner than 2 pixels and blank texts are not judged.
        if (area.width() < 2 || area.height() < 2 || text.trimmed().isEmpty()) return;
        // A translucent colour shows over the background: first a guess of it,
        // then the background without the text's own pixels.
        const QColor first = dominant_colour(shot_, area, QColor());
        if (!first.isValid()) return;
        // The second pass leaves out pixels within 24 of the text colour as it would look over the
        // first guess. If every pixel is that close, the text cannot be told from its background,
        // so it is reported at ratio 1.
        const QColor behind = dominant_colour(shot_, area, composited(colour, first));
        if (!behind.isValid()) {
            fault(w, text, colour, colour, 1.0);
            return;
        }
        // The declared colour is compared as it shows. Black at alpha 0.5 over white becomes mid
        // grey, whose ratio of about 3.98 fails the default 4.5.
        colour = composited(colour, behind);
        const double ratio = contrast_ratio(colour, behind);
        if (ratio < minimum_) fault(w, text, colour, behind, ratio);
    }

    // A text whose colour the style picks (headers, tabs, group-box titles):
    // the strongest pixel that stands apart from the background.
    void drawn(const QWidget* w, const QString& text, const QRect& area) {
        // Here the background is the plain majority colour, text pixels included. If fewer than
        // kTextPixels pixels stand apart, nothing readable is drawn, and that is reported as
        // background on background at ratio 1.
        if (area.width() < 2 || area.height() < 2 || text.trimmed().isEmpty()) return;
        const QColor behind = dominant_colour(shot_, area, QColor());
        if (!behind.isValid()) return;
        const QColor ink = strongest_colour(shot_, area, behind);
        if (!ink.isValid()) {
            fault(w, text, behind, behind, 1.0);
            return;
        }
        const double ratio = contrast_ratio(ink, behind);
        if (ratio < minimum_) fault(w, text, ink, behind, ratio);
    }

    void fault(const QWidget* w, const QString& text, const QColor& ink, const QColor& behind, double ratio) {
        // Each line reads like `QLabel "name" [text]: #rrggbb on #rrggbb = 2.31`.
        faults_ << QStringLiteral("%1: %2 on %3 = %4")
                       .arg(describe(w, text), ink.name(), behind.name())
                       .arg(ratio, 0, 'f', 2);
    }

    // Order matters here. Check and radio boxes must be tested before QAbstractButton, and
    // QHeaderView before QAbstractItemView, because each of them is also the later type. A widget
    // that matches no branch is not judged itself, but run still visits its children.
    void check(QWidget* w) {
        const QPalette& pal = w->palette();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty()) return;
            const QRect area = area_of(w, label->contentsRect());
            // The label's WindowText colour is checked first, then each colour its rich text
            // names, always against the same area.
            const QColor base = pal.color(QPalette::WindowText);
            declared(w, label->text(), area, base);
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich)
                for (const QColor& c : rich_text_colours(label->text())) declared(w, label->text(), area, c);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(box);
            opt.text = box->text();
            // The contents rectangle leaves out the indicator, so the box's mark does not count as
            // background or text.
            const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
            declared(w, box->text(), area_of(w, text), pal.color(w->foregroundRole()));
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(radio);
            opt.text = radio->text();
            const QRect text = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
            declared(w, radio->text(), area_of(w, text), pal.color(w->foregroundRole()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Inside the rounded corners.
            const QRect inner = w->rect().adjusted(4, 4, -4, -4);
            // A checked text button takes its colours from the sheets' :checked
            // rules, which its palette does not hold: what is drawn counts
            // (with an icon, the icon would be what stands out most).
            if (button->isChecked() && button->icon().isNull()) drawn(w, button->text(), area_of(w, inner));
            else declared(w, button->text(), area_of(w, inner), pal.color(w->foregroundRole()));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QRect inner = w->rect().adjusted(4, 4, -4, -4);
            declared(w, edit->text(), area_of(w, inner), pal.color(QPalette::Text));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->isEditable()) return;  // its line edit is checked
            // The right inset equals the height, which leaves a square at the right end (where the
            // arrow is drawn) out of the area.
            const QRect inner = w->rect().adjusted(4, 4, -w->height(), -4);
            declared(w, combo->currentText(), area_of(w, inner), pal.color(QPalette::Text));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().isEmpty()) return;
            QStyleOptionGroupBox opt;
            opt.initFrom(group);
            opt.text = group->title();
            // The option is filled from the group box's own settings so the style places the label
            // rectangle where it paints the title. Only that rectangle is used.
            opt.lineWidth = 1;
            opt.midLineWidth = 0;
            opt.textAlignment = group->alignment();
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            if (group->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
            opt.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
            drawn(w, group->title(), area_of(w, title));
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // Hidden and disabled tabs are skipped. Each tab's rectangle loses 6 pixels on three
            // sides and 4 at the bottom.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && tabs->isTabEnabled(i))
                    drawn(w, tabs->tabText(i), area_of(w, tabs->tabRect(i).adjusted(6, 6, -6, -4)));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            check_header(header);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            check_cells(view);
        } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
            // For text boxes the whole viewport is the area, and the text colour comes from the
            // palette's Text role.
            declared(w, text->toPlainText(), area_of(text->viewport(), text->viewport()->rect()),
                     pal.color(QPalette::Text));
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            declared(w, plain->toPlainText(), area_of(plain->viewport(), plain->viewport()->rect()),
                     pal.color(QPalette::Text));
        }
    }

    void check_header(QHeaderView* header) {
        if (!header->model() || header->isHidden()) return;
        const bool across = header->orientation() == Qt::Horizontal;
        // `port` is in viewport coordinates, as are the section rectangles built from
        // sectionViewportPosition.
        const QRect port = header->viewport()->visibleRegion().boundingRect();
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            const QString text = header->model()->headerData(i, header->orientation()).toString();
            const int at = header->sectionViewportPosition(i);
            const QRect section = across ? QRect(at, 0, header->sectionSize(i), header->height())
                                         : QRect(0, at, header->width(), header->sectionSize(i));
            // A section partly scrolled or clipped away may show none of its centred text.
            if (!port.contains(section)) continue;
            // The 3-pixel inset keeps section borders out of the area.
            drawn(header, text, area_of(header->viewport(), section.adjusted(3, 3, -3, -3)));
        }
    }

    void check_cells(QAbstractItemView* view) {
        QAbstractItemModel* model = view->model();
        if (!model) return;
        QWidget* port = view->viewport();
        const QPalette& pal = view->palette();
        // Only the first 80 rows and the top level below the root index are checked, across every
        // column.
        const int rows = qMin(model->rowCount(view->rootIndex()), 80);
        const int columns = model->columnCount(view->rootIndex());
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model->index(r, c, view->rootIndex());
                if (view->indexWidget(index)) continue;  // its own widgets are checked
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.trimmed().isEmpty()) continue;
                // Cells scrolled out of the viewport give an empty rectangle and are skipped.
                const QRect cell = view->visualRect(index) & port->rect();
                if (cell.isEmpty()) continue;
                const bool selected = view->selectionModel() && view->selectionModel()->isSelected(index);
                // Selected cells use HighlightedText. A model's ForegroundRole overrides either
                // colour, as a brush with a style first, or else as a valid colour.
                QColor ink = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
                const QVariant own = index.data(Qt::ForegroundRole);
                if (own.canConvert<QBrush>() && own.value<QBrush>().style() != Qt::NoBrush)
                    ink = own.value<QBrush>().color();
                else if (own.canConvert<QColor>() && own.value<QColor>().isValid())
                    ink = own.value<QColor>();
                declared(view, text, area_of(port, cell.adjusted(2, 2, -2, -2)), ink);
            }
        }
    }

    QWidget* root_;
    QWidget* window_;
    double minimum_;
    // The window's picture in window coordinates, shared by every check of this run.
    QImage shot_;
    // Fault lines in the order widgets were visited.
    QStringList faults_;
};

}  // namespace

// Symmetric in its two colours. White against black gives (1 + 0.05) / (0 + 0.05) = 21, and two
// equal colours give 1.
double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The result is opaque. Alpha 1 gives `top`, and alpha 0 gives `below`.
QColor composited(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// Expects a 32-bit image, since each scan line is read as QRgb. An invalid `text` excludes no
// pixel.
QColor dominant_colour(const QImage& image, const QRect& area, const QColor& text) {
    // Colours are counted in buckets of 8 levels per channel; the winner is
    // the mean of its bucket's pixels.
    struct Bucket {
        int count = 0;
        qint64 r = 0, g = 0, b = 0;
    };
    QHash<int, Bucket> buckets;
    const QRect rect = area & image.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = line[x];
            if (text.isValid() && distance(p, text) <= kSameColour) continue;
            // The key takes the top 5 bits of each channel. (200, 100, 50) falls in bucket 25 <<
            // 10 | 12 << 5 | 6.
            Bucket& b = buckets[(qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3)];
            ++b.count;
            b.r += qRed(p);
            b.g += qGreen(p);
            b.b += qBlue(p);
        }
    }
    const Bucket* best = nullptr;
    // On equal counts, the bucket met first in the hash's unspecified order wins.
    for (const Bucket& b : buckets)
        if (!best || b.count > best->count) best = &b;
    // An area outside the image, or one where every pixel was left out, has no colour.
    if (!best) return {};
    return QColor(int(best->r / best->count), int(best->g / best->count), int(best->b / best->count));
}

// Every pixel more than kSameColour from `background` counts towards kTextPixels. Among them the
// highest contrast wins, and on ties the first in scan order is kept.
QColor strongest_colour(const QImage& image, const QRect& area, const QColor& background) {
    const QRect rect = area & image.rect();
    int apart = 0;
    QColor best;
    double best_ratio = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (distance(line[x], background) <= kSameColour) continue;
            ++apart;
            const QColor c = QColor::fromRgb(line[x]);
            const double ratio = contrast_ratio(c, background);
            if (ratio > best_ratio) {
                best_ratio = ratio;
                best = c;
            }
        }
    }
    return apart >= kTextPixels ? best : QColor();
}

// Each call builds a new Checker and so takes a fresh picture of the window.
QStringList low_contrast_texts(QWidget* root, double minimum) { return Checker(root, minimum).run(); }

}  // namespace cuivrane::test
