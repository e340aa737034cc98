/*
 * Looks up methods, slots, properties and signals by name through Qt's meta-object data, so
 * callers can use hooks that a page may or may not declare. find_method and find_signal turn names
 * into QMetaMethod values. call and queue then convert the QVariant arguments with convert_args
 * and wrap them as up to ten QGenericArgument values for QMetaMethod::invoke. The signal hooks
 * create a SignalRelay child of the context object, and its slot forwards to a std::function.
 * Every entry point returns an empty result rather than a warning when the name is absent.
 */
#include "utils/qt_hooks.h"

#include <QMetaMethod>
#include <QPointer>
#include <array>

namespace cuivrane::hooks {
namespace {

// Carries a signal found by name to a C++ callable.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    // Usually only one of the two callables is set: connect_signal fills `plain`,
    // connect_signal_int fills `with_int`.
    SignalRelay(QObject* parent, std::function<void()> plain, std::function<void(int)> with_int)
        : QObject(parent), plain_(std::move(plain)), with_int_(std::move(with_int)) {}
public slots:
    // Slot looked up by the signature "fire()" in connect_signal.
    void fire() {
        if (plain_) plain_();
    }
    // Slot looked up by the signature "fire_int(int)" in connect_signal_int.
    void fire_int(int value) {
        if (with_int_) with_int_(value);
    }

private:
    std::function<void()> plain_;
    std::function<void(int)> with_int_;
};

// Returns an invalid QMetaMethod when nothing matches. A negative `arg_count` accepts any
// parameter count. Signals and constructors are skipped, so only methods and slots can be called.
QMetaMethod find_method(const QObject* target, const char* name, int arg_count) {
    if (!target) return {};
    const QMetaObject* meta = target->metaObject();
    const QByteArray wanted(name);
    // From the most derived class down, so an override wins.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        // Keeps only Q_INVOKABLE methods and slots.
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot) continue;
        if (method.name() != wanted) continue;
        // With several overloads of one name, the parameter count picks one. Two overloads with
        // the same count resolve to the one with the higher index.
        if (arg_count >= 0 && method.parameterCount() != arg_count) continue;
        return method;
    }
    return {};
}

// The signature is normalised first, so "syncProgress( int )" finds "syncProgress(int)".
// indexOfSignal gives -1 when the signal is missing.
QMetaMethod find_signal(const QObject* sender, const char* signature) {
    if (!sender) return {};
    const QMetaObject* meta = sender->metaObject();
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signature).constData());
    return index < 0 ? QMetaMethod() : meta->method(index);
}

// Arguments converted to the method's parameter types; false when one does not convert.
bool convert_args(const QMetaMethod& method, const QVariantList& args, QVariantList& converted) {
    for (int i = 0; i < args.size(); ++i) {
        QVariant value = args[i];
        const int type = method.parameterType(i);
        // A QVariant parameter takes the value as it is. Otherwise the value must already have the
        // parameter type or convert to it. For example, the string "5" passed to an int parameter
        // becomes 5.
        if (type != QMetaType::QVariant && value.userType() != type && !value.convert(type)) return false;
        converted << value;
    }
    return true;
}

// The returned arguments hold pointers into `converted`, so `converted` must stay alive and
// unchanged until invoke returns. Slots past the last argument stay default (empty), which invoke
// treats as absent.
std::array<QGenericArgument, 10> generic_args(const QMetaMethod& method, QVariantList& converted) {
    std::array<QGenericArgument, 10> out{};
    for (int i = 0; i < converted.size() && i < 10; ++i) {
        if (method.parameterType(i) == QMetaType::QVariant) {
            // For a QVariant parameter, the pointer must point at the QVariant itself, not at the
            // value it holds.
            out[i] = QGenericArgument("QVariant", &converted[i]);
        } else {
            out[i] = QGenericArgument(method.parameterTypes().at(i).constData(), converted[i].constData());
        }
    }
    return out;
}

}  // namespace

