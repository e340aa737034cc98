#pragma once
// A few weeks of an establishment's records, as a user would have them after
// some use: clients with long menus, suppliers with their days and
// categories, a month of inventory, staff with a planned week, HACCP users
// and pending orders. Written through the stores, dated from the clock.
#include <QDate>

namespace cuivrane::test {

struct WorkingDataCounts {
    int reservations_this_week = 0;
    int suppliers = 0;
    int inventory_lines = 0;
    int planned_people = 0;
    int haccp_users = 0;
};

// Fills the data folder in use; `today` dates the week, month and sign-ins.
WorkingDataCounts seed_working_data(const QDate& today);

}  // namespace cuivrane::test
