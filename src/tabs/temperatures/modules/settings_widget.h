#pragma once
// The HACCP settings record module built into the program: the idle
// sign-out delay, saved through the page's settings relay.
#include "tabs/temperatures/module_interface.h"

#include <QWidget>

class QSpinBox;

namespace cuivrane::haccp {

// The module's entry point (code "settings").
QWidget* settings_create_widget(const module_api::Context* context);

class HaccpSettingsWidget : public QWidget {
    Q_OBJECT
public:
    HaccpSettingsWidget(QWidget* parent, module_api::Settings* settings, std::function<void()> on_back,
                        std::function<void(const QVariantMap&)> on_settings_changed);
    QSpinBox* delay() const { return delay_; }

public slots:
    void save();

private:
    std::function<void(const QVariantMap&)> on_settings_changed_;
    QSpinBox* delay_ = nullptr;
};

}  // namespace cuivrane::haccp
