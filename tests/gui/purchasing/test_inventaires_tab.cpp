// The inventory page through its widgets: the grouped table and its
// formats, the add area, editing and deleting by row, resetting a month, the
// carry-over question with the clock moved, and the refresh control under a
// frozen clock. The sqlite3 CLI reads what the page wrote.
#include "base/db_init.h"
#include "base/settings_manager.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/gui/page_fixture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/edit_inventaire_dialog.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/inventaire_store.h"
#include "tabs/purchasing/tab_inventaires_items.h"
#include "ui/dialogs.h"
#include "ui/page_services.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextLayout>

using namespace cuivrane;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Reads the database through the sqlite3 CLI rather than the app's own code. Rows come back joined
// by newlines, with columns separated by "|", as the expected strings below show.
QString sql(const QString& statement) { return sqlite3_text(get_inventaires_db_path(), statement); }

// The table name is pasted into the SQL while the name is bound as a parameter. The function
// returns the new row id, which the tests use as the category or supplier reference.
qint64 insert(const QString& table, const QString& nom) {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    db.run(QStringLiteral("INSERT INTO %1 (nom) VALUES (?)").arg(table), nom);
    return db.last_insert_id();
}

// Returns the new line's id, so one row can be looked up later.
qint64 line(const QString& produit, double q, double p, qint64 cat, qint64 fourn, int year, int month) {
    return add_line(InventaireValues{produit, q, p, cat, fourn}, year, month);
}

