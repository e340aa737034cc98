/*
 * A QCheckBox that paints itself as a switch. Its Q_PROPERTY handle_pos runs from 0 (off) to 1
 * (on) and is driven by a QPropertyAnimation started on each toggle. When both toggle images load,
 * they replace the drawn track and handle.
 */
#include "ui/toggle_switch.h"

#include "ui/resource_path.h"

#include <QFileInfo>
#include <QPainter>
#include <QPropertyAnimation>

namespace cuivrane {
namespace {

// Tries the working directory first, then its haccp_icons/ folder, and returns the first file that
// exists and decodes; the result is a null pixmap otherwise.
QPixmap first_image(const QString& name) {
    for (const QString& folder : {QStringLiteral(""), QStringLiteral("haccp_icons/")}) {
        const QString path = working_dir_resource(folder + name);
        if (QFileInfo::exists(path)) {
            QPixmap pixmap(path);
            if (!pixmap.isNull()) return pixmap;
        }
    }
    return {};
}

}  // namespace

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setObjectName(QStringLiteral("ToggleSwitch"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(28);
    off_image_ = first_image(QStringLiteral("toggle_off.png"));
    on_image_ = first_image(QStringLiteral("toggle_on.png"));
    handle_pos_ = isChecked() ? 1.0 : 0.0;

    // The animation writes through set_handle_pos, so each step of the slide repaints.
    animation_ = new QPropertyAnimation(this, "handle_pos", this);
    animation_->setDuration(180);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(this, &QCheckBox::toggled, this, &ToggleSwitch::animate_to_state);
}

void ToggleSwitch::set_handle_pos(qreal pos) {
    handle_pos_ = pos;
    update();
}

void ToggleSwitch::animate_to_state(bool checked) {
    // Because the slide starts from the current handle_pos_, toggling again mid-slide reverses
    // from where the handle is instead of jumping.
    animation_->stop();
    // Nobody sees a hidden switch slide: one checked before it is shown is
    // drawn in its place at once, whenever it is shown.
    if (!isVisible()) {
        set_handle_pos(checked ? 1.0 : 0.0);
        return;
    }
    animation_->setStartValue(handle_pos_);
    animation_->setEndValue(checked ? 1.0 : 0.0);
    animation_->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 46×22 track, centred vertically; with a height of 28 its top sits at y = 3.
    const QRect track(0, (height() - 22) / 2, 46, 22);

    if (has_images()) {
        // The image follows isChecked(), not handle_pos_, so with images the switch changes at
        // once without sliding.
        const QPixmap& image = isChecked() ? on_image_ : off_image_;
        const QPixmap scaled = image.scaled(track.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(track.x() + (track.width() - scaled.width()) / 2,
                           track.y() + (track.height() - scaled.height()) / 2, scaled);
    } else {
        QColor fill = isChecked() ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
        fill.setAlpha(isChecked() ? 155 : 55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(track, 11, 11);
        // The handle runs from x = 3 at pos 0 to x = 27 at pos 1; being 16 wide, it stops 3 pixels
        // inside the track's right edge.
        const int x = 3 + static_cast<int>(24 * handle_pos_);
        painter.setPen(QPen(QColor(0, 0, 0, 25), 1));
        painter.setBrush(QColor(255, 255, 255, 240));
        painter.drawEllipse(QRect(x, track.y() + 3, 16, 16));
    }

    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // Centres the text vertically; with a height of 28, an ascent of 12 and a descent of 3 the
    // baseline is (28 + 9) / 2 = 18.
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    // The text starts at x = 56, 10 pixels right of the track.
    painter.drawText(56, baseline, text());
}

}  // namespace cuivrane
