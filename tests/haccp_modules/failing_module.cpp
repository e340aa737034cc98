// A record module for the tests whose only page class fails to build; it
// also declares a helper widget whose name the host must not pick first.
#include "tabs/temperatures/module_interface.h"

#include <QMetaObject>
#include <QWidget>
#include <stdexcept>

namespace {

class ZoneWidget : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE ZoneWidget(QWidget* parent, cuivrane::haccp::module_api::Session* session) : QWidget(parent) {
        Q_UNUSED(session);
        setObjectName(QStringLiteral("ZoneWidget"));
    }
};

class NettoyageModule : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE explicit NettoyageModule(const cuivrane::haccp::module_api::Context* context)
        : QWidget(context->parent) {
        throw std::runtime_error("base nettoyage illisible");
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT const QMetaObject* const* module_classes() {
    static const QMetaObject* const classes[] = {&ZoneWidget::staticMetaObject, &NettoyageModule::staticMetaObject,
                                                 nullptr};
    return classes;
}

#include "failing_module.moc"
