// The "Impression/Export" page through its widgets: the filter modes, the
// preview, the PDF read back by pdftotext and pdfinfo, the spreadsheet read
// back by openpyxl, and the print handed to the print command.
#include "base/db_init.h"
#include "platform/print_file.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/page_fixture.h"
#include "support/process_util.h"
#include "support/reservation_data.h"
#include "support/temp_env.h"
#include "support/xlsx_reader.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/seminars_store.h"
#include "tabs/reservations/tab_impression.h"
#include "ui/dialogs.h"
#include "ui/report_output.h"
#include "utils/clock.h"

#include <QDateEdit>
#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::reservations;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Exercises the print and export page for seminars with the clock pinned to kToday. It covers the
// three filter modes and the HTML preview, zoom limits, a PDF export read back with pdftotext and
// pdfinfo, a long PDF checked word by word against each page's footer, spreadsheet exports read
// back through read_xlsx, refusals and failures of the Excel export, and printing through a
// recorder that captures the PDF sent to the print command. fill() books week 10 of 2026 plus one
// booking in week 10 of 2025 and one in week 11, so the guest counts (8, 12, 25, 99, 77 pax) show
// which bookings a view includes. PDF output completes asynchronously, and wait_output waits for
// the report output's finished signal.
const QDate kToday(2026, 3, 4);  // Wednesday of ISO week 10 of 2026

// Wraps form_booking with the name "Nom saisi" and then fills in allergens and notes, which
// form_booking does not take. The menu defaults to NO_MENU.
void book(qint64 client, const QString& date, const QString& slot, int persons, qint64 menu = NO_MENU,
          const QString& allergens = QString(), const QString& notes = QString()) {
    SeminarRecord s = form_booking(client, date, slot, persons, menu, QStringLiteral("Nom saisi"));
    s.allergens = allergens;
    s.notes = notes;
    insert_seminar(s);
}

// Positions of each text in `text`, -1 when absent.
bool appear_in_order(const QString& text, const QStringList& parts, QString* why) {
    // Each part is searched from just after the end of the previous match, so the parts must occur
    // in the given order without overlapping. For example, in "a b a" the parts {"b", "a"} match
    // at 2 and then at 4. On failure, why receives the missing part followed by the whole text.
    int from = 0;
    for (const QString& p : parts) {
        const int at = text.indexOf(p, from);
        if (at < 0) {
            *why = QStringLiteral("missing or out of order: ") + p + QStringLiteral("\n---\n") + text;
            return false;
        }
        from = at + p.size();
    }
    return true;
}

struct Fixture : DatedPageFixture<ImpressionTab> {
    // 10:00 on a Wednesday of ISO week 10, so the page's current week is 10.
    Fixture() : DatedPageFixture(QDateTime(kToday, QTime(10, 0))) {}
    // Reservations of week 10 of 2026, one of week 10 of 2025, one of week 11.
    void fill() {
        const qint64 amis = insert_client({-1, "Les Amis", "Jean", "", ""});
        // A group name holding HTML tags and an ampersand checks that the sheet prints it as text:
        // the PDF reads back "<B>LYCÉE</B> & CO".
        const qint64 lycee = insert_client({-1, "<b>Lycée</b> & Co", "", "", ""});
        MenuRecord m;
        m.menu_name = "Printemps";
        m.entree = "Asperges";
        m.dessert = "Fraises";
        const qint64 menu = insert_menu(m);
        book(amis, "2026-03-05", "Soir", 25, menu, "Gluten", "Table ronde");
        book(lycee, "2026-03-05", "Matin", 12);
        book(amis, "2026-03-02", "Midi", 8);
        book(lycee, "2025-03-04", "Midi", 99);  // week 10 of 2025
        book(lycee, "2026-03-12", "Midi", 77);  // week 11
    }
    ImpressionTab* open() {
        // The page is built directly so the attribute below can be set before its first show.
        page = std::make_unique<ImpressionTab>();
        page->resize(1000, 800);
        // Shown (show events, visibility) without a native window: the
        // offscreen platform has no OpenGL for an on-screen web view.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        return page.get();
    }
    bool wait_output() {
        // The spy is created after the export click, and wait returns false if finished does not
        // arrive within 30 s.
        QSignalSpy done(page->report_output(), &ui::ReportOutput::finished);
        return done.wait(30000);
    }
};

}  // namespace

class ImpressionTabTest : public QObject {
    Q_OBJECT
private slots:

