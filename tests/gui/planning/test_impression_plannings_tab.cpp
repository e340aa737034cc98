// The planning sheet page through its widgets under a frozen clock: areas and
// the week range, the preview reloaded only when its document changed, the
// switches, the PDF read back by pdftotext and pdfinfo, printing in both
// orientations through the print seam, and a broken database on a tick.
#include "base/db_init.h"
#include "platform/print_file.h"
#include "support/gui/find_child.h"
#include "support/gui/planning_report_fixture.h"
#include "support/gui/gui_test_main.h"
#include "support/log_capture.h"
#include "support/pdf_info.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_sheet.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/planning/tab_impressionplannings.h"
#include "ui/dialogs.h"
#include "ui/report_output.h"
#include "utils/clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

struct Fixture : PlanningReportFixture<ImpressionExportTabWidget> {
    ImpressionExportTabWidget* open() { return PlanningReportFixture::open({1200, 800}); }
    IsoWeekSpinBox* weeks() { return find_child<IsoWeekSpinBox>(page.get(), "week_spin"); }
    void tick() { QVERIFY(QMetaObject::invokeMethod(page->refresh_timer(), "timeout")); }
};

const QStringList kThirtyPlusThree{"08:00-14:00", "08:00-14:00", "08:00-14:00", "08:00-14:00", "08:00-14:00",
                                   "EXTRA\n18:00-21:00"};

}  // namespace

class ImpressionPlanningsTabTest : public QObject {
    Q_OBJECT
private slots:
    void areas_weeks_and_the_live_preview() {
        Fixture f;
        create_planning_area("Salle", {10, 2026});
        create_planning_area("Salle", {14, 2026});
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        plan_week("Cuisine", ana, "Ana", {2, 2026}, {"09:00-12:00"});
        DialogScript dialogs;
        ImpressionExportTabWidget* page = f.open();

        auto* areas = f.w<QComboBox>("area_combo");
        QCOMPARE(areas->count(), 2);
        QCOMPARE(areas->itemText(0), QString("Cuisine"));
        QCOMPARE(page->current_week(), (IsoWeek{2, 2026}));  // this week holds Cuisine's rows
        QCOMPARE(f.weeks()->text(), QString("2 (2026)"));
        QCOMPARE(f.w<QComboBox>("orientation_combo")->currentText(), QString("Paysage"));
        QVERIFY(f.w<QCheckBox>("recap_check")->isChecked() && f.w<QCheckBox>("horaires_check")->isChecked());
        QVERIFY(page->preview_html().contains("PLANNING GLOBAL – Cuisine"));
        QVERIFY(page->preview_html().contains("09H00-12H00"));
        QVERIFY(!page->preview()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));

        // Salle holds weeks 10 and 14: every week between them can be chosen.
        areas->setCurrentIndex(1);
        QCOMPARE(page->current_week(), (IsoWeek{10, 2026}));
        QCOMPARE(f.weeks()->first(), (IsoWeek{10, 2026}));
        QCOMPARE(f.weeks()->last(), (IsoWeek{14, 2026}));
        f.weeks()->stepBy(2);
        QCOMPARE(page->current_week(), (IsoWeek{12, 2026}));
        QVERIFY(page->preview_html().contains("MARS 2026 - SEMAINE N° 12"));
        QVERIFY(page->preview_html().contains("<th>LUNDI<br>(16/03)</th>"));

        // A tick keeps the chosen week and leaves an unchanged document alone.
        const int loads = page->preview_loads();
        QSignalSpy started(page->preview(), &QWebEngineView::loadStarted);
        f.tick();
        f.tick();
        QCOMPARE(page->current_week(), (IsoWeek{12, 2026}));
        QCOMPARE(page->preview_loads(), loads);
        QCOMPARE(started.count(), 0);

        // An edit made elsewhere shows at the next tick.
        plan_week("Salle", ana, "Ana", {12, 2026}, {"07:00-11:00"});
        f.tick();
        QCOMPARE(page->preview_loads(), loads + 1);
        QVERIFY(page->preview_html().contains("07H00-11H00"));
        QCOMPARE(page->current_week(), (IsoWeek{12, 2026}));

        // The switches: one table at least.
        f.w<QCheckBox>("recap_check")->setChecked(false);
        QVERIFY(!page->preview_html().contains("RÉCAPITULATIF DES HEURES"));
        f.w<QCheckBox>("horaires_check")->setChecked(false);
        QCOMPARE(dialogs.texts("warning"), QStringList{"Au moins un tableau (horaires ou récapitulatif) doit être affiché."});
        QCOMPARE(dialogs.shown().first().title, QString("Attention"));
        QVERIFY(f.w<QCheckBox>("horaires_check")->isChecked());
        QVERIFY(page->preview_html().contains("<h2>HORAIRES</h2>"));

