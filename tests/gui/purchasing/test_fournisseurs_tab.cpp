// The suppliers page and the categories page, driven through their buttons
// and dialogs; the databases read back with the sqlite3 CLI, the PDF list
// with pdfinfo and pdftotext.
#include "base/db_init.h"
#include "platform/print_file.h"
#include "support/gui/drawn_text.h"
#include "support/gui/modal_answer.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/categories_store.h"
#include "tabs/purchasing/fournisseur_dialogs.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/tab_categories.h"
#include "tabs/purchasing/tab_fournisseurs.h"
#include "ui/dialogs.h"
#include "utils/sqlite_db.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Runs the query through the sqlite3 command-line tool against the inventories database and
// returns its text output, so assertions check what reached the file rather than what the widgets
// display.
QString inv(const QString& s) { return sqlite3_text(get_inventaires_db_path(), s); }
// Same as inv but against the orders database, which keeps its own copy of the supplier rows; the
// tests use it to check that copy follows every add, edit and delete.
QString cmd(const QString& s) { return sqlite3_text(get_commandes_db_path(), s); }

// findChild searches all descendants by object name and returns null when none carries that name.
QPushButton* button_named(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }

// Collects the displayed text of column c for every row, top to bottom; a cell with no item gives
// an empty string, so list positions still match row numbers.
QStringList column(QTableWidget* table, int c) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) out << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return out;
}

qint64 add(const QString& nom, const QString& commande = QString(), const QString& livraison = QString()) {
    {
        // The braces close this handle once the schema exists, before insert_fournisseur does its
        // own work on the database.
        SqliteDb db = open_inventaires_db();
        ensure_fournisseur_schema(db);
    }
    return insert_fournisseur(Fournisseur{0, nom, "REF-" + nom, "01 23", nom.toLower() + "@x.test", {}, commande, livraison});
}

// Picks one order day and one delivery day in the dialog's two combo boxes, then presses the
// button that adds them as a pair to the dialog's list.
void add_pair(QWidget* dialog, const QString& commande, const QString& livraison) {
    dialog->findChild<QComboBox*>("jourCommande")->setCurrentText(commande);
    dialog->findChild<QComboBox*>("jourLivraison")->setCurrentText(livraison);
    button_named(dialog, "ajouterJour")->click();
}

// pdfinfo prints one line per page for pages 1 to 999; the text after "rot:" on each such line is
// that page's rotation, e.g. "90" for a turned page, so the list holds one entry per page.
QStringList pdf_rotations(const QString& path) {
    const CommandResult info = run_command("pdfinfo", {"-f", "1", "-l", "999", path});
    QStringList out;
    for (const QByteArray& line : info.out.split('\n'))
        if (line.contains(" rot:")) out << QString::fromUtf8(line.mid(line.indexOf("rot:") + 4).trimmed());
    return out;
}

}  // namespace

