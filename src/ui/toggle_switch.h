#pragma once
// An on/off switch drawn as a track with a sliding handle (or with the
// toggle_on / toggle_off images when both exist), its text beside it.
#include <QCheckBox>
#include <QPixmap>

class QPropertyAnimation;

namespace cuivrane {

class ToggleSwitch : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(qreal handle_pos READ handle_pos WRITE set_handle_pos)
public:
    explicit ToggleSwitch(const QString& text = QString(), QWidget* parent = nullptr);

    qreal handle_pos() const { return handle_pos_; }
    void set_handle_pos(qreal pos);
    QPropertyAnimation* animation() const { return animation_; }
    bool has_images() const { return !on_image_.isNull() && !off_image_.isNull(); }

    QSize sizeHint() const override { return {220, 30}; }
    QSize minimumSizeHint() const override { return {60, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole switch, text included, is the click target.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void animate_to_state(bool checked);

    qreal handle_pos_ = 0.0;
    QPropertyAnimation* animation_ = nullptr;
    QPixmap on_image_;
    QPixmap off_image_;
};

}  // namespace cuivrane
