// The technical sheet's A4 document as HTML: what it shows and leaves out,
// escaping of record text, picture addresses, and the PDF file names.
#include "tabs/recipes/fiche_document.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace cuivrane::fiches;

namespace {

// Builds a minimal sheet with id 7, a name, a type, ready-made cost labels and a fixed edit time.
// The document prints the cost labels as given rather than computing them.
FicheDocumentInput sheet() {
    FicheDocumentInput in;
    in.id = 7;
    in.data.nom = "Tarte";
    in.data.type = "Dessert";
    in.cost_total = "1.80 €";
    in.cost_per_portion = "0.90 € / portion";
    in.margin = "-1.80 € (HT approx)";
    in.edited_at = QDateTime(QDate(2026, 3, 2), QTime(14, 30, 5));
    return in;
}

// The photos have paths /p/0.jpg to /p/(n−1).jpg, empty captions, and an order equal to the index.
QList<PhotoEntry> photos(int n) {
    QList<PhotoEntry> out;
    for (int i = 0; i < n; ++i) out << PhotoEntry{QStringLiteral("/p/%1.jpg").arg(i), QString(), i};
    return out;
}

// Photos "exist" by name in these tests: only a path containing "missing" does not.
bool exists(const QString& path) { return !path.contains("missing"); }

}  // namespace

