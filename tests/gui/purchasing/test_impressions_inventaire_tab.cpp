// The inventory print and export page through its widgets: the preview and
// its controls, the PDF read back by pdftotext and pdfinfo in both
// orientations, the CSV and workbook written through the save dialog, and
// the print handed to the print command.
#include "base/db_init.h"
#include "platform/print_file.h"
#include "base/settings_manager.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/pdf_info.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/inventaire_store.h"
#include "tabs/purchasing/tab_impressions_inventaire.h"
#include "ui/dialogs.h"
#include "ui/page_services.h"
#include "ui/report_output.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace cuivrane;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Each call inserts a fresh 'Épicerie' category row and files the line under that new id with no
// supplier. Two calls therefore leave two categories with the same name. The year is always 2025
// and the month defaults to 3.
void line(const QString& produit, double q, double p, int month = 3) {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    db.run("INSERT INTO categorie (nom) VALUES ('Épicerie')");
    add_line(InventaireValues{produit, q, p, db.last_insert_id(), NO_REF}, 2025, month);
}

// With the clock at 15 March 2025 the page opens on March 2025. The two lines give the figures the
// checks rely on: Sel is 4 × 12 = 48 and the markup-named line is 3.2 × 1 = 3.2, so the total is
// 51.20, in "$".
struct Fixture {
    TempEnv env;
    std::unique_ptr<ImpressionsInventaireTab> page;
    Fixture() {
        clock::testing::set(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        Settings s = load_settings();
        s["devise"] = "$";
        save_settings(s);
        line("Sel", 4, 12);
        line("<b>gras</b>", 3.2, 1);
    }
    // The page goes first, while the clock is still frozen and before the TempEnv member is torn
    // down.
    ~Fixture() {
        page.reset();
        clock::testing::clear();
    }
    ImpressionsInventaireTab* open() {
        // Each call builds a new page and destroys any page that an earlier call made.
        page = std::make_unique<ImpressionsInventaireTab>();
        page->resize(1000, 800);
        // Shown without a native window: the offscreen platform has no OpenGL for a web view.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        return page.get();
    }
    template <class T>
    T* w(const char* name) { return find_child<T>(page.get(), name); }
    // Clicks and waits for the report output's outcome.
    bool click_and_wait(const char* button) {
        // The spy exists before the click, so a finished signal emitted during the click itself is
        // counted. Otherwise it waits up to 30 s, and a timeout makes this return false.
        QSignalSpy done(page->report_output(), &ui::ReportOutput::finished);
        w<QPushButton>(button)->click();
        return done.count() > 0 || done.wait(30000);
    }
};

}  // namespace

