// The monthly inventory store and its documents: the schema upkeep of an
// older table (made with the sqlite3 CLI), the month query and its grouping,
// the number formats, and the CSV and workbook read back by Python's csv and
// openpyxl.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/inventaire_report.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/inventaire_store.h"
#include "utils/sqlite_db.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cstdio>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Reads the database file through sqlite3_text. Rows come back newline-separated and columns
// '|'-separated, as the later comparisons show.
QString sql(const QString& statement) { return sqlite3_text(get_inventaires_db_path(), statement); }

// Runs ensure_schema first, so this helper works on a fresh database. The table name is spliced in
// with arg() while nom is bound as a parameter, and the returned id is the new row's.
qint64 insert(const QString& table, const QString& nom) {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    db.run(QStringLiteral("INSERT INTO %1 (nom) VALUES (?)").arg(table), nom);
    return db.last_insert_id();
}

// Writes a link row without running upkeep, so an earlier insert() must have created the tables.
void link(qint64 categorie, qint64 fournisseur) {
    SqliteDb db = open_inventaires_db();
    db.run("INSERT INTO categorie_fournisseur (categorie_id, fournisseur_id) VALUES (?, ?)", categorie, fournisseur);
}

// Lines default to March 2025, the month most queries below ask for.
qint64 line(const QString& produit, double q, double p, qint64 cat, qint64 fourn, int year = 2025, int month = 3) {
    return add_line(InventaireValues{produit, q, p, cat, fourn}, year, month);
}

// Keeps the query's row order, so ordering assertions compare plain lists.
QStringList produits(const QList<InventaireLine>& lines) {
    QStringList out;
    for (const auto& l : lines) out << l.produit;
    return out;
}

// Every cell of every sheet with the looks a spreadsheet would show.
const char* const kWorkbookReader = R"(
import json, sys, openpyxl
from openpyxl.utils import get_column_letter
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            fill = c.fill.fgColor.rgb if c.fill.patternType == "solid" else None
            color = c.font.color.rgb if c.font.color is not None else None
            cells[c.coordinate] = {"v": c.value, "t": c.data_type, "b": bool(c.font.b),
                                   "color": color if isinstance(color, str) else None,
                                   "size": c.font.sz, "fill": fill, "h": c.alignment.horizontal,
                                   "wrap": bool(c.alignment.wrap_text), "border": c.border.top.style}
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    out.append({"title": ws.title, "cells": cells, "max_row": ws.max_row,
                "merged": sorted(str(r) for r in ws.merged_cells.ranges), "widths": widths,
                "orientation": ws.page_setup.orientation,
                "margins": [ws.page_margins.left, ws.page_margins.right, ws.page_margins.top, ws.page_margins.bottom]})
print(json.dumps(out))
)";

// Runs the reader script on the file and logs its stderr when it fails. QJsonDocument::fromJson
// gives a null document on bad output, so the caller then gets an empty array and its size checks
// fail.
QJsonArray read_workbook(const QString& path) {
    const CommandResult r = run_python(kWorkbookReader, {path});
    if (r.exit_code != 0) qWarning("%s", r.err.constData());
    return QJsonDocument::fromJson(r.out).array();
}

}  // namespace

class InventaireStoreTest : public QObject {
    Q_OBJECT
private slots:
    // The table is made by the sqlite3 command-line tool rather than SqliteDb, with only id,
    // produit and quantite, and it holds two rows.
    void older_table_gains_its_columns_and_old_rows_stay_hidden() {
        TempEnv env;
        const QString path = get_inventaires_db_path();
        // The database folder may not exist yet, so it is created before sqlite3 writes the file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const CommandResult made = run_sqlite3(
            path,
            "CREATE TABLE inventaire (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT NOT NULL, quantite REAL NOT NULL);"
            "INSERT INTO inventaire (produit, quantite) VALUES ('Farine', 3), ('Sucre', 1.5);");
        QCOMPARE(made.exit_code, 0);

