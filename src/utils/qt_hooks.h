#pragma once
// Optional hooks between pages and the main window: methods, properties and
// signals looked up by name at run time. A page offers a hook by declaring a
// Q_INVOKABLE method or slot, a Q_PROPERTY or a signal of that name; a caller
// finds a missing one and simply skips it (no toolkit warning is raised).
#include <QMetaObject>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace cuivrane::hooks {

// True when `target` has an invokable method or slot `name` taking
// `arg_count` arguments (any count when negative).
bool has_method(const QObject* target, const char* name, int arg_count = -1);

// Calls `name` directly with `args` (converted to the parameter types).
// nullopt when the target is null or has no such method; otherwise the
// result as a QVariant (invalid for a void method). Exceptions thrown by the
// method reach the caller.
std::optional<QVariant> call(QObject* target, const char* name, const QVariantList& args = {});

// Queues a call of `name` on the target's thread. False when the method is
// missing or queuing failed.
bool queue(QObject* target, const char* name, const QVariantList& args = {});

// The QObject held by the property `name` (declared or dynamic); null when
// absent or not an object.
QObject* object_property(const QObject* target, const char* name);

// Signals by normalised signature, e.g. "readyToExit()" or "syncProgress(int)".
bool has_signal(const QObject* sender, const char* signature);
// Connects the signal to `fn`, run in `context`'s thread (queued when the
// sender emits from another thread). An invalid connection when the signal is
// missing. The relay is owned by `context`.
QMetaObject::Connection connect_signal(QObject* sender, const char* signature, QObject* context,
                                       std::function<void()> fn);
QMetaObject::Connection connect_signal_int(QObject* sender, const char* signature, QObject* context,
                                           std::function<void(int)> fn);
// Cuts every receiver of the signal; false when it is missing.
bool disconnect_signal(QObject* sender, const char* signature);

}  // namespace cuivrane::hooks