// Reads the first six columns. Column 6 holds the row's buttons as a cell widget, and a cell with
// no item reads as an empty string.
QStringList row_texts(QTableWidget* t, int r) {
    QStringList out;
    for (int c = 0; c < 6; ++c) out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

// The lines a word-wrapped label shows its text on, as its width lays them out.
QStringList wrapped_lines(const QLabel* label) {
    const QString text = label->text();
    // The layout uses the label's own font and alignment, so it breaks lines where the label
    // itself would.
    QTextLayout layout(text, label->font());
    QTextOption option(label->alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width is the contents rect minus the margin on both sides, which is the room the
        // label draws its text in.
        line.setLineWidth(label->contentsRect().width() - 2 * label->margin());
        // Trimming drops the space left at each break, so a line's ending can be compared as
        // shown.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The page, shown, with the clock frozen at `now`.
struct Page {
    TempEnv env;
    std::unique_ptr<InventairesItemsTab> page;
    // The clock is frozen before anything else. The page itself is built later, by open() or
    // directly by a test, so that a test can attach spies before the first showing.
    explicit Page(const QDateTime& now) { clock::testing::set(now); }
    ~Page() {
        // The page goes while the clock is still frozen and before the TempEnv member is torn
        // down.
        page.reset();
        clock::testing::clear();
    }
    InventairesItemsTab* open() {
        page = std::make_unique<InventairesItemsTab>();
        page->resize(1200, 800);
        page->show();
        return page.get();
    }
    QTableWidget* table() { return page->table(); }
    template <class T>
    T* w(const char* name) { return find_child<T>(page.get(), name); }
    QPushButton* row_button(int row, const char* name) {
        // Finds the button by object name inside the row's column-6 cell widget.
        return table()->cellWidget(row, 6)->findChild<QPushButton*>(name);
    }
};

// Freezing the clock here makes March 2025 the current month.
const QDateTime kMarch(QDate(2025, 3, 15), QTime(10, 0));

}  // namespace

class InventairesTabTest : public QObject {
    Q_OBJECT
private slots:
    void grouped_table_with_formats_and_currency() {
        Page f(kMarch);
        const qint64 epicerie = insert("categorie", "Épicerie");
        const qint64 boissons = insert("categorie", "Boissons");
        const qint64 metro = insert("fournisseur", "Metro");
        const qint64 promo = insert("fournisseur", "Promocash");
        // The March lines are sucre 2.5 × 3.2 = 8, farine 4 × 12 = 48, sel 1 × 1 = 1 and eau 10 ×
        // 0.5 = 5, so Épicerie totals 57, Boissons 5 and the whole 62. The April line stays out.
        line("sucre", 2.5, 3.2, epicerie, metro, 2025, 3);
        line("farine", 4, 12, epicerie, promo, 2025, 3);
        line("sel", 1, 1, epicerie, NO_REF, 2025, 3);
        line("eau", 10, 0.5, boissons, NO_REF, 2025, 3);
        line("avril", 1, 1, boissons, NO_REF, 2025, 4);
        f.page = std::make_unique<InventairesItemsTab>();
        // Before any load the label already reads 0 in €, the currency when none is set.
        QCOMPARE(f.w<QLabel>("total_inventaire")->text(), QString("Total HT de l'inventaire\u00A0: 0\u00A0€"));
        QSignalSpy loaded(f.page.get(), &InventairesItemsTab::inventaire_loaded);
        QCOMPARE(loaded.count(), 0);  // nothing loads before the first showing
        f.page->resize(1200, 800);
        f.page->show();
        // Showing the page starts exactly one load.
        QTRY_COMPARE(loaded.count(), 1);

        QTableWidget* t = f.table();
        // Six rows: a spanning header for each of the two categories plus the four March lines.
        QCOMPARE(t->rowCount(), 6);
        QCOMPARE(t->columnSpan(0, 0), 7);
        QCOMPARE(t->item(0, 0)->text(), QString("Boissons - Total HT : 5,00\u00A0€\nFournisseur : Aucun fournisseur"));
        QCOMPARE(t->item(0, 0)->background().color(), QColor(173, 216, 230));
        QCOMPARE(row_texts(t, 1), QStringList({"AUCUN FOURNISSEUR", "EAU", "BOISSONS", "10", "0,50\u00A0€", "5,00\u00A0€"}));
        // The header lists Metro and Promocash but not the missing supplier of "sel", unlike
        // Boissons, whose only line has none.
        QCOMPARE(t->item(2, 0)->text(), QString("Épicerie - Total HT : 57,00\u00A0€\nFournisseurs : Metro, Promocash"));
        QCOMPARE(row_texts(t, 3), QStringList({"PROMOCASH", "FARINE", "ÉPICERIE", "4", "12,00\u00A0€", "48,00\u00A0€"}));
        QCOMPARE(row_texts(t, 5), QStringList({"METRO", "SUCRE", "ÉPICERIE", "2,50", "3,20\u00A0€", "8,00\u00A0€"}));
        // Stripes count line rows across the groups: the 2nd and 4th lines.
        for (int r : {1, 3, 4, 5}) {
            const bool grey = t->item(r, 2)->background().color() == QColor(240, 240, 240);
            QCOMPARE(grey, r == 3 || r == 5);
        }
        QCOMPARE(f.w<QLabel>("total_inventaire")->text(), QString("Total HT de l'inventaire\u00A0: 62,00\u00A0€"));
        QCOMPARE(f.row_button(1, "modifier")->toolTip(), QString("Modifier"));
        QCOMPARE(f.row_button(1, "supprimer")->size(), QSize(44, 35));

        // The category filter narrows the groups and the totals.
        clock::testing::advance(5000);
        auto* filter = f.w<QComboBox>("filtre_categorie");
        QCOMPARE(filter->itemText(0), QString("Toutes catégories"));
        filter->setCurrentIndex(filter->findData(boissons));
        QTRY_COMPARE(loaded.count(), 2);
        // Boissons' header and eau are all that remain.
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(f.w<QLabel>("total_inventaire")->text(), QString("Total HT de l'inventaire\u00A0: 5,00\u00A0€"));

        // A currency change shows everywhere after refresh_ui_texts.
        Settings s = load_settings();
        s["devise"] = "$";
        save_settings(s);
        clock::testing::advance(5000);
        auto* translatable = qobject_cast<TranslatablePage*>(f.page.get());  // as the window reaches it
        QVERIFY(translatable);
        translatable->refresh_ui_texts();
        // The currency change reaches the table and the total through a third load.
        QTRY_COMPARE(loaded.count(), 3);
        QCOMPARE(row_texts(t, 1).mid(4), QStringList({"0,50\u00A0$", "5,00\u00A0$"}));
        QCOMPARE(f.w<QLabel>("total_inventaire")->text(), QString("Total HT de l'inventaire\u00A0: 5,00\u00A0$"));
    }

    // Beside the side menu pinned open, a 1200 pixel window leaves the page
    // 880: the total wraps onto two lines at most, its amount whole on one,
    // and the page asks for no more width than it has.
    void total_takes_two_lines_at_most_data() {
        // Each row gives a page width, one line's price and the amount the total label must end
        // with.
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("amount");
        // 880 is the page's width beside the pinned menu in a 1200 pixel window.
        QTest::newRow("menu pinned") << 880 << 620.10 << QString("620,10\u00A0€");
        QTest::newRow("menu pinned, large amount") << 880 << 123456.78 << QString("123456,78\u00A0€");
        QTest::newRow("menu folded") << 1150 << 620.10 << QString("620,10\u00A0€");
    }
    void total_takes_two_lines_at_most() {
        QFETCH(int, width);
        QFETCH(double, price);
        QFETCH(QString, amount);
        Page f(kMarch);
        // With quantity 1, the inventory total equals the price.
        line("farine", 1, price, NO_REF, NO_REF, 2025, 3);
        f.page = std::make_unique<InventairesItemsTab>();
        f.page->resize(width, 680);
        f.page->show();
        auto* total = f.w<QLabel>("total_inventaire");
        // Waits until the load has put the amount into the label.
        QTRY_VERIFY(total->text().endsWith(amount));
        QVERIFY2(f.page->minimumSizeHint().width() <= width,
                 qPrintable(QString("the page asks for %1 pixels").arg(f.page->minimumSizeHint().width())));
        QTRY_VERIFY2(wrapped_lines(total).size() <= 2, qPrintable(wrapped_lines(total).join(" | ")));
        // The amount keeps its non-breaking space, so word wrap cannot split the figure from its
        // currency sign.
        QVERIFY2(wrapped_lines(total).last().endsWith(amount), qPrintable(wrapped_lines(total).join(" | ")));
        // The label is tall enough for its text at its actual width, so no wrapped line is cut
        // off.
        QVERIFY(total->heightForWidth(total->width()) <= total->height());
    }

    void add_checks_fields_and_goes_to_the_chosen_month() {
        Page f(kMarch);
        const qint64 cat = insert("categorie", "Frais");
        const qint64 metro = insert("fournisseur", "Metro");
        {
            SqliteDb db = open_inventaires_db();
            // Linking Frais to Metro gives the add area's supplier list an entry for that
            // category.
            db.run("INSERT INTO categorie_fournisseur (categorie_id, fournisseur_id) VALUES (?, ?)", cat, metro);
        }
        DialogScript dialogs;
        f.open();
        QSignalSpy loaded(f.page.get(), &InventairesItemsTab::inventaire_loaded);
        // The page is shown and empty, since March has no lines yet.
        QTRY_VERIFY(f.table()->rowCount() == 0 && f.page->isVisible());
        auto* produit = f.w<QLineEdit>("produit");
        auto* quantite = f.w<QLineEdit>("quantite");
        auto* prix = f.w<QLineEdit>("prix_ht");
        auto* ajouter = f.w<QPushButton>("ajouter");

        struct Case {
            const char* produit;
            const char* quantite;
            const char* prix;
            const char* message;
        };
        // A name of spaces only counts as empty. Each refused case must give exactly one warning
        // with this text.
        const Case refused[] = {
            {"  ", "1", "1", "Le nom du produit est obligatoire."},
            {"Beurre", "", "1", "La quantité doit être un nombre."},
            {"Beurre", "2", "", "Le prix HT doit être un nombre."},
        };
        for (const Case& c : refused) {
            dialogs.clear();
            produit->setText(c.produit);
            quantite->setText(c.quantite);
            prix->setText(c.prix);
            ajouter->click();
            QCOMPARE(dialogs.texts("warning"), QStringList{c.message});
        }
        // No refused case wrote a row.
        QCOMPARE(sql("SELECT count(*) FROM inventaire"), QString("0"));
        // The validators take a comma or a point, three and two decimals at most.
        QValidator::State ok_state = QValidator::Acceptable;
        int pos = 0;
        QString typed = "1,2345";
        // Four decimals in the quantity are refused outright.
        QVERIFY(quantite->validator()->validate(typed, pos) == QValidator::Invalid);
        typed = "12,5";
        QCOMPARE(prix->validator()->validate(typed, pos), ok_state);

        // The add area's supplier list follows its category.
        auto* add_cat = f.w<QComboBox>("ajout_categorie");
        auto* add_fourn = f.w<QComboBox>("ajout_fournisseur");
        QCOMPARE(add_fourn->itemText(0), QString("Aucun fournisseur"));
        add_cat->setCurrentIndex(add_cat->findData(cat));
        // Choosing Frais selects its first linked supplier, Metro.
        QCOMPARE(add_fourn->currentText(), QString("Metro"));

        // Another month chosen without "Charger": the add goes there, and the load shows it.
        f.w<QComboBox>("mois")->setCurrentIndex(4);  // Mai
        dialogs.clear();
        // The clock moves so that the load after the add is not held back.
        clock::testing::advance(5000);
        const int before = loaded.count();
        produit->setText("  Beurre doux ");
        // The name is trimmed, and the commas become points when stored: 1,125 gives 1.125 and 8,5
        // gives 8.5, in month 5 of 2025.
        quantite->setText("1,125");
        prix->setText("8,5");
        ajouter->click();
        QCOMPARE(dialogs.texts("information"), QStringList{"Produit ajouté."});
        QCOMPARE(produit->text(), QString());
        QCOMPARE(add_cat->currentData().toLongLong(), cat);  // the lists keep their choice
        QCOMPARE(sql("SELECT produit, quantite, prix_ht, categorie_id, fournisseur_id, mois, annee FROM inventaire"),
                 QString("Beurre doux|1.125|8.5|%1|%2|5|2025").arg(cat).arg(metro));
        QTRY_VERIFY(loaded.count() > before);
        // Row 0 is the group header, so the new line is row 1, shown in capitals.
        QCOMPARE(f.table()->item(1, 1)->text(), QString("BEURRE DOUX"));
    }

    void edit_keeps_the_stored_quantity_and_delete_asks_first() {
        Page f(kMarch);
        const qint64 cat = insert("categorie", "Frais");
        const qint64 other = insert("categorie", "Sec");
        const qint64 metro = insert("fournisseur", "Metro");
        const qint64 promo = insert("fournisseur", "Promocash");
        {
            SqliteDb db = open_inventaires_db();
            db.run("INSERT INTO categorie_fournisseur (categorie_id, fournisseur_id) VALUES (?, ?)", cat, metro);
        }
        // Its supplier is no longer linked to its category.
        const qint64 id = line("Crème fraîche", 1.125, 2, cat, promo, 2025, 3);
        f.open();
        QSignalSpy loaded(f.page.get(), &InventairesItemsTab::inventaire_loaded);
        QTRY_COMPARE(f.table()->rowCount(), 2);
        // The table shows two decimals, while the stored value is 1.125.
        QCOMPARE(f.table()->item(1, 3)->text(), QString("1,12"));

        clock::testing::advance(5000);
        QString shown_quantity, shown_product;
        // The handler runs when the edit dialog opens modally. It reads the fields, changes only
        // the price, and saves.
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<EditInventaireDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Modifier Produit"));
            shown_product = dialog->findChild<QLineEdit*>("produit")->text();
            shown_quantity = dialog->findChild<QLineEdit*>("quantite")->text();
            QCOMPARE(dialog->findChild<QComboBox*>("categorie")->currentData().toLongLong(), cat);
            dialog->findChild<QLineEdit*>("prix_ht")->setText("2,40");
            dialog->findChild<QPushButton*>("enregistrer")->click();
        });
        f.row_button(1, "modifier")->click();
        QTRY_COMPARE(sql("SELECT prix_ht FROM inventaire"), QString("2.4"));
        // The dialog shows the stored quantity in full, not the table's rounded form.
        QCOMPARE(shown_quantity, QString("1,125"));
        QCOMPARE(shown_product, QString("Crème fraîche"));
        // Only the price changed; the unlinked supplier became the category's first.
        QCOMPARE(sql("SELECT produit, quantite, categorie_id, fournisseur_id FROM inventaire"),
                 QString("Crème fraîche|1.125|%1|%2").arg(cat).arg(metro));
        QTRY_COMPARE(f.table()->item(1, 4)->text(), QString("2,40\u00A0€"));

        // Changing the category refills the suppliers; a category without any gives "Aucun fournisseur".
        clock::testing::advance(5000);
        // Sec has no linked suppliers, so its list offers only "Aucun fournisseur", which is
        // stored as -1.
        on_next_modal([&](QWidget* modal) {
            auto* categorie = modal->findChild<QComboBox*>("categorie");
            categorie->setCurrentIndex(categorie->findData(other));
            QCOMPARE(modal->findChild<QComboBox*>("fournisseur")->currentText(), QString("Aucun fournisseur"));
            modal->findChild<QPushButton*>("enregistrer")->click();
        });
        f.row_button(1, "modifier")->click();
        QTRY_COMPARE(sql("SELECT categorie_id, fournisseur_id FROM inventaire"), QString("%1|-1").arg(other));

        // Delete: No keeps the line, Yes removes it.
        DialogScript dialogs;
        clock::testing::advance(5000);
        // Waits for the reload that puts the line under Sec before the row buttons are used.
        QTRY_COMPARE(f.table()->item(0, 0)->text().left(3), QString("Sec"));
        // The first deletion is refused, so the line must still be in the database.
        dialogs.answer(QMessageBox::No);
        f.row_button(1, "supprimer")->click();
        QTRY_COMPARE(dialogs.texts("question"), QStringList{"Supprimer ce produit ?"});
        QCOMPARE(sql("SELECT count(*) FROM inventaire"), QString("1"));
        dialogs.answer(QMessageBox::Yes);
        f.row_button(1, "supprimer")->click();
        QTRY_COMPARE(dialogs.texts("information"), QStringList{"Produit supprimé."});
        QCOMPARE(sql("SELECT count(*) FROM inventaire WHERE id = " + QString::number(id)), QString("0"));
        // With its only line gone, the table has no groups left.
        QTRY_COMPARE(f.table()->rowCount(), 0);
    }

    void carry_over_question_with_the_clock_moved() {
        // At 10 January 2026 the previous month is December 2025, which holds the three lines
        // below.
        Page f(QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
        const qint64 cat = insert("categorie", "Frais");
        const qint64 metro = insert("fournisseur", "Metro");
        line("Beurre", 3, 8.5, cat, metro, 2025, 12);
        line("Lait", 12, 0.9, NO_REF, NO_REF, 2025, 12);
        line("Oeufs", 30, 0.25, cat, NO_REF, 2025, 12);
        const QString question = "L'inventaire du mois précédent existe.\n\n"
                                 "Voulez-vous le reprendre dans ce mois (les quantités seront remises à zéro) ?";

        // No: no question again until "Charger", and then only after 3 seconds.
        {
            DialogScript dialogs;
            dialogs.answer(QMessageBox::No);
            f.open();
            QSignalSpy loaded(f.page.get(), &InventairesItemsTab::inventaire_loaded);
            QTRY_COMPARE(dialogs.texts("question"), QStringList{question});
            QCOMPARE(dialogs.shown().value(0).title, QString("Reprendre l'inventaire précédent"));
            clock::testing::advance(5000);
            // A filter edit starts a load but does not ask the question again.
            f.w<QLineEdit>("recherche")->setText("beu");
            QTRY_VERIFY(loaded.count() >= 1);
            QCOMPARE(dialogs.texts("question").size(), 1);
            clock::testing::advance(5000);
            f.w<QPushButton>("charger")->click();
            QTRY_VERIFY(loaded.count() >= 2);
            // The 5 s clock move puts this "Charger" more than 3 s after the first question, so it
            // is asked again and refused, and nothing reaches 2026.
            QCOMPARE(dialogs.texts("question").size(), 2);  // more than 3 s after the first
            QCOMPARE(sql("SELECT count(*) FROM inventaire WHERE annee = 2026"), QString("0"));
            clock::testing::advance(1000);
            f.w<QPushButton>("charger")->click();  // within 3 s of the last: not asked
            QTRY_VERIFY(loaded.count() >= 3);
            QCOMPARE(dialogs.texts("question").size(), 2);
            // Dropping the page here makes the next open build a fresh one, which asks again when
            // first shown.
            f.page.reset();
        }
        // Yes: December's lines come over with zero quantities.
        {
            DialogScript dialogs;
            dialogs.answer(QMessageBox::Yes);
            clock::testing::advance(60000);
            f.open();
            // Five rows: headers for Frais and for no category, plus the three carried lines.
            QTRY_COMPARE(f.table()->rowCount(), 5);
            QCOMPARE(dialogs.texts("information"),
                     QStringList{"L'inventaire a été importé avec les quantités réinitialisées à zéro."});
            // Prices, categories and suppliers carry over, and only the quantities drop to zero. A
            // missing reference reads back as -1.
            QCOMPARE(sql("SELECT produit, quantite, prix_ht, IFNULL(categorie_id, 'n'), fournisseur_id FROM inventaire"
                         " WHERE annee = 2026 AND mois = 1 ORDER BY produit"),
                     QString("Beurre|0.0|8.5|%1|%2\nLait|0.0|0.9|-1|-1\nOeufs|0.0|0.25|%1|-1").arg(cat).arg(metro));

            // Reset: the month empties, and the question comes back at once.
            dialogs.clear();
            // The scripted answers are taken in order: Yes confirms the reset, and No refuses the
            // carry-over question that follows.
            dialogs.answer(QMessageBox::Yes);  // "Réinitialiser le mois"
            dialogs.answer(QMessageBox::No);   // the carry-over question
            clock::testing::advance(1000);
            f.w<QPushButton>("reinitialiser")->click();
            QTRY_COMPARE(dialogs.texts("question").size(), 2);
            QCOMPARE(dialogs.texts("question").value(0),
                     QString("Êtes-vous sûr de vouloir réinitialiser totalement l'inventaire du mois courant ?"));
            QCOMPARE(dialogs.texts("question").value(1), question);
            QTRY_COMPARE(dialogs.texts("information").value(0),
                         QString("L'inventaire du mois courant a été réinitialisé."));
            // The reset emptied January, and refusing the question brought nothing back.
            QCOMPARE(sql("SELECT count(*) FROM inventaire WHERE annee = 2026"), QString("0"));
        }
    }

    void a_month_with_an_empty_previous_month_asks_nothing() {
        Page f(kMarch);
        // Only January has a line, so February, the month before March, is empty.
        line("Vieux", 1, 1, NO_REF, NO_REF, 2025, 1);  // two months back: not the previous one
        DialogScript dialogs;
        f.open();
        QSignalSpy loaded(f.page.get(), &InventairesItemsTab::inventaire_loaded);
        // Waits for the first load, or for the empty table when the load has already passed.
        QTRY_VERIFY(loaded.count() >= 1 || f.table()->rowCount() == 0);
        clock::testing::advance(5000);
        f.w<QPushButton>("charger")->click();
        QTRY_VERIFY(loaded.count() >= 1);
        QVERIFY(dialogs.texts("question").isEmpty());
    }

    // A database that cannot be read: "Charger" says so in one box, a tick only logs.
    void a_failed_load_asked_by_the_user_is_shown() {
        Page f(kMarch);
        DialogScript dialogs;
        f.open();
        QSignalSpy loaded(f.page.get(), &InventairesItemsTab::inventaire_loaded);
        QTRY_VERIFY(loaded.count() >= 1 || f.table()->rowCount() == 0);
        QFile db(get_inventaires_db_path());
        // Overwriting the file with 4096 bytes of 'x' leaves something that no longer reads as a
        // database.
        QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        db.write(QByteArray(4096, 'x'));
        db.close();
        clock::testing::advance(5000);
        f.w<QPushButton>("charger")->click();
        QTRY_COMPARE(dialogs.texts("warning").size(), 1);
        // The warning's prefix is checked; the error text after it is not.
        QVERIFY(dialogs.texts("warning").first().startsWith(QStringLiteral("Impossible de charger l’inventaire : ")));
        clock::testing::advance(60000);
        // A timed refresh a minute later adds no second box.
        f.page->_tick_refresh();
        // Lets queued work run before counting the boxes.
        QTest::qWait(50);
        QCOMPARE(dialogs.texts("warning").size(), 1);
    }

    void refresh_control_under_a_frozen_clock() {
        Page f(kMarch);
        line("Sel", 1, 1, NO_REF, NO_REF, 2025, 3);
        f.open();
        QSignalSpy loaded(f.page.get(), &InventairesItemsTab::inventaire_loaded);
        QTRY_COMPARE(f.table()->rowCount(), 2);
        const int first = loaded.count();

        // Five edits in a burst: one load, after the quiet.
        clock::testing::advance(5000);
        auto* search = f.w<QLineEdit>("recherche");
        // Each edit restarts the wait, so the burst gives no load at once and exactly one after
        // the quiet.
        for (const char* text : {"s", "se", "sel", "se", "s"}) search->setText(text);
        QCOMPARE(loaded.count(), first);
        QTRY_COMPARE(loaded.count(), first + 1);
        QTest::qWait(400);  // checking that nothing more comes, not synchronising
        QCOMPARE(loaded.count(), first + 1);

        // A request within 700 ms of the last load waits; the clock moving lets it through.
        clock::testing::advance(100);
        // The last load was only 100 ms earlier, so this request must wait.
        f.page->mark_dirty(true);
        QCOMPARE(loaded.count(), first + 1);
        // The clock moving past 700 ms lets the waiting request load.
        clock::testing::advance(1000);
        QTRY_COMPARE(loaded.count(), first + 2);

        // A hidden page never loads.
        f.page->hide();
        clock::testing::advance(5000);
        f.page->mark_dirty(true);
        // Even a forced tick with the page marked dirty loads nothing while the page is hidden.
        f.page->_tick_refresh();
        QCOMPARE(loaded.count(), first + 2);
    }

    void no_second_load_while_the_question_is_open() {
        Page f(QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
        line("Beurre", 3, 8.5, NO_REF, NO_REF, 2025, 12);
        // page and spy are filled in after the handler is registered, so the handler reaches them
        // through its captures.
        int loads_while_open = -1;
        int questions_seen = 0;
        InventairesItemsTab* page = nullptr;
        QSignalSpy* spy = nullptr;
        on_next_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            ++questions_seen;
            // Ticks, filter edits and "Charger" during the question.
            clock::testing::advance(10000);
            // Ticks, a dirty mark and "Charger" all arrive while the question is open, 10 s after
            // the clock froze.
            page->_tick_refresh();
            page->mark_dirty(true);
            page->findChild<QPushButton*>("charger")->click();
            // The wait lets the event loop run any load these requests could start.
            QTest::qWait(300);
            loads_while_open = spy->count();
            // Answering No closes the question and lets the first load finish.
            box->button(QMessageBox::No)->click();
        });
        f.page = std::make_unique<InventairesItemsTab>();
        page = f.page.get();
        QSignalSpy loaded(page, &InventairesItemsTab::inventaire_loaded);
        spy = &loaded;
        page->resize(1000, 700);
        page->show();
        QTRY_VERIFY(loaded.count() >= 1);
        // No load happened while the question was open, and the question came only once.
        QCOMPARE(loads_while_open, 0);
        QCOMPARE(questions_seen, 1);
    }
};

CUIVRANE_GUI_TEST_MAIN(InventairesTabTest)
#include "test_inventaires_tab.moc"
