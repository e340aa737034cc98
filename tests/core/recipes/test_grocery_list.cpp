// The grocery list without widgets: portions counted from reservation tables
// of several shapes (the database left byte-identical), merging, the rows
// and prompt of the AI tidy-up, its answer, and the workbook read by openpyxl.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/xlsx_reader.h"
#include "tabs/recipes/grocery_list.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::grocery;
using namespace cuivrane::test;

namespace {

// The shared schema for most rows of counting_data: each row appends its own INSERTs to it.
// seminar.menu_id points at menu.id, and -1 points at no menu at all.
const char* const kMainSchema =
    "CREATE TABLE menu (id INTEGER PRIMARY KEY, menu_name TEXT NOT NULL, entree TEXT NOT NULL, plat TEXT NOT NULL,"
    " dessert TEXT NOT NULL, supplement TEXT, fromages TEXT, categorie TEXT);"
    "CREATE TABLE seminar (id INTEGER PRIMARY KEY, client_name TEXT NOT NULL, date TEXT NOT NULL,"
    " person_count INTEGER NOT NULL, menu_id INTEGER);";

// Joins each row as "article | quantity text | unit | source" and the rows with newlines, so a
// whole result is checked with one string compare. An empty list gives an empty string, which is
// what the rows expecting nothing compare against.
QString rows_text(const QList<GroceryRow>& rows) {
    QStringList out;
    for (const GroceryRow& r : rows) out << QStringList{r.article, r.quantite_text, r.unite, r.source}.join(" | ");
    return out.join("\n");
}

// SHA-256 of the whole file. An unopenable file gives an empty array. Comparing the hash before
// and after count_portions proves the database is left byte-identical.
QByteArray file_hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

class GroceryListTest : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the SQL that builds main.db, the round-up flag and the expected rows text. In
    // the first row, 'Salade ' and 'salade' are one dish: 10 + 5 = 15 portions, shown with the
    // first spelling trimmed and both sources joined with " • ". The expected rows come in
    // alphabetical order of article.
    void counting_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("round_up");
        QTest::addColumn<QString>("expected");
        const QString s = QString::fromLatin1(kMainSchema);
        QTest::newRow("same dish, two spellings")
            << s + "INSERT INTO menu VALUES (1,'A','Salade ','Bœuf','Tarte',NULL,NULL,NULL),"
                   "(2,'B','salade','Bar','tarte',NULL,NULL,NULL);"
                   "INSERT INTO seminar VALUES (1,'c','2026-03-02',10,1),(2,'c','2026-03-03',5,2);"
            << true
            << "Bar | 5 | portion(s) | B • Plat\nBœuf | 10 | portion(s) | A • Plat\n"
               "Salade | 15 | portion(s) | A • Entrée • B • Entrée\nTarte | 15 | portion(s) | A • Dessert • B • Dessert";
        // With menu_id -1 no menu row matches, so the 8 persons land on one row whose article and
        // source both read "Menu".
        QTest::newRow("no menu") << s + "INSERT INTO seminar VALUES (1,'c','2026-03-02',8,-1);" << true
                                 << "Menu | 8 | portion(s) | Menu • Menu";
        // A count of 0, an empty string or the text 'x' each add nothing, so no row is produced
        // even though the menu has a starter.
        QTest::newRow("zero or no persons")
            << s + "INSERT INTO menu VALUES (1,'A','Soupe','','',NULL,NULL,NULL);"
                   "INSERT INTO seminar VALUES (1,'c','2026-03-02',0,1),(2,'c','2026-03-02','',1),(3,'c','2026-03-02','x',1);"
            << true << "";
        // When every course is empty, the menu name becomes the article with the course "Menu".
        // With round_up false, the quantity is shown with a decimal, "12.0".
        QTest::newRow("five empty courses")
            << s + "INSERT INTO menu VALUES (1,'Buffet','','','',NULL,'',NULL);"
                   "INSERT INTO seminar VALUES (1,'c','2026-03-02',12,1);"
            << false << "Buffet | 12.0 | portion(s) | Buffet • Menu";
        // Courses made only of spaces give no row at all. Compare this with the empty courses
        // above, which fall back to the menu name.
        QTest::newRow("courses of spaces")
            << s + "INSERT INTO menu VALUES (1,'Vide','  ',' ','   ',' ',' ',NULL);"
                   "INSERT INTO seminar VALUES (1,'c','2026-03-02',12,1);"
            << true << "";
        QTest::newRow("every course, supplement and cheeses")
            << s + "INSERT INTO menu VALUES (1,'M','E','P','D','Café','Comté',NULL);"
                   "INSERT INTO seminar VALUES (1,'c','2026-03-04',3,1);"
            << true
            << "Café | 3 | portion(s) | M • Supplément\nComté | 3 | portion(s) | M • Fromages\n"
               "D | 3 | portion(s) | M • Dessert\nE | 3 | portion(s) | M • Entrée\nP | 3 | portion(s) | M • Plat";
        // counting() asks for 2 to 9 March. The 9th is counted (4 persons). The 10th, the 1st and
        // the unreadable date are left out, so only 4 portions remain.
        QTest::newRow("last day in, the day after out")
            << s + "INSERT INTO seminar VALUES (1,'c','2026-03-09',4,-1),(2,'c','2026-03-10',7,-1),"
                   "(3,'c','2026-03-01',9,-1),(4,'c','pas une date',5,-1);"
            << true << "Menu | 4 | portion(s) | Menu • Menu";
        // English table and column names (bookings, event_date, guests, id_menu, starter, main)
        // are recognised. starter maps to "Entrée" and main to "Plat".
        QTest::newRow("other names for tables and columns")
            << QStringLiteral("CREATE TABLE menu (id INTEGER PRIMARY KEY, name TEXT, starter TEXT, main TEXT);"
                              "CREATE TABLE bookings (id INTEGER PRIMARY KEY, event_date TEXT, guests INTEGER, id_menu INTEGER);"
                              "INSERT INTO menu VALUES (1,'Midi','Velouté','Rôti');"
                              "INSERT INTO bookings VALUES (1,'2026-03-05',20,1);")
            << true << "Rôti | 20 | portion(s) | Midi • Plat\nVelouté | 20 | portion(s) | Midi • Entrée";
        // Without a menu table, the reservation rows are still counted, as a single "Menu" row.
        QTest::newRow("no menu table") << QStringLiteral("CREATE TABLE reservation (day TEXT, people INTEGER, menu INTEGER);"
                                                         "INSERT INTO reservation VALUES ('2026-03-05',6,1);")
                                       << false << "Menu | 6.0 | portion(s) | Menu • Menu";
    }
    // Builds the database through the sqlite3 helper, then counts 2 to 9 March. It checks the
    // rows, the reported db_path and that the file hash did not change.
    void counting() {
        QFETCH(QString, sql);
        QFETCH(bool, round_up);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString db = dir.filePath("main.db");
        const CommandResult created = run_sqlite3(db, sql);
        // The helper's stderr is shown if the database could not be built.
        QVERIFY2(created.finished && created.exit_code == 0, created.err.constData());
        const QByteArray before = file_hash(db);
        const CountResult result = count_portions(db, QDate(2026, 3, 2), QDate(2026, 3, 9), round_up);
        QCOMPARE(rows_text(result.rows), expected);
        QCOMPARE(result.db_path, db);
        QCOMPARE(file_hash(db), before);  // read only
    }

    // The first message lists the tables sorted by name, alpha before zeta even though zeta was
    // created first. The second quotes the columns in a bracketed list and ends with the database
    // path, put in through %1.
    void unknown_databases_are_explained_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reservation table")
            << "CREATE TABLE zeta (a); CREATE TABLE alpha (b);"
            << "Tables trouvées: alpha, zeta\n\nAucune table de réservation trouvée (seminar/reservation).";
        QTest::newRow("unknown columns") << "CREATE TABLE seminar (x TEXT, y INTEGER);"
                                         << "Schéma non reconnu pour 'seminar'.\nColonnes: ['x', 'y']\nDB: %1";
    }
    void unknown_databases_are_explained() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString db = dir.filePath("main.db");
        QVERIFY(run_sqlite3(db, sql).exit_code == 0);
        // got stays empty when no GroceryError is thrown, so a count that succeeds fails the
        // compare.
        QString got;
        try {
            count_portions(db, QDate(2026, 1, 1), QDate(2026, 12, 31), true);
        } catch (const GroceryError& e) {
            got = QString::fromUtf8(e.what());
        }
        QCOMPARE(got, message.contains("%1") ? message.arg(db) : message);
    }

    // Rows merge when article and unit match case-blind; the first spelling and position are kept.
    // Carottes: 12 + 3,5 (comma decimal) + 1 = 16.5. The repeated source "A • Plat" is added once.
    // Sel: the empty and "abc" quantities both count as 0, and only the non-empty source D is
    // kept. Beurre's 102.5 is shown as "102".
    void merging_adds_quantities_and_sources() {
        const QList<TableRow> rows = {
            {"", "Carottes", "12", "kg", "A • Plat"},
            {"", "Sel", "", "g", ""},
            {"", "carottes", "3,5", "KG", "B • Plat"},
            {"", "Carottes", "1", "kg", "A • Plat"},  // source already there
            {"Frais", "Beurre", "102.5", "g", "C"},
            {"", "Sel", "abc", "g", "D"},
        };
        const QList<TableRow> merged = merge_duplicates(rows);
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged.at(0), (TableRow{"", "Carottes", "16.5", "kg", "A • Plat • B • Plat"}));
        QCOMPARE(merged.at(1), (TableRow{"", "Sel", "0", "g", "D"}));
        QCOMPARE(merged.at(2), (TableRow{"Frais", "Beurre", "102", "g", "C"}));
        // clean_rows trims each cell and folds runs of spaces, tabs and newlines into one space.
        QCOMPARE(clean_rows({{" a  b ", "Poireaux\t\n verts", " 3 ", "", "x"}}).at(0),
                 (TableRow{"a b", "Poireaux verts", "3", "", "x"}));
    }

    // Of 250 rows only 180 are sent. Quantities go out as JSON numbers: "3,5" becomes 3.5, an
    // empty cell 0.0, and "beaucoup" null. The category column is not sent.
    void tidy_up_sends_whole_rows_only() {
        QList<TableRow> rows;
        for (int i = 0; i < 250; ++i)
            rows << TableRow{"Cat", QStringLiteral("Plat %1").arg(i), i == 1 ? "beaucoup" : i == 2 ? "" : "3,5", "portion(s)", "M • Plat"};
        const RowsToSend sent = rows_to_send(rows);
        QCOMPARE(sent.sent, 180);
        QCOMPARE(int(sent.rows.size()), 180);
        QVERIFY(sent.rows[1]["quantite"].is_null());         // text that is no number
        QCOMPARE(sent.rows[2]["quantite"].get<double>(), 0.0);  // an empty cell
        QCOMPARE(sent.rows[0]["quantite"].get<double>(), 3.5);
        QVERIFY(!sent.rows[0].contains("category"));

        // Long rows: the character limit ends the list on a row boundary.
        QList<TableRow> long_rows;
        // 100 articles of 2000 characters each, so the character limit, not the 180-row cap,
        // decides how many are sent.
        for (int i = 0; i < 100; ++i) long_rows << TableRow{"", QString(2000, QChar('a' + i % 26)), "1", "g", ""};
        const RowsToSend cut = rows_to_send(long_rows);
        QVERIFY(cut.sent > 0 && cut.sent < 100);
        // The prompt ends with a newline, so section -2 is the last real line: the JSON array of
        // rows. It must fit kMaxRowsChars and still parse.
        const QString line = enhance_prompt("fr", "group", cut.rows).section('\n', -2, -2);
        QVERIFY(line.size() <= kMaxRowsChars);
        QVERIFY(nlohmann::json::accept(line.toStdString()));  // never cut in the middle of a row
    }

    // An unknown or empty goal falls back to the grouping goal. " Normalize " shows that the goal
    // is trimmed and matched without regard to case.
    void tidy_up_prompt_data() {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown") << "bizarre" << "Objectif: Classer & regrouper (propre, lisible, anti-doublons).";
        QTest::newRow("empty") << "" << "Objectif: Classer & regrouper (propre, lisible, anti-doublons).";
        QTest::newRow("normalize") << " Normalize " << "Objectif: Normaliser unités (g/ml/pcs/càs/càc) + libellés.";
        QTest::newRow("short") << "short" << "Objectif: Version courte (essentiel) : libellés très courts, regroupés.";
        QTest::newRow("detailed") << "detailed" << "Objectif: Version détaillée : catégorie + notes + regroupements.";
    }
    // The prompt starts with an empty line, then the language, then the goal line. It includes a
    // sample answer in indented JSON and ends with "Liste brute :" followed by the rows on one
    // line, where quantity 2 is written 2.0.
    void tidy_up_prompt() {
        QFETCH(QString, goal);
        QFETCH(QString, line);
        const QString prompt = enhance_prompt("en", goal, rows_to_send({{"", "Crème", "2", "l", "A"}}).rows);
        const QStringList lines = prompt.split('\n');
        QCOMPARE(lines.at(0), QString());
        QCOMPARE(lines.at(1), QStringLiteral("Langue: en"));
        QCOMPARE(lines.at(2), line);
        QVERIFY(prompt.contains("{\n  \"items\": [\n    {\n      \"category\": \"Légumes\","));
        QVERIFY(prompt.endsWith("Liste brute :\n[{\"article\": \"Crème\", \"quantite\": 2.0, \"unite\": \"l\", \"source\": \"A\"}]\n"));
    }

    // "pas un objet" is skipped, so five entries give four items. The category is trimmed, and a
    // missing or empty one becomes "Divers". A text quantity is kept as text, null shows as empty,
    // and a missing quantity as "0". Among the notes, "" is dropped and the number 3 becomes "3".
    // An empty object yields no items.
    void tidy_up_answer() {
        const auto answer = nlohmann::ordered_json::parse(R"({"items":[
            {"category":" Légumes ","article":"Carottes","quantite":12,"unite":"pcs","source":"A","note":"bio"},
            "pas un objet",
            {"article":"Sel","quantite":"un peu"},
            {"category":"","article":"Thym","quantite":null},
            {"article":"Riz"}],
            "notes":["Acheter tôt", "", 3]})");
        const Tidied t = parse_enhance_answer(answer);
        QCOMPARE(t.items.size(), 4);
        QCOMPARE(t.items[0].category, QStringLiteral("Légumes"));
        QCOMPARE(quantity_text(t.items[0].quantite), QStringLiteral("12"));
        QCOMPARE(t.items[1].category, QStringLiteral("Divers"));
        QCOMPARE(quantity_text(t.items[1].quantite), QStringLiteral("un peu"));
        QCOMPARE(t.items[2].category, QStringLiteral("Divers"));
        QCOMPARE(quantity_text(t.items[2].quantite), QString());
        QCOMPARE(quantity_text(t.items[3].quantite), QStringLiteral("0"));
        QCOMPARE(t.notes, (QStringList{"Acheter tôt", "3"}));
        QCOMPARE(parse_enhance_answer(nlohmann::ordered_json::parse("{}")).items.size(), 0);
    }

    // The workbook is read back through the openpyxl helper. It has one sheet, "Sheet1", with the
    // header row and the two rows. "=1+1" stays a string, never a formula, and "12" is stored as
    // text, not as a number.
    void workbook_read_by_openpyxl() {
        QTemporaryDir dir;
        const QString path = dir.filePath("liste_courses.xlsx");
        export_xlsx(path, {{"Frais", "=1+1", "12", "portion(s)", "A • Plat"}, {"", "Crème brûlée", "", "", ""}});
        const QJsonObject book = read_xlsx(path);
        const QJsonArray sheets = book["sheets"].toArray();
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets[0].toObject()["title"].toString(), QStringLiteral("Sheet1"));
        const QJsonArray rows = sheets[0].toObject()["rows"].toArray();
        QCOMPARE(rows.size(), 3);
        QStringList header;
        for (const auto& c : rows[0].toArray()) header << c.toObject()["v"].toString();
        QCOMPARE(header, (QStringList{"category", "article", "quantite", "unite", "source"}));
        const QJsonArray first = rows[1].toArray();
        QCOMPARE(first[1].toObject()["v"].toString(), QStringLiteral("=1+1"));  // text, never a formula
        QCOMPARE(first[1].toObject()["t"].toString(), QStringLiteral("str"));
        QCOMPARE(first[2].toObject()["v"].toString(), QStringLiteral("12"));
        QCOMPARE(first[2].toObject()["t"].toString(), QStringLiteral("str"));
        QCOMPARE(rows[2].toArray()[1].toObject()["v"].toString(), QStringLiteral("Crème brûlée"));
    }
};

QTEST_GUILESS_MAIN(GroceryListTest)
#include "test_grocery_list.moc"
