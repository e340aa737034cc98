#include "support/gui/drawn_text.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTableView>
#include <QTransform>
#include <QWidget>

namespace cuivrane::test {
namespace {

// Keeps the text items painted on it, with where their ink lies, and
// nothing else.
class TextEngine : public QPaintEngine {
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawTextItem(const QPointF& baseline, const QTextItem& item) override {
        pieces << item.text();
        // The glyphs' own outline, from the baseline: an accent above a
        // capital may rise above the line's ascent.
        const QRectF ink = QFontMetricsF(item.font()).tightBoundingRect(item.text()).translated(baseline);
        inks << transform_.mapRect(ink);
    }
    Type type() const override { return QPaintEngine::User; }
    QStringList pieces;
    QList<QRectF> inks;

private:
    QTransform transform_;
};

// Measures as the view's own screen does, so texts are laid out alike.
class TextDevice : public QPaintDevice {
public:
    TextDevice(const QPaintDevice& like, QSize size) : like_(like), size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX: case PdmPhysicalDpiX: return like_.logicalDpiX();
        case PdmDpiY: case PdmPhysicalDpiY: return like_.logicalDpiY();
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    const QPaintDevice& like_;
    QSize size_;
};

}  // namespace

namespace {

// The text items the delegate of `view` paints for `index`, in the cell's own
// coordinates, on a device the cell's size.
struct DrawnCell {
    QSize size;
    QStringList pieces;
    QList<QRectF> inks;
};

DrawnCell draw_cell(QAbstractItemView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.state &= ~QStyle::State_HasFocus;
    option.showDecorationSelected = true;
    option.textElideMode = view->textElideMode();
    // As the view hands its cells over, unless a cell has its own alignment.
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (auto* table = qobject_cast<QTableView*>(view); table && table->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    option.rect = view->visualRect(index);
    const QRect cell = option.rect;
    option.rect.moveTo(0, 0);
    TextDevice device(*view->viewport(), cell.size());
    {
        QPainter painter(&device);
        view->itemDelegate(index)->paint(&painter, option, index);
    }
    return {cell.size(), device.engine.pieces, device.engine.inks};
}

}  // namespace

QStringList drawn_pieces(QAbstractItemView* view, const QModelIndex& index) { return draw_cell(view, index).pieces; }

QStringList lines_out_of_cell(QAbstractItemView* view, const QModelIndex& index) {
    const DrawnCell drawn = draw_cell(view, index);
    // Half a pixel of antialiasing either way.
    const QRectF cell = QRectF(QPointF(0, 0), QSizeF(drawn.size)).adjusted(-0.5, -0.5, 0.5, 0.5);
    QStringList out;
    for (int i = 0; i < drawn.pieces.size(); ++i) {
        const QRectF& ink = drawn.inks[i];
        if (!cell.contains(ink))
            out << QStringLiteral("\"%1\": ink %2..%3 in a cell %4 high")
                       .arg(drawn.pieces[i]).arg(ink.top()).arg(ink.bottom()).arg(drawn.size.height());
    }
    return out;
}

QStringList drawn_widget_text(QWidget* widget) {
    TextDevice device(*widget, widget->size());
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return device.engine.pieces;
}

QString drawn_text(QAbstractItemView* view, const QModelIndex& index) {
    // A line broken after the hyphen of a word ("Saint-" | "Marcellin") goes on without a blank.
    QString text;
    for (const QString& piece : drawn_pieces(view, index)) {
        const bool hyphen_break = text.size() > 1 && text.endsWith(QLatin1Char('-')) && !text.at(text.size() - 2).isSpace();
        if (!text.isEmpty() && !hyphen_break) text += QLatin1Char(' ');
        text += piece.trimmed();
    }
    text.remove(QChar(0x200B));
    text.remove(QChar(0x2060));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.simplified();
}

}  // namespace cuivrane::test
