// Suppliers and categories of the inventory database.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/categories_store.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Runs the statement through sqlite3_text on the inventory database file, so assertions read the
// stored data through a separate path from the store's own queries; results come back one row per
// line.
QString sql(const QString& statement) { return sqlite3_text(get_inventaires_db_path(), statement); }

// Fills only the name, e-mail and the two day lists, leaving the other Fournisseur fields empty,
// and inserts the result. It returns the new id, which later feeds category links and updates, and
// it throws DuplicateFournisseurError on a clashing name.
qint64 add(const QString& nom, const QString& commande = QString(), const QString& livraison = QString(),
           const QString& email = QString()) {
    Fournisseur f;
    f.nom = nom;
    f.email = email;
    f.jours_commande = commande;
    f.jours_livraison = livraison;
    return insert_fournisseur(f);
}

// Runs the supplier schema upkeep on a fresh database, so the tables and the unique name index
// exist before any add(). The returned duplicate groups are discarded here.
void prepare() {
    SqliteDb db = open_inventaires_db();
    ensure_fournisseur_schema(db);
}

// Keeps the list order, so ordering assertions compare plain string lists.
QStringList names(const QList<Fournisseur>& list) {
    QStringList out;
    for (const auto& f : list) out << f.nom;
    return out;
}

}  // namespace

// Every slot that touches the database starts with a TempEnv whose lifetime spans the slot. The
// day-pair and report slots use no database and create none.
class FournisseursStoreTest : public QObject {
    Q_OBJECT
private slots:
    // The n-th order day is paired with the n-th delivery day. Items are trimmed, empty parts are
    // skipped, and pairing stops at the shorter list. A repeated order day keeps both of its
    // pairs, so "Lundi, Jeudi" with "Mardi" yields only Lundi>Mardi.
    void day_pairs_data() {
        QTest::addColumn<QString>("commande");
        QTest::addColumn<QString>("livraison");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("two pairs") << "Lundi, Jeudi" << "Mercredi, Samedi" << QStringList{"Lundi>Mercredi", "Jeudi>Samedi"};
        QTest::newRow("shorter delivery list") << "Lundi, Jeudi" << "Mardi" << QStringList{"Lundi>Mardi"};
        QTest::newRow("blanks and empty parts") << " Lundi ,, Mardi," << "Mardi,Mercredi" << QStringList{"Lundi>Mardi", "Mardi>Mercredi"};
        QTest::newRow("empty") << "" << "" << QStringList{};
        QTest::newRow("same order day twice") << "Lundi, Lundi" << "Mardi, Jeudi" << QStringList{"Lundi>Mardi", "Lundi>Jeudi"};
    }

    // Each pair is flattened to "commande>livraison", so a whole parse compares as one string
    // list.
    void day_pairs() {
        QFETCH(QString, commande);
        QFETCH(QString, livraison);
        QFETCH(QStringList, pairs);
        QStringList got;
        for (const DayPair& p : parse_day_pairs(commande, livraison)) got << p.commande + ">" + p.livraison;
        QCOMPARE(got, pairs);
    }

    // The repeated {Lundi, Mardi} is dropped in first-seen order, leaving two pairs. Joining then
    // rebuilds the two ", "-separated columns, and an empty list joins to empty strings.
    void pairs_join_and_dedupe() {
        const QList<DayPair> pairs = {{"Lundi", "Mardi"}, {"Jeudi", "Samedi"}, {"Lundi", "Mardi"}};
        QCOMPARE(unique_day_pairs(pairs).size(), 2);
        const auto joined = join_day_pairs(unique_day_pairs(pairs));
        QCOMPARE(joined.first, QStringLiteral("Lundi, Jeudi"));
        QCOMPARE(joined.second, QStringLiteral("Mardi, Samedi"));
        QCOMPARE(join_day_pairs({}).first, QString(""));
    }

