// Technical sheets in the main database and their photo copies, checked
// through the sqlite3 shell (foreign keys on for the cascades).
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/recipes/fiches_store.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::fiches;
using namespace cuivrane::test;

namespace {

// Runs the statement through the sqlite3 shell and returns its text output, with columns joined by
// '|'. The checks thus see what is actually stored rather than what FichesStore reads back.
QString sql(const QString& db, const QString& statement) { return sqlite3_text(db, statement); }

// The clock value pinned before each test. Stored timestamps and the time part of photo file names
// derive from it.
const QDateTime kNow(QDate(2026, 3, 2), QTime(14, 30, 5));

// Returns the path so that a fresh image can be passed inline to add_photo.
QString make_image(const QString& path) {
    write_file(path, QByteArray("\x89PNG fake image bytes"));
    return path;
}

FicheData named(const QString& nom, const QString& type = "Plat", const QString& categorie = "") {
    FicheData d;
    d.nom = nom;
    d.type = type;
    d.categorie = categorie;
    return d;
}

// Keeps the order of the cards, so list comparisons also check the sorting.
QStringList card_names(const QList<FicheCard>& cards) {
    QStringList out;
    for (const FicheCard& c : cards) out << c.nom;
    return out;
}

}  // namespace

// init and cleanup pin and release the test clock around every slot. Each test builds its own
// TempEnv and FichesStore.
class FichesStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clock::testing::set(kNow); }
    void cleanup() { clock::testing::clear(); }

    // new_fiche inserts the row at once with its defaults: Plat, "Nouvelle fiche", 2 portions, no
    // total time, Facile, an empty JSON step list, price 0 and VAT 10. Both timestamps equal the
    // clock.
    void new_sheet_is_stored_at_once() {
        TempEnv env;
        FichesStore store;
        const qint64 id = store.new_fiche();
        const QString db = get_db_path();
        QCOMPARE(sql(db, "SELECT type, nom, categorie, portions, temps_total_min, difficulte, etapes, prix_vente_ttc,"
                         " tva_pct, created_at, updated_at FROM fiches_techniques WHERE id = " + QString::number(id)),
                 QString("Plat|Nouvelle fiche||2|0|Facile|[]|0.0|10.0|2026-03-02 14:30:05|2026-03-02 14:30:05"));
        QCOMPARE(card_names(store.load_cards("")), QStringList{"Nouvelle fiche"});
        const LoadedFiche f = *store.load_fiche(id);
        QCOMPARE(f.data.portions, 2);
        QVERIFY(f.data.etapes.isEmpty());
        QVERIFY(f.ingredients.isEmpty());
    }

    // Text fields are trimmed on save. The blank step is dropped without renumbering, so "3)
    // Cuire" stays. Prep 600 + cooking 500 = 1100 minutes is stored as 999. "1,2" is stored as
    // 1.2, and an empty yield becomes 100.0.
    void save_and_load_round_trip() {
        TempEnv env;
        FichesStore store;
        const qint64 id = store.new_fiche();
        FicheData d = named("  Tarte Tatin  ", "Dessert", " pâtisserie ");
        d.portions = 8;
        d.temps_prepa_min = 600;
        d.temps_cuisson_min = 500;
        d.chef = " Léa ";
        d.description = "  Pommes caramélisées \n";
        d.etapes = QStringList{"1) Éplucher", "  ", "3) Cuire"};
        d.temperature_service = " 63°C ";
        d.prix_vente_ttc = 22.0;
        d.tva_pct = 5.5;
        const QList<IngredientRow> lines = {
            read_ingredient_cells({"Pommes", "1,2", "kg", "3", "kg", "80", "Primeur", "bio"}),
            read_ingredient_cells({"", "5", "kg", "100", "kg", "100"}),  // no name: not saved
            read_ingredient_cells({"Beurre", "150", "g", "12", "kg", ""}),
        };
        // The clock advances by 60000 ms, so updated_at ends one minute after created_at, which
        // save_fiche leaves unchanged.
        clock::testing::advance(60000);
        store.save_fiche(id, d, lines);

        const QString db = get_db_path();
        QCOMPARE(sql(db, "SELECT nom, categorie, chef, temps_total_min, etapes, temperature_service, description,"
                         " created_at, updated_at FROM fiches_techniques"),
                 QString("Tarte Tatin|pâtisserie|Léa|999|[\"1) Éplucher\", \"3) Cuire\"]|63°C|Pommes caramélisées|"
                         "2026-03-02 14:30:05|2026-03-02 14:31:05"));
        QCOMPARE(sql(db, "SELECT group_concat(ingredient || ':' || quantite || ':' || rendement_pct, ',')"
                         " FROM (SELECT * FROM fiche_ingredients ORDER BY id)"),
                 QString("Pommes:1.2:80.0,Beurre:150.0:100.0"));

        const LoadedFiche f = *store.load_fiche(id);
        QCOMPARE(f.data.nom, QString("Tarte Tatin"));
        QCOMPARE(f.data.temps_total_min, 999);
        QCOMPARE(f.data.etapes, (QStringList{"1) Éplucher", "3) Cuire"}));
        QCOMPARE(f.data.tva_pct, 5.5);
        QCOMPARE(f.ingredients.size(), 2);
        QCOMPARE(f.ingredients.at(0).fournisseur, QString("Primeur"));
        QCOMPARE(f.ingredients.at(1).unite, QString("g"));
        // Saving again replaces the lines.
        store.save_fiche(id, d, {read_ingredient_cells({"Sucre", "100", "g", "2", "kg", "100"})});
        QCOMPARE(sql(db, "SELECT group_concat(ingredient) FROM fiche_ingredients"), QString("Sucre"));
    }

    // Rows are written straight through the shell with empty, NULL, negative, comma-decimal and
    // non-numeric values, to check the fallbacks load_fiche applies on reading.
    void load_reads_odd_stored_values() {
        TempEnv env;
        FichesStore store;
        const QString db = get_db_path();
        sql(db, "INSERT INTO fiches_techniques (id, type, nom, portions, temps_prepa_min, temps_cuisson_min,"
                " difficulte, etapes, chef, prix_vente_ttc, tva_pct, created_at, updated_at) VALUES"
                " (7, '', 'Vieille fiche', 0, -5, '12,5', NULL, 'Éplucher\nCuire', NULL, 'abc', NULL, 'x', 'x');"
                "INSERT INTO fiche_ingredients (fiche_id, ingredient, quantite, unite, prix_unitaire, unite_prix,"
                " rendement_pct) VALUES (7, 'Carottes', '2,5', '', 'n/a', '', 'x');");
        const LoadedFiche f = *store.load_fiche(7);
        QCOMPARE(f.data.type, QString("Plat"));
        QCOMPARE(f.data.difficulte, QString("Facile"));
        // Zero portions read as 1, negative prep as 0, and "12,5" minutes as 12. The total comes
        // out as prep plus cooking: 0 + 12 = 12.
        QCOMPARE(f.data.portions, 1);
        QCOMPARE(f.data.temps_prepa_min, 0);
        QCOMPARE(f.data.temps_cuisson_min, 12);
        QCOMPARE(f.data.temps_total_min, 12);
        // Steps stored as plain text rather than JSON are split into lines.
        QCOMPARE(f.data.etapes, (QStringList{"Éplucher", "Cuire"}));
        QCOMPARE(f.data.prix_vente_ttc, 0.0);
        QCOMPARE(f.data.tva_pct, 10.0);
        QCOMPARE(f.data.chef, QString());
        const IngredientRow& line = f.ingredients.first();
        // The line's empty units and unreadable numbers take the IngredientRow defaults, while
        // "2,5" reads as 2.5.
        QCOMPARE(line.quantite, 2.5);
        QCOMPARE(line.unite, QString("g"));
        QCOMPARE(line.prix_unitaire, 0.0);
        QCOMPARE(line.unite_prix, QString("kg"));
        QCOMPARE(line.rendement_pct, 100.0);
        // An id with no row gives an empty optional rather than an exception.
        QVERIFY(!store.load_fiche(8).has_value());
    }

    // A blank name or an unknown id throws FicheError before anything is written. No lines appear,
    // and the existing sheet keeps its default name.
    void save_refusals_write_nothing() {
        TempEnv env;
        FichesStore store;
        const qint64 id = store.new_fiche();
        QVERIFY_EXCEPTION_THROWN(store.save_fiche(id, named("   "), {read_ingredient_cells({"Sel"})}), FicheError);
        QVERIFY_EXCEPTION_THROWN(store.save_fiche(id + 1, named("Fantôme"), {read_ingredient_cells({"Sel"})}),
                                 FicheError);
        const QString db = get_db_path();
        QCOMPARE(sql(db, "SELECT count(*) FROM fiche_ingredients"), QString("0"));
        QCOMPARE(sql(db, "SELECT nom FROM fiches_techniques"), QString("Nouvelle fiche"));
    }

    // Sheets are saved one second apart, oldest first, so newest-first order reverses their
    // creation order. The nameless sheet is listed as "Sans nom".
    void catalogue_order_and_search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("everything, newest first") << "" << QStringList{"100% chocolat", "Crème brûlée", "ÉCLAIR",
                                                                     "Tarte_fine", "Sans nom", "Velouté"};
        QTest::newRow("blanks only") << "   " << QStringList{"100% chocolat", "Crème brûlée", "ÉCLAIR", "Tarte_fine",
                                                            "Sans nom", "Velouté"};
        // Search matches type, name or category: ÉCLAIR and Crème brûlée match by type, and
        // Velouté by its category.
        QTest::newRow("type or name or category") << "dessert" << QStringList{"Crème brûlée", "ÉCLAIR", "Velouté"};
        // Case folding covers accented capitals, and blanks around the search text are trimmed.
        QTest::newRow("accented capitals fold") << "éclair" << QStringList{"ÉCLAIR"};
        QTest::newRow("any case") << "  CRÈME " << QStringList{"Crème brûlée"};
        // '%' and '_' act as wildcards: '%' matches every sheet, and 't_rte' matches "Tarte_fine".
        QTest::newRow("percent lists every sheet") << "%" << QStringList{"100% chocolat", "Crème brûlée", "ÉCLAIR",
                                                                         "Tarte_fine", "Sans nom", "Velouté"};
        QTest::newRow("underscore is a wildcard") << "t_rte" << QStringList{"Tarte_fine"};
        // A lone backslash and a quoted fragment are expected to find nothing and raise no error.
        QTest::newRow("backslash") << "\\" << QStringList{};
        QTest::newRow("quote") << "' OR 1=1 --" << QStringList{};
        QTest::newRow("nothing found") << "pizza" << QStringList{};
    }
    void catalogue_order_and_search() {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        TempEnv env;
        FichesStore store;
        const struct {
            const char* nom;
            const char* type;
            const char* categorie;
        } sheets[] = {
            {"Velouté", "Entrée", "idée de dessert salé"}, {"", "Plat", ""}, {"Tarte_fine", "Plat", "tartes"},
            {"ÉCLAIR", "Dessert", "pâtisserie"},            {"Crème brûlée", "Dessert", ""},
            {"100% chocolat", "Autre", ""},
        };
        for (const auto& s : sheets) {
            const qint64 id = store.new_fiche();
            clock::testing::advance(1000);
            // save_fiche refuses a blank name, so the nameless sheet is written through the shell.
            // Its updated_at is set one second after the previous sheet, which keeps the spacing.
            if (*s.nom) store.save_fiche(id, named(s.nom, s.type, s.categorie), {});
            else sql(get_db_path(), "UPDATE fiches_techniques SET nom = '', updated_at = '2026-03-02 14:30:07'"
                                    " WHERE id = " + QString::number(id));
        }
        QCOMPARE(card_names(store.load_cards(search)), found);
    }

    // Yield 50 doubles 1.80 to 3.60 per portion, with zero portions read as 1. After the yield
    // changes in the database, compute_cost_per_portion_for_fiche still returns 3.60, and only the
    // next load_cards recomputes 1.80.
    void card_cost_is_memoised_until_the_next_listing() {
        TempEnv env;
        FichesStore store;
        const qint64 id = store.new_fiche();
        store.save_fiche(id, named("Steak"), {read_ingredient_cells({"Boeuf", "150", "g", "12", "kg", "50"})});
        const QString db = get_db_path();
        sql(db, "UPDATE fiches_techniques SET portions = 0");  // counts as 1
        QList<FicheCard> cards = store.load_cards("");
        QCOMPARE(cards.first().portions, 1);
        QCOMPARE(per_portion_label(*cards.first().cost_per_portion), QString("3.60 € / portion"));
        QCOMPARE(cards.first().type, QString("Plat"));

        sql(db, "UPDATE fiche_ingredients SET rendement_pct = 100");
        QCOMPARE(per_portion_label(*store.compute_cost_per_portion_for_fiche(id, 1)), QString("3.60 € / portion"));
        cards = store.load_cards("");
        QCOMPARE(per_portion_label(*cards.first().cost_per_portion), QString("1.80 € / portion"));
    }

    void photos_are_copied_with_their_names_and_positions() {
        TempEnv env;
        FichesStore store;
        const qint64 id = store.new_fiche();
        const QString source = make_image(env.root() + "/import/Plat du jour.PNG");
        // The source gets an old modification time so the test can check that the copy keeps it.
        const QDateTime old_time(QDate(2024, 5, 1), QTime(8, 0));
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old_time, QFileDevice::FileModificationTime));
        }
        const QString folder = env.data_dir() + "/fiches_photos";
        // Copies are named fiche_<id>_<seconds since epoch> in the fiches_photos folder under the
        // data directory.
        const QString stem = folder + QString("/fiche_%1_%2").arg(id).arg(kNow.toSecsSinceEpoch());
        const QString p0 = store.add_photo(id, source);
        // A second copy in the same second gets "_2" before the suffix. The suffix is lower-cased,
        // and a source with no suffix gets ".jpg".
        const QString p1 = store.add_photo(id, source);  // same second: never overwrites
        const QString p2 = store.add_photo(id, make_image(env.root() + "/import/sans_extension"));
        QCOMPARE(p0, stem + ".png");
        QCOMPARE(p1, stem + "_2.png");
        QCOMPARE(p2, stem + ".jpg");
        QCOMPARE(QFileInfo(p0).lastModified(), old_time);
        QCOMPARE(read_file(p1), read_file(source));

        // Removing a photo also deletes its copied file.
        store.remove_photo(id, p1);
        QVERIFY(!QFileInfo::exists(p1));
        clock::testing::advance(1000);
        const QString p3 = store.add_photo(id, source);
        QList<int> positions;
        for (const PhotoEntry& e : store.get_photos(id)) positions << e.ordre;
        // After p1 (position 1) is removed, the new photo takes position 3: one past the highest,
        // not the freed slot and not the count.
        QCOMPARE(positions, (QList<int>{0, 2, 3}));
        // A new photo has an empty caption and is stamped with the advanced clock.
        QCOMPARE(sql(get_db_path(), "SELECT caption || '|' || created_at FROM fiche_photos WHERE image_path = '" + p3 + "'"),
                 QString("|2026-03-02 14:30:06"));

        // The card shows the first photo whose file is still there.
        QFile::remove(p0);
        // p0's file is gone and p1 was removed, so p2 is the first photo still present.
        QCOMPARE(store.first_photo_path(id), p2);
    }

    void failed_copy_records_nothing() {
        TempEnv env;
        FichesStore store;
        const qint64 id = store.new_fiche();
        QVERIFY_EXCEPTION_THROWN(store.add_photo(id, env.root() + "/missing.jpg"), PhotoCopyError);
        QVERIFY_EXCEPTION_THROWN(store.add_photo(id + 5, make_image(env.root() + "/a.jpg")), PhotoCopyError);
        QCOMPARE(sql(get_db_path(), "SELECT count(*) FROM fiche_photos"), QString("0"));
        QCOMPARE(QDir(env.data_dir() + "/fiches_photos").entryList(QDir::Files), QStringList{});
    }

    // delete_fiche removes the sheet's lines and photo rows but deletes only files inside the
    // photo folder. A file outside, a '..' path leading to settings.json, and a link inside
    // pointing outside all remain, as do the other sheet and its photo.
    void delete_takes_lines_photos_and_only_own_files() {
        TempEnv env;
        FichesStore store;
        const QString db = get_db_path();
        const qint64 id = store.new_fiche();
        const qint64 other = store.new_fiche();
        store.save_fiche(id, named("Soupe"), {read_ingredient_cells({"Poireau", "1", "kg", "2", "kg", "100"})});
        store.save_fiche(other, named("Autre"), {read_ingredient_cells({"Sel", "1", "g", "2", "kg", "100"})});
        const QString own = store.add_photo(id, make_image(env.root() + "/p.jpg"));
        const QString kept = store.add_photo(other, make_image(env.root() + "/q.jpg"));

        // Rows that a database from elsewhere could hold.
        const QString outside = make_image(env.root() + "/documents/precieux.jpg");
        const QString dotted = env.data_dir() + "/fiches_photos/../settings.json";
        write_file(env.data_dir() + "/settings.json", "{}");
        const QString link = env.data_dir() + "/fiches_photos/lien.jpg";
        QVERIFY(QFile::link(outside, link));
        // These rows are inserted by hand so that delete_fiche meets paths it did not create.
        for (const QString& path : {outside, dotted, link})
            sql(db, QString("INSERT INTO fiche_photos (fiche_id, image_path, ordre, created_at)"
                            " VALUES (%1, '%2', 9, 'x')").arg(id).arg(path));

        store.delete_fiche(id);
        QCOMPARE(sql(db, QString("SELECT (SELECT count(*) FROM fiche_ingredients WHERE fiche_id = %1) || '/' ||"
                                 " (SELECT count(*) FROM fiche_photos WHERE fiche_id = %1)").arg(id)),
                 QString("0/0"));
        QVERIFY(!QFileInfo::exists(own));
        QVERIFY(QFileInfo::exists(outside));
        QVERIFY(QFileInfo::exists(env.data_dir() + "/settings.json"));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(kept));
        QCOMPARE(card_names(store.load_cards("")), QStringList{"Autre"});

        // Removing one photo row pointing outside leaves the file too.
        sql(db, QString("INSERT INTO fiche_photos (fiche_id, image_path, ordre, created_at)"
                        " VALUES (%1, '%2', 1, 'x')").arg(other).arg(outside));
        // remove_photo applies the same rule: its row goes, but the file outside the folder stays.
        store.remove_photo(other, outside);
        QVERIFY(QFileInfo::exists(outside));
    }

    // With foreign keys switched on in the shell, deleting the sheets also empties their
    // ingredient and photo rows. This shows the schema cascades on its own, without FichesStore.
    void shell_cascades_with_foreign_keys_on() {
        TempEnv env;
        FichesStore store;
        const qint64 id = store.new_fiche();
        store.save_fiche(id, named("Gratin"), {read_ingredient_cells({"Lait", "1", "l", "1", "l", "100"})});
        store.add_photo(id, make_image(env.root() + "/g.webp"));
        const QString out = sql(get_db_path(), "PRAGMA foreign_keys=ON; DELETE FROM fiches_techniques;"
                                               " SELECT count(*) FROM fiche_ingredients;"
                                               " SELECT count(*) FROM fiche_photos;");
        QCOMPARE(out, QString("0\n0"));
    }
};

QTEST_GUILESS_MAIN(FichesStoreTest)
#include "test_fiches_store.moc"