bool has_method(const QObject* target, const char* name, int arg_count) {
    return find_method(target, name, arg_count).isValid();
}

std::optional<QVariant> call(QObject* target, const char* name, const QVariantList& args) {
    // Matching on args.size() means extra or missing arguments never reach a method with another
    // arity.
    const QMetaMethod method = find_method(target, name, args.size());
    if (!method.isValid()) return std::nullopt;
    QVariantList converted;
    if (!convert_args(method, args, converted)) return std::nullopt;
    auto a = generic_args(method, converted);
    const int return_type = method.returnType();
    // A void method, or one with an unregistered return type, is invoked with no return slot and
    // gives an invalid QVariant on success.
    if (return_type == QMetaType::Void || return_type == QMetaType::UnknownType) {
        if (!method.invoke(target, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]))
            return std::nullopt;
        return QVariant();
    }
    // Builds a default value of the return type so invoke has typed storage to write into. A
    // QVariant return is written straight into `result`.
    QVariant result = return_type == QMetaType::QVariant ? QVariant() : QVariant(return_type, nullptr);
    void* storage = return_type == QMetaType::QVariant ? static_cast<void*>(&result) : result.data();
    if (!method.invoke(target, Qt::DirectConnection, QGenericReturnArgument(method.typeName(), storage), a[0], a[1],
                       a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]))
        return std::nullopt;
    return result;
}

// The arguments are copied into the queued event, so the local `converted` may go away after
// invoke returns. The boolean only says whether queuing worked, not whether the call later
// succeeds.
bool queue(QObject* target, const char* name, const QVariantList& args) {
    const QMetaMethod method = find_method(target, name, args.size());
    if (!method.isValid()) return false;
    QVariantList converted;
    if (!convert_args(method, args, converted)) return false;
    auto a = generic_args(method, converted);
    return method.invoke(target, Qt::QueuedConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

// property() gives an invalid QVariant when neither a declared nor a dynamic property has this
// name.
QObject* object_property(const QObject* target, const char* name) {
    if (!target) return nullptr;
    const QVariant value = target->property(name);
    if (!value.isValid()) return nullptr;
    if (value.canConvert<QObject*>()) return value.value<QObject*>();
    return nullptr;
}

bool has_signal(const QObject* sender, const char* signature) { return find_signal(sender, signature).isValid(); }

// The relay is parented to `context`, so it lives in that thread and is destroyed with it, which
// also cuts the connection. Because the connection type is automatic, a sender emitting from
// another thread is queued. Each call creates a new relay.
QMetaObject::Connection connect_signal(QObject* sender, const char* signature, QObject* context,
                                       std::function<void()> fn) {
    const QMetaMethod signal = find_signal(sender, signature);
    if (!signal.isValid() || !context) return {};
    auto* relay = new SignalRelay(context, std::move(fn), {});
    const QMetaObject* meta = relay->metaObject();
    return QObject::connect(sender, signal, relay, meta->method(meta->indexOfSlot("fire()")));
}

QMetaObject::Connection connect_signal_int(QObject* sender, const char* signature, QObject* context,
                                           std::function<void(int)> fn) {
    const QMetaMethod signal = find_signal(sender, signature);
    // A signal with no argument cannot feed fire_int, so it is refused before any relay is made.
    if (!signal.isValid() || !context || signal.parameterCount() < 1) return {};
    auto* relay = new SignalRelay(context, {}, std::move(fn));
    const QMetaObject* meta = relay->metaObject();
    return QObject::connect(sender, signal, relay, meta->method(meta->indexOfSlot("fire_int(int)")));
}

// A null receiver and an invalid method tell Qt to cut every connection of this signal, whoever
// the receivers are.
bool disconnect_signal(QObject* sender, const char* signature) {
    const QMetaMethod signal = find_signal(sender, signature);
    if (!signal.isValid()) return false;
    QObject::disconnect(sender, signal, nullptr, QMetaMethod());
    return true;
}

}  // namespace cuivrane::hooks

#include "qt_hooks.moc"