        ensure_inventaire_schema();
        ensure_inventaire_schema();  // a second run changes nothing
        // Expects the new columns appended after the old ones in this order. prix_ht, mois and
        // annee are NOT NULL with default 0, while the two id columns are nullable with no
        // default, so the old rows end up in month 0 of year 0.
        QCOMPARE(sql("SELECT group_concat(name || ':' || type || ':' || \"notnull\" || ':' || IFNULL(dflt_value, '-'), ' ')"
                     " FROM pragma_table_info('inventaire')"),
                 QStringLiteral("id:INTEGER:0:- produit:TEXT:1:- quantite:REAL:1:- prix_ht:REAL:1:0 categorie_id:INTEGER:0:-"
                                " mois:INTEGER:1:0 annee:INTEGER:1:0 fournisseur_id:INTEGER:0:-"));
        // Upkeep also creates the category, supplier and link tables.
        QCOMPARE(sql("SELECT name FROM sqlite_master WHERE name IN ('categorie', 'fournisseur', 'categorie_fournisseur')"
                     " ORDER BY name"),
                 QStringLiteral("categorie\ncategorie_fournisseur\nfournisseur"));
        // Month 0 of year 0: no choice reaches them, and they are kept.
        QVERIFY(query_month(2025, 1).isEmpty());
        // Both old rows are still present after the two upkeep runs.
        QCOMPARE(sql("SELECT count(*) FROM inventaire WHERE mois = 0 AND annee = 0"), QStringLiteral("2"));
    }

    // The number and money columns use a comma separator and no thousands grouping. Number drops
    // the decimals of whole values, money always keeps two, and edit keeps up to three. For
    // example, 8 + 1/3 gives 8,33 for display and 8,333 for editing.
    void number_formats_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("number");  // format_number / _fmt_qty
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("edit");  // the edit dialog's quantity
        QTest::newRow("whole") << QVariant(4.0) << "4" << "4,00" << "4";
        QTest::newRow("integer") << QVariant(qlonglong(12)) << "12" << "12,00" << "12";
        QTest::newRow("two decimals") << QVariant(2.5) << "2,50" << "2,50" << "2,50";
        QTest::newRow("price") << QVariant(3.2) << "3,20" << "3,20" << "3,20";
        QTest::newRow("three decimals kept for editing") << QVariant(1.125) << "1,12" << "1,12" << "1,125";
        QTest::newRow("rounds up") << QVariant(8.0 + 1.0 / 3) << "8,33" << "8,33" << "8,333";
        QTest::newRow("large, no separator") << QVariant(1234567.5) << "1234567,50" << "1234567,50" << "1234567,50";
        QTest::newRow("zero") << QVariant(0.0) << "0" << "0,00" << "0";
        // Text stored in a number column passes through unchanged. Edit takes a double, so this
        // row leaves edit empty and skips that check.
        QTest::newRow("text left by an older program") << QVariant(QStringLiteral("n/a")) << "n/a" << "n/a" << "";
    }
    void number_formats() {
        QFETCH(QVariant, value);
        QFETCH(QString, number);
        QFETCH(QString, money);
        QFETCH(QString, edit);
        QCOMPARE(format_number(value), number);
        QCOMPARE(_fmt_qty(value), number);
        QCOMPARE(_fmt_money(value), money);
        // Edit expectations are checked only where the row supplies one.
        if (!edit.isEmpty()) QCOMPARE(edit_quantity_text(value.toDouble()), edit);
        // The C library's rounding is the reference.
        if (value.userType() == QMetaType::Double)
        {
            // Only double values are compared with printf's "%.2f". For example, 1.125 prints
            // 1.12, and the money format must agree.
            char printed[64];
            std::snprintf(printed, sizeof printed, "%.2f", value.toDouble());
            // printf uses a point, so it is swapped for a comma before comparing.
            QCOMPARE(_fmt_money(value), QString::fromLatin1(printed).replace('.', ','));
        }
    }

    // Text is trimmed and may use either a comma or a point. Empty or non-numeric text yields no
    // value.
    void typed_numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << " 2,5 " << true << 2.5;
        QTest::newRow("point") << "3.125" << true << 3.125;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("word") << "deux" << false << 0.0;
    }
    void typed_numbers() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto n = parse_number(text);
        // bool(n) tells whether a number was parsed, and the value is read only when one was.
        QCOMPARE(bool(n), ok);
        if (ok) QCOMPARE(*n, value);
    }

    // The setup leaves one line pointing at a deleted category and a deleted supplier, and adds
    // one line in another month and one product holding % and _.
    void month_query_groups_filters_and_dangling_references() {
        TempEnv env;
        const qint64 epicerie = insert("categorie", "Épicerie");
        const qint64 boissons = insert("categorie", "Boissons");
        const qint64 gone_cat = insert("categorie", "Supprimée");
        const qint64 metro = insert("fournisseur", "Metro");
        const qint64 promo = insert("fournisseur", "Promocash");
        const qint64 gone_f = insert("fournisseur", "Disparu");
        line("Sucre", 2, 1.5, epicerie, metro);
        line("Farine", 4, 12, epicerie, promo);
        line("Sel", 1, 1, epicerie, NO_REF);
        line("Eau", 10, 0.5, boissons, NO_REF);
        line("Jus", 2.5, 3.2, gone_cat, gone_f);
        line("100% pur_jus", 1, 2, boissons, metro);
        line("Autre mois", 1, 1, epicerie, metro, 2025, 4);
        {
            SqliteDb db = open_inventaires_db();
            // These rows are deleted after the lines reference them, so the Jus line is left with
            // dangling ids.
            db.run("DELETE FROM categorie WHERE id = ?", gone_cat);
            db.run("DELETE FROM fournisseur WHERE id = ?", gone_f);
        }

        const QList<InventaireLine> all = query_month(2025, 3);
        // Lines sort by category label, then by product. The fallback label sorts between Boissons
        // and Épicerie, and "100%" sorts before "Eau" because digits sort before letters.
        QCOMPARE(produits(all), QStringList({"100% pur_jus", "Eau", "Jus", "Farine", "Sel", "Sucre"}));
        // Dangling ids resolve to the fallback labels; the line is kept.
        QCOMPARE(all.at(2).categorie, sans_categorie());
        QCOMPARE(all.at(2).fournisseur, aucun_fournisseur());

        // Groups follow the same order. Boissons totals 10 × 0.5 + 1 × 2 = 7, the unnamed group
        // holds Jus at 2.5 × 3.2 = 8, and Épicerie totals 52.
        const QList<InventaireGroup> groups = group_by_category(all);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).categorie, QStringLiteral("Boissons"));
        QCOMPARE(groups.at(0).total, 7.0);
        QCOMPARE(groups.at(0).fournisseurs, QStringList({"Metro"}));  // "Aucun fournisseur" dropped
        QCOMPARE(groups.at(1).categorie, sans_categorie());
        // When no line of a group has a supplier, the fallback label is kept as the only entry.
        QCOMPARE(groups.at(1).fournisseurs, QStringList({aucun_fournisseur()}));
        QCOMPARE(groups.at(2).categorie, QStringLiteral("Épicerie"));  // byte order: "É" after the ASCII letters
        QCOMPARE(groups.at(2).fournisseurs, QStringList({"Metro", "Promocash"}));
        QCOMPARE(groups.at(2).total, 3.0 + 48.0 + 1.0);
        // The overall total is 67, the sum of the three group totals.
        QCOMPARE(lines_total(all), 7.0 + 8.0 + 52.0);

        // Each filter holds a category id, a supplier id and text. NO_REF leaves that field
        // unconstrained.
        struct Case {
            const char* name;
            InventaireFilter filter;
            QStringList expected;
        };
        // The text filter is trimmed and ignores ASCII case. It matches the product or the
        // category label, including the fallback label. % and _ match literally, and a lone
        // backslash matches nothing.
        const Case cases[] = {
            {"category", {epicerie, NO_REF, {}}, {"Farine", "Sel", "Sucre"}},
            {"supplier", {NO_REF, metro, {}}, {"100% pur_jus", "Sucre"}},
            {"both", {epicerie, metro, {}}, {"Sucre"}},
            {"product, case ignored", {NO_REF, NO_REF, " FARINE "}, {"Farine"}},
            {"category name", {NO_REF, NO_REF, "boiss"}, {"100% pur_jus", "Eau"}},
            {"no category", {NO_REF, NO_REF, "sans cat"}, {"Jus"}},
            {"percent is literal", {NO_REF, NO_REF, "%"}, {"100% pur_jus"}},
            {"underscore is literal", {NO_REF, NO_REF, "_"}, {"100% pur_jus"}},
            {"backslash", {NO_REF, NO_REF, "\\"}, {}},
        };
        for (const Case& c : cases) {
            const QList<InventaireLine> got = query_month(2025, 3, c.filter);
            // On a mismatch, the failure names the case and the products it got.
            if (produits(got) != c.expected)
                QFAIL(qPrintable(QString("%1: %2").arg(c.name, produits(got).join(", "))));
        }
    }

    // The category links three suppliers, then one is deleted. Only live suppliers come back,
    // sorted by name rather than by link order, and NO_REF yields nothing.
    void suppliers_of_a_category_skip_deleted_ones() {
        TempEnv env;
        const qint64 cat = insert("categorie", "Frais");
        const qint64 b = insert("fournisseur", "Beta");
        const qint64 a = insert("fournisseur", "Alpha");
        const qint64 gone = insert("fournisseur", "Zeta");
        link(cat, b);
        link(cat, a);
        link(cat, gone);
        // A temporary connection runs the single delete.
        SqliteDb(get_inventaires_db_path()).run("DELETE FROM fournisseur WHERE id = ?", gone);
        QStringList names;
        for (const IdName& f : get_suppliers_for_category(cat)) names << f.nom;
        QCOMPARE(names, QStringList({"Alpha", "Beta"}));
        QVERIFY(get_suppliers_for_category(NO_REF).isEmpty());
    }

    // December lines are copied into January with quantity 0, keeping price, category and
    // supplier. The November line, inserted directly, is not copied, so the returned count is 2.
    void carry_over_copies_lines_with_zero_quantity() {
        TempEnv env;
        const qint64 cat = insert("categorie", "Frais");
        const qint64 f = insert("fournisseur", "Metro");
        line("Beurre", 3, 8.5, cat, f, 2025, 12);
        // A line with no category or supplier is stored as -1 in both columns, as the expected
        // text shows.
        line("Lait", 12, 0.9, NO_REF, NO_REF, 2025, 12);
        {
            SqliteDb db = open_inventaires_db();
            db.run("INSERT INTO inventaire (produit, quantite, prix_ht, mois, annee) VALUES ('Crème', 1, 2, 11, 2025)");
        }
        QCOMPARE(carry_over_month(2025, 12, 2026, 1), 2);
        // sqlite3 prints the zero quantity as 0.0 because the column is REAL.
        QCOMPARE(sql("SELECT produit, quantite, prix_ht, categorie_id, fournisseur_id FROM inventaire"
                     " WHERE annee = 2026 AND mois = 1 ORDER BY produit"),
                 QString("Beurre|0.0|8.5|%1|%2\nLait|0.0|0.9|-1|-1").arg(cat).arg(f));
        QCOMPARE(count_month(2025, 12), 2);  // the source month is untouched
        // The delete returns the number of rows removed.
        QCOMPARE(delete_month(2026, 1), 2);
        QCOMPARE(count_month(2026, 1), 0);
    }

    // The CSV starts with a byte-order mark, uses LF line endings and ';' as the delimiter, and
    // ends each row with the currency. Python's csv must read the category containing ';' as one
    // field and undo the doubled quotes. Products starting with '=', '-' or '@' gain a leading
    // apostrophe.
    void csv_read_by_python() {
        TempEnv env;
        const qint64 cat = insert("categorie", "Condiments; épices");
        line("Sel", 4, 12, NO_REF, NO_REF);
        line("=1+1", 3.2, 3.2, cat, NO_REF);
        line("Moutarde \"forte\"", 1, 2, cat, NO_REF);
        line("-Poivre", 1, 1, cat, NO_REF);
        line("@import", 0.5, 1, cat, NO_REF);
        const QString path = env.root() + "/inventaire_Mars_2025.csv";
        write_inventaire_csv(path, 2025, 3, "$");
        // Raw bytes are read so the BOM and the line endings can be checked directly.
        const QByteArray bytes = read_file(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains("\r\n"));

        const CommandResult r = run_python(
            "import csv, json, sys\n"
            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
            "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
            {path});
        QCOMPARE(r.exit_code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
        auto row = [&](int i) { return rows.at(i).toVariant().toStringList(); };
        QCOMPARE(rows.size(), 6);
        QCOMPARE(row(0), QStringList({"Fournisseur", "Produit", "Catégorie", "Quantité", "Prix HT", "Total", "Devise"}));
        QCOMPARE(row(1), QStringList({"Aucun fournisseur", "'-Poivre", "Condiments; épices", "1", "1", "1", "$"}));
        // Quantity 3.2 times price 3.2 gives the 10,24 total. Whole numbers drop their decimals,
        // as with "1" and "48".
        QCOMPARE(row(2), QStringList({"Aucun fournisseur", "'=1+1", "Condiments; épices", "3,20", "3,20", "10,24", "$"}));
        QCOMPARE(row(3), QStringList({"Aucun fournisseur", "'@import", "Condiments; épices", "0,50", "1", "0,50", "$"}));
        QCOMPARE(row(4), QStringList({"Aucun fournisseur", "Moutarde \"forte\"", "Condiments; épices", "1", "2", "2", "$"}));
        QCOMPARE(row(5), QStringList({"Aucun fournisseur", "Sel", "Sans catégorie", "4", "12", "48", "$"}));

        // A month without lines: the header alone.
        write_inventaire_csv(path, 2025, 5, "€");
        // A month with no lines still gets the BOM and the header row.
        QCOMPARE(read_file(path), QByteArray("\xEF\xBB\xBF" "Fournisseur;Produit;Catégorie;Quantité;Prix HT;Total;Devise\n"));
    }

    // Record text and the currency are escaped and upper-cased, so "<b>gras</b>" becomes
    // "&lt;B&gt;GRAS&lt;/B&gt;". The group header shows 4 × 12 = 48, and the orientation chooses
    // the CSS page size.
    void report_escapes_record_text_and_follows_orientation() {
        const QList<InventaireLine> data = {
            {1, "<b>gras</b>", 4.0, 12.0, 1, NO_REF, "Cat & co", aucun_fournisseur()},
        };
        const QString portrait = generate_inventaire_html(data, report_title(2025, 3), "<i>$</i>", orientation_portrait());
        QVERIFY(portrait.contains("<h2>Inventaire de Mars 2025</h2>"));
        QVERIFY(portrait.contains("&lt;B&gt;GRAS&lt;/B&gt;"));
        QVERIFY(!portrait.contains("<b>"));
        QVERIFY(!portrait.contains("<i>"));
        QVERIFY(portrait.contains("CAT &amp; CO - Total HT : 48 &lt;i&gt;$&lt;/i&gt;<br>Fournisseur(s) : AUCUN FOURNISSEUR"));
        QVERIFY(portrait.contains("size: A4 portrait"));
        QVERIFY(generate_inventaire_html(data, "t", "€", orientation_paysage()).contains("size: A4 landscape"));
        // A month without lines: header and closing row with 0.
        const QString empty = generate_inventaire_html({}, "t", "€", orientation_portrait());
        // An empty month still gets the header row and a closing total of 0.
        QVERIFY(empty.contains("<th>Fournisseur</th>"));
        QVERIFY(empty.contains(">0 €</td>"));
    }

    // The workbook holds one sheet per month, titled by MOIS_NOMS(), and only March has lines. One
    // category is named like the total label to check that it still lays out as an ordinary group.
    void workbook_read_by_openpyxl() {
        TempEnv env;
        const qint64 cat = insert("categorie", "Épicerie");
        const qint64 trap = insert("categorie", "Total HT de l'inventaire : piège");
        const qint64 metro = insert("fournisseur", "Metro");
        const qint64 promo = insert("fournisseur", "Promocash");
        line("Sucre", 2, 1.5, cat, metro);
        line("Farine", 4, 12, cat, promo);
        line("Sel", 3.2, 1, cat, NO_REF);
        line("Piège", 1, 1, trap, metro);
        const QString path = env.root() + "/inventaire_2025.xlsx";
        write_inventaire_xlsx(path, 2025, "$", orientation_paysage());

        const QJsonArray sheets = read_workbook(path);
        // All twelve sheets exist even though only one month has data.
        QCOMPARE(sheets.size(), 12);
        QStringList titles;
        for (const auto& s : sheets) titles << s.toObject()["title"].toString();
        QCOMPARE(titles, MOIS_NOMS());

        for (int m = 0; m < 12; ++m) {
            const QJsonObject s = sheets.at(m).toObject();
            QCOMPARE(s["orientation"].toString(), QStringLiteral("landscape"));
            // Every sheet has 0.5 on all four margins.
            QCOMPARE(s["margins"].toArray().toVariantList(), QVariantList({0.5, 0.5, 0.5, 0.5}));
            // March, at index 2, is checked in detail below.
            if (m == 2) continue;
            // Eleven months without lines: one header-styled cell.
            const QJsonObject a1 = s["cells"].toObject()["A1"].toObject();
            QCOMPARE(a1["v"].toString(), QStringLiteral("Aucune donnée pour ce mois"));
            QCOMPARE(a1["fill"].toString(), QStringLiteral("FF1992FF"));
            QCOMPARE(a1["color"].toString(), QStringLiteral("FFFFFFFF"));
            QVERIFY(a1["b"].toBool());
            QCOMPARE(a1["size"].toDouble(), 12.0);
            // Nothing is written below the message cell.
            QCOMPARE(s["max_row"].toInt(), 1);
        }

        const QJsonObject mars = sheets.at(2).toObject();
        const QJsonObject cells = mars["cells"].toObject();
        auto v = [&](const QString& ref) { return cells[ref].toObject()["v"].toString(); };
        auto c = [&](const QString& ref) { return cells[ref].toObject(); };
        // The header row keeps its spelling, and every later text is upper-cased. The trap
        // category sorts before ÉPICERIE in byte order. Épicerie totals 3 + 48 + 3.2 = 54.20, and
        // with the trap's 1 the grand total is 55.20.
        const QList<QStringList> expected = {
            {"Fournisseur", "Produit", "Catégorie", "Quantité", "Prix HT", "Total"},
            {"TOTAL HT DE L'INVENTAIRE : PIÈGE - TOTAL HT : 1 $\nFOURNISSEUR(S) : METRO", "", "", "", "", ""},
            {"METRO", "PIÈGE", "TOTAL HT DE L'INVENTAIRE : PIÈGE", "1", "1 $", "1 $"},
            {"ÉPICERIE - TOTAL HT : 54,20 $\nFOURNISSEUR(S) : METRO, PROMOCASH", "", "", "", "", ""},
            {"PROMOCASH", "FARINE", "ÉPICERIE", "4", "12 $", "48 $"},
            {"AUCUN FOURNISSEUR", "SEL", "ÉPICERIE", "3,20", "1 $", "3,20 $"},
            {"METRO", "SUCRE", "ÉPICERIE", "2", "1,50 $", "3 $"},
            {"TOTAL HT DE L'INVENTAIRE :", "", "", "", "", "55,20 $"},
            {"GÉNÉRÉE PAR L'APPLICATION CUIVRANE", "", "", "", "", ""},
        };
        // The sheet has exactly nine rows: header, two groups of lines, total and closing row.
        QCOMPARE(mars["max_row"].toInt(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            for (int col = 0; col < 6; ++col) {
                // The A1-style reference is built from the column letter and the 1-based row.
                const QString ref = QChar('A' + col) + QString::number(r + 1);
                QCOMPARE(v(ref), expected[r][col]);
                // Non-empty cells are stored as strings, numbers included.
                if (!expected[r][col].isEmpty()) QCOMPARE(c(ref)["t"].toString(), QStringLiteral("s"));
                // Every cell of A1:F9 has a thin border; the reader reports the top edge only.
                QCOMPARE(c(ref)["border"].toString(), QStringLiteral("thin"));
            }
        // Group rows and the closing row merged across A:F, the total row across A:E
        // (the category named like the total label is an ordinary line).
        QCOMPARE(mars["merged"].toVariant().toStringList(), QStringList({"A2:F2", "A4:F4", "A8:E8", "A9:F9"}));
        // Group rows and the closing row share one fill, and group text is bold.
        QCOMPARE(c("A2")["fill"].toString(), QStringLiteral("FFADADAD"));
        QVERIFY(c("A2")["b"].toBool());
        QCOMPARE(c("A9")["fill"].toString(), QStringLiteral("FFADADAD"));
        // The total label is right-aligned and not wrapped.
        QCOMPARE(c("A8")["h"].toString(), QStringLiteral("right"));
        QVERIFY(!c("A8")["wrap"].toBool());
        for (const char* ref : {"A8", "F8"}) {
            QCOMPARE(c(ref)["fill"].toString(), QStringLiteral("FF53B4F0"));
            QCOMPARE(c(ref)["color"].toString(), QStringLiteral("FFBD0000"));
            QCOMPARE(c(ref)["size"].toDouble(), 12.0);
        }
        QCOMPARE(c("C3")["fill"].toString(), QStringLiteral("FFE3E3E3"));  // a striped line, not the total row
        // Line rows striped from the first, across the groups: rows 3 and 6.
        for (int r : {3, 5, 6, 7}) {
            // The line rows are 3, 5, 6 and 7. Stripes alternate over line rows only, counting
            // across group headers, so the 1st and 3rd of them, rows 3 and 6, are striped.
            const QString fill = c(QString("B%1").arg(r))["fill"].toString();
            QCOMPARE(fill, (r == 3 || r == 6) ? QStringLiteral("FFE3E3E3") : QString());
        }
        QCOMPARE(c("A1")["fill"].toString(), QStringLiteral("FF1992FF"));
        // Product cells are centred and wrapped, while money cells are not wrapped.
        QCOMPARE(c("B5")["h"].toString(), QStringLiteral("center"));
        QVERIFY(c("B5")["wrap"].toBool());
        QVERIFY(!c("F5")["wrap"].toBool());
        // Widths: longest text as first written (before capitals), plus 2; the
        // file stores character widths with the font's padding added.
        const QJsonObject widths = mars["widths"].toObject();
        // The width must lie in [length + 2, length + 3). For example, "Produit" has 7 characters,
        // so column B must measure at least 9 and less than 10.
        auto width_is = [&](const char* col, int length) {
            const double w = widths[col].toDouble();
            if (w < length + 2 || w >= length + 3) QFAIL(qPrintable(QString("%1: %2").arg(col).arg(w)));
        };
        width_is("B", QString("Produit").size());
        width_is("C", QString("Total HT de l'inventaire : piège").size());
        width_is("F", QString("55,20 $").size());
        // Portrait is the default page setup.
        write_inventaire_xlsx(path, 2025, "$", orientation_portrait());
        QCOMPARE(read_workbook(path).at(0).toObject()["orientation"].toString(), QStringLiteral("portrait"));
    }
};

QTEST_GUILESS_MAIN(InventaireStoreTest)
#include "test_inventaire_store.moc"