class ImpressionsInventaireTabTest : public QObject {
    Q_OBJECT
private slots:
    void preview_follows_controls_and_data() {
        Fixture f;
        ImpressionsInventaireTab* page = f.open();
        // The month selected at opening is the frozen clock's March.
        QCOMPARE(page->month(), 3);
        QCOMPARE(f.w<QSpinBox>("annee")->value(), 2025);
        QVERIFY(page->preview_html().contains("<h2>Inventaire de Mars 2025</h2>"));
        // 48 is Sel's 4 × 12.
        QVERIFY(page->preview_html().contains("48 $"));
        QVERIFY(page->preview_html().contains("size: A4 portrait"));

        f.w<QComboBox>("orientation")->setCurrentText("Paysage");
        QCOMPARE(page->orientation(), QString("Paysage"));
        QVERIFY(page->preview_html().contains("size: A4 landscape"));

        // The month list counts from 0, so index 3 is April, which has no lines yet.
        f.w<QComboBox>("mois")->setCurrentIndex(3);
        QVERIFY(page->preview_html().contains("Inventaire de Avril 2025"));
        // Product names show in capitals, so "SEL" here would mean March's line reached the April
        // preview.
        QVERIFY(!page->preview_html().contains("SEL"));

        // The inventory changed elsewhere shows at the next showing.
        page->hide();
        // Poivre goes into April, the month now selected: 1 × 5 = 5.
        line("Poivre", 1, 5, 4);
        QVERIFY(!page->preview_html().contains("POIVRE"));
        page->show();
        QVERIFY(page->preview_html().contains("POIVRE"));

        // A currency change after refresh_ui_texts.
        Settings s = load_settings();
        s["devise"] = "CHF";
        save_settings(s);
        auto* translatable = qobject_cast<TranslatablePage*>(page);  // as the window reaches it
        QVERIFY(translatable);
        translatable->refresh_ui_texts();
        // The 5 is Poivre's 1 × 5, now shown in the new currency.
        QVERIFY(page->preview_html().contains("5 CHF"));

        // Zoom: steps of 0.1, never below 0.2.
        for (int i = 0; i < 20; ++i) f.w<QPushButton>("zoom_out_button")->click();
        QVERIFY(qAbs(page->zoom() - 0.2) < 1e-9);
        f.w<QPushButton>("zoom_in_button")->click();
        QVERIFY(qAbs(page->zoom() - 0.3) < 1e-9);

        // The preview really shows the report, its markup as text, and runs no scripts.
        QSignalSpy loaded(page->preview(), &QWebEngineView::loadFinished);
        f.w<QComboBox>("mois")->setCurrentIndex(2);
        QVERIFY(loaded.count() > 0 || loaded.wait(15000));
        QString shown;
        // toPlainText answers later through a callback, hence the QTRY wait on the captured
        // string.
        page->preview()->page()->toPlainText([&](const QString& text) { shown = text; });
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        // The name "<b>gras</b>" must appear as literal capitalised text, not rendered as bold.
        QVERIFY2(shown.contains("<B>GRAS</B>"), qPrintable(shown));
        QVERIFY(!page->preview()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
        // The page buttons are only clicked; no outcome is checked.
        f.w<QPushButton>("page_next_button")->click();
        f.w<QPushButton>("page_previous_button")->click();
    }

    void pdf_reads_back() {
        // The whole run, fixture included, repeats once per orientation. The second string is how
        // pdf_pages reports the first page's size.
        for (const auto& [orientation, size] : {std::pair<QString, QString>{"Portrait", "portrait A4"},
                                               std::pair<QString, QString>{"Paysage", "landscape A4"}}) {
            Fixture f;
            f.open();
            f.w<QComboBox>("orientation")->setCurrentText(orientation);
            DialogScript dialogs;
            const QString path = f.env.root() + "/inventaire.pdf";
            // The scripted save dialog returns this path.
            dialogs.answer_file(path);
            QVERIFY(f.click_and_wait("export_pdf_button"));
            // The first dialog shown is the save dialog, and the name it offers carries the month
            // and year.
            QCOMPARE(dialogs.shown().value(0).title, QString("Exporter PDF"));
            QVERIFY(dialogs.shown().value(0).text.endsWith("/inventaire_Mars_2025.pdf"));
            QCOMPARE(dialogs.texts("information"), QStringList{"Exportation vers PDF réussie."});
            const QString text = pdf_text(path);
            // "51,20 $" is the total 48 + 3.2, and the capitalised markup shows the name went into
            // the PDF as text.
            for (const char* expected : {"Inventaire de Mars 2025", "<B>GRAS</B>", "Total HT de l'inventaire :",
                                         "48 $", "51,20 $", "Générée par l'application CUIVRANE"})
                QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
            // value(0) yields an empty string when the PDF has no pages, so the compare fails
            // instead of crashing.
            QCOMPARE(pdf_pages(path).sizes.value(0), size);
        }
    }

    void csv_and_workbook_through_the_save_dialog() {
        Fixture f;
        f.open();
        DialogScript dialogs;
        // Cancelled: nothing written, nothing said.
        f.w<QPushButton>("export_csv_button")->click();
        QCOMPARE(dialogs.shown().value(0).title, QString("Exporter CSV"));
        QVERIFY(dialogs.shown().value(0).text.endsWith("/inventaire_Mars_2025.csv"));
        // Only the save dialog appeared, with no success or error message after it.
        QCOMPARE(dialogs.shown().size(), 1);

        dialogs.clear();
        const QString csv = f.env.root() + "/mars.csv";
        dialogs.answer_file(csv);
        f.w<QPushButton>("export_csv_button")->click();
        QCOMPARE(dialogs.texts("information"), QStringList{"Export CSV réussi : " + csv});
        // The columns are supplier, product, category, quantity, unit price, total and currency,
        // separated by semicolons.
        QVERIFY(read_file(csv).contains("Aucun fournisseur;Sel;Épicerie;4;12;48;$\n"));

        dialogs.clear();
        const QString xlsx = f.env.root() + "/annee.xlsx";
        dialogs.answer_file(xlsx);
        // The workbook covers the whole year, so the name it offers carries only 2025.
        f.w<QPushButton>("export_excel_button")->click();
        QCOMPARE(dialogs.shown().value(0).title, QString("Exporter Excel"));
        QVERIFY(dialogs.shown().value(0).text.endsWith("/inventaire_2025.xlsx"));
        QCOMPARE(dialogs.texts("information"), QStringList{"Exportation Excel de l'année 2025 réussie."});
        // openpyxl, run through Python, prints the sheet names; they must be the twelve months in
        // order.
        const CommandResult r = run_python("import openpyxl, sys\nprint(','.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))",
                                           {xlsx});
        QCOMPARE(QString::fromUtf8(r.out).trimmed(),
                 QString("Janvier,Février,Mars,Avril,Mai,Juin,Juillet,Août,Septembre,Octobre,Novembre,Décembre"));

        // A folder that cannot exist (a file stands in its place): the error, no success.
        write_file(f.env.root() + "/fichier", "x");
        dialogs.clear();
        dialogs.answer_file(f.env.root() + "/fichier/mars.csv");
        f.w<QPushButton>("export_csv_button")->click();
        // Exactly one error box and no success message.
        QCOMPARE(dialogs.texts("critical").size(), 1);
        QVERIFY(dialogs.texts("critical").value(0).startsWith("Erreur lors de l'export CSV : "));
        QVERIFY(dialogs.texts("information").isEmpty());
    }

    void print_goes_to_the_print_command() {
        Fixture f;
        f.open();
        {
            // The recorder takes what goes to the print command, for the length of this block.
            print_testing::Recorder printer;
            DialogScript dialogs;
            QVERIFY(f.click_and_wait("print_button"));
            QCOMPARE(printer.contents.size(), 1);
            // pdftotext reads the recorded PDF from standard input ("-") and writes its text to
            // standard output ("-").
            const QString text = QString::fromUtf8(run_command("pdftotext", {"-", "-"}, printer.contents[0]).out);
            QVERIFY2(text.contains("Inventaire de Mars 2025"), qPrintable(text));
            QVERIFY(dialogs.shown().isEmpty());  // no message once the command took the file
        }
        {
            print_testing::Recorder printer;
            // The print command now fails with this message, which the error box must quote after
            // its prefix.
            printer.fail_with("imprimante absente");
            DialogScript dialogs;
            QVERIFY(f.click_and_wait("print_button"));
            QCOMPARE(dialogs.texts("critical"), QStringList{"Erreur lors de l'impression via PDF : imprimante absente"});
            QVERIFY(dialogs.texts("print").isEmpty());  // no print dialog instead
            // The temporary PDF handed to the command no longer exists once printing has failed.
            QVERIFY(!QFile::exists(printer.paths.value(0)));
        }
    }
};

CUIVRANE_GUI_TEST_MAIN(ImpressionsInventaireTabTest)
#include "test_impressions_inventaire_tab.moc"
