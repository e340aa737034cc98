// The technical sheets page through its widgets: catalogue, editor with live
// costing, steps and photos, save and delete read back by the sqlite3 CLI,
// the A4 document read by pdftotext, pdfinfo and pdfimages, and a database
// held by another process during a save.
#include "support/gui/gui_test_main.h"
#include "support/gui/page_fixture.h"
#include "support/gui/window_fixture.h"
#include "support/process_util.h"
#include "tabs/recipes/fiches_store.h"
#include "tabs/recipes/tab_fiches_techniques.h"
#include "tabs/recipes/tab_fiches_techniques_widgets.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBox>
#include <sqlite3.h>

using namespace cuivrane;
using namespace cuivrane::fiches;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Fixed moment for the dated fixture; the PDF's "Édité le" line is checked against its day.
const QDateTime kNow(QDate(2026, 3, 2), QTime(14, 30, 5));

QString db() { return get_db_path(); }
// Runs a statement through the sqlite3 CLI on the test database. Rows come back separated by
// newlines and columns by '|', as the expected strings show.
QString sql(const QString& statement) { return sqlite3_text(db(), statement); }

// Creates the parent folders first. A failed save only warns and still returns the path.
QString make_jpeg(const QString& path, const QColor& color, const QSize& size = QSize(320, 240)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path, "JPG")) qWarning("cannot write %s", qPrintable(path));
    return path;
}

// Page 0 means the whole document; otherwise -f and -l restrict the output to one page. "-" sends
// the text to standard output.
QString pdf_text(const QString& path, int page = 0) {
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << "-layout" << path << "-";
    return QString::fromUtf8(run_command("pdftotext", args).out);
}

// Returns 0 when no "Pages:" line is found, because the empty capture converts to 0.
int pdf_pages(const QString& path) {
    const QString info = QString::fromUtf8(run_command("pdfinfo", {path}).out);
    const QRegularExpression re("Pages:\\s+(\\d+)");
    return re.match(info).captured(1).toInt();
}

// Counts only rows of the -list table whose type column reads "image". Header lines and rows of
// other types, such as soft masks, are not counted.
int pdf_image_count(const QString& path) {
    const QStringList lines = QString::fromUtf8(run_command("pdfimages", {"-list", path}).out).split('\n');
    int n = 0;
    for (const QString& l : lines)
        if (l.simplified().split(' ').value(2) == "image") ++n;
    return n;
}

// True while another connection holds a lock that keeps writers out.
bool write_locked(const QString& path) {
    // BEGIN IMMEDIATE asks for the write lock without any busy timeout, so it answers at once with
    // SQLITE_BUSY while another connection holds it. On success the probe rolls back so it leaves
    // no lock behind.
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    return rc == SQLITE_BUSY;
}

struct Fixture : DatedPageFixture<FichesTechniquesTab> {
    Fixture() : DatedPageFixture(kNow) {}

    void open(const QSize& size = QSize(1200, 800)) {
        page = show_page<FichesTechniquesTab>(size);
        QTRY_VERIFY(!count()->text().isEmpty());
    }
    // Advances the test clock after each save, so sheets seeded later carry later times; the
    // newest-first order depends on this.
    qint64 seed(const QString& nom, const QString& type = "Plat", const QString& categorie = QString(),
                const QList<IngredientRow>& rows = {}, int portions = 2) {
        FichesStore store;
        const qint64 id = store.new_fiche();
        FicheData d;
        d.nom = nom;
        d.type = type;
        d.categorie = categorie;
        d.portions = portions;
        store.save_fiche(id, d, rows);
        clock::testing::advance(1000);  // the next one is saved later
        return id;
    }
    QLabel* count() { return w<QLabel>("compteFiches"); }
    QListWidget* cards() { return w<QListWidget>("cartesFiches"); }
    RecipeCardWidget* card(int i) {
        return qobject_cast<RecipeCardWidget*>(cards()->itemWidget(cards()->item(i)));
    }
    QString card_text(int i, const char* label) { return card(i)->findChild<QLabel*>(label)->text(); }
    // Stack index 0 is the catalogue and index 1 is the editor.
    bool editing() { return w<QStackedWidget>("fichesStack")->currentIndex() == 1; }
    void click(const char* name) { w<QPushButton>(name)->click(); }
    void open_card(int i) {
        // A click inside the card opens it. The wait covers the switch to the editor.
        QTest::mouseClick(card(i), Qt::LeftButton, Qt::NoModifier, QPoint(150, 230));
        QTRY_VERIFY(editing());
    }
    QTableWidget* table() { return w<QTableWidget>("ingredients"); }
    // Appends a row with the button, then fills its cells in column order: name, quantity, unit,
    // unit price, price unit, yield %, supplier.
    void add_line(const QStringList& cells) {
        click("ingredientAjouter");
        const int r = table()->rowCount() - 1;
        for (int c = 0; c < cells.size(); ++c) table()->item(r, c)->setText(cells.at(c));
    }
    QListWidget* steps() { return w<StepsEditor>("etapes")->list(); }
    QStringList step_texts() {
        QStringList out;
        for (int i = 0; i < steps()->count(); ++i) out << steps()->item(i)->text();
        return out;
    }
    // The file answer is queued before the click, so the save dialog finds it when it opens.
    QString export_pdf(DialogScript& script, const QString& path) {
        script.answer_file(path);
        click("exporterPdf");
        return path;
    }
};

