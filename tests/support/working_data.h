#pragma once
// A few weeks of an establishment's records, as a user would have them after
// some use: clients with long menus, reservations this week, suppliers with
// their days and categories, a month of inventory, pending order lines and
// orders already sent, failed or kept as drafts, staff with a planned week,
// HACCP users and technical sheets. Written through the stores, dated from
// the clock. For tests and pictures that look at full pages.
#include <QDate>

namespace cuivrane::test {

struct WorkingDataCounts {
    int clients = 0;
    int menus = 0;
    int reservations_this_week = 0;
    int suppliers = 0;
    int categories = 0;
    int inventory_lines = 0;
    int pending_order_lines = 0;
    int past_orders = 0;
    int planned_people = 0;
    int haccp_users = 0;
    int technical_sheets = 0;
};

// Fills the data folder in use (the databases are created when missing);
// `today` dates the week, month, orders and sign-ins.
WorkingDataCounts seed_working_data(const QDate& today);

}  // namespace cuivrane::test
