// The recipe dialog on its own: the text follows the persons field, record
// text stays plain, and printing goes through the print seam into a PDF that
// pdftotext reads back.
#include "support/gui/gui_test_main.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/recipes/recipe_dialog.h"
#include "ui/dialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace cuivrane;
using namespace cuivrane::ai_recipes;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Base portions are 4. The markup in the title and in one tag checks that record text is never
// read as HTML. The amount "1/2" is a string, so the tests expect it to stay unscaled.
const char* const kRecipe = R"({
    "title": "<b>Tarte</b> aux pommes", "portions": 4,
    "times": {"prep_min": 20, "cook_min": 25, "total_min": 45},
    "ingredients": [{"name": "Farine", "amount": 120, "unit": "g"},
                    {"name": "Citron", "amount": "1/2", "unit": "pcs"}],
    "steps": ["Étaler la pâte.", "Cuire 25 min."], "tips": ["Préparer la veille."],
    "allergens": ["gluten"], "tags": ["dessert", "<i>automne</i>"]})";

template <class T>
T* child(QWidget* parent, const char* name) {
    // A missing widget aborts the whole run through qFatal, so callers can dereference the result
    // without a null check.
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w) qFatal("missing widget %s", name);
    return w;
}

QString pdf_text(const QString& path) {
    // Runs pdftotext with layout kept and output sent to stdout ("-"), then decodes that output as
    // UTF-8; the pdftotext tool must be on PATH.
    return QString::fromUtf8(run_command("pdftotext", {"-layout", path, "-"}).out);
}

}  // namespace

class RecipeDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Amounts are scaled by persons over base. Farine 120 g becomes 120 × 10 / 4 = 300 g at 10
    // persons and 120 × 3 / 4 = 90 g at 3, while the string amount "1/2" is left as written.
    void persons_field_scales_the_text() {
        RecipeDialog dialog(Json::parse(kRecipe), 0, false, QString());
        auto* text = child<QPlainTextEdit>(&dialog, "recipeText");
        auto* persons = child<QSpinBox>(&dialog, "recipePersons");
        QCOMPARE(persons->value(), 4);
        QCOMPARE(persons->minimum(), 1);
        QCOMPARE(persons->maximum(), 200);
        QVERIFY(text->toPlainText().startsWith("Portions: 4 (base 4)\n\nIngrédients\n- Farine — 120 g\n"));
        persons->setValue(10);
        QVERIFY(text->toPlainText().startsWith("Portions: 10 (base 4)\n\nIngrédients\n- Farine — 300 g\n"
                                               "- Citron — 1/2 pcs\n"));
        persons->setValue(3);
        QVERIFY(text->toPlainText().contains("- Farine — 90 g\n"));
        QVERIFY(text->isReadOnly());
    }

    void record_text_shows_as_written() {
        RecipeDialog dialog(Json::parse(kRecipe), 0, false, QString());
        // The window title and the plain-text title label show the markup characters literally.
        QCOMPARE(dialog.windowTitle(), QString("<b>Tarte</b> aux pommes"));
        auto* title = child<QLabel>(&dialog, "pageTitle");
        QCOMPARE(title->text(), QString("<b>Tarte</b> aux pommes"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        auto* details = child<QLabel>(&dialog, "mutedLabel");
        // The details label joins its lines with <br>, so the tags arrive escaped as entities and
        // the rich-text label displays them as typed.
        QCOMPARE(details->text(), QString("dessert • &lt;i&gt;automne&lt;/i&gt;<br>Portions: 4<br>"
                                          "Préparation: 20 min • Cuisson: 25 min • Total: 45 min<br>Allergènes: gluten"));
        QCOMPARE(child<QLabel>(&dialog, "recipePhoto")->text(), QString("Image"));
        QCOMPARE(dialog.size(), QSize(1060, 860));
    }

    void buttons_follow_the_kind_of_recipe() {
        // With arguments 2 and false the dialog offers saving and no favorite button; with -1,
        // true and a key it offers favorite buttons and no save.
        RecipeDialog generated(Json::parse(kRecipe), 2, false, QString());
        QVERIFY(generated.findChild<QPushButton*>("recipeSave"));
        QVERIFY(!generated.findChild<QPushButton*>("recipeFavorite"));
        RecipeDialog saved(Json::parse(kRecipe), -1, true, "tarte::10");
        QVERIFY(!saved.findChild<QPushButton*>("recipeSave"));
        QSignalSpy favorite(&saved, &RecipeDialog::favorite_requested);
        child<QPushButton>(&saved, "recipeUnfavorite")->click();
        child<QPushButton>(&saved, "recipeFavorite")->click();
        // favorite_requested carries a bool in click order: unfavorite sends false, favorite sends
        // true.
        QCOMPARE(favorite.count(), 2);
        QCOMPARE(favorite.at(0).at(0).toBool(), false);
        QCOMPARE(favorite.at(1).at(0).toBool(), true);
    }

    void printing_writes_the_scaled_recipe() {
        TempEnv env;
        const QString pdf = env.root() + "/recette.pdf";
        RecipeDialog dialog(Json::parse(kRecipe), 0, false, QString());
        child<QSpinBox>(&dialog, "recipePersons")->setValue(10);
        // The script answers the message box with Ok and the print dialog with a file path, so
        // nothing waits on a real user.
        DialogScript script;
        script.answer(QMessageBox::Ok);
        script.answer_print_to_file(pdf);
        child<QPushButton>(&dialog, "recipePrint")->click();
        // An empty list of critical texts means printing reported no error.
        QCOMPARE(script.texts("critical"), QStringList());
        const QString text = pdf_text(pdf);
        // On failure the extracted PDF text is printed to show what was written; in the PDF the
        // tags appear as typed.
        QVERIFY2(text.contains("<b>Tarte</b> aux pommes"), qPrintable(text));
        QVERIFY(text.contains("dessert • <i>automne</i>"));
        QVERIFY(text.contains("Portions: 10 (base 4)"));
        QVERIFY(text.contains("- Farine — 300 g"));
        QVERIFY(text.contains("1. Étaler la pâte."));
        QVERIFY(text.contains("Préparation: 20 min • Cuisson: 25 min • Total: 45 min"));
    }

    void cancelled_print_prints_nothing_and_a_failure_is_told() {
        TempEnv env;
        RecipeDialog dialog(Json::parse(kRecipe), 0, false, QString());
        DialogScript script;
        // Answering Cancel must leave no file behind and raise no error box.
        script.answer(QMessageBox::Cancel);
        script.answer_print_to_file(env.root() + "/jamais.pdf");
        child<QPushButton>(&dialog, "recipePrint")->click();
        QVERIFY(!QFile::exists(env.root() + "/jamais.pdf"));
        QCOMPARE(script.texts("critical"), QStringList());

        // Clearing drops the earlier answers and recorded texts, so the checks below see only the
        // second print.
        script.clear();
        script.answer(QMessageBox::Ok);
        // The parent directories do not exist, so writing the PDF fails and a critical box titled
        // "Erreur" is expected.
        script.answer_print_to_file(env.root() + "/pas/de/dossier/recette.pdf");
        child<QPushButton>(&dialog, "recipePrint")->click();
        QCOMPARE(script.texts("critical"), QStringList{"L'impression de la recette a échoué."});
        QCOMPARE(script.shown().last().title, QString("Erreur"));
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its generated .moc file included here.
CUIVRANE_GUI_TEST_MAIN(RecipeDialogTest)
#include "test_recipe_dialog.moc"