    void modes_and_preview() {
        Fixture f;
        f.fill();
        ImpressionTab* page = f.open();
        auto* week = f.w<QSpinBox>("week_spin");
        auto* date = f.w<QDateEdit>("date_edit");
        // The page opens in week mode on week 10, with only the week spin enabled. The preview
        // leaves out the 2025 booking with the same week number, so weeks are matched together
        // with their year.
        QCOMPARE(page->filter_mode(), QString("week"));
        QCOMPARE(week->value(), 10);
        QVERIFY(f.w<QToolButton>("mode_week_button")->isChecked());
        QVERIFY(week->isEnabled());
        QVERIFY(!date->isEnabled());
        QVERIFY(page->preview_html().contains("Lundi (02/03/2026)"));
        QVERIFY(!page->preview_html().contains("99 pax"));  // week 10 of 2025 stays out

        // The preview really shows the sheet.
        QSignalSpy loaded(page->preview(), &QWebEngineView::loadFinished);
        week->setValue(11);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 15000);  // the signal may come before the wait
        QString shown;
        // toPlainText is asynchronous and delivers the rendered text to the callback, so the test
        // polls until the text arrives.
        page->preview()->page()->toPlainText([&](const QString& text) { shown = text; });
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QVERIFY2(shown.contains("Jeudi (12/03/2026)"), qPrintable(shown));
        QVERIFY(shown.contains("Semaine 11 - Mars"));

        f.w<QToolButton>("mode_all_button")->click();
        QCOMPARE(page->filter_mode(), QString("all"));
        // All mode disables both the week and date inputs.
        QVERIFY(!week->isEnabled());
        QVERIFY(!date->isEnabled());
        QVERIFY(page->preview_html().contains("99 pax"));
        // All weeks: this week first, then time order.
        const QString all = page->preview_html();
        // 12 pax falls in this week, 99 pax in 2025 and 77 pax in week 11, so these two checks
        // trace both halves of the ordering rule.
        QVERIFY(all.indexOf("12 pax") < all.indexOf("99 pax"));
        QVERIFY(all.indexOf("99 pax") < all.indexOf("77 pax"));

        f.w<QToolButton>("mode_date_button")->click();
        // Date mode enables only the date editor and shows one day. The 4th of March 2025 holds
        // the 99-guest booking and none of this week's.
        QVERIFY(date->isEnabled());
        QVERIFY(!week->isEnabled());
        date->setDate(QDate(2025, 3, 4));
        QVERIFY(page->preview_html().contains("99 pax"));
        QVERIFY(!page->preview_html().contains("12 pax"));

