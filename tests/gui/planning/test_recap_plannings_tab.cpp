// The hours recapitulation page through its widgets under a frozen clock:
// filters, the table, the PDF read back by pdftotext and pdfinfo, printing
// recorded through the print seam, and a broken database told once.
#include "base/db_init.h"
#include "platform/print_file.h"
#include "support/gui/find_child.h"
#include "support/gui/planning_report_fixture.h"
#include "support/gui/gui_test_main.h"
#include "support/log_capture.h"
#include "support/pdf_info.h"
#include "support/temp_env.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/planning/tab_recapplannings.h"
#include "ui/dialogs.h"
#include "ui/report_output.h"
#include "utils/clock.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Wraps the generic report fixture for this page; `w<T>(name)`, `page`, `env` and `click_and_wait`
// used below come from that base, and open() shows the page at 1100 by 700 before returning it.
struct Fixture : PlanningReportFixture<RecapPlanningsTab> {
    RecapPlanningsTab* open() { return PlanningReportFixture::open({1100, 700}); }
    // Selects the week kind first (index 0 reads "Semaine", as controls_and_filters checks), then
    // week and year; it never clicks "Filtrer", so callers do that themselves.
    void filter_week(int week, int year) {
        w<QComboBox>("kind_combo")->setCurrentIndex(0);
        w<QSpinBox>("week_spin")->setValue(week);
        w<QSpinBox>("year_spin")->setValue(year);
    }
    // Flattens each row into its cells joined by " | ", for example "Ana | Serveuse | 1 | 35.0 |
    // 0.5 | 34.5 | 0.0 | 0.5"; every cell is expected to hold an item.
    QStringList table_rows() const {
        QStringList out;
        QTableWidget* t = page->table();
        for (int r = 0; r < t->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c) cells << t->item(r, c)->text();
            out << cells.join(" | ");
        }
        return out;
    }
};

const QStringList kWeek{"09:00-13:00|PAUSE:30", "09:00-13:00", "09:00-13:00", "09:00-13:00", "09:00-13:00"};

}  // namespace

