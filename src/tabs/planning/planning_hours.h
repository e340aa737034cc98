#pragma once
// Day texts of the staff planning and the hours they give: the one reader of
// day texts used by every planning page, the week totals of a person row
// against the contract, and the display forms of texts and hours.
#include <QString>
#include <QStringList>

namespace cuivrane::planning {

// Contract hours of a row whose person has no `personnel` record.
constexpr double STANDARD_WEEK_HOURS = 40.0;
// Hours that parse_slot_details gives for a presence day ("P").
constexpr double PRESENCE_HOURS = -1.0;

extern const QStringList PLANNING_HEADERS_STATIC;  // the eleven week-grid headers
extern const QStringList MONTHS_FR;                // "Janvier" .. "Décembre"
extern const QStringList DAY_COLUMNS;              // "monday" .. "sunday"

struct SlotDetails {
    double hours = 0.0;     // PRESENCE_HOURS for a presence day
    int pause_minutes = 0;
    bool is_presence() const { return hours == PRESENCE_HOURS; }
};

// Length in minutes of a slot between two clock times given in minutes since
// midnight: an end earlier than the start falls on the next day (evening
// services close after midnight); an end equal to the start gives 0.
int slot_minutes(int start_minutes, int end_minutes);
// True when a slot with these clock times ends the next day.
inline bool ends_next_day(int start_minutes, int end_minutes) { return end_minutes < start_minutes; }

// Work hours and pause minutes of one day text. Never fails: what it cannot
// read counts nothing. A presence text gives PRESENCE_HOURS, which callers
// test for and never add into a sum.
SlotDetails parse_slot_details(const QString& slot_str);

enum class DayKind {
    Normal,    // read whole (statuses and empty days give 0)
    Presence,  // "P" or "P (PRESENCE CADRE)": the week counts as its contract
    Overtime,  // begins with "EXTRA": its slots count only as overtime
};
DayKind classify_day(const QString& day_text);

// The raw figures of a set of day texts (one week, or several added up).
struct WeekFigures {
    bool presence = false;
    double normal_hours = 0.0;  // slot hours of normal days, pauses not taken off
    qint64 normal_pause_minutes = 0;
    double extra_hours = 0.0;   // slot hours of overtime days
    qint64 extra_pause_minutes = 0;

    double normal_net() const { return normal_hours - normal_pause_minutes / 60.0; }
    double extra_net() const { return extra_hours - extra_pause_minutes / 60.0; }
    WeekFigures& operator+=(const WeekFigures& other);
};

// Adds the figures of one day text.
void add_day(WeekFigures& figures, const QString& day_text);
WeekFigures read_week_days(const QStringList& day_texts);

// Colours of the TOTAL HEURES cell.
extern const QString TOTAL_OVER_CONTRACT_COLOUR;    // red
extern const QString TOTAL_WITHIN_CONTRACT_COLOUR;  // "#006400"
extern const QString TOTAL_BACKGROUND_COLOUR;       // light blue

struct WeekTotals {
    bool presence = false;
    double pause = 0.0;       // hours
    double total = 0.0;       // TOTAL HEURES
    double overtime = 0.0;    // Heures sup, stored as `extra_hours`
    double to_make_up = 0.0;  // Heures à rattrap, stored as `hours_to_rattrap`
    bool over_contract = false;

    QString total_colour() const;
    QString pause_text() const;
    QString total_text() const;
    QString overtime_text() const;
    QString to_make_up_text() const;
};

WeekTotals week_totals(const WeekFigures& figures, double contract_hours);
WeekTotals compute_week_totals(const QStringList& day_texts, double contract_hours);

// Hours rounded to two decimals, trailing zeros dropped but one decimal kept:
// 7.5, 35.0, 0.33.
QString format_hours(double hours);

// A stored number as the staff list shows it: one decimal for a whole
// number (35.0), else every decimal it has (37.25).
QString number_text(double value);

// What the week grid shows of a day text: every "|P:" and "|PAUSE:" becomes
// " PAUSE: ". Shown only, never stored.
QString display_form(const QString& day_text);

}  // namespace cuivrane::planning
