// The reservation sheet: weeks of one ISO year, section order, days and
// cards, slot colours, escaping, and the spreadsheet records and file names.
#include "base/db_init.h"
#include "support/temp_env.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/impression_sheet.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/seminars_store.h"
#include "utils/clock.h"

#include <QRegularExpression>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::reservations;
using namespace cuivrane::test;

namespace {

const QDate kToday(2026, 3, 4);  // Wednesday of ISO week 10 of 2026

// The defaults give a Midi slot for Club with 10 persons, and every other field keeps
// SeminarSheetRow's default.
SeminarSheetRow row(const QString& date, const QString& client = QStringLiteral("Club"),
                    const QString& slot = QStringLiteral("Midi"), int persons = 10) {
    SeminarSheetRow r;
    r.date = date;
    r.client = client;
    r.person_count = persons;
    r.time_slot = slot;
    return r;
}

// One default row per date, in the given order.
QVector<SeminarSheetRow> rows_on(const QStringList& dates) {
    QVector<SeminarSheetRow> rows;
    for (const QString& d : dates) rows << row(d);
    return rows;
}

QStringList dates_of(const QVector<SeminarSheetRow>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.date;
    return out;
}

// Every match of the first group of `pattern`, in document order.
QStringList all_matches(const QString& html, const QString& pattern) {
    QStringList out;
    auto it = QRegularExpression(pattern).globalMatch(html);
    while (it.hasNext()) out << it.next().captured(1);
    return out;
}

QStringList section_titles(const QString& html) {
    // A section title sits between two runs of 21 box-drawing characters, and the capture is the
    // Semaine N - month text.
    return all_matches(html, QString::fromUtf8("─{21} (Semaine \\d+ - \\S+) ─{21}"));
}

// The capture is lazy, so each card head is taken on its own even when several share a line.
QStringList card_heads(const QString& html) { return all_matches(html, QString::fromUtf8("► (.*?) ◄")); }

}  // namespace

