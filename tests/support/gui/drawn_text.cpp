#include "support/gui/drawn_text.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTableView>

namespace cuivrane::test {
namespace {

// Keeps the text items painted on it and nothing else.
class TextEngine : public QPaintEngine {
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { pieces << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList pieces;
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

QStringList drawn_pieces(QAbstractItemView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.state &= ~QStyle::State_HasFocus;
    option.showDecorationSelected = true;
    option.textElideMode = view->textElideMode();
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