// Most cases pass the exists stub, so whether a photo is present depends on its path text. Only
// the last case lets build_fiche_document check the real file system.
class FicheDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void escaping() {
        QCOMPARE(html_escape(QString()), QString());
        // All five HTML-special characters are escaped, the single quote as the numeric entity
        // &#39;.
        QCOMPARE(html_escape("a&b<c>\"d'"), QString("a&amp;b&lt;c&gt;&quot;d&#39;"));
        QCOMPARE(html_escape("&lt;"), QString("&amp;lt;"));  // escaped once more, never taken as markup
    }

    // The type is matched without regard to case or accent, and a longer text that starts with a
    // known type still matches. Any other type gets the grey default.
    void type_colours_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("colour");
        QTest::newRow("entrée") << "Entrée" << "#10b981";
        QTest::newRow("entree") << "ENTREE froide" << "#10b981";
        QTest::newRow("plat") << "Plat" << "#3b82f6";
        QTest::newRow("dessert") << "Dessert" << "#f59e0b";
        QTest::newRow("other") << "Autre" << "#64748b";
    }
    void type_colours() {
        QFETCH(QString, type);
        QFETCH(QString, colour);
        QCOMPARE(badge_color(type), colour);
    }

    // The name is trimmed, then each run of characters other than ASCII letters, digits, '-' and
    // '_' becomes one '_'. For example, " ../Bar / sauce-2_x " gives "_Bar_sauce-2_x". "recette"
    // is used only when the name is empty before trimming, so all-blank input leaves "fiche_12_".
    void file_names_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("accents") << qint64(12) << "Crème brûlée" << "fiche_12_Cr_me_br_l_e.pdf";
        QTest::newRow("empty") << qint64(12) << "" << "fiche_12_recette.pdf";
        QTest::newRow("spaces") << qint64(12) << "   " << "fiche_12_.pdf";
        QTest::newRow("slashes") << qint64(3) << " ../Bar / sauce-2_x " << "fiche_3__Bar_sauce-2_x.pdf";
    }
    void file_names() {
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(QString, proposed);
        QCOMPARE(proposed_pdf_name(id, name), proposed);
    }

    // A .pdf suffix in any case is kept as is. Otherwise ".pdf" is appended, even after another
    // extension.
    void pdf_extension() {
        QCOMPARE(with_pdf_extension("/t/menu.PDF"), QString("/t/menu.PDF"));
        QCOMPARE(with_pdf_extension("/t/menu"), QString("/t/menu.pdf"));
        QCOMPARE(with_pdf_extension("/t/menu.pdf.txt"), QString("/t/menu.pdf.txt.pdf"));
    }

    // A nameless ingredient line is not printed, so the seven-column table shows one dash cell.
    // The steps list and the chef field also show dashes. A pill count of two proves that an empty
    // category adds no pill.
    void empty_sheet_shows_dashes_and_no_category_pill() {
        FicheDocumentInput in = sheet();
        in.ingredients = {IngredientRow{}};  // a line without a name is not printed
        const FicheDocument doc = build_fiche_document(in, exists);
        QVERIFY(doc.html.contains("colspan=\"7\"><span class=\"muted\">—</span>"));
        QVERIFY(doc.html.contains("<ul><li>—</li></ul>"));
        QVERIFY(doc.html.contains("<div class=\"k\">Chef</div><div class=\"v\">—</div>"));
        QCOMPARE(doc.html.count("class=\"pill\""), 2);  // type and "Édité le " only
        QVERIFY(doc.html.contains("Édité le 2026-03-02 14:30:05"));
        QVERIFY(doc.html.contains("Aucune photo"));
        QVERIFY(!doc.html.contains(">Photos<"));
        QVERIFY(doc.images.isEmpty());
        QVERIFY(doc.html.startsWith("<html>"));
    }

    // The total time prints as 20 min, the price with two decimals and the VAT as 5.50 %. The
    // description is escaped first and its newline then becomes <br>. The supplier name is escaped
    // too.
    void values_and_steps() {
        FicheDocumentInput in = sheet();
        in.data.categorie = " Pâtisserie ";
        in.data.temps_prepa_min = 20;
        in.data.temps_total_min = 20;
        in.data.prix_vente_ttc = 22;
        in.data.tva_pct = 5.5;
        in.data.description = " Une ligne\nune autre <b>x</b> ";
        in.data.etapes = QStringList{"1) Mélanger", "2) Cuire"};
        in.ingredients = {IngredientRow{"Farine", 150, "g", 1.2, "kg", 100, "Moulin & fils", "note cachée"}};
        const FicheDocument doc = build_fiche_document(in, exists);
        QVERIFY(doc.html.contains("<span class=\"pill\">&nbsp;Pâtisserie&nbsp;</span>"));
        QVERIFY(doc.html.contains("20 min"));
        QVERIFY(doc.html.contains("22.00 €"));
        QVERIFY(doc.html.contains("5.50 %"));
        QVERIFY(doc.html.contains("Une ligne<br>une autre &lt;b&gt;x&lt;/b&gt;"));
        QVERIFY(doc.html.contains("<li>1) Mélanger</li><li>2) Cuire</li>"));
        // Quantity, price and yield print without trailing zeros.
        QVERIFY(doc.html.contains(">150<") && doc.html.contains(">1.2<") && doc.html.contains(">100<"));
        QVERIFY(doc.html.contains("Moulin &amp; fils"));
        QVERIFY(!doc.html.contains("note cachée"));  // a line's notes are not printed
        QVERIFY(doc.html.contains("-1.80 € (HT approx)"));
    }

    // Markup in the name appears as escaped text inside the title paragraph.
    void markup_in_the_name_is_text() {
        FicheDocumentInput in = sheet();
        in.data.nom = "A<b>&\"'";
        const FicheDocument doc = build_fiche_document(in, exists);
        QVERIFY(doc.html.contains("<p class=\"title\">A&lt;b&gt;&amp;&quot;&#39;</p>"));
    }

    // Only the first photo may fill the header. When its file is missing, the header shows the
    // placeholder instead of moving the second photo up. The later photos go to the gallery at 35
    // mm height.
    void header_photo_is_the_first_only() {
        FicheDocumentInput in = sheet();
        in.photos = photos(3);
        in.photos[0].path = "/p/missing.jpg";
        const FicheDocument doc = build_fiche_document(in, exists);
        QVERIFY(doc.html.contains("Aucune photo"));
        QCOMPARE(doc.images.size(), 2);  // the second and third, in the gallery
        QCOMPARE(doc.images.at(0).path, QString("/p/1.jpg"));
        QCOMPARE(doc.images.at(0).height_mm, 35.0);
        QVERIFY(doc.html.contains(">Photos<"));
    }

    // The first photo goes to the header at 45 mm and the gallery takes the next six. The eighth
    // photo, /p/7.jpg, appears nowhere, and captions are escaped like other record text.
    void eight_photos_print_seven() {
        FicheDocumentInput in = sheet();
        in.photos = photos(8);
        in.photos[0].caption = "Vue <de> dessus";
        const FicheDocument doc = build_fiche_document(in, exists);
        QCOMPARE(doc.images.size(), 7);
        QCOMPARE(doc.images.first().height_mm, 45.0);
        QCOMPARE(doc.images.last().path, QString("/p/6.jpg"));
        QVERIFY(!doc.html.contains("7.jpg"));
        QVERIFY(doc.html.contains("<p class=\"cap\">Vue &lt;de&gt; dessus</p>"));
    }

    // '#', '?', '%', a quote and a space must all be encoded. The URL then maps back to the exact
    // local path and fits inside a double-quoted src attribute.
    void photo_addresses_survive_odd_folders() {
        FicheDocumentInput in = sheet();
        const QString path = "/data/a#b?c%d\"e/photo 1.jpg";
        in.photos = {PhotoEntry{path, QString(), 0}};
        const FicheDocument doc = build_fiche_document(in, exists);
        QCOMPARE(doc.images.size(), 1);
        const QString url = doc.images.first().url;
        QCOMPARE(QUrl(url).toLocalFile(), path);
        QVERIFY(!url.contains('"') && !url.contains('#'));
        QVERIFY(doc.html.contains("src=\"" + url + "\""));
    }

    // Without an exists function the builder checks the disk. A file that was never created in the
    // temporary folder is therefore left out.
    void missing_files_are_left_out_by_default() {
        QTemporaryDir dir;
        FicheDocumentInput in = sheet();
        in.photos = {PhotoEntry{dir.filePath("nope.jpg"), QString(), 0}};
        const FicheDocument doc = build_fiche_document(in);
        QVERIFY(doc.images.isEmpty());
        QVERIFY(doc.html.contains("Aucune photo"));
    }
};

QTEST_GUILESS_MAIN(FicheDocumentTest)
#include "test_fiche_document.moc"