        // Zoom by tenths, never below 0.2.
        for (int i = 0; i < 20; ++i) f.w<QPushButton>("zoom_out_button")->click();
        QVERIFY(qAbs(page->zoom() - 0.2) < 1e-9);
        f.w<QPushButton>("zoom_in_button")->click();
        QVERIFY(qAbs(page->zoom() - 0.3) < 1e-9);
        QVERIFY(qAbs(page->preview()->zoomFactor() - 0.3) < 1e-6);

        // Areas gone: the list follows at the next tick.
        delete_planning_area("Salle");
        f.tick();
        QCOMPARE(areas->count(), 1);
        QCOMPARE(page->current_area(), QString("Cuisine"));
    }

    // A preview narrower than the sheet's page shows the sheet scaled down,
    // laid out at its page width (a narrower layout breaks its headings inside
    // words); the zoom the buttons choose, the one the export uses, stays.
    void a_narrow_preview_scales_the_sheet_down() {
        Fixture f;
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        plan_week("Salle", ana, "Ana", {2, 2026}, {"09:00-12:00"});
        ImpressionExportTabWidget* page = f.open();
        QWebEngineView* view = page->preview();
        auto* scroll = f.w<QScrollArea>("preview_scroll");
        QTRY_VERIFY(qAbs(view->zoomFactor() - 1.0) < 1e-6);  // wide enough: as chosen
        // The width the sheet is laid out at, in its own pixels.
        const auto layout_width = [&] { return view->width() / view->zoomFactor(); };

        page->resize(880, 800);  // beside the side menu pinned open
        QTRY_VERIFY2(qAbs(layout_width() - kSheetLayoutWidthPx) < 2, qPrintable(QString::number(layout_width())));
        QVERIFY(view->zoomFactor() < 0.9);
        QCOMPARE(page->zoom(), 1.0);
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);

        // Zoomed in, the sheet keeps its layout and the preview scrolls sideways.
        f.w<QPushButton>("zoom_in_button")->click();
        QVERIFY(qAbs(page->zoom() - 1.1) < 1e-9);
        QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY2(qAbs(layout_width() - kSheetLayoutWidthPx) < 2, qPrintable(QString::number(layout_width())));

        // Wide again: the chosen zoom as it is, over the whole width.
        page->resize(1400, 800);
        QTRY_VERIFY(qAbs(view->zoomFactor() - 1.1) < 1e-6);
        QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    }

    void weeks_step_across_the_year_end() {
        Fixture f;
        create_planning_area("Bar", {51, 2025});
        create_planning_area("Bar", {2, 2026});
        ImpressionExportTabWidget* page = f.open();
        QCOMPARE(page->current_week(), (IsoWeek{2, 2026}));  // this week has rows
        f.weeks()->stepBy(-2);
        QCOMPARE(page->current_week(), (IsoWeek{52, 2025}));
        QCOMPARE(f.weeks()->text(), QString("52 (2025)"));
        QVERIFY(page->preview_html().contains("DÉCEMBRE 2025 - SEMAINE N° 52"));
        f.weeks()->stepBy(1);
        QCOMPARE(page->current_week(), (IsoWeek{1, 2026}));
        QVERIFY(page->preview_html().contains("DÉCEMBRE 2025 - SEMAINE N° 1"));
        QVERIFY(page->preview_html().contains("<th>DIMANCHE<br>(04/01)</th>"));
        f.weeks()->stepBy(-10);  // held at the first stored week
        QCOMPARE(page->current_week(), (IsoWeek{51, 2025}));
    }

    void pdf_export_is_read_back() {
        Fixture f;
        const QString area = "Salle/Bar";
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        plan_week(area, ana, "Ana", {1, 2026}, kThirtyPlusThree);
        plan_week(area, 0, "<img src=x onerror=alert(1)>", {1, 2026}, {"RH"});
        DialogScript dialogs;
        ImpressionExportTabWidget* page = f.open();
        QCOMPARE(page->current_week(), (IsoWeek{1, 2026}));

        const QString path = f.env.root() + "/sheet.pdf";
        dialogs.answer_file(path);
        QVERIFY(f.click_and_wait("export_pdf_button"));
        QCOMPARE(dialogs.shown().first().title, QString("Exporter PDF"));
        // The "/" of the area name stays inside the proposed name.
        QVERIFY2(dialogs.shown().first().text.endsWith("/planning_Salle_Bar_semaine1_20260105.pdf"),
                 qPrintable(dialogs.shown().first().text));
        QCOMPARE(dialogs.texts("information"), QStringList{"Exportation vers PDF réussie."});
        const QString text = pdf_text(path);
        QVERIFY2(text.contains("PLANNING GLOBAL – Salle/Bar"), qPrintable(text));
        QVERIFY(text.contains("DÉCEMBRE 2025 - SEMAINE N° 1"));
        QVERIFY(text.contains("HORAIRES"));
        QVERIFY(text.contains("RÉCAPITULATIF DES HEURES"));
        QVERIFY2(text.contains("08H00"), qPrintable(text));  // narrow cells may wrap at the hyphen
        for (const char* figure : {"33.0", "3.0", "5.0"}) QVERIFY(text.contains(figure));
        // Printed as text (upper case, wrapped inside its cell).
        QVERIFY(text.toUpper().remove(QRegularExpression("\\s")).contains("<IMGSRC=XONERROR=ALERT(1)>"));
        QVERIFY(text.contains("Générée par l'application CUIVRANE"));
        const PdfPages pages = pdf_pages(path);
        QVERIFY2(!pages.sizes.isEmpty(), qPrintable(pages.raw));
        for (const QString& s : pages.sizes) QCOMPARE(s, QString("landscape A4"));

        // The orientation plays no part in the exported file.
        f.w<QComboBox>("orientation_combo")->setCurrentIndex(0);
        const QString portrait = f.env.root() + "/sheet_portrait.pdf";
        dialogs.answer_file(portrait);
        QVERIFY(f.click_and_wait("export_pdf_button"));
        QCOMPARE(pdf_pages(portrait).sizes, pages.sizes);
        QCOMPARE(pdf_pages(portrait).rotations, pages.rotations);
    }

    void printing_turns_landscape_pages_only() {
        Fixture f;
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        plan_week("Salle", ana, "Ana", {2, 2026}, kThirtyPlusThree);
        DialogScript dialogs;
        print_testing::Recorder printer;
        f.open();
        QVERIFY(f.click_and_wait("print_button"));  // "Paysage"
        f.w<QComboBox>("orientation_combo")->setCurrentIndex(0);
        QVERIFY(f.click_and_wait("print_button"));
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.texts().join('|')));
        QCOMPARE(printer.paths.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString copy = f.env.root() + QString("/printed%1.pdf").arg(i);
            write_file(copy, printer.contents.at(i));
            const PdfPages pages = pdf_pages(copy);
            QVERIFY2(!pages.rotations.isEmpty(), qPrintable(pages.raw));
            for (int rot : pages.rotations) QCOMPARE(rot, i == 0 ? 90 : 0);
        }
        printer.fail_with("pas d'imprimante");
        QVERIFY(f.click_and_wait("print_button"));
        QCOMPARE(dialogs.texts("critical"), QStringList{"Erreur lors de l'impression via PDF : pas d'imprimante"});
    }

    void broken_database_on_a_tick_only_logs() {
        Fixture f;
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        plan_week("Salle", ana, "Ana", {2, 2026}, {"09:00-12:00"});
        DialogScript dialogs;
        ImpressionExportTabWidget* page = f.open();
        const QString shown = page->preview_html();
        QVERIFY(shown.contains("09H00-12H00"));

        write_file(get_plannings_db_path(), QByteArray(4096, 'x'));
        LogCapture log;
        f.tick();
        f.tick();
        QVERIFY(dialogs.shown().isEmpty());
        QCOMPARE(page->preview_html(), shown);  // the last preview stays
        int logged = 0;
        for (const QString& line : log.lines) logged += line.contains("[Plannings]") ? 1 : 0;
        QCOMPARE(logged, 1);

        // A change the user makes, and an action, each say it once.
        f.w<QCheckBox>("recap_check")->setChecked(false);
        QCOMPARE(dialogs.texts("critical").size(), 1);
        QVERIFY(dialogs.texts("critical").first().contains("plannings"));
        f.w<QPushButton>("print_button")->click();
        QCOMPARE(dialogs.texts("critical").size(), 2);
    }
};

CUIVRANE_GUI_TEST_MAIN(ImpressionPlanningsTabTest)
#include "test_impression_plannings_tab.moc"
