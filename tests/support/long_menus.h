#pragma once
// Eight menus of a fuller card, written as a restaurant writes them: starters
// of 91 to 100 characters, main dishes of 111 to 116, desserts of 68 to 79,
// cheeses and extras of 48 to 81. For the tests and pictures of the menus
// list where every dish is long.
#include <QList>
#include <QStringList>
#include <QtGlobal>

namespace cuivrane::test {

// The eight menus, each as its name and its five dishes (starter, main
// dish, dessert, cheeses, extra).
QList<QStringList> long_menus();

// Stores the eight menus through the menus store; returns their ids.
QList<qint64> add_long_menus();

}  // namespace cuivrane::test