    // Starts from an older table that has only id, nom and an upper-case EMAIL column. Upkeep must
    // append the missing columns after the existing ones and keep EMAIL as spelled, since SQLite
    // matches column names case-insensitively. It must also create the name index and both
    // category tables, and leave the existing row intact.
    void upkeep_brings_an_old_table_to_shape() {
        TempEnv env;
        {
            // This connection's scope ends at the block's close, before prepare() opens its own
            // connection.
            SqliteDb db(get_inventaires_db_path());
            db.exec("CREATE TABLE fournisseur (id INTEGER PRIMARY KEY, nom TEXT, EMAIL TEXT)");
            db.run("INSERT INTO fournisseur (id, nom, EMAIL) VALUES (1, 'Metro', 'm@x.test')");
        }
        prepare();
        QCOMPARE(sql("SELECT group_concat(name, ',') FROM pragma_table_info('fournisseur')"),
                 QStringLiteral("id,nom,EMAIL,reference,telephone,jours_commande,jours_livraison"));
        QCOMPARE(sql("SELECT name FROM sqlite_master WHERE type='index' AND name='idx_fournisseur_nom'"),
                 QStringLiteral("idx_fournisseur_nom"));
        QCOMPARE(sql("SELECT count(*) FROM sqlite_master WHERE name IN ('categorie', 'categorie_fournisseur')"),
                 QStringLiteral("2"));
        // The query asks for lower-case email and still finds the value, so no second e-mail
        // column was added.
        QCOMPARE(sql("SELECT email FROM fournisseur"), QStringLiteral("m@x.test"));
    }

    // Names equal under ASCII case folding would break the unique index. Upkeep therefore reports
    // them as groups of "id: nom" strings, deletes nothing, and skips the index until the clash is
    // gone.
    void case_duplicates_are_kept_and_reported() {
        TempEnv env;
        {
            SqliteDb db(get_inventaires_db_path());
            db.exec("CREATE TABLE fournisseur (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL, reference TEXT,"
                    " telephone TEXT, email TEXT, jours_commande TEXT, jours_livraison TEXT)");
            db.run("INSERT INTO fournisseur (id, nom) VALUES (3, 'Alpha')");
            db.run("INSERT INTO fournisseur (id, nom, email, jours_commande, jours_livraison)"
                   " VALUES (7, 'ALPHA', 'commandes@alpha.test', 'Lundi', 'Mardi')");
            db.run("INSERT INTO fournisseur (id, nom) VALUES (8, 'Épicerie')");
            db.run("INSERT INTO fournisseur (id, nom) VALUES (9, 'épicerie')");  // not a duplicate: only A-Z fold
        }
        SqliteDb db = open_inventaires_db();
        const QList<QStringList> groups = ensure_fournisseur_schema(db);
        // Only one group is reported, because É and é are not folded, so ids 8 and 9 do not clash.
        QCOMPARE(groups, QList<QStringList>({{"3: Alpha", "7: ALPHA"}}));
        // Nothing deleted: the e-mail and the days of id 7 are still there.
        QCOMPARE(sql("SELECT id || '|' || ifnull(email,'') || '|' || ifnull(jours_commande,'') FROM fournisseur ORDER BY id"),
                 QStringLiteral("3||\n7|commandes@alpha.test|Lundi\n8||\n9||"));
        // The index stays absent while a duplicate group remains.
        QCOMPARE(sql("SELECT count(*) FROM sqlite_master WHERE name='idx_fournisseur_nom'"), QStringLiteral("0"));
        // Once the names differ, the next upkeep creates the index.
        update_fournisseur(3, Fournisseur{3, "ALPHA PRIMEURS", "", "", "", "", "", ""});
        // An empty result means no duplicate group is left, which allows the index to be created.
        QVERIFY(ensure_fournisseur_schema(db).isEmpty());
        QCOMPARE(sql("SELECT count(*) FROM sqlite_master WHERE name='idx_fournisseur_nom'"), QStringLiteral("1"));
    }