class FournisseursTabTest : public QObject {
    Q_OBJECT
private slots:
    // Metro is stored first so the table must end with two rows; the dialog is filled by the
    // on_next_modal callback, which runs once the add dialog is open.
    void add_through_the_dialog() {
        TempEnv env;
        add("Metro");
        ui::testing::DialogScript script;
        FournisseursTab tab;
        on_next_modal([](QWidget* modal) {
            auto* dialog = qobject_cast<AddFournisseurDialog*>(modal);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>("nom")->setText("  Épicerie Dupont ");
            dialog->findChild<QLineEdit*>("email")->setText(" commandes@dupont.test ");
            add_pair(dialog, "Lundi", "Mercredi");
            add_pair(dialog, "Jeudi", "Samedi");
            add_pair(dialog, "Lundi", "Mercredi");  // refused: already there
            button_named(dialog, "valider")->click();
        });
        button_named(&tab, "ajouterFournisseur")->click();
        // Only the repeated Lundi/Mercredi pair is warned about; the two distinct pairs are kept
        // in the order they were added.
        QCOMPARE(script.texts("warning"), QStringList{"Cette paire de jours est déjà ajoutée."});
        QCOMPARE(script.texts("information"), QStringList{"Fournisseur ajouté."});
        // QTRY_COMPARE keeps polling, so a table refresh that lands after the click returns still
        // passes.
        QTRY_COMPARE(tab.findChild<QTableWidget*>("tableFournisseurs")->rowCount(), 2);
        // Name and email are stored trimmed, and the pairs are split into two comma-joined lists
        // in matching order: order days "Lundi, Jeudi", delivery days "Mercredi, Samedi".
        QCOMPARE(inv("SELECT nom || '|' || email || '|' || jours_commande || '|' || jours_livraison FROM fournisseur"
                     " WHERE nom LIKE '%Dupont'"),
                 QStringLiteral("Épicerie Dupont|commandes@dupont.test|Lundi, Jeudi|Mercredi, Samedi"));
        // The orders database's copy follows at once.
        QCOMPARE(cmd("SELECT group_concat(nom, ',') FROM (SELECT nom FROM fournisseur ORDER BY id)"),
                 QStringLiteral("Metro,Épicerie Dupont"));
        // The table shows names in capitals while both databases keep the case that was typed.
        const QStringList names = column(tab.findChild<QTableWidget*>("tableFournisseurs"), 0);
        QCOMPARE(names, QStringList({"METRO", "ÉPICERIE DUPONT"}));
    }

