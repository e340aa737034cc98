#pragma once
// A few weeks of an establishment's records, as a user has them after some
// use: clients, long menus, reservations this week, suppliers with their
// days, categories, an inventory month, pending and sent orders, staff and
// technical sheets. For tests and pictures that look at full pages.
#include <QDate>

namespace cuivrane::test {

// Writes the records into the data folder in use (the databases are created
// when missing); reservations and the inventory month fall around `today`.
void seed_demo_data(const QDate& today);

}  // namespace cuivrane::test
