// Workbooks written with the shared spreadsheet helper, read back by openpyxl.
#include "support/temp_env.h"
#include "support/xlsx_reader.h"
#include "utils/xlsx_writer.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

// Each slot writes a workbook through xlsx and reads it back with read_xlsx as JSON: sheets with a
// title and rows, where each cell has a value "v", a type name "t" and style keys such as "bold"
// and "border".
class XlsxWriterTest : public QObject {
    Q_OBJECT
private slots:
    void table_keeps_types_and_header_style() {
        TempEnv env;
        // The name has accents and spaces, so the path must reach the file intact.
        const QString path = env.root() + "/réservations été.xlsx";
        xlsx::CellStyle header;
        header.bold = true;
        header.border = true;
        // The header and three data rows give four rows when read back. The second text cell mixes
        // markup characters and quotes, which must come back literally.
        xlsx::write_table(path, "Séminaires", {"Semaine", "Nom", "Prix"},
                          {{12, "Groupe <b>&</b> \"Émile\"", 3.5}, {QVariant(), QString(), QVariant(qlonglong(7))},
                           {QVariant(true), "0042", -1}},
                          header);
        const QJsonObject book = read_xlsx(path);
        const QJsonArray sheets = book["sheets"].toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets[0].toObject();
        QCOMPARE(sheet["title"].toString(), QString("Séminaires"));
        const QJsonArray rows = sheet["rows"].toArray();
        QCOMPARE(rows.size(), 4);
        // cell(r, c) returns the JSON object at row r, column c. Row 0 is the header.
        auto cell = [&](int r, int c) { return rows[r].toArray()[c].toObject(); };
        for (int c = 0; c < 3; ++c) {
            QVERIFY(cell(0, c)["bold"].toBool());
            QCOMPARE(cell(0, c)["border"].toString(), QString("thin"));
        }
        QCOMPARE(cell(0, 0)["v"].toString(), QString("Semaine"));
        // Only the header takes the style passed as the last argument; data cells stay plain.
        QVERIFY(!cell(1, 0)["bold"].toBool());
        QCOMPARE(cell(1, 0)["t"].toString(), QString("int"));
        QCOMPARE(cell(1, 0)["v"].toInt(), 12);
        QCOMPARE(cell(1, 1)["v"].toString(), QString("Groupe <b>&</b> \"Émile\""));
        QCOMPARE(cell(1, 2)["t"].toString(), QString("float"));
        QCOMPARE(cell(1, 2)["v"].toDouble(), 3.5);
        // Both a null QVariant and an empty QString come back as empty cells.
        QCOMPARE(cell(2, 0)["t"].toString(), QString("NoneType"));  // null: an empty cell
        QCOMPARE(cell(2, 1)["t"].toString(), QString("NoneType"));
        QCOMPARE(cell(2, 2)["v"].toInt(), 7);
        // QVariant(true) must read back as a boolean, not as the number 1.
        QCOMPARE(cell(3, 0)["t"].toString(), QString("bool"));
        QCOMPARE(cell(3, 1)["t"].toString(), QString("str"));  // digits as text stay text
        QCOMPARE(cell(3, 1)["v"].toString(), QString("0042"));
        QCOMPARE(cell(3, 2)["v"].toInt(), -1);
        // Nothing but the workbook is left in the folder.
        QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"réservations été.xlsx"});
    }

    void merged_cells_widths_and_page_setup() {
        TempEnv env;
        const QString path = env.root() + "/inventaire.xlsx";
        xlsx::Workbook book(path);
        // The name is longer than 31 characters and holds ':', '/' and brackets. The checks below
        // expect it cut to exactly 31 characters with no '/' left.
        xlsx::Worksheet& sheet = book.add_worksheet("Inventaire: mars/2026 [copie] beaucoup trop long pour Excel");
        xlsx::CellStyle title;
        title.bold = true;
        title.align = xlsx::CellStyle::Align::Center;
        // Row 0, columns 0 through 3, become the one merged range A1:D1 holding the title text.
        sheet.merge(0, 0, 0, 3, "Inventaire de mars", title);
        xlsx::CellStyle money;
        money.number_format = "0.00";
        money.fill_color = "#FFD49A";
        sheet.write(1, 0, 12.345, money);
        // Columns 0 to 1 are set to 30. The check only asks that column A be wider than 29, not
        // exactly 30.
        sheet.set_column_width(0, 1, 30);
        sheet.set_landscape();
        // One page wide and 0 for height; the read-back expects fit_to_page set, with fit_height
        // 0.
        sheet.fit_to_pages(1, 0);
        // The file only appears once close() runs: failure_leaves_no_file shows that a Workbook
        // dropped without it leaves nothing.
        book.close();

        const QJsonObject s = read_xlsx(path)["sheets"].toArray()[0].toObject();
        QCOMPARE(s["title"].toString().size(), 31);
        QVERIFY(!s["title"].toString().contains('/'));
        QCOMPARE(s["merged"].toArray(), QJsonArray{"A1:D1"});
        QCOMPARE(s["rows"].toArray()[0].toArray()[0].toObject()["v"].toString(), QString("Inventaire de mars"));
        QCOMPARE(s["rows"].toArray()[1].toArray()[0].toObject()["v"].toDouble(), 12.345);
        QVERIFY(s["widths"].toObject()["A"].toDouble() > 29);
        QVERIFY(s["landscape"].toBool());
        QVERIFY(s["fit_to_page"].toBool());
        QCOMPARE(s["fit_width"].toInt(), 1);
        QCOMPARE(s["fit_height"].toInt(), 0);
    }

    void failure_leaves_no_file() {
        TempEnv env;
        // The parent folder does not exist, so write_table must throw XlsxError and must not
        // create that folder.
        QVERIFY_EXCEPTION_THROWN(xlsx::write_table(env.root() + "/absent/x.xlsx", "A", {"a"}, {}, {}),
                                 xlsx::XlsxError);
        QVERIFY(!QFile::exists(env.root() + "/absent"));
        // A workbook dropped without close() writes nothing.
        { xlsx::Workbook book(env.root() + "/abandoned.xlsx"); book.add_worksheet("A").write(0, 0, 1); }
        QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void replaces_an_existing_file_whole() {
        TempEnv env;
        const QString path = env.root() + "/x.xlsx";
        // The path starts as 100000 bytes of junk. Reading back only a header and one row shows
        // the old bytes were replaced whole, not partly overwritten.
        write_file(path, QByteArray(100000, 'x'));
        xlsx::write_table(path, "A", {"a"}, {{1}}, {});
        const QJsonArray rows = read_xlsx(path)["sheets"].toArray()[0].toObject()["rows"].toArray();
        QCOMPARE(rows.size(), 2);
        // After the replacement, the file must still be readable by its owner.
        QVERIFY(QFileInfo(path).permissions().testFlag(QFile::ReadOwner));
    }
};

QTEST_GUILESS_MAIN(XlsxWriterTest)
#include "test_xlsx_writer.moc"
