/*
 * Built-in settings page: a spin box shows the auto-logout delay read from the live settings.
 * "Enregistrer" sends that single key to on_settings_changed, and a "Retour" button calls on_back
 * when one is given. The page never writes into the settings adapter itself; saving is left to the
 * callback.
 */
#include "tabs/temperatures/modules/settings_widget.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace cuivrane::haccp {

namespace {
// 86400 seconds, one day, is the highest delay the spin box accepts.
constexpr int kMaxDelay = 24 * 3600;
}  // namespace

QWidget* settings_create_widget(const module_api::Context* context) {
    // Dereferences context without a check, so the caller must pass a non-null Context; settings
    // may be null.
    return new HaccpSettingsWidget(context->parent, context->settings, context->on_back, context->on_settings_changed);
}

HaccpSettingsWidget::HaccpSettingsWidget(QWidget* parent, module_api::Settings* settings,
                                         std::function<void()> on_back,
                                         std::function<void(const QVariantMap&)> on_settings_changed)
    : QWidget(parent), on_settings_changed_(std::move(on_settings_changed)) {
    setObjectName(QStringLiteral("HaccpSettingsWidget"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QCoreApplication::translate("HaccpSettingsWidget", "Paramètres HACCP"), this);
    title->setObjectName(QStringLiteral("HaccpTitle"));
    header->addWidget(title);
    header->addStretch(1);
    if (on_back) {
        auto* back = new QPushButton(QCoreApplication::translate("HaccpSettingsWidget", "Retour"), this);
        back->setObjectName(QStringLiteral("HaccpBtnSecondary"));
        back->setAutoDefault(false);
        connect(back, &QPushButton::clicked, this, [on_back] { on_back(); });
        header->addWidget(back);
    }
    root->addLayout(header);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("HaccpAuthCard"));
    auto* form = new QFormLayout(card);
    delay_ = new QSpinBox(card);
    delay_->setObjectName(QStringLiteral("HaccpAutoLogoutSeconds"));
    delay_->setRange(0, kMaxDelay);
    delay_->setSuffix(QCoreApplication::translate("HaccpSettingsWidget", " s"));
    // The special text replaces the minimum value, so 0 is shown as "Jamais".
    delay_->setSpecialValueText(QCoreApplication::translate("HaccpSettingsWidget", "Jamais"));
    bool ok = false;
    // A missing key gives an invalid QVariant, ok stays false and the box starts at 0.
    const int current = settings ? settings->value(QStringLiteral("auto_logout_seconds")).toInt(&ok) : 0;
    // Out-of-range stored values are clamped, e.g. 100000 becomes 86400 and -5 becomes 0.
    delay_->setValue(ok ? std::clamp(current, 0, kMaxDelay) : 0);
    form->addRow(QCoreApplication::translate("HaccpSettingsWidget", "Déconnexion automatique après inactivité"), delay_);
    auto* save_btn = new QPushButton(QCoreApplication::translate("HaccpSettingsWidget", "Enregistrer"), card);
    save_btn->setObjectName(QStringLiteral("HaccpBtnPrimary"));
    save_btn->setAutoDefault(false);
    connect(save_btn, &QPushButton::clicked, this, &HaccpSettingsWidget::save);
    form->addRow(QString(), save_btn);
    root->addWidget(card);
    root->addStretch(1);
}

void HaccpSettingsWidget::save() {
    // The map holds only auto_logout_seconds; other settings are left to the callback's merge.
    if (on_settings_changed_) on_settings_changed_({{QStringLiteral("auto_logout_seconds"), delay_->value()}});
}

}  // namespace cuivrane::haccp
