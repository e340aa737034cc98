// HTML reports rendered to PDF, saved and printed.
#include "platform/print_file.h"
#include "support/gui/gui_test_main.h"
#include "support/pdf_info.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "ui/dialogs.h"
#include "ui/report_output.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWidget>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Wraps a body in a full HTML page with a UTF-8 charset and a 15 mm by 20 mm page margin, so every
// test renders through the same page rules.
QString sheet(const QString& body) {
    return QStringLiteral("<html><head><meta charset='utf-8'><style>@page { margin: 15mm 20mm; }</style></head>"
                          "<body>%1</body></html>")
        .arg(body);
}

// A bound, not a timing: a 40,000-row document takes long on a loaded machine.
bool wait_finished(QSignalSpy& spy) {
    // Polls the spy until the first finished signal arrives and returns false if none comes within
    // 180 s, so the calling QVERIFY fails instead of hanging.
    return QTest::qWaitFor([&spy] { return spy.count() > 0; }, 180000);
}

}  // namespace

// Each test builds a ReportOutput on a plain QWidget and spies on its finished signal, whose first
// argument is read as success. It then checks the outcome through the scripted dialogs, the print
// recorder or the PDF tools.
class ReportOutputTest : public QObject {
    Q_OBJECT
private slots:
    void export_pdf_is_a4_and_readable_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("padding");  // bytes of comment before the rows
        QTest::newRow("short") << 3 << 0;
        // > 2 MB of HTML, yet a few pages: the rows after the padding show
        // the whole file was read, without rendering hundreds of pages.
        QTest::newRow("beyond the inline limit") << 200 << 2500 * 1000;
    }

    void export_pdf_is_a4_and_readable() {
        QFETCH(int, rows);
        QFETCH(int, padding);
        TempEnv env;
        ui::testing::DialogScript dialogs;
        QWidget page;
        ui::ReportOutput output(&page);
        QSignalSpy done(&output, &ui::ReportOutput::finished);
        QString body = QStringLiteral("<h1>Semaine 5 - Février</h1><p>%1</p>").arg(ui::html_escape("<b>Groupe & Cie</b>"));
        // The padding sits inside an HTML comment, so it adds bytes without adding printed text.
        if (padding > 0) body += QStringLiteral("<!-- ") + QString(padding, QLatin1Char('x')) + QStringLiteral(" -->");
        // Each row is a numbered div with accented letters. Finding the last number, rows - 1 (199
        // for the padded row), proves the text after the padding reached the PDF.
        for (int i = 0; i < rows; ++i) body += QStringLiteral("<div>ligne numéro %1 ééé</div>").arg(i);
        const QString path = env.root() + "/sortie.pdf";
        output.export_pdf(sheet(body), path);
        QVERIFY(wait_finished(done));
        // On failure the message joins every dialog text with '|', so the reason shows in the test
        // log.
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(dialogs.texts().join('|')));
        QCOMPARE(dialogs.texts("information"), QStringList{"Exportation vers PDF réussie."});
        // With "-" as its output, pdftotext writes the extracted text to standard output, read
        // here from out.
        const CommandResult text = run_command("pdftotext", {path, "-"});
        // The UTF-8 bytes of "é" show that the accented title survived the rendering.
        QVERIFY(text.out.contains("Semaine 5 - F\xc3\xa9vrier"));
        QVERIFY(text.out.contains("<b>Groupe & Cie</b>"));  // escaped text prints as text
        if (rows > 100) QVERIFY(text.out.contains(QByteArray::number(rows - 1)));
        const CommandResult info = run_command("pdfinfo", {path});
        // pdfinfo reports the page size followed by "(A4)" for A4 pages; its whole output is shown
        // on failure.
        QVERIFY2(info.out.contains("(A4)"), info.out.constData());
    }

    void export_to_unwritable_path_reports_failure() {
        ui::testing::DialogScript dialogs;
        QWidget page;
        ui::ReportOutput output(&page);
        QSignalSpy done(&output, &ui::ReportOutput::finished);
        TempEnv env;
        // A plain file takes the place of the folder, so writing the PDF below it cannot succeed.
        write_file(env.root() + "/not-a-folder", "x");
        output.export_pdf(sheet("x"), env.root() + "/not-a-folder/x.pdf");
        QVERIFY(wait_finished(done));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        // Only the fixed first line is checked; whatever follows the newline may vary.
        QVERIFY(dialogs.texts("critical").value(0).startsWith("Impossible d'enregistrer le fichier PDF.\n"));
    }

    void print_hands_temp_file_to_print_command_then_removes_it() {
        ui::testing::DialogScript dialogs;
        // The recorder captures each path handed to the print command, together with the bytes of
        // that file.
        print_testing::Recorder printer;
        QWidget page;
        ui::ReportOutput output(&page);
        // A 200 ms removal delay keeps the wait for deletion well inside the 5 s bound below.
        output.set_temp_removal_delay_ms(200);
        QSignalSpy done(&output, &ui::ReportOutput::finished);
        output.print(sheet("<p>Impression test</p>"));
        QVERIFY(wait_finished(done));
        QCOMPARE(printer.paths.size(), 1);
        const QString printed = printer.paths[0];
        QVERIFY(printed.endsWith(".pdf"));
        // Every PDF file begins with "%PDF", so the file was fully rendered before it was handed
        // over.
        QVERIFY(printer.contents[0].startsWith("%PDF"));
        QCOMPARE(dialogs.texts("information"),
                 QStringList{"Impression lancée via le système. Le fichier temporaire sera supprimé après."});
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(printed), 5000);
    }

    void failing_print_command_falls_back_to_dialog_and_cancel_removes_temp() {
        ui::testing::DialogScript dialogs;
        print_testing::Recorder printer;
        // fail_with makes the print command fail with this message, which the warning below quotes
        // between its fixed lines.
        printer.fail_with("pas d'imprimante");
        QWidget page;
        ui::ReportOutput output(&page);
        QSignalSpy done(&output, &ui::ReportOutput::finished);
        // The scripted Cancel answers the print dialog that follows the failure, so the job ends
        // with finished(false).
        dialogs.answer(QMessageBox::Cancel);  // the print dialog
        output.print(sheet("<p>x</p>"));
        QVERIFY(wait_finished(done));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(dialogs.texts("warning"),
                 QStringList{"Échec de l'impression Windows.\npas d'imprimante\n\nOn va utiliser la boîte de dialogue d'impression."});
        QCOMPARE(printer.paths.size(), 1);
        // Even after the cancel, the temporary PDF that was handed to the failing command has been
        // removed.
        QVERIFY(!QFile::exists(printer.paths[0]));
    }

    void export_waits_before_rendering_and_errors_fill_their_text() {
        TempEnv env;
        ui::testing::DialogScript dialogs;
        QWidget page;
        ui::ReportOutput output(&page);
        // With a 400 ms wait set, the time from export_pdf to finished must reach at least 400 ms,
        // as checked below.
        output.set_export_wait_ms(400);
        output.set_zoom(1.5);
        output.set_orientation(QPageLayout::Landscape);
        QSignalSpy done(&output, &ui::ReportOutput::finished);
        QElapsedTimer elapsed;
        elapsed.start();
        output.export_pdf(sheet("<p>Attente</p>"), env.root() + "/attente.pdf");
        // The temporary view exists as soon as export_pdf returns, and it already carries the 1.5
        // zoom.
        QVERIFY(output.temp_view());
        QCOMPARE(output.temp_view()->zoomFactor(), 1.5);
        QVERIFY(wait_finished(done));
        QVERIFY(elapsed.elapsed() >= 400);
        QVERIFY(done.at(0).at(0).toBool());
        // The landscape orientation must show in the page sizes read back from the file: a single
        // landscape A4 page.
        QCOMPARE(pdf_pages(env.root() + "/attente.pdf").sizes, QStringList{"landscape A4"});

        // A text holding %1 takes the error in its place.
        write_file(env.root() + "/not-a-folder", "x");
        ui::ReportTexts texts;
        texts.export_failed = QStringLiteral("Erreur lors de l'enregistrement du PDF : %1");
        output.set_export_wait_ms(0);
        output.export_pdf(sheet("x"), env.root() + "/not-a-folder/x.pdf", texts);
        // This export raises the second finished signal, hence count > 1; the first signal is
        // still in the spy.
        QVERIFY(QTest::qWaitFor([&done] { return done.count() > 1; }, 60000));
        const QString error = dialogs.texts("critical").value(0);
        // The fixed prefix is 41 characters, so size > 45 requires at least five more, the error
        // placed where %1 stood.
        QVERIFY2(error.startsWith("Erreur lors de l'enregistrement du PDF : ") && !error.contains("%1")
                     && error.size() > 45,
                 qPrintable(error));
    }

    void print_turns_the_pages_first_when_asked() {
        TempEnv env;
        ui::testing::DialogScript dialogs;
        print_testing::Recorder printer;
        QWidget page;
        ui::ReportOutput output(&page);
        output.set_temp_removal_delay_ms(100);
        QSignalSpy done(&output, &ui::ReportOutput::finished);
        ui::ReportTexts texts;
        // With print_started empty, the prints below must show no dialog at all, as checked after
        // the loop.
        texts.print_started.clear();
        int prints = 0;
        // Each pass prints a two-page sheet, since the div forces a page break. It waits for its
        // own finished signal before the next pass, so recorder entries 0 and 1 match rotations 90
        // and 0.
        for (int rotation : {90, 0}) {
            output.set_print_rotation(rotation);
            output.print(sheet("<p>Page tournée</p><div style='page-break-before: always'>2</div>"), texts);
            ++prints;
            QVERIFY(QTest::qWaitFor([&] { return done.count() == prints; }, 60000));
        }
        QCOMPARE(printer.paths.size(), 2);
        QVERIFY(dialogs.shown().isEmpty());
        for (int i = 0; i < 2; ++i) {
            const QString copy = env.root() + QString("/copy%1.pdf").arg(i);
            write_file(copy, printer.contents.at(i));
            // Both pages of the first print carry rotation 90, and both pages of the second carry
            // 0.
            QCOMPARE(pdf_pages(copy).rotations, (i == 0 ? QList<int>{90, 90} : QList<int>{0, 0}));
        }

        // Pages that cannot be turned are told in a warning, then printed as rendered.
        output.set_print_rotation(45);
        output.print(sheet("<p>x</p>"), texts);
        QVERIFY(QTest::qWaitFor([&] { return done.count() == 3; }, 60000));
        // The third print still reports success; it is the third finished signal.
        QVERIFY(done.at(2).at(0).toBool());
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().title, QString("Avertissement"));
        QVERIFY(dialogs.texts("warning").first().startsWith("Erreur lors de la rotation des pages : "));
        QCOMPARE(printer.paths.size(), 3);
        const QString copy = env.root() + "/copy_unturned.pdf";
        write_file(copy, printer.contents.at(2));
        // The single page keeps rotation 0, printed as rendered.
        QCOMPARE(pdf_pages(copy).rotations, QList<int>{0});
    }
};

CUIVRANE_GUI_TEST_MAIN(ReportOutputTest)
#include "test_report_output.moc"