class RecapPlanningsTabTest : public QObject {
    Q_OBJECT
private slots:
    void controls_and_filters() {
        Fixture f;
        // The 35 is what "Heures à rattrap." counts down from: with Salle and Cuisine in week 2
        // the net is 34.5, leaving 0.5; with Salle alone it is 19.5, leaving 15.5.
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        plan_week("Salle", ana, "Ana", {2, 2026}, kWeek);
        // Cuisine adds 5 × 3 = 15 hours, so week 2 of 2026 totals 20 + 15 = 35.0 with the single
        // 0.5 pause.
        plan_week("Cuisine", ana, "Ana", {2, 2026}, {"14:00-17:00", "14:00-17:00", "14:00-17:00", "14:00-17:00",
                                                "14:00-17:00"});
        // The same Salle week one year earlier is reached only by the year filter below.
        plan_week("Salle", ana, "Ana", {2, 2025}, kWeek);
        // Records every message, file and print dialog instead of showing it; shown(), texts() and
        // the answer_* calls read and script that record.
        DialogScript dialogs;
        RecapPlanningsTab* page = f.open();

        QCOMPARE(page->table()->columnCount(), 8);
        QStringList headers;
        for (int c = 0; c < 8; ++c) headers << page->table()->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"Personnel", "Grade", "Nb Semaines", "Total Heures", "Total Pause", "Total Net",
                                       "Heures Sup.", "Heures à rattrap."}));
        // Stretched to the page's width, every column in view.
        const QHeaderView* header = page->table()->horizontalHeader();
        // QTRY because the stretch happens only once the shown page is laid out; a header as long
        // as the viewport means no horizontal scrolling.
        QTRY_COMPARE(header->length(), page->table()->viewport()->width());
        // Opened on this ISO week; the showing filled the table.
        QCOMPARE(f.w<QSpinBox>("week_spin")->value(), 2);
        QCOMPARE(f.w<QSpinBox>("year_spin")->value(), 2026);
        QCOMPARE(f.table_rows(), QStringList{"Ana | Serveuse | 1 | 35.0 | 0.5 | 34.5 | 0.0 | 0.5"});
        QCOMPARE(page->table()->item(0, 3)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(page->table()->editTriggers(), QAbstractItemView::NoEditTriggers);

        // The kind only shows and hides controls, and does not reload.
        auto* kind = f.w<QComboBox>("kind_combo");
        QCOMPARE(kind->itemText(0), QString("Semaine"));
        kind->setCurrentIndex(1);
        QVERIFY(f.w<QSpinBox>("week_spin")->isHidden());
        QVERIFY(!f.w<QComboBox>("month_combo")->isHidden());
        // Switching to the month kind shows the month combo already on Janvier; the row count
        // stays 1 because changing the kind does not reload.
        QCOMPARE(f.w<QComboBox>("month_combo")->currentText(), QString("Janvier"));
        QCOMPARE(f.table_rows().size(), 1);
        kind->setCurrentIndex(2);
        QVERIFY(f.w<QSpinBox>("week_spin")->isHidden());
        QVERIFY(f.w<QComboBox>("month_combo")->isHidden());
        QVERIFY(!f.w<QSpinBox>("year_spin")->isHidden());
        f.w<QSpinBox>("year_spin")->setValue(2025);
        // Year-only kind for 2025 finds just the Salle week: 20.0 hours, 19.5 net, 35 − 19.5 =
        // 15.5 to catch up.
        f.w<QPushButton>("filter_button")->click();
        QCOMPARE(f.table_rows(), QStringList{"Ana | Serveuse | 1 | 20.0 | 0.5 | 19.5 | 0.0 | 15.5"});
        // A non-empty result raises no dialog.
        QVERIFY(dialogs.shown().isEmpty());

        // "Filtrer" on an empty result says so; a showing does not.
        f.filter_week(30, 2026);
        f.w<QPushButton>("filter_button")->click();
        QCOMPARE(dialogs.texts("information"), QStringList{"Aucune donnée trouvée pour le filtre sélectionné."});
        QCOMPARE(dialogs.shown().first().title, QString("Information"));
        QCOMPARE(page->table()->rowCount(), 0);
        dialogs.clear();
        // Hiding and showing again reloads the same empty filter, yet the information dialog stays
        // reserved for the button.
        page->hide();
        page->show();
        QVERIFY(dialogs.shown().isEmpty());
    }

    void pdf_export_is_read_back() {
        Fixture f;
        // A name made of markup checks that the PDF prints it as literal text.
        const qint64 ana = add_personnel("<img src=x onerror=alert(1)>", "Chef", 35);
        plan_week("Salle", ana, "<img src=x onerror=alert(1)>", {2, 2026}, kWeek);
        DialogScript dialogs;
        f.open();
        const QString path = f.env.root() + "/recap.pdf";

        // An empty answer stands for a cancelled save dialog; only that dialog is recorded.
        dialogs.answer_file(QString());  // cancelled: nothing written, nothing said
        f.w<QPushButton>("export_pdf_button")->click();
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().kind, QString("save"));
        QCOMPARE(dialogs.shown().first().title, QString("Exporter PDF"));
        QVERIFY(dialogs.shown().first().text.endsWith("/recap_plannings_20260105.pdf"));
        dialogs.clear();

        dialogs.answer_file(path);
        // The second click answers with a real path, so the export runs to the end and reports
        // success.
        QVERIFY(f.click_and_wait("export_pdf_button"));
        QCOMPARE(dialogs.texts("information"), QStringList{"Exportation vers PDF réussie."});
        const QString text = pdf_text(path);
        QVERIFY2(text.contains("Récapitulatif des plannings par personne"), qPrintable(text));
        QVERIFY(text.contains("<img src=x onerror=alert(1)>"));  // printed as text
        QVERIFY(text.contains("Heures à rattrap."));
        // The figures of the single planned week against the 35-hour base.
        for (const char* figure : {"20.0", "0.5", "19.5", "15.5"}) QVERIFY2(text.contains(figure), qPrintable(text));
        QVERIFY(text.contains("Généré par l'application CUIVRANE"));
        const PdfPages pages = pdf_pages(path);
        // The export is landscape A4 with no page rotation, unlike the printed copy checked in the
        // next test.
        QCOMPARE(pages.sizes, QStringList{"landscape A4"});
        QCOMPARE(pages.rotations, QList<int>{0});
    }

    void printing_turns_the_pages() {
        Fixture f;
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        plan_week("Salle", ana, "Ana", {2, 2026}, kWeek);
        DialogScript dialogs;
        // Intercepts the print command, keeping each printed path and its bytes, so nothing
        // reaches a real printer.
        print_testing::Recorder printer;
        f.open();
        QVERIFY(f.click_and_wait("print_button"));
        QCOMPARE(printer.paths.size(), 1);
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.texts().join('|')));
        const QString copy = f.env.root() + "/printed.pdf";
        // The recorded bytes are written out so pdfinfo and pdftotext can read them as a file.
        write_file(copy, printer.contents.first());
        // The printed copy is rotated by 90 degrees, where the export above has 0.
        QCOMPARE(pdf_pages(copy).rotations, QList<int>{90});
        QVERIFY(pdf_text(copy).contains("Ana"));

        // A failing print command is told with its error.
        printer.fail_with("pas d'imprimante");
        QVERIFY(f.click_and_wait("print_button"));
        QCOMPARE(dialogs.texts("critical"), QStringList{"Erreur lors de l'impression : pas d'imprimante"});
    }

    void broken_database_is_told_once_on_filter_only() {
        Fixture f;
        // 4096 bytes of 'x' overwrite the plannings database, so any query on it fails.
        write_file(get_plannings_db_path(), QByteArray(4096, 'x'));
        DialogScript dialogs;
        LogCapture log;
        f.open();  // the showing only logs
        QVERIFY(dialogs.shown().isEmpty());
        // The showing's failure goes only to the log under this wording.
        QVERIFY(log.contains("récapitulatif des heures"));
        f.w<QPushButton>("filter_button")->click();
        // Each "Filtrer" click on the broken database shows exactly one critical message.
        QCOMPARE(dialogs.texts("critical").size(), 1);
        QVERIFY(dialogs.texts("critical").first().contains("plannings"));
        dialogs.clear();
        f.w<QPushButton>("export_pdf_button")->click();
        QCOMPARE(dialogs.texts("critical").size(), 1);
        // The export fails on the same read and never opens the save dialog.
        QCOMPARE(dialogs.texts("save").size(), 0);
    }
};

CUIVRANE_GUI_TEST_MAIN(RecapPlanningsTabTest)
#include "test_recap_plannings_tab.moc"