// A sheet of one line opened in the editor of the main window, in the window
// a 1366 × 768 laptop gives (1200 × 680), beside the side menu folded or
// pinned open.
struct LaptopEditor {
    WindowFixture fx{QSize(1366, 768)};
    std::unique_ptr<MainWindow> window;
    FichesTechniquesTab* page = nullptr;

    // False when the window or the page never came.
    bool open(bool pinned) {
        const QSize size(1200, 680);
        if (pinned) fx.write_settings(R"({"ui_by_user": {"default": {"menu_pinned": true}}})");
        FichesStore store;
        const qint64 id = store.new_fiche();
        FicheData d;
        d.nom = QStringLiteral("Gigot");
        d.portions = 4;
        d.prix_vente_ttc = 120;
        store.save_fiche(id, d, {IngredientRow{"Agneau", 2.5, "kg", 21.9, "kg", 100, "", ""}});
        window = fx.make_window();
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        window->tabs()->setCurrentWidget(window->fiches_techniques_tab());
        page = qobject_cast<FichesTechniquesTab*>(window->built_page("fiches_techniques_tab"));
        if (!page) return false;
        page->_load_fiche(id);
        // The layout is only judged once the window has taken the requested size and has had time
        // to settle.
        if (!QTest::qWaitFor([&] { return window->size() == size; })) return false;
        WindowFixture::settle(150);
        return true;
    }
};

}  // namespace

class FichesTechniquesTabTest : public QObject {
    Q_OBJECT
private slots:
    void main_window_builds_the_page_on_first_view() {
        WindowFixture fx;
        auto window = fx.make_window();
        // The page does not exist until its tab is first made current.
        QVERIFY(!window->built_page("fiches_techniques_tab"));
        window->tabs()->setCurrentWidget(window->fiches_techniques_tab());
        auto* page = qobject_cast<FichesTechniquesTab*>(window->built_page("fiches_techniques_tab"));
        QVERIFY(page);
        QTRY_COMPARE(page->findChild<QLabel*>("compteFiches")->text(),
                     QString("Aucune fiche technique pour le moment. Clique sur “Ajouter une fiche”."));
    }

    // In the window a 1366 × 768 laptop gives (1200 × 680), with the side
    // menu folded or pinned open: the general section shows whole, its three
    // results included, and no section's own scroll area cuts a row in two
    // (a section too high for the window scrolls with the whole accordion).
    void editor_sections_whole_in_a_low_window_data() {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("menu folded") << false;
        QTest::newRow("menu pinned") << true;
    }
    void editor_sections_whole_in_a_low_window() {
        QFETCH(bool, pinned);
        LaptopEditor editor;
        QVERIFY(editor.open(pinned));
        FichesTechniquesTab* page = editor.page;

        // Each result must hold a value other than "—", and its visible region must equal its
        // whole rectangle.
        for (const char* name : {"coutTotal", "margeBrute", "coutPortion"}) {
            auto* result = page->findChild<QLabel*>(name);
            QVERIFY(result && result->text() != "—");
            QTRY_VERIFY2(result->visibleRegion().boundingRect() == result->rect(),
                         qPrintable(QString("%1 is not wholly in view").arg(name)));
        }
        auto* accordion = page->findChild<QToolBox*>("accordeon");
        // Opens each section in turn; no visible scroll area inside the accordion may have a
        // scroll range.
        for (int i = 0; i < accordion->count(); ++i) {
            accordion->setCurrentIndex(i);
            WindowFixture::settle(50);
            // The section's own scroll area and any the accordion wraps it in.
            const auto inner_scrolling = [&] {
                QStringList scrolling;
                for (QScrollArea* area : accordion->findChildren<QScrollArea*>())
                    if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
                        scrolling << QString("%1 by %2 px").arg(area->objectName()).arg(area->verticalScrollBar()->maximum());
                return scrolling;
            };
            QTRY_VERIFY2(inner_scrolling().isEmpty(),
                         qPrintable(QString("section %1 scrolls inside: ").arg(i) + inner_scrolling().join(", ")));
        }
    }

