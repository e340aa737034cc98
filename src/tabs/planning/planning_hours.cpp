/*
 * Turns the week grid's day texts into hours. Each day is classified as presence, overtime (an
 * EXTRA block) or normal, and its slot lines are summed into hours and pause minutes.
 * read_week_days folds the days into WeekFigures through add_day, and week_totals weighs those
 * against the contract hours to give the total, the overtime, the hours to make up and the
 * over-contract flag. The remaining helpers format hours and numbers for display and hold the
 * header, month and colour tables.
 */
#include "tabs/planning/planning_hours.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>

namespace cuivrane::planning {

// The seven day headers in DAY_COLUMNS order, then the four total columns, eleven in all.
const QStringList PLANNING_HEADERS_STATIC = {
    QStringLiteral("Lundi"),      QStringLiteral("Mardi"),      QStringLiteral("Mercredi"),
    QStringLiteral("Jeudi"),      QStringLiteral("Vendredi"),   QStringLiteral("Samedi"),
    QStringLiteral("Dimanche"),   QStringLiteral("Pause"),      QStringLiteral("Heures sup"),
    QStringLiteral("Heures à rattrap"), QStringLiteral("TOTAL HEURES"),
};

const QStringList MONTHS_FR = {
    QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
    QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
    QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
    QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre"),
};

const QStringList DAY_COLUMNS = {
    QStringLiteral("monday"), QStringLiteral("tuesday"),  QStringLiteral("wednesday"), QStringLiteral("thursday"),
    QStringLiteral("friday"), QStringLiteral("saturday"), QStringLiteral("sunday"),
};

// Dark enough to read on the light-blue total cell.
const QString TOTAL_OVER_CONTRACT_COLOUR = QStringLiteral("#991B1B");
const QString TOTAL_WITHIN_CONTRACT_COLOUR = QStringLiteral("#006400");
const QString TOTAL_BACKGROUND_COLOUR = QStringLiteral("#ADD8E6");

namespace {

// Expects text already upper-cased with spaces removed. For example, the box text "FERMER APRES
// MIDI" arrives as "FERMERAPRESMIDI" and "Férié" as "FÉRIÉ"; a match gives zero hours and zero
// pause.
bool is_zero_status(const QString& upper_no_spaces) {
    static const QStringList statuses = {
        QString(),
        QStringLiteral("FERME"),
        QStringLiteral("FERMERLAJOURNÉE"),
        QStringLiteral("FERMERMIDI"),
        QStringLiteral("FERMERAPRESMIDI"),
        QStringLiteral("FERMERSOIR"),
        QStringLiteral("RH"),
        QStringLiteral("FERIER"),
        QStringLiteral("REPOS(RH)"),
        QStringLiteral("FÉRIÉ"),
    };
    return statuses.contains(upper_no_spaces);
}

bool is_presence_form(const QString& upper_no_spaces) {
    return upper_no_spaces == QLatin1String("P") || upper_no_spaces == QLatin1String("P(PRESENCECADRE)");
}

QString without_spaces(QString text) { return text.remove(QLatin1Char(' ')); }

// The pattern always captures two digits each, so only hours past 23 or minutes past 59 fail.
// 24:00 gives -1, and parse_slot_details then skips that slot.
int clock_minutes(const QString& hh, const QString& mm) {
    const int h = hh.toInt();
    const int m = mm.toInt();
    if (h > 23 || m > 59) return -1;
    return h * 60 + m;
}

}  // namespace

// Equal times count as 0 rather than a full day. When ends_next_day holds, a day is added: 22:00
// to 02:00 would be 120 + 1440 - 1320 = 240.
int slot_minutes(int start_minutes, int end_minutes) {
    constexpr int kDay = 24 * 60;
    if (end_minutes == start_minutes) return 0;
    return ends_next_day(start_minutes, end_minutes) ? end_minutes + kDay - start_minutes : end_minutes - start_minutes;
}

SlotDetails parse_slot_details(const QString& slot_str) {
    QString text = slot_str;
    // A pause written on its own line joins the slot above it.
    text.replace(QStringLiteral("\nPAUSE :"), QStringLiteral("|P:"));
    // Spaces are removed only after the replace, because the joined form needs the space in "PAUSE
    // :" to be found. display_form's " PAUSE: " then collapses into the bare PAUSE: marker.
    text = without_spaces(text);
    // Only the status checks use the upper-cased copy. The slot pattern runs on the original case,
    // so its pause markers match only in capitals.
    const QString upper = text.toUpper();
    if (is_zero_status(upper)) return {0.0, 0};
    if (is_presence_form(upper)) return {PRESENCE_HOURS, 0};

    static const QRegularExpression separators(QStringLiteral("[/\\n]+"));
    static const QRegularExpression slot(QStringLiteral(
        "^([0-9]{2}):([0-9]{2})-([0-9]{2}):([0-9]{2})(?:(?:\\|PAUSE:|\\|P:|PAUSE:)([0-9]+))?"));
    qint64 total_minutes = 0;
    qint64 pause_minutes = 0;
    // Segments are split on "/" or newlines. A segment must start with HH:MM-HH:MM, anything after
    // the slot and its pause is ignored, and a segment that does not match adds nothing. Example:
    // "09:00-12:00|P:15/14:00-18:00" gives 180 + 240 = 420 minutes, that is 7.0 hours with 15
    // pause minutes.
    const QStringList segments = text.split(separators, Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        const QRegularExpressionMatch m = slot.match(segment);
        if (!m.hasMatch()) continue;
        const int start = clock_minutes(m.captured(1), m.captured(2));
        const int end = clock_minutes(m.captured(3), m.captured(4));
        if (start < 0 || end < 0) continue;
        total_minutes += slot_minutes(start, end);
        if (m.capturedLength(5) > 0) {
            bool ok = false;
            const qint64 minutes = m.captured(5).toLongLong(&ok);
            // Each pause and the running sum are capped at INT_MAX, and digits too long for qint64
            // count as INT_MAX, so the int cast below cannot overflow.
            pause_minutes += ok ? std::min<qint64>(minutes, INT_MAX) : INT_MAX;
            pause_minutes = std::min<qint64>(pause_minutes, INT_MAX);
        }
    }
    return {total_minutes / 60.0, static_cast<int>(pause_minutes)};
}

DayKind classify_day(const QString& day_text) {
    const QString text = day_text.trimmed();
    // Presence is tested first. Any other text starting with EXTRA counts as overtime here, even
    // when add_day then finds no slot lines under it.
    if (is_presence_form(without_spaces(text).toUpper())) return DayKind::Presence;
    if (text.toUpper().startsWith(QLatin1String("EXTRA"))) return DayKind::Overtime;
    return DayKind::Normal;
}

WeekFigures& WeekFigures::operator+=(const WeekFigures& other) {
    // Presence stays set once any part has it; hours and pauses add up.
    presence = presence || other.presence;
    normal_hours += other.normal_hours;
    normal_pause_minutes += other.normal_pause_minutes;
    extra_hours += other.extra_hours;
    extra_pause_minutes += other.extra_pause_minutes;
    return *this;
}

void add_day(WeekFigures& figures, const QString& day_text) {
    const QString text = day_text.trimmed();
    switch (classify_day(text)) {
    case DayKind::Presence:
        figures.presence = true;
        return;
    case DayKind::Overtime: {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // "EXTRA" must stand alone on the first line with the slots below it.
        // "EXTRA\n18:00-19:00|PAUSE:0" adds 1.0 extra hour, while "EXTRA" on its own adds nothing.
        if (lines.size() < 2 || lines.first().trimmed().toUpper() != QLatin1String("EXTRA")) return;
        const SlotDetails d = parse_slot_details(lines.mid(1).join(QLatin1Char('\n')));
        if (d.is_presence()) return;
        figures.extra_hours += d.hours;
        figures.extra_pause_minutes += d.pause_minutes;
        return;
    }
    case DayKind::Normal: {
        const SlotDetails d = parse_slot_details(text);
        // A slot text that reads as presence adds nothing here; presence counts only through
        // classify_day.
        if (d.is_presence()) return;
        figures.normal_hours += d.hours;
        figures.normal_pause_minutes += d.pause_minutes;
        return;
    }
    }
}

WeekFigures read_week_days(const QStringList& day_texts) {
    WeekFigures figures;
    for (const QString& day : day_texts) add_day(figures, day);
    return figures;
}

// Extra net time is floored at 0 and normal net time is not. With presence, the contract is the
// total and only EXTRA time is overtime. Without presence, contract 35, normal net 38 and extra
// net 2 give a total of 38, overtime 3 + 2 = 5, nothing to make up, and over_contract true.
WeekTotals week_totals(const WeekFigures& f, double contract) {
    WeekTotals t;
    t.presence = f.presence;
    t.pause = (f.normal_pause_minutes + f.extra_pause_minutes) / 60.0;
    const double normal_net = f.normal_net();
    const double extra_net = std::max(f.extra_net(), 0.0);
    if (f.presence) {
        t.total = contract;
        t.overtime = extra_net;
        t.to_make_up = 0.0;
    } else {
        t.total = normal_net;
        t.overtime = std::max(normal_net - contract, 0.0) + extra_net;
        t.to_make_up = std::max(contract - normal_net, 0.0);
    }
    // Only the total is compared, so EXTRA hours alone never make a week over contract.
    t.over_contract = t.total > contract;
    return t;
}

WeekTotals compute_week_totals(const QStringList& day_texts, double contract_hours) {
    return week_totals(read_week_days(day_texts), contract_hours);
}

QString WeekTotals::total_colour() const {
    return over_contract ? TOTAL_OVER_CONTRACT_COLOUR : TOTAL_WITHIN_CONTRACT_COLOUR;
}
QString WeekTotals::pause_text() const { return format_hours(pause); }
QString WeekTotals::total_text() const { return format_hours(total); }
QString WeekTotals::overtime_text() const { return format_hours(overtime); }
QString WeekTotals::to_make_up_text() const { return format_hours(to_make_up); }

// Rounds to hundredths and drops one trailing zero: 7.5 becomes "7.50" and then "7.5", 7 becomes
// "7.0", and 7.25 stays "7.25". NaN and infinity show as "0.0".
QString format_hours(double hours) {
    if (!std::isfinite(hours)) return QStringLiteral("0.0");
    double rounded = std::round(hours * 100.0) / 100.0;
    if (rounded == 0.0) rounded = 0.0;  // no "-0.0"
    QString text = QString::number(rounded, 'f', 2);
    if (text.endsWith(QLatin1Char('0'))) text.chop(1);
    return text;
}

QString number_text(double value) {
    // Whole values keep one decimal, so 35 gives "35.0". Other values use up to 12 significant
    // digits, so 35.5 gives "35.5".
    if (std::isfinite(value) && value == std::trunc(value)) return QString::number(value, 'f', 1);
    return QString::number(value, 'g', 12);
}

// "09:00-12:00|P:15" reads as "09:00-12:00 PAUSE: 15", which parse_slot_details still reads once
// spaces are removed.
QString display_form(const QString& day_text) {
    QString text = day_text;
    text.replace(QStringLiteral("|PAUSE:"), QStringLiteral(" PAUSE: "));
    text.replace(QStringLiteral("|P:"), QStringLiteral(" PAUSE: "));
    return text;
}

}  // namespace cuivrane::planning