        // Showing the page again returns to this week; the date stays.
        page->hide();
        page->show();
        QCOMPARE(page->filter_mode(), QString("week"));
        QCOMPARE(week->value(), 10);
        QVERIFY(f.w<QToolButton>("mode_week_button")->isChecked());
        QCOMPARE(date->date(), QDate(2025, 3, 4));
    }

    void zoom_steps() {
        Fixture f;
        ImpressionTab* page = f.open();
        auto* minus = f.w<QPushButton>("zoom_out_button");
        for (int i = 0; i < 10; ++i) minus->click();
        // Ten zoom-out clicks reach the lower bound, which lies in (0.05, 0.2]. One more click
        // leaves it unchanged, and one zoom-in adds 0.1, compared with a tolerance because of
        // floating-point error.
        QVERIFY(page->zoom() <= 0.2 && page->zoom() > 0.05);
        const double lowest = page->zoom();
        minus->click();
        QCOMPARE(page->zoom(), lowest);
        f.w<QPushButton>("zoom_in_button")->click();
        QVERIFY(qAbs(page->zoom() - (lowest + 0.1)) < 1e-9);
        // Paging runs in the document without disturbing the page.
        f.w<QPushButton>("page_next_button")->click();
        f.w<QPushButton>("page_previous_button")->click();
    }

    void pdf_export_reads_back_in_order() {
        Fixture f;
        f.fill();
        f.open();
        DialogScript dialogs;
        const QString path = f.env.root() + "/fiche.pdf";
        dialogs.answer_file(path);
        f.w<QPushButton>("export_pdf_button")->click();
        QVERIFY(f.wait_output());
        QCOMPARE(dialogs.shown().value(0).kind, QString("save"));
        QCOMPARE(dialogs.shown().value(0).title, QString("Exporter PDF"));
        // The proposed file name is built from the current week.
        QVERIFY(dialogs.shown().value(0).text.endsWith("/Semaine(10)_export_seminaires.pdf"));
        QCOMPARE(dialogs.texts("information"), QStringList{"Exportation vers PDF réussie."});

        // With "-" as its output, pdftotext writes the text to standard output.
        const QString text = QString::fromUtf8(run_command("pdftotext", {path, "-"}).out);
        QString why;
        // The text must follow the sheet's order: week title, days by date, and within Thursday
        // the 12-guest Matin booking before the 25-guest Soir one. Group names appear in upper
        // case with their guest count, and the Soir slot is followed by its hour.
        QVERIFY2(appear_in_order(text, {"Semaine 10 - Mars", "Lundi (02/03/2026)", "LES AMIS - 8 PAX",
                                        "Jeudi (05/03/2026)", "<B>LYCÉE</B> & CO - 12 PAX", "LES AMIS - 25 PAX",
                                        "Soir", "19:00"},
                                 &why),
                 qPrintable(why));
        // The reader lists the menu cells after the fixed footer.
        QVERIFY2(appear_in_order(text, {"Asperges", "Fraises", "Gluten", "Table ronde"}, &why), qPrintable(why));
        QVERIFY(text.contains("GÉNÉRÉE PAR L'APPLICATION CUIVRANE"));
        QVERIFY(!text.contains("99 PAX"));
        const QByteArray info = run_command("pdfinfo", {path}).out;
        // pdfinfo's page-size line must name A4.
        QVERIFY2(info.contains("(A4)"), info.constData());
    }

    // A sheet of several pages: the footer printed at the foot of every page
    // (and its rule) never lies over a booking, and no booking is split
    // between two pages.
    void printed_footer_never_covers_a_booking() {
        Fixture f;
        MenuRecord m;
        m.menu_name = "Grand menu";
        m.entree = "Velouté de potimarron aux éclats de châtaignes";
        m.plat = "Filet de bœuf en croûte, jus corsé au porto";
        m.dessert = "Mille-feuille vanille et caramel au beurre salé";
        m.fromages = "Plateau de fromages affinés";
        m.supplement = "Café gourmand";
        const qint64 menu = insert_menu(m);
        const QStringList day_slots = {"Matin", "Midi", "Après-midi", "Soir"};
        // Cards of several heights, so the pages fill down to their foot.
        const int bookings = 60;
        // 60 bookings spread over the seven days and four slots, every third one with the
        // five-course menu. Each has a distinct group GroupNN and note RepèreNN to locate its card
        // in the PDF.
        for (int i = 0; i < bookings; ++i) {
            const qint64 client = insert_client({-1, QString("Groupe%1").arg(i, 2, 10, QChar('0')), "", "", ""});
            book(client, QDate(2026, 3, 2).addDays(i % 7).toString(Qt::ISODate), day_slots[i % 4], 10 + i,
                 i % 3 == 0 ? menu : NO_MENU, "Gluten", QString("Repère%1").arg(i, 2, 10, QChar('0')));
        }
        f.open();
        DialogScript dialogs;
        const QString path = f.env.root() + "/long.pdf";
        dialogs.answer_file(path);
        f.w<QPushButton>("export_pdf_button")->click();
        QVERIFY(f.wait_output());
        QVERIFY(QFile::exists(path));

        // Every word with its page and box, as pdftotext reads them.
        struct Word {
            int page;
            double top, bottom;
            QString text;
        };
        QVector<Word> words;
        // With -bbox, each word comes inside a <word> element with its box; the pattern also
        // matches each <page opening, so words are numbered by page starting at 0.
        const QString boxes = QString::fromUtf8(run_command("pdftotext", {"-bbox", path, "-"}).out);
        const QRegularExpression pattern(R"re(<page |<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
        int page = -1;
        for (auto it = pattern.globalMatch(boxes); it.hasNext();) {
            const auto match = it.next();
            if (match.captured(0).startsWith("<page")) {
                ++page;
                continue;
            }
            QString text = match.captured(3);
            // &amp; is decoded last, so an encoded "&amp;lt;" becomes "&lt;" and not "<".
            text.replace("&apos;", "'").replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
            words.append({page, match.captured(1).toDouble(), match.captured(2).toDouble(), text});
        }
        // Pages count from 0, so page >= 2 means at least three pages.
        QVERIFY2(page >= 2, "the sheet runs over several pages");
        for (int p = 0; p <= page; ++p) {
            double footer_top = -1;
            for (const Word& w : words)
                if (w.page == p && w.text == QString::fromUtf8("GÉNÉRÉE")) footer_top = w.top;
            QVERIFY2(footer_top > 0, qPrintable(QString("page %1 has its footer").arg(p + 1)));
            const QStringList footer_words = QString::fromUtf8("GÉNÉRÉE PAR L'APPLICATION CUIVRANE - ︾ LA SUITE DES DOCUMENTS")
                                                 .split(' ');
            for (const Word& w : words) {
                if (w.page != p) continue;
                // A footer word is skipped only when it lies within 3 pt of the footer's line, so
                // the same word elsewhere on the page is still checked.
                if (qAbs(w.top - footer_top) < 3 && footer_words.contains(w.text)) continue;  // the footer itself
                // The footer's rule lies 2 mm (about 6 pt) above its text.
                QVERIFY2(w.bottom < footer_top - 6,
                         qPrintable(QString("page %1: \"%2\" runs under the footer").arg(p + 1).arg(w.text)));
            }
        }
        // Returns the page of the first word equal to text, or -1. A group name and its note on
        // the same page means that booking's card was not split.
        auto page_of = [&words](const QString& text) {
            for (const Word& w : words)
                if (w.text == text) return w.page;
            return -1;
        };
        for (int i = 0; i < bookings; ++i) {
            const QString name = QString("GROUPE%1").arg(i, 2, 10, QChar('0'));
            const QString note = QString("Repère%1").arg(i, 2, 10, QChar('0'));
            QVERIFY2(page_of(name) >= 0 && page_of(name) == page_of(note),
                     qPrintable(QString("%1 is split between pages %2 and %3").arg(name).arg(page_of(name) + 1).arg(page_of(note) + 1)));
        }
    }

    // In week mode the export covers week 10 of 2026. In date mode it covers only the chosen day,
    // and the file name takes that day's week (11 for the 12th of March). In all mode every
    // booking is exported in date order, yet the file name still uses the current week 10.
    void excel_export_reads_back_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("week") << "week" << QDate() << "Semaine(10)_export_seminaires.xlsx"
                              << QStringList{"02/03/2026", "05/03/2026", "05/03/2026"};
        QTest::newRow("date") << "date" << QDate(2026, 3, 12) << "Semaine(11)_export_seminaires.xlsx"
                              << QStringList{"12/03/2026"};
        QTest::newRow("all") << "all" << QDate() << "Semaine(10)_export_seminaires.xlsx"
                             << QStringList{"04/03/2025", "02/03/2026", "05/03/2026", "05/03/2026", "12/03/2026"};
    }
    void excel_export_reads_back() {
        QFETCH(QString, mode);
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QFETCH(QStringList, dates);
        Fixture f;
        f.fill();
        ImpressionTab* page = f.open();
        page->set_filter_mode(mode);
        // The date is set only for the row that gives one; the other modes keep the editor's
        // value.
        if (date.isValid()) f.w<QDateEdit>("date_edit")->setDate(date);
        DialogScript dialogs;
        const QString path = f.env.root() + "/export.xlsx";
        dialogs.answer_file(path);
        f.w<QPushButton>("export_excel_button")->click();
        QCOMPARE(dialogs.shown().value(0).title, QString("Exporter Excel"));
        QCOMPARE(QFileInfo(dialogs.shown().value(0).text).fileName(), name);
        // QTRY_COMPARE spins the event loop until the success box has been recorded.
        QTRY_COMPARE(dialogs.texts("information"), QStringList{"Exportation vers Excel (.xlsx) réussie."});

        const QJsonArray rows = read_xlsx(path)["sheets"].toArray()[0].toObject()["rows"].toArray();
        // One header row plus one row per expected date.
        QCOMPARE(rows.size(), dates.size() + 1);
        QStringList header;
        // Every header cell is bold with a thin border.
        for (const auto& c : rows[0].toArray()) {
            header << c.toObject()["v"].toString();
            QVERIFY(c.toObject()["bold"].toBool());
            QCOMPARE(c.toObject()["border"].toString(), QString("thin"));
        }
        QCOMPARE(header, QStringList({"Semaine", "Date", "Nom du groupe", "Nombre de personnes", "Créneau", "Entrée",
                                      "Plat", "Dessert", "Allergènes", "Remarques"}));
        QStringList got_dates;
        for (int r = 1; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            // Week and persons are written as integers and the date as a dd/MM/yyyy string.
            QCOMPARE(cells[0].toObject()["t"].toString(), QString("int"));
            QCOMPARE(cells[1].toObject()["t"].toString(), QString("str"));
            QCOMPARE(cells[3].toObject()["t"].toString(), QString("int"));
            got_dates << cells[1].toObject()["v"].toString();
        }
        QCOMPARE(got_dates, dates);
        // In week mode, row 2 is the 25-guest Soir booking of the 5th. Its group shows with the
        // contact in parentheses, the slot with its hours, and the menu, allergens and notes each
        // in their own column.
        if (mode == "week") {
            const QJsonArray soir = rows[2].toArray();  // query order: date, then booking
            QCOMPARE(soir[0].toObject()["v"].toInt(), 10);
            QCOMPARE(soir[2].toObject()["v"].toString(), QString("Les Amis (Jean)"));
            QCOMPARE(soir[3].toObject()["v"].toInt(), 25);
            QCOMPARE(soir[4].toObject()["v"].toString(), QString("Soir (19:00 - 19:30)"));
            QCOMPARE(soir[5].toObject()["v"].toString(), QString("Asperges"));
            QCOMPARE(soir[7].toObject()["v"].toString(), QString("Fraises"));
            QCOMPARE(soir[8].toObject()["v"].toString(), QString("Gluten"));
            QCOMPARE(soir[9].toObject()["v"].toString(), QString("Table ronde"));
        }
    }

    void excel_export_refusals_data() {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("warning");
        QTest::newRow("empty week") << true << "week" << "Aucun séminaire à exporter pour ce filtre.";
        QTest::newRow("empty day") << true << "date" << "Aucun séminaire à exporter pour ce filtre.";
        QTest::newRow("nothing at all") << false << "all" << "Aucun séminaire à exporter.";
    }
    // Week 12 and the 3rd of March 2026 hold no bookings, so week and date modes find nothing even
    // after fill(). With an empty database, all mode shows a different message. In each case
    // exactly one warning appears and no file is written, even though a path was queued.
    void excel_export_refusals() {
        QFETCH(bool, filled);
        QFETCH(QString, mode);
        QFETCH(QString, warning);
        Fixture f;
        if (filled) f.fill();
        ImpressionTab* page = f.open();
        page->set_filter_mode(mode);
        f.w<QSpinBox>("week_spin")->setValue(12);               // a week without reservations
        f.w<QDateEdit>("date_edit")->setDate(QDate(2026, 3, 3));  // a day without reservations
        DialogScript dialogs;
        dialogs.answer_file(f.env.root() + "/vide.xlsx");
        f.w<QPushButton>("export_excel_button")->click();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown()[0].kind, QString("warning"));
        QCOMPARE(dialogs.shown()[0].title, QString("Erreur"));
        QCOMPARE(dialogs.shown()[0].text, warning);
        QVERIFY(!QFile::exists(f.env.root() + "/vide.xlsx"));
    }

    void excel_export_cancel_and_failure() {
        Fixture f;
        f.fill();
        f.open();
        DialogScript dialogs;
        // With no file answer queued, the save dialog counts as cancelled and nothing else is
        // shown.
        f.w<QPushButton>("export_excel_button")->click();  // no answer: cancelled
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown()[0].kind, QString("save"));
        dialogs.clear();
        // A path inside a directory that does not exist makes the write fail. The result is one
        // critical box whose text starts with the fixed message and a newline, and no success box.
        dialogs.answer_file(f.env.root() + "/absent/export.xlsx");
        f.w<QPushButton>("export_excel_button")->click();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.texts("critical").size(), 1);
        QVERIFY(dialogs.texts("critical")[0].startsWith("Impossible d'enregistrer le fichier Excel.\n"));
        QVERIFY(dialogs.texts("information").isEmpty());
    }

    // print_testing::Recorder keeps the bytes sent to the print command. Exactly one job must
    // arrive, and pdftotext reads it from standard input to show the sheet's day header and
    // booking. An information box then reports that printing was launched.
    void print_hands_the_sheet_to_the_print_command() {
        Fixture f;
        f.fill();
        f.open();
        print_testing::Recorder printer;
        DialogScript dialogs;
        f.w<QPushButton>("print_button")->click();
        QVERIFY(f.wait_output());
        QCOMPARE(printer.contents.size(), 1);
        const QString printed_text =
            QString::fromUtf8(run_command("pdftotext", {"-", "-"}, printer.contents[0]).out);
        QVERIFY2(printed_text.contains("Lundi (02/03/2026)"), qPrintable(printed_text));
        QVERIFY(printed_text.contains("LES AMIS - 25 PAX"));
        QCOMPARE(dialogs.texts("information"),
                 QStringList{"Impression lancée via le système. Le fichier temporaire sera supprimé après."});
    }
};

CUIVRANE_GUI_TEST_MAIN(ImpressionTabTest)
#include "test_impression_tab.moc"