    // Each row runs add_refusals once: a name equal to the stored "Metro" apart from letter case,
    // and a name of spaces only.
    void add_refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning");
        QTest::newRow("same name in other letters case") << "metro" << "Ce fournisseur existe déjà.";
        QTest::newRow("empty name") << "   " << "Le nom du fournisseur est obligatoire.";
    }

    // Each refused name must raise exactly its own warning and leave Metro as the only stored
    // supplier.
    void add_refusals() {
        QFETCH(QString, name);
        QFETCH(QString, warning);
        TempEnv env;
        add("Metro");
        ui::testing::DialogScript script;
        FournisseursTab tab;
        on_next_modal([name](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("nom")->setText(name);
            button_named(dialog, "valider")->click();
        });
        button_named(&tab, "ajouterFournisseur")->click();
        QCOMPARE(script.texts("warning"), QStringList{warning});
        QCOMPARE(inv("SELECT count(*) FROM fournisseur"), QStringLiteral("1"));
    }

    // Primeurs is stored with two order days but one delivery day; the dialog shows a single pair,
    // and saving writes back only that pair, so the stored order days become just "Lundi".
    void edit_keeps_pairs_and_stores_capitals() {
        TempEnv env;
        const qint64 id = add("Primeurs", "Lundi, Jeudi", "Mardi");
        add("Rungis");
        ui::testing::DialogScript script;
        FournisseursTab tab;
        auto* table = tab.findChild<QTableWidget*>("tableFournisseurs");
        // First: a name another supplier bears, in other capitals: refused, the dialog stays.
        bool stayed = false;
        on_next_modal([&](QWidget* dialog) {
            auto* pairs = dialog->findChild<QListWidget*>("pairesJours");
            QCOMPARE(pairs->count(), 1);
            QCOMPARE(pairs->item(0)->text(), QStringLiteral("Lundi -> Mardi"));
            // The edit dialog fills the name field in capitals, and saving stores those capitals.
            QCOMPARE(dialog->findChild<QLineEdit*>("nom")->text(), QStringLiteral("PRIMEURS"));
            dialog->findChild<QLineEdit*>("nom")->setText("rungis");
            button_named(dialog, "enregistrer")->click();
            // Read between the two saves: the refused save must leave the dialog open, while the
            // second, accepted save closes it.
            stayed = dialog->isVisible();
            dialog->findChild<QLineEdit*>("nom")->setText("PRIMEURS");
            button_named(dialog, "enregistrer")->click();
        });
        // Column 7 holds a widget with the row's action buttons; row 0 is Primeurs.
        table->cellWidget(0, 7)->findChild<QPushButton*>("modifier")->click();
        QVERIFY(stayed);
        QCOMPARE(script.texts("warning"), QStringList{"Ce fournisseur existe déjà."});
        QCOMPARE(inv(QString("SELECT nom || '|' || jours_commande || '|' || jours_livraison FROM fournisseur WHERE id=%1").arg(id)),
                 QStringLiteral("PRIMEURS|Lundi|Mardi"));
        // The rename also reaches the orders database's copy of the same id.
        QCOMPARE(cmd(QString("SELECT nom FROM fournisseur WHERE id=%1").arg(id)), QStringLiteral("PRIMEURS"));
    }

    // Beta sits in row 1; the first confirmation is answered No and must leave both rows, the
    // second is answered Yes and removes Beta.
    void delete_after_confirmation() {
        TempEnv env;
        add("Alpha");
        const qint64 beta = add("Beta");
        ui::testing::DialogScript script;
        FournisseursTab tab;
        auto* table = tab.findChild<QTableWidget*>("tableFournisseurs");
        // script.answer sets the reply the next question box returns.
        script.answer(QMessageBox::No);
        table->cellWidget(1, 7)->findChild<QPushButton*>("supprimer")->click();
        QCOMPARE(table->rowCount(), 2);
        script.answer(QMessageBox::Yes);
        table->cellWidget(1, 7)->findChild<QPushButton*>("supprimer")->click();
        // Both clicks asked for confirmation, but only the accepted one reports a deletion.
        QCOMPARE(script.texts("question").size(), 2);
        QCOMPARE(script.texts("information"), QStringList{"Fournisseur supprimé."});
        QCOMPARE(column(table, 0), QStringList{"ALPHA"});
        // Deleting on this page also removes the row from the orders database's copy.
        QCOMPARE(cmd(QString("SELECT count(*) FROM fournisseur WHERE id=%1").arg(beta)), QStringLiteral("0"));
    }

    // The search "mardi" keeps Marée, whose order day is Mardi, and hides Boulangerie, whose days
    // are only Lundi, so matching ignores letter case and covers the day lists.
    void search_and_report_follow_the_table() {
        TempEnv env;
        add("Marée & <Fils>", "Mardi", "Jeudi");
        add("Boulangerie", "Lundi", "Lundi");
        FournisseursTab tab;
        tab.findChild<QLineEdit*>("searchFournisseurs")->setText("mardi");
        auto* table = tab.findChild<QTableWidget*>("tableFournisseurs");
        QCOMPARE(column(table, 0), QStringList{"MARÉE & <FILS>"});
        QCOMPARE(column(table, 4), QStringList{"Aucune catégorie"});
        // generate_html builds its report from the rows still shown, so the hidden Boulangerie
        // must be absent.
        const QString html = tab.generate_html();
        // The name goes into HTML with &, < and > escaped as entities.
        QVERIFY(html.contains("MARÉE &amp; &lt;FILS&gt;"));
        QVERIFY(!html.contains("BOULANGERIE"));
        // Each order/delivery pair becomes one line of the report.
        QVERIFY(html.contains("- Commander Mardi pour être livrée Jeudi"));
    }

    // On a narrow page (beside the side menu pinned open) every supplier's
    // name, telephone and address still shows whole: a long name or address
    // on two lines, a telephone number on one line, never broken; the columns
    // that can wait give way first, in their order, and come back with room.
    void contacts_show_whole_data() {
        // Each row gives the tab's width and whether every column should fit without hiding any.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("room_for_all");
        QTest::newRow("wide window") << 1852 << true;
        QTest::newRow("1366 wide, menu pinned") << 1044 << false;
        QTest::newRow("1200 wide, menu pinned") << 878 << false;
    }
    // The long names and emails are chosen to need wrapping at the narrow widths.
    void contacts_show_whole() {
        QFETCH(int, width);
        QFETCH(bool, room_for_all);
        TempEnv env;
        {
            SqliteDb db = open_inventaires_db();
            ensure_fournisseur_schema(db);
        }
        const QStringList names = {"Boucherie Perrin et Fils Traiteurs", "Épicerie fine Gourmet Distribution",
                                   "Poissonnerie de l'Atlantique", "Primeurs", "Brasseries Réunies du Lyonnais"};
        for (int i = 0; i < names.size(); ++i)
            insert_fournisseur(Fournisseur{0, names[i], QString("CLI-2024-%1").arg(1000 + i),
                                           QString("04 78 11 22 3%1").arg(i),
                                           QString("commandes.restauration%1@fournisseur-exemple.fr").arg(i), {},
                                           "Lundi, Mercredi, Vendredi", "Mardi, Jeudi, Samedi"});
        FournisseursTab tab;
        // The tab is shown and exposed before checking, so column hiding and wrapping run on real
        // geometry.
        tab.resize(width, 700);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        auto* table = tab.findChild<QTableWidget*>("tableFournisseurs");
        QCOMPARE(table->rowCount(), names.size());
        // Column numbers of the three contact fields; the reference sits in column 1.
        const int nom = 0, telephone = 2, email = 3;
        // The first cell not drawn whole, or nothing.
        const auto cut = [&]() -> QString {
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c : {nom, telephone, email}) {
                    const QModelIndex index = table->model()->index(r, c);
                    const QStringList pieces = drawn_pieces(table, index);
                    QString drawn = pieces.join(QString());
                    drawn.remove(QChar(0x200B));
                    drawn.replace(QChar(0x00A0), QLatin1Char(' '));
                    const QString whole = index.data().toString();
                    // A telephone drawn as two pieces, e.g. "04 78 11" and "22 30", fails even
                    // though its characters all appear.
                    const bool broken = c == telephone && pieces.size() != 1;
                    if (drawn.remove(' ') != QString(whole).remove(' ') || broken)
                        return QString("row %1: \"%2\" drawn for \"%3\"").arg(r).arg(pieces.join(" | "), whole);
                }
            return QString();
        };
        QTRY_COMPARE(cut(), QString());
        // A maximum of zero means the visible columns fit without horizontal scrolling.
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        // The columns that gave way: the first ones of this order, never a contact.
        const QList<int> order = {4, 6, 5, 1};  // categories, delivery days, order days, reference
        QList<int> hidden;
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->isColumnHidden(c)) hidden << c;
        // Sorted hidden columns must equal the sorted first n entries of order: two hidden must be
        // {4, 6}, three {4, 5, 6}; more than four cannot match, so a contact column is never
        // hidden.
        QCOMPARE(hidden, [&] { QList<int> h = order.mid(0, hidden.size()); std::sort(h.begin(), h.end()); return h; }());
        // The wide window hides nothing; each narrow width hides at least one column.
        QCOMPARE(hidden.isEmpty(), room_for_all);
        // More room: every column back.
        tab.resize(1852, 700);
        // Column 4 gives way first and column 1 last, so both showing again after the resize means
        // room came back.
        QTRY_VERIFY(!table->isColumnHidden(4) && !table->isColumnHidden(1));
        QTRY_COMPARE(cut(), QString());
    }

    // Two rows whose names differ only in case are written with plain SQL, outside the add dialog
    // that refuses such names.
    void case_duplicates_are_shown_not_deleted() {
        TempEnv env;
        {
            SqliteDb db(get_inventaires_db_path());
            create_fournisseur_table(db);
            db.exec("INSERT INTO fournisseur (id, nom, email) VALUES (3, 'Alpha', NULL), (7, 'ALPHA', 'a@x.test')");
        }
        FournisseursTab tab;
        // Both rows are listed and the banner names the pair, while row 7's email stays untouched
        // after the tab loads.
        QCOMPARE(tab.findChild<QTableWidget*>("tableFournisseurs")->rowCount(), 2);
        auto* banner = tab.findChild<QLabel*>("fournisseursDoublons");
        QVERIFY(!banner->isHidden());
        QVERIFY(banner->text().contains("« Alpha » / « ALPHA »"));
        QCOMPARE(inv("SELECT email FROM fournisseur WHERE id=7"), QStringLiteral("a@x.test"));
    }

    void export_pdf_writes_the_list() {
        TempEnv env;
        add("Metro", "Lundi", "Mercredi");
        ui::testing::DialogScript script;
        FournisseursTab tab;
        // answer_file supplies this path as the save dialog's choice; the directory is created
        // first.
        const QString path = env.root() + "/export/fournisseurs.pdf";
        QDir().mkpath(env.root() + "/export");
        script.answer_file(path);
        button_named(&tab, "exporterPdf")->click();
        QCOMPARE(script.texts("information"), QStringList{"Export PDF réalisé."});
        // simplified() collapses line breaks and runs of spaces, so phrases wrapped across lines
        // in the PDF still match.
        const QString text = QString::fromUtf8(run_command("pdftotext", {path, "-"}).out).simplified();
        QVERIFY2(text.contains("Liste des Fournisseurs"), qPrintable(text));
        QVERIFY(text.contains("METRO"));
        QVERIFY(text.contains("Commander Lundi pour être livrée Mercredi"));
        const QString info = QString::fromUtf8(run_command("pdfinfo", {path}).out);
        // Accepts either pdfinfo's wording or a landscape page size in points, A4 (842 x 595) or
        // Letter (792 x 612).
        QVERIFY2(info.contains("landscape") || info.contains("842 x 595") || info.contains("792 x 612"), qPrintable(info));
        // Cancelled: nothing happens.
        script.clear();
        button_named(&tab, "exporterPdf")->click();
        QCOMPARE(script.texts("information").size(), 0);
    }

    // Forty suppliers with zero-padded names ("Fournisseur 07") make the list span at least two
    // pages.
    void print_turns_every_page() {
        TempEnv env;
        for (int i = 0; i < 40; ++i) add(QStringLiteral("Fournisseur %1").arg(i, 2, 10, QLatin1Char('0')), "Lundi, Jeudi", "Mardi, Vendredi");
        ui::testing::DialogScript script;
        // The recorder collects the file handed to printing, so nothing reaches a printer and the
        // test can read it back.
        print_testing::Recorder printer;
        FournisseursTab tab;
        button_named(&tab, "imprimer")->click();
        // Printing shows no dialog at all.
        QCOMPARE(script.shown().size(), 0);
        QCOMPARE(printer.paths.size(), 1);
        const QStringList rotations = pdf_rotations(printer.paths.first());
        QVERIFY2(rotations.size() >= 2, qPrintable(rotations.join(',')));
        // filter keeps the entries containing "90", so equal sizes mean every page is turned.
        QCOMPARE(rotations.filter("90").size(), rotations.size());
        // Setting KEEP_PDF copies the printed file to that path for inspection before it is
        // removed.
        if (qEnvironmentVariableIsSet("KEEP_PDF")) QFile::copy(printer.paths.first(), qEnvironmentVariable("KEEP_PDF"));
        QFile::remove(printer.paths.first());
    }

    void print_failure_is_shown() {
        TempEnv env;
        add("Metro");
        ui::testing::DialogScript script;
        print_testing::Recorder printer;
        // fail_with makes the recorder report this message as the print error.
        printer.fail_with("imprimante hors ligne");
        FournisseursTab tab;
        button_named(&tab, "imprimer")->click();
        // The tab appends the error text to its own prefix in a critical box.
        QCOMPARE(script.texts("critical"), QStringList{"Erreur lors de l'impression : imprimante hors ligne"});
        // last_print_file gives the file written before the failure, so the test can remove it.
        QFile::remove(tab.last_print_file());
    }

    // ---- categories page ----

    void categories_add_edit_delete() {
        TempEnv env;
        add("Metro");
        const qint64 rungis = add("Rungis");
        ui::testing::DialogScript script;
        CategoriesTab tab;
        // A second suppliers tab, never shown, wired to the signal, so its categories column
        // proves the refresh reaches other pages.
        FournisseursTab hidden;  // the inventories container's instance, refreshed by the signal
        connect(&tab, &CategoriesTab::categoriesUpdated, &hidden, &FournisseursTab::refresh_data);
        // Counts emissions: one expected per successful add, edit and delete.
        QSignalSpy updated(&tab, &CategoriesTab::categoriesUpdated);
        auto* table = tab.findChild<QTableWidget*>("tableCategories");

        bool refused_and_stayed = false;
        on_next_modal([&](QWidget* dialog) {
            // Saving with the name still empty is refused and must leave the dialog open.
            button_named(dialog, "enregistrer")->click();  // empty name
            refused_and_stayed = dialog->isVisible();
            dialog->findChild<QLineEdit*>("nomCategorie")->setText(" Légumes ");
            auto* list = dialog->findChild<QListWidget*>("listeFournisseurs");
            // The dialog lists both suppliers in capitals; item 1 is Rungis.
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(1)->text(), QStringLiteral("RUNGIS"));
            list->item(1)->setCheckState(Qt::Checked);
            button_named(dialog, "enregistrer")->click();
        });
        button_named(&tab, "ajouterCategorie")->click();
        QVERIFY(refused_and_stayed);
        QCOMPARE(script.texts("warning"), QStringList{"Le nom de la catégorie est obligatoire."});
        QCOMPARE(script.texts("information"), QStringList{"Catégorie ajoutée."});
        QCOMPARE(updated.count(), 1);
        QCOMPARE(column(table, 0), QStringList{"Légumes"});
        // The table names linked suppliers in their stored case, "Rungis", not the dialog's
        // capitals.
        QCOMPARE(column(table, 2), QStringList{"Rungis"});
        // Through the signal, the second tab now shows Légumes for Rungis and no category for
        // Metro.
        QCOMPARE(column(hidden.findChild<QTableWidget*>("tableFournisseurs"), 4), QStringList({"Aucune catégorie", "Légumes"}));

        on_next_modal([&](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>("listeFournisseurs");
            // The edit dialog restores the stored link; items can be checked but not selected.
            QCOMPARE(list->item(1)->checkState(), Qt::Checked);
            QVERIFY(!(list->item(1)->flags() & Qt::ItemIsSelectable));
            list->item(1)->setCheckState(Qt::Unchecked);
            button_named(dialog, "enregistrer")->click();
        });
        table->cellWidget(0, 3)->findChild<QPushButton*>("modifier")->click();
        QCOMPARE(column(table, 2), QStringList{"Aucun fournisseur"});
        // Unchecking removes Rungis's link row from categorie_fournisseur.
        QCOMPARE(inv(QString("SELECT count(*) FROM categorie_fournisseur WHERE fournisseur_id=%1").arg(rungis)),
                 QStringLiteral("0"));
        QCOMPARE(updated.count(), 2);

        // Confirms the coming deletion question with Yes.
        script.answer(QMessageBox::Yes);
        table->cellWidget(0, 3)->findChild<QPushButton*>("supprimer")->click();
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(script.texts("information").last(), QStringLiteral("Catégorie supprimée."));
        QCOMPARE(updated.count(), 3);
    }
};

QTEST_MAIN(FournisseursTabTest)
#include "test_fournisseurs_tab.moc"
