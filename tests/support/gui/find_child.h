#pragma once
// Widgets of a page by object name; a missing one ends the test run with its name.
#include <QObject>
#include <QtGlobal>

namespace cuivrane::test {

template <class T>
T* find_child(const QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w) qFatal("missing widget %s", name);
    return w;
}

}  // namespace cuivrane::test
