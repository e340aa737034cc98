// The orders database: supplier mirror, merge rules of the order lines,
// quantities, product suggestions; both databases read by the sqlite3 CLI.
#include "base/db_init.h"
#include "support/orders_data.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/commandes_store.h"
#include "tabs/purchasing/db_sync.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Reads the databases through the sqlite3 command-line tool rather than the code under test. A
// failure is logged and its trimmed output is still returned, so the comparison that uses it
// fails.
QString sql(const QString& db, const QString& statement) {
    const CommandResult r = run_sqlite3(db, statement);
    if (r.exit_code != 0) qWarning("%s", r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}
QString inv(const QString& s) { return sql(get_inventaires_db_path(), s); }
QString cmd(const QString& s) { return sql(get_commandes_db_path(), s); }

// quote() makes NULL print as NULL and an empty string as '', so the two are told apart. The
// column list fixes one order, so tables with different column orders still compare row by row.
const char* kDumpSuppliers =
    "SELECT id, quote(nom), quote(reference), quote(telephone), quote(email), quote(jours_commande),"
    " quote(jours_livraison) FROM fournisseur ORDER BY id";

// The pending lines as "produit|quantite|jour_commande|jour_livraison", by product.
QString lines_of(qint64 fournisseur) {
    // ifnull shows a NULL quantity as empty. The order follows produit_norm, so case and spacing
    // do not affect it, and rows are joined by newlines in the tool's output.
    return cmd(QStringLiteral("SELECT produit || '|' || ifnull(quantite,'') || '|' || jour_commande || '|' || jour_livraison"
                              " FROM commandes WHERE fournisseur_id = %1 ORDER BY produit_norm")
                   .arg(fournisseur));
}

// One supplier "Primeurs" (id 1), "Épicerie Fine" (id 2) in both databases.
void two_suppliers() {
    // Épicerie Fine has a NULL email, distinct from an empty one.
    seed_inventory("INSERT INTO fournisseur (id, nom, email) VALUES (1, 'Primeurs', 'p@x.test'), (2, 'Épicerie Fine', NULL)");
    init_db_structure();
}

}  // namespace

class CommandesStoreTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { clock::testing::clear(); }

    // ---- mirror ----

    void mirror_follows_the_inventory_data() {
        // Each row gives the inventory contents and the mirror's starting rows; an empty mirror
        // string leaves the mirror table empty.
        QTest::addColumn<QString>("inventory_rows");
        QTest::addColumn<QString>("mirror_rows");
        QTest::newRow("new suppliers copied with their ids")
            << "INSERT INTO fournisseur (id, nom, email, jours_commande, jours_livraison) VALUES"
               " (4, 'Metro', 'm@x.test', 'Lundi, Jeudi', 'Mardi, Vendredi'), (9, 'Rungis', NULL, '', '')"
            << "";
        // The mirror row keeps id 4 and takes the new name, so the Sel line for supplier 4 still
        // points at it.
        QTest::newRow("renamed supplier updated, lines keep their id")
            << "INSERT INTO fournisseur (id, nom) VALUES (4, 'Metro Cash')"
            << "INSERT INTO fournisseur (id, nom) VALUES (4, 'Metro')";
        // Supplier 5 disappears from the mirror, but its Poivre line stays, as the line count
        // checks below.
        QTest::newRow("deleted supplier removed")
            << "INSERT INTO fournisseur (id, nom) VALUES (4, 'Metro')"
            << "INSERT INTO fournisseur (id, nom) VALUES (4, 'Metro'), (5, 'Parti')";
        // A NULL email in the inventory must replace the '' in the mirror; the quoted dump shows
        // the difference.
        QTest::newRow("null and empty are different values")
            << "INSERT INTO fournisseur (id, nom, email) VALUES (4, 'Metro', NULL)"
            << "INSERT INTO fournisseur (id, nom, email) VALUES (4, 'Metro', '')";
        // Alpha and ALPHA keep their own ids 3 and 7, and mirror row 7 loses its old name.
        QTest::newRow("names differing only by case are both kept")
            << "INSERT INTO fournisseur (id, nom, email) VALUES (3, 'Alpha', NULL), (7, 'ALPHA', 'a@x.test')"
            << "INSERT INTO fournisseur (id, nom) VALUES (7, 'old')";
    }

    void mirror_follows_the_inventory() {
        QFETCH(QString, inventory_rows);
        QFETCH(QString, mirror_rows);
        TempEnv env;
        {
            SqliteDb db(get_inventaires_db_path());
            // The inventory table with all seven supplier columns, created directly so the test
            // controls its contents.
            db.exec("CREATE TABLE fournisseur (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT, reference TEXT,"
                    " telephone TEXT, email TEXT, jours_commande TEXT, jours_livraison TEXT)");
            db.exec(inventory_rows);
        }
        {
            SqliteDb db(get_commandes_db_path());
            // An older mirror without two of the contact columns.
            db.exec("CREATE TABLE fournisseur (id INTEGER PRIMARY KEY, nom TEXT, jours_commande TEXT, jours_livraison TEXT,"
                    " email TEXT)");
            db.exec("CREATE TABLE commandes (id INTEGER PRIMARY KEY, fournisseur_id INTEGER, produit TEXT)");
            db.exec("INSERT INTO commandes (fournisseur_id, produit) VALUES (4, 'Sel'), (5, 'Poivre')");
            if (!mirror_rows.isEmpty()) db.exec(mirror_rows);
        }
        sync_suppliers();
        // After sync the mirror dump must equal the inventory dump, row by row and column by
        // column.
        QCOMPARE(cmd(kDumpSuppliers), inv(kDumpSuppliers));
        QCOMPARE(cmd("SELECT count(*) FROM commandes"), QStringLiteral("2"));  // lines are never touched
        // A second sync must leave the dump unchanged.
        sync_suppliers();  // nothing left to do
        QCOMPARE(cmd(kDumpSuppliers), inv(kDumpSuppliers));
    }

    void mirror_creates_missing_tables_on_both_sides() {
        TempEnv env;
        // With no database files yet, sync creates the supplier table in both. The mirror ends up
        // with its contact columns after the day columns.
        sync_suppliers();
        QCOMPARE(inv("SELECT group_concat(name, ',') FROM pragma_table_info('fournisseur')"),
                 QStringLiteral("id,nom,reference,telephone,email,jours_commande,jours_livraison"));
        QCOMPARE(cmd("SELECT group_concat(name, ',') FROM pragma_table_info('fournisseur')"),
                 QStringLiteral("id,nom,jours_commande,jours_livraison,reference,telephone,email"));
    }

    void mirror_failure_raises() {
        TempEnv env;
        // 4096 bytes of 'x' are not an SQLite database, so the sync must fail with a
        // runtime_error.
        write_file(get_commandes_db_path(), QByteArray(4096, 'x'));
        QVERIFY_EXCEPTION_THROWN(sync_suppliers(), std::runtime_error);
    }

    // ---- schema ----

    void schema_of_an_older_database() {
        TempEnv env;
        {
            SqliteDb db(get_commandes_db_path());
            // An older layout: commandes has no produit_norm and commandes_envoyees has none of
            // the retry columns. ' Tomates ' and 'tomates' both normalise to 'tomates' for
            // supplier 1.
            db.exec("CREATE TABLE commandes (id INTEGER PRIMARY KEY AUTOINCREMENT, fournisseur_id INTEGER NOT NULL,"
                    " produit TEXT NOT NULL, quantite TEXT, jour_commande TEXT, jour_livraison TEXT);"
                    "CREATE TABLE commandes_envoyees (id INTEGER PRIMARY KEY AUTOINCREMENT, fournisseur_id INTEGER,"
                    " fournisseur_nom TEXT, fournisseur_email TEXT, subject TEXT, body_html TEXT, pdf_path TEXT,"
                    " sent_at TEXT, status TEXT, error TEXT);"
                    "INSERT INTO commandes (fournisseur_id, produit, quantite) VALUES (1, ' Tomates ', '3'), (1, 'tomates', '2'),"
                    " (2, 'Sel', '');");
        }
        init_db_structure();  // the page opens although the old lines break the index
        // produit_norm is filled in for the old rows, trimmed and lower-cased.
        QCOMPARE(cmd("SELECT group_concat(quote(produit_norm), ',') FROM commandes"),
                 QStringLiteral("'tomates','tomates','sel'"));
        // The duplicate pair blocks the unique index on supplier and product, yet init still
        // succeeds and simply has no index.
        QCOMPARE(cmd("SELECT count(*) FROM sqlite_master WHERE name='ux_cmd_supplier_prod'"), QStringLiteral("0"));
        QCOMPARE(cmd("SELECT group_concat(name, ',') FROM pragma_table_info('commandes_envoyees')"),
                 QStringLiteral("id,fournisseur_id,fournisseur_nom,fournisseur_email,subject,body_html,pdf_path,sent_at,"
                                "status,error,try_count,next_retry_at,draft_path,payload_json,claim_token,claimed_until"));
        // The added try_count column defaults to 0.
        QCOMPARE(cmd("SELECT dflt_value FROM pragma_table_info('commandes_envoyees') WHERE name='try_count'"),
                 QStringLiteral("0"));
        QCOMPARE(cmd("SELECT count(*) FROM sqlite_master WHERE name IN ('produits_catalog', 'fournisseur')"),
                 QStringLiteral("2"));
        // Row 2 is the duplicate 'tomates'. Once it is deleted, the next init builds the index.
        delete_commande_line(2);
        init_db_structure();
        QCOMPARE(cmd("SELECT count(*) FROM sqlite_master WHERE name='ux_cmd_supplier_prod'"), QStringLiteral("1"));
    }

    // ---- quantities ----

    void quantities_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("cleaned_a");
        QTest::addColumn<QString>("sum");
        QTest::newRow("digits") << "3" << "2" << "3" << "5";
        // An empty quantity adds nothing: empty + 4 = 4.
        QTest::newRow("empty and four") << "" << "4" << "" << "4";
        // Blank plus empty stays empty, never "0".
        QTest::newRow("both empty") << "" << "  " << "" << "";
        QTest::newRow("unit dropped") << " 12 kg" << "" << "12" << "12";
        QTest::newRow("decimal comma keeps its value") << "1,5" << "2" << "1,5" << "3,5";
        // A decimal point becomes a comma, and 1,5 + 0,5 = 2 without a trailing ",0".
        QTest::newRow("decimal point") << "1.5" << "0,5" << "1,5" << "2";
        // Trailing zeros are dropped: "2,50" cleans to "2,5", and 2,5 + 0,25 = 2,75.
        QTest::newRow("trailing zeros") << "2,50" << "0,25" << "2,5" << "2,75";
        // A leading separator gets a zero in front: ",5" becomes "0,5".
        QTest::newRow("leading separator") << ",5" << "" << "0,5" << "0,5";
        // The sum may be larger than any single input allows: 999999 + 999999 = 1999998.
        QTest::newRow("beyond the input range") << "999999" << "999999" << "999999" << "1999998";
        // Twenty digits exceed a 64-bit integer, yet the sum is exact.
        QTest::newRow("long numbers stay exact") << "12345678901234567890" << "1" << "12345678901234567890"
                                                 << "12345678901234567891";
        // Text without digits cleans to empty and then counts as nothing in the sum.
        QTest::newRow("no digit") << "beaucoup" << "2" << "" << "2";
    }

    void quantities() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, cleaned_a);
        QFETCH(QString, sum);
        QCOMPARE(clean_quantity(a), cleaned_a);
        QCOMPARE(sum_quantities(a, b), sum);
        // Checked in both orders because the sum must not depend on which argument is empty or
        // decimal.
        QCOMPARE(sum_quantities(b, a), sum);
    }

    void quantity_values() {
        // The comma is read as the decimal separator, a unit is ignored and an empty quantity is
        // 0.
        QCOMPARE(quantity_value("1,5"), 1.5);
        QCOMPARE(quantity_value(""), 0.0);
        QCOMPARE(quantity_value("12 kg"), 12.0);
    }

    // ---- lines ----

    void adding_merges_by_product_data() {
        QTest::addColumn<QString>("existing");  // produit|quantite|commande|livraison
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("produit");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("expected");
        // The same product merges into the existing line: 3+2 = 5. The line takes the trimmed new
        // spelling and the new day pair.
        QTest::newRow("re-added product moves to the new pair")
            << "Tomates|3|Lundi|Jeudi" << "primeurs" << "  tomates  " << "2" << "Mardi|Vendredi"
            << "tomates|5|Mardi|Vendredi";
        // An empty quantity leaves 4 unchanged but still replaces the spelling with "SEL".
        QTest::newRow("empty quantity added to four") << "Sel|4|Lundi|Mardi" << "Primeurs" << "SEL" << "" << "Lundi|Mardi"
                                                      << "SEL|4|Lundi|Mardi";
        QTest::newRow("two empty quantities") << "Sel||Lundi|Mardi" << "Primeurs" << "sel" << "" << "Lundi|Mardi"
                                              << "sel||Lundi|Mardi";
        // A new product is inserted with "12 kg" cleaned to 12, and it lists before Sel by its
        // normalised name.
        QTest::newRow("new product inserted, quantity cleaned")
            << "Sel|4|Lundi|Mardi" << "PRIMEURS" << "Poivre" << "12 kg" << "Jeudi|Samedi"
            << "Poivre|12|Jeudi|Samedi\nSel|4|Lundi|Mardi";
        // 1,5 + 1,5 = 3, written without a decimal part.
        QTest::newRow("decimal quantity merged") << "Lait|1,5|Lundi|Mardi" << "Primeurs" << "lait" << "1,5"
                                                 << "Lundi|Mardi" << "lait|3|Lundi|Mardi";
    }

    void adding_merges_by_product() {
        QFETCH(QString, existing);
        QFETCH(QString, supplier);
        QFETCH(QString, produit);
        QFETCH(QString, quantite);
        QFETCH(QString, pair);
        QFETCH(QString, expected);
        TempEnv env;
        two_suppliers();
        const QStringList e = existing.split('|');
        {
            SqliteDb db = open_commandes_db();
            // The existing line is inserted directly with its normalised product, so the merge has
            // a row to find.
            db.run("INSERT INTO commandes (fournisseur_id, produit, produit_norm, quantite, jour_commande, jour_livraison)"
                   " VALUES (1, ?, ?, ?, ?, ?)",
                   e[0], normalize_product(e[0]), e[1], e[2], e[3]);
        }
        const QStringList days = pair.split('|');
        // Supplier names are looked up without regard to case, so "primeurs" and "PRIMEURS" both
        // find supplier 1.
        add_commande_line({supplier, produit, quantite, days[0], days[1]});
        QCOMPARE(lines_of(1), expected);
        // No line may reach supplier 2, whatever the name's case.
        QCOMPARE(cmd("SELECT count(*) FROM commandes WHERE fournisseur_id <> 1"), QStringLiteral("0"));
    }

    void supplier_names_fold_accents_too() {
        TempEnv env;
        two_suppliers();
        // The upper-case accented name matches the stored 'Épicerie Fine'. The enum is cast to int
        // so QCOMPARE can print it.
        QCOMPARE(int(add_commande_line({"ÉPICERIE FINE", "Safran", "1", "Lundi", "Mardi"})), int(AddOutcome::Inserted));
        QCOMPARE(lines_of(2), QStringLiteral("Safran|1|Lundi|Mardi"));
        // An unknown supplier inserts nothing and reports SupplierNotFound.
        QCOMPARE(int(add_commande_line({"Inconnu", "Safran", "1", "Lundi", "Mardi"})), int(AddOutcome::SupplierNotFound));
        QCOMPARE(cmd("SELECT count(*) FROM commandes"), QStringLiteral("1"));
    }

    void several_lines_in_one_go() {
        TempEnv env;
        two_suppliers();
        // The first line is inserted, the unknown supplier is skipped and the third merges into
        // the first: 1+2 = 3 on Jeudi > Samedi, spelled "tomates".
        const AddLinesResult result = add_commande_lines({{"Primeurs", "Tomates", "1", "Lundi", "Mardi"},
                                                          {"Inconnu", "Chou", "1", "Lundi", "Mardi"},
                                                          {"primeurs", "tomates ", "2", "Jeudi", "Samedi"}});
        QCOMPARE(result.inserted, 1);
        QCOMPARE(result.merged, 1);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(lines_of(1), QStringLiteral("tomates|3|Jeudi|Samedi"));
        // Every line entered counts as a use, the skipped one too.
        QCOMPARE(cmd("SELECT name || ':' || use_count FROM produits_catalog ORDER BY name"),
                 QStringLiteral("Chou:1\ntomates:2"));
    }

    void editing_data() {
        QTest::addColumn<QString>("produit");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("expected");
        // Renaming Tomates to "carottes" merges it into the Carottes line: 4+3 = 7. The merged
        // line takes the edited line's Lundi > Jeudi pair.
        QTest::newRow("merges into the other line, which takes this pair")
            << "carottes" << "4" << "carottes|7|Lundi|Jeudi";
        // In a merge an empty quantity brings the edited line's old 2, so 2+3 = 5.
        QTest::newRow("merge with an empty quantity adds the old one") << "CAROTTES" << "" << "CAROTTES|5|Lundi|Jeudi";
        // Without a merge an empty quantity clears the quantity, and the pair stays Lundi > Jeudi.
        QTest::newRow("plain rename keeps the pair") << "Tomates cerises" << "" << "Carottes|3|Mardi|Vendredi\nTomates cerises||Lundi|Jeudi";
        QTest::newRow("plain change of quantity") << "Tomates" << "1,5" << "Carottes|3|Mardi|Vendredi\nTomates|1,5|Lundi|Jeudi";
    }

    void editing() {
        QFETCH(QString, produit);
        QFETCH(QString, quantite);
        QFETCH(QString, expected);
        TempEnv env;
        two_suppliers();
        add_commande_line({"Primeurs", "Tomates", "2", "Lundi", "Jeudi"});
        add_commande_line({"Primeurs", "Carottes", "3", "Mardi", "Vendredi"});
        add_commande_line({"Épicerie Fine", "carottes", "9", "Lundi", "Jeudi"});  // another supplier: never merged
        // The edited line's id is read from the database because the tests do not see the ids the
        // inserts assign.
        const qint64 tomates = cmd("SELECT id FROM commandes WHERE produit='Tomates'").toLongLong();
        edit_commande_line(tomates, produit, quantite);
        QCOMPARE(lines_of(1), expected);
        QCOMPARE(lines_of(2), QStringLiteral("carottes|9|Lundi|Jeudi"));
    }

    void editing_refusals() {
        TempEnv env;
        two_suppliers();
        add_commande_line({"Primeurs", "Tomates", "2", "Lundi", "Jeudi"});
        // A blank product and an unknown id both raise CommandeError, and the line checked
        // afterwards is unchanged.
        QVERIFY_EXCEPTION_THROWN(edit_commande_line(1, "   ", "3"), CommandeError);
        QVERIFY_EXCEPTION_THROWN(edit_commande_line(99, "Sel", "3"), CommandeError);
        QCOMPARE(lines_of(1), QStringLiteral("Tomates|2|Lundi|Jeudi"));
    }

    void resume_replaces_all_lines_of_the_supplier() {
        TempEnv env;
        two_suppliers();
        add_commande_line({"Primeurs", "Tomates", "2", "Lundi", "Jeudi"});
        add_commande_line({"Primeurs", "Navets", "1", "Samedi", "Lundi"});
        add_commande_line({"Épicerie Fine", "Safran", "1", "Lundi", "Jeudi"});
        // Supplier 1's lines are replaced: product and days are trimmed, "2 bottes" cleans to 2
        // and the blank product row is dropped. Navets goes and supplier 2's Safran stays.
        replace_supplier_lines(1, {{" Poireaux ", "2 bottes", " Mardi ", "Jeudi "}, {"  ", "1", "Lundi", "Mardi"}});
        QCOMPARE(lines_of(1), QStringLiteral("Poireaux|2|Mardi|Jeudi"));
        QCOMPARE(lines_of(2), QStringLiteral("Safran|1|Lundi|Jeudi"));
        // A snapshot that breaks the unique product rule changes nothing.
        QVERIFY_EXCEPTION_THROWN(replace_supplier_lines(1, {{"Sel", "1", "Lundi", "Mardi"}, {"sel", "2", "Lundi", "Mardi"}}),
                                 std::runtime_error);
        // The failed replacement left the earlier lines in place, so the replacement is all or
        // nothing.
        QCOMPARE(lines_of(1), QStringLiteral("Poireaux|2|Mardi|Jeudi"));
    }

    void marking_as_ordered_removes_only_the_taken_lines() {
        TempEnv env;
        two_suppliers();
        add_commande_line({"Primeurs", "Tomates", "2", "Lundi", "Jeudi"});
        add_commande_line({"Primeurs", "Navets", "1", "Mardi", "Jeudi"});
        // Only the listed id is deleted; Navets, not in the list, stays.
        delete_commande_lines({cmd("SELECT id FROM commandes WHERE produit='Tomates'").toLongLong()});
        QCOMPARE(lines_of(1), QStringLiteral("Navets|1|Mardi|Jeudi"));
    }

    // ---- catalogue ----

    void suggestions_order() {
        TempEnv env;
        two_suppliers();
        {
            SqliteDb db = open_commandes_db();
            // The seeded entries cover the ranking cases: an old but frequent use, a NULL date, a
            // blank name and two entries tied on the same time, one of them with a NULL count.
            db.exec("INSERT INTO produits_catalog (name, last_used, use_count) VALUES"
                    " ('Beurre', '2026-01-05 10:00:00', 10),"     // ten times last month
                    " ('Ail', NULL, 50),"                           // never dated: last
                    " ('   ', '2026-02-01 10:00:00', 1),"           // blank: never offered
                    " ('crème', '2026-02-01 09:00:00', NULL),"
                    " ('Crabe', '2026-02-01 09:00:00', 3)");
        }
        // The fake clock is set after every seeded use, so recording "farine" now makes it the
        // most recent entry.
        clock::testing::set(QDateTime(QDate(2026, 2, 2), QTime(8, 0)));
        _record_product_use("farine");  // used yesterday... today, in fact: first
        // Beurre has the most dated uses but is ranked below the more recent Crabe and crème. Ail,
        // which has no date, comes last, and the blank name is never offered.
        QCOMPARE(_load_product_suggestions(), QStringList({"farine", "Crabe", "crème", "Beurre", "Ail"}));
        // The argument limits how many suggestions come back, keeping the first ones of the same
        // ranking.
        QCOMPARE(_load_product_suggestions(2), QStringList({"farine", "Crabe"}));
        // " BEURRE " is trimmed and matches Beurre without regard to case. Its count goes from 10
        // to 11, it takes the new spelling and the fake time becomes its last use.
        _record_product_use(" BEURRE ");
        QCOMPARE(cmd("SELECT name || ':' || use_count || ':' || last_used FROM produits_catalog WHERE lower(name)='beurre'"),
                 QStringLiteral("BEURRE:11:2026-02-02 08:00:00"));
        _record_product_use("CRÈME");  // accents fold too: one entry, new spelling
        QCOMPARE(cmd("SELECT group_concat(name) FROM produits_catalog WHERE name LIKE 'cr%me'"), QStringLiteral("CRÈME"));
        // A blank name is not recorded: the count stays at the five seeded entries plus farine, 6.
        _record_product_use("   ");
        QCOMPARE(cmd("SELECT count(*) FROM produits_catalog"), QStringLiteral("6"));
    }

    void suggestions_failure_gives_an_empty_list() {
        TempEnv env;
        // A file that is not a database makes suggestions come back empty, and recording a use
        // does not throw.
        write_file(get_commandes_db_path(), QByteArray(4096, 'x'));
        QVERIFY(_load_product_suggestions().isEmpty());
        _record_product_use("Sel");  // logged, not raised
    }
};

// Runs the tests in a Qt application without a GUI, which is all these database and process checks
// need.
QTEST_GUILESS_MAIN(CommandesStoreTest)
#include "test_commandes_store.moc"
