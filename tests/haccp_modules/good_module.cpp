// A record module for the tests: built as a shared library against the
// module interface and Qt alone. Its page names the signed-in user and
// offers a button that changes the idle delay through the page's relay.
#include "tabs/temperatures/module_interface.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

using cuivrane::haccp::module_api::Context;

extern "C" Q_DECL_EXPORT QWidget* create_widget(const Context* context) {
    // A module may ask something before its page exists (the setting
    // "ask_on_open" makes this one do so), while the host's timers run on.
    if (context->settings && context->settings->value(QStringLiteral("ask_on_open")).toBool()) {
        QDialog question(context->parent);
        question.setObjectName(QStringLiteral("GoodModuleQuestion"));
        question.exec();
    }
    auto* page = new QWidget(context->parent);
    page->setObjectName(QStringLiteral("GoodModulePage"));
    auto* layout = new QVBoxLayout(page);
    auto* who = new QLabel(page);
    who->setObjectName(QStringLiteral("GoodModuleUser"));
    who->setText(context->session ? context->session->username() : QString());
    layout->addWidget(who);
    auto* accounts = new QLabel(page);
    accounts->setObjectName(QStringLiteral("GoodModuleAccounts"));
    accounts->setText(context->auth_manager ? QString::number(context->auth_manager->count_users(true)) : QString());
    layout->addWidget(accounts);
    auto* delay = new QPushButton(QStringLiteral("60 s"), page);
    delay->setObjectName(QStringLiteral("GoodModuleDelay"));
    const auto relay = context->on_settings_changed;
    QObject::connect(delay, &QPushButton::clicked, page, [relay] {
        if (relay) relay({{QStringLiteral("auto_logout_seconds"), 60}});
    });
    layout->addWidget(delay);
    auto* back = new QPushButton(QStringLiteral("Retour"), page);
    back->setObjectName(QStringLiteral("GoodModuleBack"));
    const auto on_back = context->on_back;
    QObject::connect(back, &QPushButton::clicked, page, [on_back] {
        if (on_back) on_back();
    });
    layout->addWidget(back);
    return page;
}