    // Opening a section further down the editor brings it into view: its
    // title in view, and the whole section where the window holds it (in the
    // window a 1366 × 768 laptop gives, beside the side menu pinned open).
    void opening_a_lower_section_brings_it_into_view_data() {
        QTest::addColumn<int>("section");
        QTest::newRow("process") << 2;
        QTest::newRow("photos") << 3;
        QTest::newRow("kitchen") << 4;
    }
    void opening_a_lower_section_brings_it_into_view() {
        QFETCH(int, section);
        LaptopEditor laptop;
        QVERIFY(laptop.open(true));
        FichesTechniquesTab* page = laptop.page;
        auto* accordion = page->findChild<QToolBox*>("accordeon");
        auto* editor = page->findChild<QScrollArea*>("editorScroll");
        QVERIFY(accordion && editor);
        QCOMPARE(accordion->currentIndex(), 0);
        QCOMPARE(editor->verticalScrollBar()->value(), 0);

        // The section's title, as the user clicks it.
        QList<QAbstractButton*> titles;
        // The clickable section titles are the accordion's direct QToolBoxButton children. Sorting
        // them by height matches their indexes to the sections.
        for (QAbstractButton* b : accordion->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->inherits("QToolBoxButton")) titles << b;
        std::sort(titles.begin(), titles.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->y() < b->y(); });
        QCOMPARE(titles.size(), accordion->count());
        QAbstractButton* title = titles.at(section);
        title->click();
        QCOMPARE(accordion->currentIndex(), section);
        // The section as the accordion holds it: the scroll area it wraps it in.
        QWidget* shown = accordion->widget(section);
        while (shown->parentWidget() != accordion) shown = shown->parentWidget();
        const auto wholly_in_view = [](QWidget* w) { return w->visibleRegion().boundingRect() == w->rect(); };
        // Judged on the accordion as it is laid out once the section is open.
        const auto in_view = [&] {
            if (!wholly_in_view(title)) return QString("the title is out of view");
            const int room = editor->viewport()->height();
            if (shown->geometry().bottom() - title->y() < room)
                return wholly_in_view(shown) ? QString() : QString("the section is not wholly in view");
            return shown->visibleRegion().boundingRect().top() == 0 ? QString() : QString("its top is out of view");
        };
        // Checked again after settling, so a view that only passes through the right place fails.
        QTRY_COMPARE(in_view(), QString());
        WindowFixture::settle(50);
        QCOMPARE(in_view(), QString());
        // The user's own scrolling then stays as it is.
        editor->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        WindowFixture::settle(50);
        QCOMPARE(editor->verticalScrollBar()->value(), 0);
    }

    void empty_catalogue() {
        Fixture f;
        f.open();
        QCOMPARE(f.cards()->count(), 0);
        QCOMPARE(f.count()->text(), QString("Aucune fiche technique pour le moment. Clique sur “Ajouter une fiche”."));
    }

    void catalogue_lists_newest_first_and_searches_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        // The search covers name, type and category in any case, accented capitals included. A
        // lone "%" lists all three sheets, the same as an empty search.
        QTest::newRow("all") << "" << QStringList{"Île flottante", "Tarte", "Gigot"};
        QTest::newRow("percent") << "%" << QStringList{"Île flottante", "Tarte", "Gigot"};
        QTest::newRow("type or name") << "dessert" << QStringList{"Île flottante", "Tarte"};
        QTest::newRow("category, any case") << "ROTISSERIE" << QStringList{"Gigot"};
        QTest::newRow("accented capital") << "île" << QStringList{"Île flottante"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void catalogue_lists_newest_first_and_searches() {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        Fixture f;
        // Seeded oldest to newest, so the expected lists run in reverse seeding order.
        f.seed("Gigot", "Plat", "rotisserie");
        f.seed("Tarte", "Dessert");
        f.seed("Île flottante", "Autre", "dessert du jour");
        f.open();
        f.w<QLineEdit>("rechercheFiches")->setText(search);
        QStringList shown;
        for (int i = 0; i < f.cards()->count(); ++i) shown << f.card_text(i, "cardTitle");
        QCOMPARE(shown, names);
        QCOMPARE(f.count()->text(), names.isEmpty()
                                        ? QString("Aucune fiche technique pour le moment. Clique sur “Ajouter une fiche”.")
                                        : QString("%1 fiche(s) trouvée(s).").arg(names.size()));
    }

    void card_shows_badge_name_cost_and_photo() {
        Fixture f;
        // Seventy characters are stored and the card title shows the first sixty.
        const QString longname = QString(70, QChar('a'));
        const qint64 id = f.seed(longname, "Dessert", "<b>Pâtisserie</b>",
                                 {IngredientRow{"Farine", 150, "g", 12, "kg", 100, "", ""}}, 0);
        FichesStore store;
        store.add_photo(id, make_jpeg(f.env.root() + "/in/a.jpg", Qt::red));
        f.open();
        QCOMPARE(f.card_text(0, "cardTitle"), QString(60, QChar('a')));
        QCOMPARE(f.card_text(0, "cardCategory"), QString("<b>Pâtisserie</b>"));
        QCOMPARE(f.card(0)->findChild<QLabel*>("cardCategory")->textFormat(), Qt::PlainText);
        // 150 g at 12 €/kg gives 1.80 €, and the stored 0 portions divide as 1.
        QCOMPARE(f.card_text(0, "cardCost"), QString("Coût / portion : 1.80 €"));  // stored portions 0 count as 1
        QVERIFY(f.card(0)->findChild<QLabel*>("cardBadge")->styleSheet().contains("rgba(180,83,9,0.95)"));  // the dessert amber, dark enough for white
        QVERIFY(!f.card(0)->findChild<QLabel*>("cardImage")->pixmap(Qt::ReturnByValue).isNull());
        // After the photo file is deleted, a blank search lists the cards again and the card falls
        // back to its text.
        QFile::remove(store.get_photos(id).first().path);
        f.w<QLineEdit>("rechercheFiches")->setText(" ");
        QCOMPARE(f.card_text(0, "cardImage"), QString("Aucune photo"));
    }

    void new_sheet_edit_cost_save_and_reload() {
        Fixture f;
        f.open();
        DialogScript script;
        f.click("ajouterFiche");
        QVERIFY(f.editing());
        // A new sheet is stored at once, as "Nouvelle fiche" with 2 portions, before any save.
        const qint64 id = *f.page->current_fiche_id();
        QCOMPARE(sql("SELECT nom, portions FROM fiches_techniques"), QString("Nouvelle fiche|2"));
        // Only the first section starts open (▾); the others start closed (▸).
        QCOMPARE(f.w<QToolBox>("accordeon")->itemText(0), QString("▾  🧾 Informations générales"));
        QVERIFY(f.w<QToolBox>("accordeon")->itemText(1).startsWith("▸  "));

        f.w<QLineEdit>("nom")->setText("  Tarte Tatin ");
        f.w<QComboBox>("type")->setCurrentText("Dessert");
        f.w<QSpinBox>("portions")->setValue(3);
        f.w<QDoubleSpinBox>("prixVente")->setValue(22);
        f.w<QSpinBox>("prepa")->setValue(600);
        f.w<QSpinBox>("cuisson")->setValue(500);
        // 600 plus 500 minutes gives 1100, shown as 999.
        QCOMPARE(f.w<QSpinBox>("total")->value(), 999);
        f.add_line({"Farine", "150", "g", "12", "kg", "50", " Moulin "});
        f.add_line({"Lait", "250", "ml", "1,2", "l", "", ""});
        f.add_line({"Oeufs", "2", "pièce", "10", "kg", "100", ""});
        f.add_line({"", "5", "kg", "100", "kg", "100", ""});  // no name: no cost, not saved
        // Farine costs 0.15 kg × 12 = 1.80, divided by its 50 % yield to 3.60. Lait costs 0.25 l ×
        // 1.2 = 0.30. Oeufs in "pièce" priced per kg add nothing, so the total is 3.90.
        QTRY_COMPARE(f.w<QLabel>("coutTotal")->text(), QString("3.90 €"));
        QCOMPARE(f.w<QLabel>("coutPortion")->text(), QString("1.30 € / portion"));
        // The margin works out VAT at 10 %: 22 / 1.1 = 20.00, minus 3.90, gives 16.10.
        QCOMPARE(f.w<QLabel>("margeBrute")->text(), QString("16.10 € (HT approx)"));
        f.add_line({"Sel", "1", "kg", "1", "kg", "100", ""});
        // Sel adds 1 kg × 1 €/kg = 1.00. Removing its row, index 4, brings the total back to 3.90.
        QTRY_COMPARE(f.w<QLabel>("coutTotal")->text(), QString("4.90 €"));
        f.table()->selectRow(4);
        f.click("ingredientRetirer");
        QCOMPARE(f.table()->rowCount(), 4);
        QTRY_COMPARE(f.w<QLabel>("coutTotal")->text(), QString("3.90 €"));

        // A leading "4- " is stripped and the steps are numbered again from 1.
        f.w<StepsEditor>("etapes")->set_steps({"Éplucher", "4- Cuire"});
        QCOMPARE(f.step_texts(), (QStringList{"1) Éplucher", "2) Cuire"}));

        f.click("enregistrer");
        QCOMPARE(script.texts("information"), QStringList{"Fiche technique enregistrée ✅"});
        const QString where = " FROM fiches_techniques WHERE id = " + QString::number(id);
        // The name is stored trimmed, the total capped at 999, and the steps as a JSON list.
        QCOMPARE(sql("SELECT nom, type, portions, temps_total_min, prix_vente_ttc, etapes" + where),
                 QString("Tarte Tatin|Dessert|3|999|22.0|[\"1) Éplucher\", \"2) Cuire\"]"));
        // The nameless line is not stored. An empty yield is stored as 100, the supplier keeps its
        // spaces, and "1,2" is read as 1.2.
        QCOMPARE(sql("SELECT ingredient, quantite, unite, prix_unitaire, unite_prix, rendement_pct, fournisseur"
                     " FROM fiche_ingredients ORDER BY id"),
                 QString("Farine|150.0|g|12.0|kg|50.0| Moulin \nLait|250.0|ml|1.2|l|100.0|\n"
                         "Oeufs|2.0|pièce|10.0|kg|100.0|"));

        // Edits that are not saved are dropped by "← Retour".
        f.w<QLineEdit>("nom")->setText("Brouillon");
        f.click("retour");
        QTRY_COMPARE(f.count()->text(), QString("1 fiche(s) trouvée(s)."));
        // The card shows the stored cost, 3.90 over 3 portions.
        QCOMPARE(f.card_text(0, "cardCost"), QString("Coût / portion : 1.30 €"));
        f.open_card(0);
        QCOMPARE(f.w<QLineEdit>("nom")->text(), QString("Tarte Tatin"));
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QString("Dessert"));
        QCOMPARE(f.table()->rowCount(), 3);
        QCOMPARE(f.table()->item(1, 3)->text(), QString("1.2"));
        QCOMPARE(f.w<QLabel>("coutTotal")->text(), QString("3.90 €"));
    }

    void refusals_without_a_sheet_data() {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("save") << "_save_fiche" << "information" << "Enregistrer" << "Aucune fiche sélectionnée.";
        QTest::newRow("delete") << "_delete_fiche" << "information" << "Suppression" << "Aucune fiche sélectionnée.";
        QTest::newRow("pdf") << "_export_pdf" << "information" << "PDF" << "Aucune fiche sélectionnée.";
        QTest::newRow("print") << "_print_fiche" << "information" << "Imprimer" << "Aucune fiche sélectionnée.";
        QTest::newRow("photo") << "_add_photo" << "information" << "Photos" << "Crée ou sélectionne une fiche d'abord.";
    }
    void refusals_without_a_sheet() {
        QFETCH(QString, slot);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Fixture f;
        f.open();
        DialogScript script;
        // The slots are invoked by name because their buttons belong to the editor, which is not
        // shown here.
        QVERIFY(QMetaObject::invokeMethod(f.page.get(), slot.toLatin1().constData()));
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, kind);
        QCOMPARE(script.shown().first().title, title);
        QCOMPARE(script.shown().first().text, text);
    }

    void card_of_a_sheet_deleted_elsewhere_lists_again() {
        Fixture f;
        f.seed("Gigot");
        f.open();
        // The row is deleted behind the page's back. Clicking its stale card reloads the list
        // instead of opening the editor.
        sql("DELETE FROM fiches_techniques");
        QTest::mouseClick(f.card(0), Qt::LeftButton, Qt::NoModifier, QPoint(150, 230));
        QTRY_COMPARE(f.cards()->count(), 0);
        QVERIFY(!f.editing());
        QVERIFY(!f.page->current_fiche_id());
    }

    void blank_name_is_refused() {
        Fixture f;
        f.seed("Gigot");
        f.open();
        f.open_card(0);
        DialogScript script;
        f.w<QLineEdit>("nom")->setText("   ");
        f.click("enregistrer");
        QCOMPARE(script.texts("warning"), QStringList{"Le nom de la fiche est obligatoire."});
        // The stored name is untouched after the refusal.
        QCOMPARE(sql("SELECT nom FROM fiches_techniques"), QString("Gigot"));
    }

    void price_edits_are_debounced() {
        Fixture f;
        f.seed("Gigot");
        f.open();
        f.open_card(0);
        // Three quick price changes must give a single recalculation. Its margin is 22 / 1.1 =
        // 20.00 with no lines.
        QSignalSpy spy(f.page.get(), &FichesTechniquesTab::costs_recalculated);
        auto* price = f.w<QDoubleSpinBox>("prixVente");
        price->setValue(10);
        price->setValue(11);
        price->setValue(22);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(f.w<QLabel>("margeBrute")->text(), QString("20.00 € (HT approx)"));
        QTest::qWait(300);  // nothing else is pending
        QCOMPARE(spy.count(), 1);
    }

    void steps_move_and_remove() {
        Fixture f;
        f.seed("Gigot");
        f.open();
        f.open_card(0);
        StepsEditor* editor = f.w<StepsEditor>("etapes");
        // Moving the first step up, or the last step down, changes nothing. The selection follows
        // a step that does move.
        editor->set_steps({"Parer", "Saisir", "Rôtir"});
        f.steps()->setCurrentRow(0);
        f.click("etapeMonter");
        QCOMPARE(f.step_texts(), (QStringList{"1) Parer", "2) Saisir", "3) Rôtir"}));
        f.steps()->setCurrentRow(2);
        f.click("etapeDescendre");
        QCOMPARE(f.step_texts(), (QStringList{"1) Parer", "2) Saisir", "3) Rôtir"}));
        f.click("etapeMonter");
        QCOMPARE(f.step_texts(), (QStringList{"1) Parer", "2) Rôtir", "3) Saisir"}));
        QCOMPARE(f.steps()->currentRow(), 1);
        f.steps()->setCurrentRow(0);
        f.click("etapeSupprimer");
        QCOMPARE(f.step_texts(), (QStringList{"1) Rôtir", "2) Saisir"}));
        f.steps()->item(1)->setText("   ");  // an emptied step keeps its number
        QCOMPARE(f.step_texts(), (QStringList{"1) Rôtir", "2)"}));
        QCOMPARE(editor->get_steps(), (QStringList{"1) Rôtir", "2)"}));
    }

    void loading_starts_from_the_defaults() {
        Fixture f;
        const qint64 odd = f.seed("Cocktail");
        f.seed("Tarte", "Dessert");
        // Values that match no combo entry are written straight to the table.
        sql("UPDATE fiches_techniques SET type = 'Boisson', difficulte = 'Expert' WHERE id = " + QString::number(odd));
        f.open();
        f.open_card(0);  // "Tarte", the newest
        // "Difficile" is set on the first sheet opened. Opening the second one must show the
        // defaults, not that choice or its own stored values.
        f.w<QComboBox>("difficulte")->setCurrentText("Difficile");
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QString("Dessert"));
        f.click("retour");
        QTRY_COMPARE(f.cards()->count(), 2);
        f.open_card(1);
        QCOMPARE(f.w<QLineEdit>("nom")->text(), QString("Cocktail"));
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QString("Plat"));
        QCOMPARE(f.w<QComboBox>("difficulte")->currentText(), QString("Facile"));
    }

    void photos_are_added_and_removed_at_once() {
        Fixture f;
        const qint64 id = f.seed("Gigot");
        f.open();
        f.open_card(0);
        DialogScript script;
        const QString source = make_jpeg(f.env.root() + "/in/a.jpg", Qt::blue);
        // Three photos get order values 0, 1 and 2. After the middle one is removed, the next add
        // gets 3, one past the highest, not the count.
        for (int i = 0; i < 3; ++i) {
            script.answer_file(source);
            f.click("photoAjouter");
        }
        QCOMPARE(script.shown().first().title, QString("Ajouter une photo"));
        QCOMPARE(sql("SELECT group_concat(ordre) FROM fiche_photos WHERE fiche_id = " + QString::number(id)),
                 QString("0,1,2"));
        auto* list = f.w<QListWidget>("photos");
        QCOMPARE(list->count(), 3);
        // List items are labelled with the two-digit order and the stored file name, which starts
        // with "fiche_<id>_".
        QVERIFY(list->item(0)->text().startsWith("00 • fiche_" + QString::number(id) + "_"));
        QVERIFY(!f.w<QLabel>("apercuPhoto")->pixmap(Qt::ReturnByValue).isNull());
        list->setCurrentRow(1);
        const QString removed = list->item(1)->data(Qt::UserRole).toMap().value("path").toString();
        f.click("photoRetirer");
        QVERIFY(!QFileInfo::exists(removed));
        script.answer_file(source);
        f.click("photoAjouter");
        QCOMPARE(sql("SELECT group_concat(ordre) FROM (SELECT ordre FROM fiche_photos ORDER BY ordre)"),
                 QString("0,2,3"));
        QVERIFY(script.texts("warning").isEmpty());

        // A missing file and a file that is no picture, in the preview.
        const QStringList paths = sql("SELECT image_path FROM fiche_photos ORDER BY ordre").split('\n');
        QFile::remove(paths.at(0));
        write_file(paths.at(1), "not a picture");
        f.click("retour");
        QTRY_COMPARE(f.cards()->count(), 1);
        f.open_card(0);
        QCOMPARE(f.w<QLabel>("apercuPhoto")->text(), QString("Fichier introuvable"));
        list->setCurrentRow(1);
        QCOMPARE(f.w<QLabel>("apercuPhoto")->text(), QString("Impossible de charger l'image"));
        // Removing all three leaves the preview's placeholder text.
        for (int i = 0; i < 3; ++i) {
            list->setCurrentRow(0);
            f.click("photoRetirer");
        }
        QCOMPARE(list->count(), 0);
        QCOMPARE(f.w<QLabel>("apercuPhoto")->text(), QString("Aperçu"));
    }

    void delete_asks_first() {
        Fixture f;
        const qint64 id = f.seed("Gigot", "Plat", "", {IngredientRow{"Agneau", 1, "kg", 20, "kg", 100, "", ""}});
        FichesStore store;
        const QString photo = store.add_photo(id, make_jpeg(f.env.root() + "/in/a.jpg", Qt::green));
        f.open();
        f.open_card(0);
        DialogScript script;
        // "No" keeps everything and stays in the editor. "Yes" removes the sheet, its lines, its
        // photo rows and the photo file.
        script.answer(QMessageBox::No);
        f.click("supprimer");
        QCOMPARE(script.shown().first().kind, QString("question"));
        QCOMPARE(script.shown().first().text, QString("Supprimer cette fiche technique (ingrédients + photos inclus) ?"));
        QCOMPARE(sql("SELECT count(*) FROM fiches_techniques"), QString("1"));
        QVERIFY(f.editing());
        script.answer(QMessageBox::Yes);
        f.click("supprimer");
        QCOMPARE(sql("SELECT (SELECT count(*) FROM fiches_techniques) || (SELECT count(*) FROM fiche_ingredients)"
                     " || (SELECT count(*) FROM fiche_photos)"),
                 QString("000"));
        QVERIFY(!QFileInfo::exists(photo));
        QVERIFY(!f.editing());
        QVERIFY(!f.page->current_fiche_id());
        QCOMPARE(f.cards()->count(), 0);
    }

    void pdf_of_the_edited_sheet() {
        Fixture f;
        const qint64 id = f.seed("Tarte", "Dessert", "", {IngredientRow{"Pommes", 1.5, "kg", 3, "kg", 80, "Verger", ""}});
        FichesStore store;
        for (QColor c : {Qt::red, Qt::green, Qt::blue})
            store.add_photo(id, make_jpeg(f.env.root() + "/in/" + c.name() + ".jpg", c, QSize(1600, 1200)));
        f.open();
        f.open_card(0);
        // The markup is printed as literal text. In the proposed file name each run of other
        // characters becomes one underscore: " <" and ">&</" and ">" give "Tarte_Tatin_b_b_".
        f.w<QLineEdit>("nom")->setText("Tarte Tatin <b>&</b>");  // not saved: printed as edited
        f.w<StepsEditor>("etapes")->set_steps({"Caraméliser", "Cuire"});
        f.w<QPlainTextEdit>("dressage")->setPlainText("Tiède\navec crème");
        DialogScript script;
        QDir().mkpath(f.env.root() + "/out");
        // The chosen path has no extension, so ".pdf" is appended.
        const QString out = f.export_pdf(script, f.env.root() + "/out/Menu");
        QCOMPARE(script.shown().first().kind, QString("save"));
        QCOMPARE(script.shown().first().title, QString("Exporter en PDF"));
        QCOMPARE(script.shown().first().text, QString("fiche_%1_Tarte_Tatin_b_b_.pdf").arg(id));
        QVERIFY(script.texts("warning").isEmpty());
        QCOMPARE(script.texts("information"), QStringList{"PDF créé ✅\n" + out + ".pdf"});

        const QString pdf = out + ".pdf";
        QVERIFY(QString::fromUtf8(run_command("pdfinfo", {pdf}).out).contains("(A4)"));
        const QString text = pdf_text(pdf);
        for (const char* s : {"Tarte Tatin <b>&</b>", "Ingrédients", "Procédé", "Dressage", "Infos cuisine / HACCP",
                              "Pommes", "Verger", "1) Caraméliser", "2) Cuire", "avec crème", "Édité le 2026-03-02",
                              "GÉNÉRÉE PAR L'APPLICATION CUIVRANE", "Photos"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // When FICHE_PDF_KEEP is set, the PDF is copied to that path for inspection.
        if (qEnvironmentVariableIsSet("FICHE_PDF_KEEP")) QFile::copy(out + ".pdf", qEnvironmentVariable("FICHE_PDF_KEEP"));
        QCOMPARE(pdf_image_count(pdf), 3);  // the header photo and two in the gallery
        // Hidden files are listed as well, so a leftover temporary file would fail the check.
        QCOMPARE(QDir(f.env.root() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{"Menu.pdf"});

        // The title is laid out at the printer's resolution: about 22 points high.
        const QString bbox = QString::fromUtf8(run_command("pdftotext", {"-bbox", pdf, "-"}).out);
        // Finds the word "Tatin" in the bounding-box output; its height is yMax minus yMin.
        const QRegularExpression word("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Tatin<");
        const QRegularExpressionMatch m = word.match(bbox);
        QVERIFY(m.hasMatch());
        const double height = m.captured(2).toDouble() - m.captured(1).toDouble();
        QVERIFY2(height > 18 && height < 34, qPrintable(QString::number(height)));
    }

    void long_sheet_has_a_footer_on_every_page() {
        Fixture f;
        QList<IngredientRow> rows;
        // Seventy lines force more than one page. Every page must carry the footer and its own
        // "p/total" number.
        for (int i = 0; i < 70; ++i) rows << IngredientRow{QStringLiteral("Ingrédient %1").arg(i), 10, "g", 1, "kg", 100, "", ""};
        f.seed("Buffet", "Plat", "", rows);
        f.open();
        f.open_card(0);
        DialogScript script;
        const QString pdf = f.export_pdf(script, f.env.root() + "/long.pdf");
        const int pages = pdf_pages(pdf);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        for (int p = 1; p <= pages; ++p) {
            const QString text = pdf_text(pdf, p);
            QVERIFY(text.contains("GÉNÉRÉE PAR L'APPLICATION CUIVRANE"));
            QVERIFY2(text.contains(QStringLiteral("%1/%2").arg(p).arg(pages)), qPrintable(text.right(200)));
        }
        QVERIFY(pdf_text(pdf).contains("Ingrédient 69"));
    }

    void photo_in_an_odd_folder_is_printed() {
        Fixture f;
        const qint64 id = f.seed("Gigot");
        // The folder name holds '#', "%20", quotes and a space. The row is inserted directly, with
        // single quotes doubled for SQL.
        const QString photo = make_jpeg(f.env.root() + "/ph#o%20to's \"x\"/a b.jpg", Qt::yellow);
        sql(QStringLiteral("INSERT INTO fiche_photos (fiche_id, image_path, caption, ordre, created_at)"
                           " VALUES (%1, '%2', '', 0, 'now')").arg(id).arg(QString(photo).replace("'", "''")));
        f.open();
        f.open_card(0);
        DialogScript script;
        const QString pdf = f.export_pdf(script, f.env.root() + "/odd.pdf");
        QCOMPARE(script.texts("information").size(), 1);
        QCOMPARE(pdf_image_count(pdf), 1);
        QVERIFY(!pdf_text(pdf).contains("Aucune photo"));
    }

    void failed_pdf_is_not_reported_as_created() {
        Fixture f;
        f.seed("Gigot");
        f.open();
        f.open_card(0);
        DialogScript script;
        // The folder does not exist, so the only box is a warning and no success is reported.
        f.export_pdf(script, f.env.root() + "/no/such/folder/x.pdf");
        QVERIFY(script.texts("information").isEmpty());
        QCOMPARE(script.texts("warning").size(), 1);
        QVERIFY(script.texts("warning").first().startsWith("Erreur PDF : "));
        QCOMPARE(script.shown().last().title, QString("PDF"));
    }

    void print_goes_through_the_print_dialog() {
        Fixture f;
        f.seed("Gigot");
        f.open();
        f.open_card(0);
        DialogScript script;
        // Cancelling the print dialog shows that one box and nothing else.
        script.answer(QMessageBox::Cancel);
        f.click("imprimer");
        QCOMPARE(script.shown().size(), 1);

        const QString out = f.env.root() + "/printed.pdf";
        f.w<QLineEdit>("nom")->setText("Gigot de sept heures");
        script.clear();
        script.answer(QMessageBox::Ok);
        // Printing to a file gives a PDF that carries the unsaved name and the numbered footer.
        script.answer_print_to_file(out);
        f.click("imprimer");
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, QString("print"));
        QCOMPARE(script.shown().first().title, QString("Imprimer la fiche technique"));
        const QString text = pdf_text(out);
        QVERIFY(text.contains("Gigot de sept heures"));
        QVERIFY(text.contains("GÉNÉRÉE PAR L'APPLICATION CUIVRANE"));
        QVERIFY(text.contains(QStringLiteral("1/%1").arg(pdf_pages(out))));
    }

    void locked_database_during_a_save_keeps_the_edits() {
        Fixture f;
        f.seed("Gigot");
        f.open();
        f.open_card(0);
        f.w<QLineEdit>("nom")->setText("Gigot rôti");
        f.add_line({"Ail", "20", "g", "8", "kg", "100", ""});

        QProcess holder;
        // A separate sqlite3 shell takes an exclusive transaction and keeps it open until told to
        // roll back.
        holder.start("sqlite3", {db()});
        QVERIFY(holder.waitForStarted());
        // The shell waits out our own probes of the lock instead of failing its BEGIN.
        holder.write(".timeout 10000\nBEGIN EXCLUSIVE;\nINSERT INTO fiches_techniques (nom, created_at, updated_at)"
                     " VALUES ('verrou', 'x', 'x');\n");
        // The save is attempted only once the probe sees writers locked out.
        QTRY_VERIFY_WITH_TIMEOUT(write_locked(db()), 10000);

        DialogScript script;
        // The failed save shows one critical box and leaves the editor with its unsaved name and
        // line.
        f.click("enregistrer");
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, QString("critical"));
        QCOMPARE(script.shown().first().title, QString("Enregistrer"));
        QVERIFY(script.shown().first().text.startsWith("Erreur base de données : "));
        QVERIFY(f.editing());
        QCOMPARE(f.w<QLineEdit>("nom")->text(), QString("Gigot rôti"));
        QCOMPARE(f.table()->rowCount(), 1);

        // The rollback also drops the 'verrou' row, so after the second save only "Gigot rôti" is
        // stored.
        holder.write("ROLLBACK;\n.quit\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        script.clear();
        f.click("enregistrer");
        QCOMPARE(script.texts("information"), QStringList{"Fiche technique enregistrée ✅"});
        QCOMPARE(sql("SELECT nom FROM fiches_techniques"), QString("Gigot rôti"));
        QCOMPARE(sql("SELECT ingredient FROM fiche_ingredients"), QString("Ail"));
    }

    void fill_in_hook_is_tied_to_the_open_sheet() {
        Fixture f;
        DialogScript script;  // the fill-in answers "IA non configurée" in a box
        const qint64 other = f.seed("Autre fiche");
        f.seed("Gigot");
        f.open();
        f.open_card(0);
        const qint64 id = *f.page->current_fiche_id();
        // The request signal carries the id of the sheet that is open.
        QSignalSpy asked(f.page.get(), &FichesTechniquesTab::ai_fill_requested);
        f.click("remplissageIA");
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().toLongLong(), id);

        FicheFill fill;
        fill.type = "plat principal";  // no entry of the choice: unchanged
        fill.difficulte = "Moyen";
        fill.temps_prepa_min = 1500;
        fill.etapes = QStringList{"Parer", "  ", "Rôtir"};
        fill.ingredients = QList<IngredientRow>{IngredientRow{"Agneau", 1, "kg", 20, "kg", 0, "", ""}};
        // A fill for another sheet returns false and changes nothing. The same fill for the open
        // sheet is applied.
        QVERIFY(!f.page->fill_editor(other, fill));
        QCOMPARE(f.w<QComboBox>("difficulte")->currentText(), QString("Facile"));
        QVERIFY(f.page->fill_editor(id, fill));
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QString("Plat"));
        QCOMPARE(f.w<QComboBox>("difficulte")->currentText(), QString("Moyen"));
        QCOMPARE(f.w<QSpinBox>("total")->value(), 999);
        QCOMPARE(f.step_texts(), (QStringList{"1) Parer", "2) Rôtir"}));
        QCOMPARE(f.table()->item(0, 5)->text(), QString("0.01"));
        // The "Agneau" line's yield of 0 becomes 0.01 %: 1 kg × 20 €/kg / 0.0001 = 200000.
        QTRY_COMPARE(f.w<QLabel>("coutTotal")->text(), QString("200000.00 €"));
        QCOMPARE(sql("SELECT count(*) FROM fiche_ingredients"), QString("0"));  // nothing stored
        f.click("retour");
        // Once the editor is closed, no fill is accepted, even for the same id.
        QVERIFY(!f.page->fill_editor(id, fill));
    }
};

CUIVRANE_GUI_TEST_MAIN(FichesTechniquesTabTest)
#include "test_fiches_techniques_tab.moc"