// Each _data slot's rows reach its paired slot through QFETCH.
class ImpressionSheetTest : public QObject {
    Q_OBJECT
private slots:
    void week_filter_is_a_week_of_the_current_iso_year_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("week");
        QTest::addColumn<QStringList>("kept");
        // Today lies in ISO year 2026, so week 2 means 2026-01-05 and not 2025-01-06.
        QTest::newRow("week 2 of 2026, not of 2025") << kToday << 2 << QStringList{"2026-01-05"};
        // Week 1 of 2026 begins on Monday 2025-12-29, and 2024-12-30, which is in week 1 of 2025,
        // is not taken.
        QTest::newRow("week 1 of 2026 starts in December 2025") << kToday << 1 << QStringList{"2025-12-29"};
        // Week 53 of 2026 runs from Monday 2026-12-28 to Sunday 2027-01-03, so both dates are
        // kept.
        QTest::newRow("week 53 of 2026") << kToday << 53 << QStringList{"2026-12-28", "2027-01-03"};
        // 1 January 2027 is the Friday of ISO week 53 of 2026, so week numbers still refer to ISO
        // year 2026.
        QTest::newRow("1 January 2027 is still ISO year 2026")
            << QDate(2027, 1, 1) << 53 << QStringList{"2026-12-28", "2027-01-03"};
        QTest::newRow("week 2 seen from 2025") << QDate(2025, 6, 1) << 2 << QStringList{"2025-01-06"};
        // ISO year 2025 has only 52 weeks, so week 53 keeps nothing.
        QTest::newRow("a week the year lacks") << QDate(2025, 6, 1) << 53 << QStringList{};
    }
    void week_filter_is_a_week_of_the_current_iso_year() {
        QFETCH(QDate, today);
        QFETCH(int, week);
        QFETCH(QStringList, kept);
        // The dates are Mondays, plus one Sunday, at the edges of ISO years 2025 to 2027.
        const QVector<SeminarSheetRow> rows = rows_on({"2024-12-30", "2025-01-06", "2025-12-29", "2026-01-05",
                                                       "2026-03-02", "2026-12-28", "2027-01-03"});
        const SheetFilter filter = SheetFilter::from_mode("week", week, today);
        QCOMPARE(dates_of(filter_sheet_rows(rows, filter)), kept);
        // The sheet of that week holds only those days, in one section at most.
        const QString html = build_sheet_html(rows, filter, today);
        // Any kept rows form a single section and an empty result gives no section. Each kept row
        // gets one card.
        QCOMPARE(section_titles(html).size(), kept.isEmpty() ? 0 : 1);
        QCOMPARE(card_heads(html).size(), kept.size());
    }

    void date_and_all_filters() {
        const QVector<SeminarSheetRow> rows = rows_on({"2025-03-04", "2026-03-04", "2026-03-04", "2026-03-05"});
        // Date mode keeps the rows whose date equals the given one, so both 2026-03-04 rows are
        // kept but not the 2025 row.
        QCOMPARE(dates_of(filter_sheet_rows(rows, SheetFilter::from_mode("date", "2026-03-04", kToday))),
                 QStringList({"2026-03-04", "2026-03-04"}));
        QCOMPARE(filter_sheet_rows(rows, SheetFilter::from_mode("all", QVariant(), kToday)).size(), 4);
        // A mode without a value keeps everything.
        QCOMPARE(filter_sheet_rows(rows, SheetFilter::from_mode("week", QVariant(), kToday)).size(), 4);
    }

    void all_mode_puts_the_current_week_first_then_time_order_data() {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("titles");
        // In all mode the section of today's week, week 10 of 2026, comes first, and the others
        // follow in date order.
        QTest::newRow("weeks 3, 10 and 12 during week 10")
            << QStringList{"2026-01-14", "2026-03-05", "2026-03-18"}
            << QStringList{"Semaine 10 - Mars", "Semaine 3 - Janvier", "Semaine 12 - Mars"};
        // Week 10 of 2025 is a section of its own, placed by date among the other 2025 weeks,
        // while week 10 of 2026 leads.
        QTest::newRow("same week numbers of two years stay apart")
            << QStringList{"2025-01-15", "2025-03-04", "2025-03-19", "2026-01-14", "2026-03-04", "2026-03-18"}
            << QStringList{"Semaine 10 - Mars", "Semaine 3 - Janvier", "Semaine 10 - Mars", "Semaine 12 - Mars",
                           "Semaine 3 - Janvier", "Semaine 12 - Mars"};
        // With no row in week 10 every section is in date order. 2025-12-30 falls in week 1 of
        // 2026 and its title names December.
        QTest::newRow("no row this week: time order")
            << QStringList{"2025-12-30", "2026-01-14", "2026-04-01"}
            << QStringList{"Semaine 1 - Décembre", "Semaine 3 - Janvier", "Semaine 14 - Avril"};
    }
    void all_mode_puts_the_current_week_first_then_time_order() {
        QFETCH(QStringList, dates);
        QFETCH(QStringList, titles);
        const QString html = build_sheet_html(rows_on(dates), SheetFilter::all(), kToday);
        QCOMPARE(section_titles(html), titles);
    }

    void days_in_order_with_two_cards_per_row() {
        QVector<SeminarSheetRow> rows;
        // Query order: date, then insertion. Thursday's "Soir" comes before its "Matin".
        rows << row("2026-03-05", "Jeudi Soir", "Soir") << row("2026-03-05", "Jeudi Matin", "Matin")
             << row("2026-03-05", "Jeudi Inconnu", "Brunch") << row("2026-03-05", "Jeudi Midi A", "Midi")
             << row("2026-03-05", "Jeudi Midi B", "Midi") << row("2026-03-02", "Lundi", "Après-midi");
        // stable_sort by date puts Monday first and keeps Thursday's rows in insertion order.
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.date < b.date; });
        const QString html = build_sheet_html(rows, SheetFilter::week_of(2026, 10), kToday);
        QCOMPARE(section_titles(html), QStringList{"Semaine 10 - Mars"});
        // Day headers give the weekday and the date as dd/MM/yyyy.
        QCOMPARE(all_matches(html, "class=\"print-header\"><td[^>]*>([^<]*)</td>"),
                 QStringList({"Lundi (02/03/2026)", "Jeudi (05/03/2026)"}));
        // Within a day, cards follow slot rank: Matin, then Midi, then Soir, with the unknown
        // Brunch last. The two Midi cards keep their order.
        QCOMPARE(card_heads(html), QStringList({"Lundi - 10 pax", "Jeudi Matin - 10 pax", "Jeudi Midi A - 10 pax",
                                                "Jeudi Midi B - 10 pax", "Jeudi Soir - 10 pax",
                                                "Jeudi Inconnu - 10 pax"}));
        // Thursday: five cards in three rows, the fifth beside an empty cell.
        const QString thursday = html.mid(html.indexOf("Jeudi (05/03/2026)"));
        // There are two cards per table row, so five cards need three rows, each opening with a
        // top-aligned cell.
        QCOMPARE(thursday.count("<tr><td style=\"vertical-align:top\">"), 3);
        // The row of the fifth card is closed by an empty cell.
        QVERIFY(thursday.contains("<td style=\"vertical-align:top\"></td></tr>"));
        // Days sit inside bordered blocks with a repeating header group.
        QCOMPARE(html.count("class=\"day-section\""), 2);
        // There is one header group per day, which the print rule below repeats when a day runs
        // onto a new page.
        QCOMPARE(html.count("<thead>"), 2);
        QVERIFY(html.contains("@media print { thead { display: table-header-group; } }"));
        QVERIFY(html.contains("@page { margin: 15mm 20mm 15mm 20mm; }"));
        // The sheet ends with this fixed footer line.
        QVERIFY(html.contains(QString::fromUtf8(
            "<div class=\"footer\">GÉNÉRÉE PAR L'APPLICATION CUIVRANE - ︾ LA SUITE DES DOCUMENTS ︾ </div>")));
    }

    void slot_colours_follow_first_appearance() {
        QVector<SeminarSheetRow> rows;
        // Colours are given per slot in order of first appearance, and the empty slot counts as
        // one. The fifth distinct slot, Après-midi, reuses the first colour, and Midi keeps its
        // colour when it comes back.
        rows << row("2026-03-02", "A", "Midi") << row("2026-03-03", "B", "Soir") << row("2026-03-03", "C", "")
             << row("2026-03-04", "D", "Matin") << row("2026-03-05", "E", "Après-midi")
             << row("2026-03-06", "F", "Midi");
        const QString html = build_sheet_html(rows, SheetFilter::all(), kToday);
        // The colour sits in the inline style of the slot cell, just before its font size.
        QCOMPARE(all_matches(html, "background-color:(#[0-9A-F]{6});font-size:17px"),
                 QStringList({"#949DFF", "#DDFF50", "#FFD49A", "#AED5FF", "#949DFF", "#949DFF"}));
    }

    void card_contents_and_escaping() {
        // The parenthesised part of the client name, with its markup, is left out of the card
        // head.
        SeminarSheetRow r = row("2026-03-04", "<script>alert</script> & Cie (Jean <Dupont>)", "Soir", 25);
        r.start_time = "19:00";
        r.end_time = "22:15";
        r.entree = "  Asperges <b>vertes</b> ";
        r.dessert = "Fraises";
        r.fromages = "   ";
        r.allergens = " Gluten & <noix> ";
        r.notes = "Table \"ronde\"";
        SeminarSheetRow bare = row("2026-03-04", "Sans menu", "Midi");
        // Both rows fall on the filtered day. The bare Midi card comes before the Soir card, which
        // is why value(1) is read.
        const QString html = build_sheet_html({r, bare}, SheetFilter::on(QDate(2026, 3, 4)), kToday);
        QVERIFY(!html.contains("<script>"));
        QVERIFY(!html.contains("<b>vertes</b>"));
        QVERIFY(!html.contains("<noix>"));
        QCOMPARE(card_heads(html).value(1), QString("&lt;script&gt;alert&lt;/script&gt; &amp; Cie - 25 pax"));
        // The dishes that are present are trimmed, escaped and joined in bold by a dash line, and
        // the blank fromages is skipped. Allergens and remarks follow, each with its symbol.
        QVERIFY(html.contains("<b>Asperges &lt;b&gt;vertes&lt;/b&gt;<br>-<br>Fraises</b><br>⚠ Gluten &amp; &lt;noix&gt;"
                              "<br>📌 Table &quot;ronde&quot;</td>"));
        QVERIFY(html.contains("<div style=\"font-weight:bold;text-align:center\">Soir<br>19:00 - 22:15</div>"));
        // Without times the slot stands alone; without dishes, allergens or remarks the cell is empty.
        QVERIFY(html.contains("font-size:17px;vertical-align:middle\">Midi</td><td style=\"font-size:10px\"></td>"));
        // sheet_group_name keeps the trimmed text before the first parenthesis.
        QCOMPARE(sheet_group_name("Amis (Jean) (bis)"), QString("Amis"));
        QCOMPARE(sheet_group_name("  Seul  "), QString("Seul"));
    }

    void slot_ranks() {
        QCOMPARE(sheet_slot_rank(" Matin "), 0);
        // The rank ignores surrounding spaces and the accent of Après-midi. Lower-case soir and an
        // empty slot both get 99.
        QCOMPARE(sheet_slot_rank("Apres-midi"), 2);
        QCOMPARE(sheet_slot_rank("Après-midi"), 2);
        QCOMPARE(sheet_slot_rank("soir"), 99);
        QCOMPARE(sheet_slot_rank(QString()), 99);
    }

    void default_export_names_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("week 7") << "week" << QVariant(7) << "Semaine(7)_export_seminaires.xlsx";
        // 2026-01-01 is a Thursday, so it belongs to ISO week 1 of 2026. All mode names today's
        // week, week 10.
        QTest::newRow("date: its ISO week") << "date" << QVariant("2026-01-01") << "Semaine(1)_export_seminaires.xlsx";
        QTest::newRow("all: this week") << "all" << QVariant() << "Semaine(10)_export_seminaires.xlsx";
    }
    void default_export_names() {
        QFETCH(QString, mode);
        QFETCH(QVariant, value);
        QFETCH(QString, name);
        const SheetFilter filter = SheetFilter::from_mode(mode, value, kToday);
        QCOMPARE(default_export_name(filter, kToday, "xlsx"), name);
        // Only the extension changes with the format.
        QCOMPARE(default_export_name(filter, kToday, "pdf"), QString(name).replace(".xlsx", ".pdf"));
    }

    void export_records_hold_ten_columns() {
        // These are the ten headers, in the order in which export_records fills each record.
        QCOMPARE(EXPORT_COLUMNS, QStringList({"Semaine", "Date", "Nom du groupe", "Nombre de personnes", "Créneau",
                                              "Entrée", "Plat", "Dessert", "Allergènes", "Remarques"}));
        SeminarSheetRow full = row("2025-12-29", "Amis (Jean)", "Soir", 25);
        full.start_time = "19:00";
        full.end_time = "22:00";
        full.menu_name = "Menu caché";
        full.entree = "Soupe";
        full.plat = "Rôti";
        full.dessert = "";
        full.fromages = "Comté";
        full.allergens = "Noix";
        full.notes = "Fenêtre";
        const SeminarSheetRow bare = row("2026-03-04", "Seul", QString());
        const QVector<QVariantList> records = export_records({full, bare});
        QCOMPARE(records.size(), 2);
        // The first record holds week 1 for 2025-12-29, the date as dd/MM/yyyy, the full client
        // name and the slot with its times in parentheses. The menu name and fromages are not
        // exported.
        QCOMPARE(records[0], QVariantList({1, "29/12/2025", "Amis (Jean)", 25, "Soir (19:00 - 22:00)", "Soupe", "Rôti",
                                           "", "Noix", "Fenêtre"}));
        // Week and person count are stored as integers, not as text.
        QCOMPARE(records[0][0].userType(), int(QMetaType::Int));
        QCOMPARE(records[0][3].userType(), int(QMetaType::Int));
        // The bare row on 2026-03-04 falls in week 10, and its empty slot and missing dishes give
        // empty cells.
        QCOMPARE(records[1][0].toInt(), 10);
        QVERIFY(records[1][4].toString().isEmpty());
        QVERIFY(records[1][5].toString().isEmpty());
    }

    void generate_html_reads_the_database() {
        TempEnv env;
        // Today is fixed at 9:00 on kToday, so the week and all modes see ISO week 10 of 2026.
        clock::testing::set(QDateTime(kToday, QTime(9, 0)));
        init_db();
        // The id returned here is used below as the seminar's client_id.
        const qint64 amis = insert_client({-1, "Amis", "Jean", "", ""});
        MenuRecord m;
        m.menu_name = "Printemps";
        m.plat = "Agneau";
        const qint64 menu = insert_menu(m);
        auto book = [&](qint64 client, const QString& date, qint64 menu_id) {
            SeminarRecord s;
            s.client_name = "Nom saisi";
            s.client_id = client;
            s.date = date;
            s.person_count = 12;
            s.menu_id = menu_id;
            s.time_slot = "Midi";
            insert_seminar(s);
        };
        book(amis, "2026-03-05", menu);
        book(amis, "2025-03-06", NO_MENU);  // week 10 of the year before
        book(9999, "2026-03-06", 4242);     // client and menu gone
        // Week 10 takes only the 2026 rows. The known client shows its stored name Amis, and the
        // unknown client falls back to the typed name.
        const QString week = generate_html("week", 10);
        QCOMPARE(card_heads(week), QStringList({"Amis - 12 pax", "Nom saisi - 12 pax"}));
        // The menu's plat appears in bold on the card.
        QVERIFY(week.contains("<b>Agneau</b>"));
        // Date mode reaches the 2025 booking that week 10 left out.
        QCOMPARE(card_heads(generate_html("date", "2025-03-06")), QStringList({"Amis - 12 pax"}));
        // With no arguments every seminar is shown, in two week 10 sections: today's 2026 week
        // first, then 2025.
        QCOMPARE(section_titles(generate_html()), QStringList({"Semaine 10 - Mars", "Semaine 10 - Mars"}));
        clock::testing::clear();
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so the database tests run without a
// GUI.
QTEST_GUILESS_MAIN(ImpressionSheetTest)
#include "test_impression_sheet.moc"
