#pragma once
// Widgets of a page by object name; a missing one ends the test run with its name.
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace cuivrane::test {

template <class T>
T* find_child(const QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w) qFatal("missing widget %s", name);
    return w;
}

// The widget of that name that is on screen, null when none is: a page may
// hold one per tab (a week grid per planning area).
template <class T>
T* shown_child(const QObject* parent, const QString& name) {
    for (T* w : parent->findChildren<T*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

}  // namespace cuivrane::test
