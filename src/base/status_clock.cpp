/*
 * Builds the status bar's clock line and the holiday data it shows. A body fetched from
 * holidays_url goes through parse_holidays into a HolidayMap, update_holidays turns that map into
 * the once-a-day HolidayState, and clock_line renders date, ISO week, holiday, time and session
 * length as escaped rich text; clock_line_forms adds shorter variants of the same line.
 */
#include "base/status_clock.h"

#include "base/install_config.h"
#include "utils/json_parse.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>

namespace cuivrane::status_clock {
namespace {

QString mw_tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// Each "{}" is replaced in order while only the pattern is scanned: fill("a {} b {}", {"X"}) gives
// "a X b {}", and surplus values are dropped.
QString fill(QString pattern, const QStringList& values) {
    // Each "{}" takes the next value in turn; values never get re-read as a pattern.
    QString out;
    int from = 0;
    for (const QString& value : values) {
        const int at = pattern.indexOf(QStringLiteral("{}"), from);
        if (at < 0) break;
        out += pattern.mid(from, at - from) + value;
        from = at + 2;
    }
    return out + pattern.mid(from);
}

}  // namespace

QUrl holidays_url() {
    QString base = install_setting(QStringLiteral("holidays_url"), QStringLiteral("https://calendrier.api.gouv.fr")).trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QStringLiteral("/jours-feries/metropole.json"));
}

HolidayMap parse_holidays(const QByteArray& body, bool* valid) {
    HolidayMap map;
    if (valid) *valid = false;
    try {
        const auto json = parse_json(body);
        if (!json.is_object()) return map;
        // Set before the loop, so an empty object is valid, telling "no holidays" apart from an
        // unreadable body; non-string values are skipped.
        if (valid) *valid = true;
        for (auto it = json.begin(); it != json.end(); ++it)
            if (it.value().is_string())
                map.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    } catch (...) {
        // Anything thrown while parsing or reading leaves an empty map and valid false, never a
        // partial map.
        map.clear();
        if (valid) *valid = false;
    }
    return map;
}

void update_holidays(HolidayState& state, const HolidayMap& map, const QDate& today) {
    // The default looked_up_day (1 January of year 1) makes the first real date run the lookup; a
    // new map given later that same day is not read unless the state is reset.
    if (today == state.looked_up_day) return;
    state.looked_up_day = today;
    const QString key = today.toString(QStringLiteral("yyyy-MM-dd"));
    state.today_name = map.value(key);
    state.next_text.clear();
    if (!state.today_name.isEmpty()) return;
    QDate next;
    QString name;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QDate date = QDate::fromString(it.key(), QStringLiteral("yyyy-MM-dd"));
        // Only dates strictly after today count and the earliest wins: on 11/07/2025 with
        // "2025-07-14" named "14 juillet", next_text is "14 juillet (14/07/2025) J+3".
        if (!date.isValid() || date <= today) continue;
        if (!next.isValid() || date < next) {
            next = date;
            name = it.value();
        }
    }
    if (next.isValid())
        state.next_text = name + QStringLiteral(" (") + next.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(") J+") +
                          QString::number(today.daysTo(next));
}

QString running_time(qint64 seconds) {
    // Negative input shows as 00:00:00; 3725 gives 01:02:05 and 360000 gives 100:00:00.
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString clock_line(const QDateTime& now, qint64 running_seconds, bool compact, bool online, const HolidayState& holidays,
                   const QLocale& locale) {
    QString date = locale.toString(now.date(), QStringLiteral("dddd d MMMM yyyy"));
    // Only the first letter is upper-cased, e.g. with a French locale "lundi …" becomes "Lundi …".
    if (!date.isEmpty()) date[0] = date[0].toUpper();
    const QString week = QString::number(now.date().weekNumber());
    const QString dated = compact ? date + QStringLiteral(" (S") + week + QLatin1Char(')')
                                  : date + QStringLiteral(" ( Semaine n°") + week + QStringLiteral(" )");
    const QString time = now.toString(QStringLiteral("HH:mm:ss"));
    const QString running = running_time(running_seconds);
    const auto e = [](const QString& text) { return text.toHtmlEscaped(); };

    // Cases go in order: offline, holiday today, next holiday, none left; values are escaped
    // before fill so the patterns' own tags stay markup.
    if (!online) {
        return fill(compact ? mw_tr("⌚ {} | {} | ⏱️ {}")
                            : mw_tr("⌚ Nous sommes {} | La consultation des jours fériés requiert une connexion Internet. | Il est {} 😉 | ⏱️ Durée session : {}"),
                    {e(dated), e(time), e(running)});
    }
    if (!holidays.today_name.isEmpty()) {
        return fill(compact ? mw_tr("⌚ {} | Férié: {} | {} | ⏱️ {}")
                            : mw_tr("⌚ Nous sommes {} | Jour férié : <b><u>{}</u></b> | Il est {} 😉 | ⏱️ Durée session : {}"),
                    {e(dated), e(holidays.today_name), e(time), e(running)});
    }
    if (!holidays.next_text.isEmpty()) {
        return fill(compact ? mw_tr("⌚ {} | Prochain: {} | {} | ⏱️ {}")
                            : mw_tr("⌚ Nous sommes {} | Prochain jour férié : {} | Il est {} 😉 | ⏱️ Durée session : {}"),
                    {e(dated), e(holidays.next_text), e(time), e(running)});
    }
    return fill(compact ? mw_tr("⌚ {} | {} | ⏱️ {}")
                        : mw_tr("⌚ Nous sommes {} | Il n'y a plus de jour férié cette année | Il est {} 😉 | ⏱️ Durée session : {}"),
                {e(dated), e(time), e(running)});
}

QStringList clock_line_forms(const QDateTime& now, qint64 running_seconds, bool compact, bool online,
                             const HolidayState& holidays, const QLocale& locale) {
    QStringList forms;
    // Requested form, compact form, compact form with an empty HolidayState; duplicates are
    // dropped, so compact or offline input yields fewer than three.
    for (const QString& form : {clock_line(now, running_seconds, compact, online, holidays, locale),
                                clock_line(now, running_seconds, true, online, holidays, locale),
                                clock_line(now, running_seconds, true, online, HolidayState(), locale)})
        if (!forms.contains(form)) forms << form;
    return forms;
}

}  // namespace cuivrane::status_clock