    // Lookup folds ASCII letters only. "mETRO" matches the stored name, but "épicerie" does not
    // match "Épicerie", and a longer name that shares a prefix is no match.
    void names_compare_with_ascii_folding_only_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("same") << "Metro" << true;
        QTest::newRow("other case") << "mETRO" << true;
        QTest::newRow("accented other case") << "épicerie" << false;
        QTest::newRow("accented same") << "Épicerie" << true;
        QTest::newRow("other name") << "Metropole" << false;
    }

    void names_compare_with_ascii_folding_only() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        TempEnv env;
        prepare();
        add("Metro");
        add("Épicerie");
        QCOMPARE(existe_fournisseur(name), exists);
        // Of the rows reported absent, only the accented one is inserted here.
        if (!exists && !name.contains("Metropole")) add(name);  // the index lets it in as well
    }

    // A case variant is refused at insert and writes no row. nom_pris_par_autre ignores the row's
    // own id, so a supplier may recapitalise its own name, while renaming another supplier to an
    // existing name in any ASCII case throws.
    void unique_index_refuses_a_duplicate() {
        TempEnv env;
        prepare();
        const qint64 metro = add("Metro");
        QVERIFY_EXCEPTION_THROWN(add("METRO"), DuplicateFournisseurError);
        QCOMPARE(sql("SELECT count(*) FROM fournisseur"), QStringLiteral("1"));
        QVERIFY(!nom_pris_par_autre(metro, "METRO"));  // its own name in other capitals
        const qint64 other = add("Promocash");
        QVERIFY(nom_pris_par_autre(other, "metro"));
        QVERIFY_EXCEPTION_THROWN(update_fournisseur(other, Fournisseur{other, "MeTrO", "", "", "", "", "", ""}),
                                 DuplicateFournisseurError);
    }

    void list_search_order_and_categories() {
        TempEnv env;
        prepare();
        const qint64 a = add("b-primeurs", "Lundi", "Mardi");
        add("Zeta", "Jeudi", "Vendredi");
        add("Alpha", "Mercredi", "Jeudi");
        add("Épices", "", "");
        add("50%_off", "", "");
        const qint64 fruits = add_categorie("Fruits", "", {a});
        add_categorie("Légumes", "", {a});
        // After this delete, supplier a keeps only the Légumes link.
        delete_categorie_row(fruits);
        add_categorie("Fromages", "", {999});  // a link to a supplier that does not exist

        // Byte order: capitals first, small letters next, accented letters last.
        QCOMPARE(names(list_fournisseurs("", "Aucune catégorie")), QStringList({"50%_off", "Alpha", "Zeta", "b-primeurs", "Épices"}));
        // The search text is trimmed and matched without ASCII case. It also looks at the day
        // columns: only b-primeurs has Mardi, as its delivery day.
        const auto found = list_fournisseurs("  mardi ", "Aucune catégorie");
        QCOMPARE(names(found), QStringList({"b-primeurs"}));
        // Only the remaining Légumes link shows, not the deleted Fruits category.
        QCOMPARE(found.first().categories, QStringLiteral("Légumes"));
        // With no linked category, the caller's fallback text is shown instead.
        QCOMPARE(list_fournisseurs("zeta", "Aucune catégorie").first().categories, QStringLiteral("Aucune catégorie"));
        QCOMPARE(names(list_fournisseurs("%", "x")).size(), 5);  // typed % acts as a wildcard
        // "jeudi" hits Alpha's delivery day and Zeta's order day, and the hits come back in name
        // order.
        QCOMPARE(names(list_fournisseurs("jeudi", "x")), QStringList({"Alpha", "Zeta"}));
    }

    // All text fields are HTML-escaped, with the apostrophe written as &#x27;. Each day pair
    // becomes its own bold line. The test expects three <tr openings: the two supplier rows plus
    // one more.
    void report_escapes_and_lists_pairs() {
        FournisseurReportRow row{"A <B> & C", "R'1", "01 02", "x@y.test", "Aucune catégorie", "Lundi, Jeudi", "Mardi, Samedi"};
        FournisseurReportRow bare{"SANS JOURS", "", "", "", "Fruits", "", ""};
        const QString html = fournisseurs_report_html({row, bare});
        QVERIFY(html.contains("A &lt;B&gt; &amp; C"));
        QVERIFY(!html.contains("<B>"));
        QVERIFY(html.contains("R&#x27;1"));
        QVERIFY(html.contains("<b>- Commander Lundi pour être livrée Mardi</b><br><b>- Commander Jeudi pour être livrée Samedi</b><br>"));
        QVERIFY(html.contains("Liste des Fournisseurs"));
        QVERIFY(html.contains("GENERÉ PAR L'APPLICATION CUIVRANE"));
        QCOMPARE(html.count("<tr"), 3);
    }

    // ---- categories ----

    void categories_list_links_and_search() {
        // The links below cover a supplier ticked twice, a supplier deleted later, a category with
        // no supplier and a repeated category name.
        TempEnv env;
        prepare();
        const qint64 metro = add("Metro");
        const qint64 gone = add("Disparu");
        const qint64 fruits = add_categorie("Fruits", "frais du marché", {metro, gone, metro});
        add_categorie("Vide", "", {});
        // Category names are not unique, so a second "Fruits" is accepted.
        add_categorie("Fruits", "doublon de nom permis", {});
        delete_fournisseur_row(gone);
        QCOMPARE(sql("SELECT count(*) FROM categorie_fournisseur WHERE categorie_id=" + QString::number(fruits)),
                 QStringLiteral("2"));  // the deleted supplier's link stays, the repeated tick is written once
        // The dangling link to the deleted supplier is not listed, so the first category shows
        // only the live supplier. A category without any live link shows the fallback text.
        const auto all = list_categories("", "Aucun fournisseur");
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].fournisseurs, QStringLiteral("Metro"));
        QCOMPARE(all[2].fournisseurs, QStringLiteral("Aucun fournisseur"));
        QCOMPARE(list_categories("MARCHÉ", "x").size(), 0);   // é is not folded by LIKE
        QCOMPARE(list_categories("FRAIS", "x").size(), 1);    // description, ASCII case ignored
        QCOMPARE(list_categories("metro", "x").size(), 0);    // never the supplier names
        // An empty id list replaces the category's links, leaving none.
        update_categorie(fruits, "Fruits", "", {});
        QCOMPARE(linked_fournisseur_ids(fruits), QList<qint64>());
        delete_categorie_row(fruits);
        // No link row remains anywhere in the table.
        QCOMPARE(sql("SELECT count(*) FROM categorie_fournisseur"), QStringLiteral("0"));
    }

    // This schema has a link table keyed by (categorie_id, fournisseur_id) with no id column, and
    // a categorie table without description. Upkeep adds description but leaves the link table's
    // two columns as they are, and adding, updating and deleting categories still work on that
    // schema.
    void categories_with_the_composite_key_link_table() {
        TempEnv env;
        {
            SqliteDb db(get_inventaires_db_path());
            db.exec("CREATE TABLE categorie (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL);"
                    "CREATE TABLE categorie_fournisseur (categorie_id INTEGER NOT NULL, fournisseur_id INTEGER NOT NULL,"
                    " PRIMARY KEY (categorie_id, fournisseur_id))");
        }
        prepare();
        const qint64 a = add("A"), b = add("B");
        const qint64 c = add_categorie("Sec", "pâtes", {a, b});
        // Both linked suppliers appear, joined by ", ".
        QCOMPARE(list_categories("", "x").first().fournisseurs.split(", ").size(), 2);
        update_categorie(c, "Sec", "pâtes et riz", {b});
        // The update replaces the link set rather than adding to it.
        QCOMPARE(linked_fournisseur_ids(c), QList<qint64>({b}));
        QCOMPARE(sql("SELECT group_concat(name, ',') FROM pragma_table_info('categorie_fournisseur')"),
                 QStringLiteral("categorie_id,fournisseur_id"));
        QCOMPARE(sql("SELECT description FROM categorie"), QStringLiteral("pâtes et riz"));
        delete_categorie_row(c);
        QCOMPARE(sql("SELECT count(*) FROM categorie_fournisseur"), QStringLiteral("0"));
    }

    // No prepare() runs here: fetching the supplier list is expected to create the fournisseur
    // table itself and to return an empty list.
    void supplier_list_of_the_dialogs_creates_the_table() {
        TempEnv env;
        QVERIFY(get_fournisseurs_from_db().isEmpty());
        QCOMPARE(sql("SELECT count(*) FROM sqlite_master WHERE name='fournisseur'"), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(FournisseursStoreTest)
#include "test_fournisseurs_store.moc"
