// Pending order lines as the orders page reads them: supplier data, the
// filters, the grouping by day pair and supplier, the snapshot of one
// supplier's order and the marking of its lines as ordered.
#include "base/db_init.h"
#include "support/orders_data.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/commandes_lines.h"
#include "tabs/purchasing/commandes_store.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The grouping flattened: "[day pair]", "{supplier}", "product=quantity".
QStringList flatten(const QList<DayPairGroup>& groups) {
    QStringList out;
    for (const auto& g : groups) {
        // Each day pair becomes one bracketed header followed by its suppliers and their lines, in
        // the order the grouping returns them, so one list comparison checks the order of groups,
        // suppliers and products together.
        out << QStringLiteral("[%1 > %2]").arg(g.commande, g.livraison);
        for (const auto& s : g.suppliers) {
            out << QStringLiteral("{%1}").arg(s.display);
            // Quantities appear as the grouping holds them: a seeded "12 kg" is expected back as
            // "Ail=12", and an empty quantity leaves nothing after the equals sign.
            for (const auto& l : s.lines) out << l.produit + "=" + l.quantite;
        }
    }
    return out;
}

// Three inventory suppliers with different day lists: Primeurs has three order days and two
// delivery days, and Boucherie has an empty email. init_db_structure runs after the seed so the
// orders database starts with these suppliers as well.
void three_suppliers() {
    seed_inventory("INSERT INTO fournisseur (id, nom, email, jours_commande, jours_livraison) VALUES"
              " (1, 'Primeurs', 'p@x.test', 'Lundi, Jeudi, Samedi', 'Jeudi, Samedi'),"
              " (2, 'Épicerie Fine', 'e@x.test', 'Mardi', 'Mercredi'),"
              " (3, 'Boucherie', '', 'Lundi', 'Mardi')");
    init_db_structure();
}

}  // namespace

class CommandesOrdersTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the fake clock after every test, so the time set by the snapshot test does not leak
    // into later tests.
    void cleanup() { clock::testing::clear(); }

    void grouping_data() {
        // Each row string is "supplier id|product|quantity|order day|delivery day", with lines
        // separated by ';', as seed_order_lines reads it.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("expected");
        // Pairs sort as text, not by weekday: "Jeudi > Samedi" comes before "Lundi > Jeudi"
        // because J sorts before L.
        QTest::newRow("alphabetical day pairs, Jeudi before Lundi")
            << "1|Salade|2|Lundi|Jeudi;1|Poireaux|1|Jeudi|Samedi"
            << QStringList{"[Jeudi > Samedi]", "{Primeurs}", "Poireaux=1", "[Lundi > Jeudi]", "{Primeurs}", "Salade=2"};
        // Within one pair the suppliers follow their upper-case key, so BOUCHERIE comes before
        // PRIMEURS. Products ignore case, so "agneau" comes before "Bavette" and "Ail" before
        // "tomates".
        QTest::newRow("suppliers by key inside a pair, products whatever their case")
            << "1|tomates|10|Lundi|Mardi;3|Bavette|2|Lundi|Mardi;1|Ail|12 kg|Lundi|Mardi;3|agneau|1|Lundi|Mardi"
            << QStringList{"[Lundi > Mardi]", "{Boucherie}", "agneau=1", "Bavette=2", "{Primeurs}", "Ail=12",
                           "tomates=10"};
        // Blank days fall into "N/A > N/A", which sorts after "Lundi > Mardi" since N follows L.
        // The spaces around " Lundi " are trimmed, so Thym joins the ordinary pair.
        QTest::newRow("empty and spaced days")
            << "1|Sel||| ;1|Thym|3| Lundi |Mardi"
            << QStringList{"[Lundi > Mardi]", "{Primeurs}", "Thym=3", "[N/A > N/A]", "{Primeurs}", "Sel="};
        // A line whose supplier id is not in the inventory produces no group at all, not even an
        // empty one.
        QTest::newRow("supplier gone from the inventory is not listed") << "9|Fantôme|1|Lundi|Mardi" << QStringList{};
    }

    void grouping() {
        QFETCH(QString, rows);
        QFETCH(QStringList, expected);
        TempEnv env;
        three_suppliers();
        seed_order_lines(rows);
        const FournisseursData data = load_fournisseurs_data();
        // An empty OrderQuery applies no filter, so every seeded line reaches the grouping, which
        // takes its suppliers from the inventory data.
        QCOMPARE(flatten(group_order_lines(query_orders({}), data)), expected);
    }

    void filters_data() {
        QTest::addColumn<QString>("text");
        // An empty string is a real filter value for the other columns, so "-" marks the case
        // where supplier_exact_upper is left unset.
        QTest::addColumn<QString>("exact");  // "-" for none
        QTest::addColumn<QString>("commande");
        QTest::addColumn<QString>("livraison");
        QTest::addColumn<QString>("products");
        QTest::newRow("everything") << "" << "-" << "" << "" << "Bavette,Poivre,Sel,Thym";
        // The text filter matches supplier names with accents and case folded, so "épi" finds only
        // Épicerie Fine and its one line, Poivre.
        QTest::newRow("accented letters fold alike") << "épi" << "-" << "" << "" << "Poivre";
        QTest::newRow("capital accented filter") << "ÉPICERIE" << "-" << "" << "" << "Poivre";
        // With both set, the exact key decides: "bouch" would match Boucherie, yet only the
        // Primeurs lines come back.
        QTest::newRow("exact key beats the text filter") << "bouch" << "PRIMEURS" << "" << "" << "Sel,Thym";
        // The exact key must equal the whole upper-case name, so "PRIM" matches no supplier and
        // the result is empty.
        QTest::newRow("exact key is not a containment") << "" << "PRIM" << "" << "" << "";
        // The day filter ignores case: "lundi" matches Thym (Lundi) and Bavette (LUNDI), but not
        // Sel, whose order day is Jeudi.
        QTest::newRow("order day whatever its case") << "" << "-" << "lundi" << "" << "Bavette,Thym";
        // All three filters combine: Primeurs has Thym on Lundi > Jeudi and Sel on Jeudi > Samedi,
        // and only Thym passes both day filters.
        QTest::newRow("both days") << "" << "PRIMEURS" << "Lundi" << "Jeudi" << "Thym";
    }

    void filters() {
        QFETCH(QString, text);
        QFETCH(QString, exact);
        QFETCH(QString, commande);
        QFETCH(QString, livraison);
        QFETCH(QString, products);
        TempEnv env;
        three_suppliers();
        // One product per line, so the product names alone identify which lines a filter kept.
        seed_order_lines("1|Thym|1|Lundi|Jeudi;1|Sel|2|Jeudi|Samedi;2|Poivre|1|Mardi|Mercredi;3|Bavette|1|LUNDI|Mardi");
        OrderQuery q;
        q.text_filter = text;
        if (exact != "-") q.supplier_exact_upper = exact;
        q.jour_commande = commande;
        q.jour_livraison = livraison;
        QStringList got;
        for (const OrderLine& l : query_orders(q)) got << l.produit;
        // Sorted because only the set of matching lines is under test here, not the order
        // query_orders returns.
        got.sort();
        QCOMPARE(got.join(','), products);
    }

    void supplier_data_one_entry_per_key_and_pairs_of_the_shorter_list() {
        TempEnv env;
        three_suppliers();
        // A second inventory row named "primeurs" (id 7) shares Primeurs' upper-case key, so the
        // loaded data must still hold one entry for that key.
        seed_inventory("INSERT INTO fournisseur (id, nom, email) VALUES (7, 'primeurs', 'autre@x.test')");
        init_db_structure();
        const FournisseursData data = load_fournisseurs_data();
        // The expected order puts "Épicerie Fine" after "Primeurs", so the name list is not
        // ordered on accent-folded text.
        QCOMPARE(data.names, QStringList({"Boucherie", "Primeurs", "Épicerie Fine"}));
        QCOMPARE(data.by_key.value("PRIMEURS").id, 1);  // the first row of the name wins
        // The pairs come from the shorter list, matched by position: order days Lundi, Jeudi,
        // Samedi and delivery days Jeudi, Samedi give 2 pairs, Lundi > Jeudi and Jeudi > Samedi.
        const QList<DayPair> pairs = data.by_key.value("PRIMEURS").day_pairs();
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs[1].commande, QStringLiteral("Jeudi"));
        QCOMPARE(pairs[1].livraison, QStringLiteral("Samedi"));
        // Keys keep their accents in upper case: "ÉPICERIE FINE", not "EPICERIE FINE".
        QCOMPARE(data.by_key.value("ÉPICERIE FINE").email, QStringLiteral("e@x.test"));
    }

    void snapshot_holds_the_supplier_lines_under_the_day_filters() {
        TempEnv env;
        // A fixed fake time makes the payload's created_at predictable; cleanup clears it
        // afterwards.
        clock::testing::set(QDateTime(QDate(2025, 3, 3), QTime(9, 30, 5)));
        three_suppliers();
        // Four lines test the selection. Sel is dropped by the Lundi order-day filter and Poivre
        // belongs to supplier 2. "  ail  " is trimmed with its empty quantity, and "02" must reach
        // the payload unchanged.
        seed_order_lines("1|Thym|02|Lundi|Jeudi;1|Sel|2 kg|Jeudi|Samedi;1|  ail  ||Lundi|Jeudi;2|Poivre|1|Lundi|Mercredi");
        // The payload records the filters as commande "Lundi" and livraison "Tous", as the
        // expected Python output shows.
        SnapshotRequest request{"PRIMEURS", 1, "Primeurs", "p@x.test", "Lundi", "Tous", "Lundi", ""};
        const OrderSnapshot snap = build_payload_snapshot(request);
        QCOMPARE(snap.taken.size(), 2);
        // Python reads the members in their order, with non-ASCII text as itself.
        const CommandResult r = run_python(
            "import json,sys\n"
            "d = json.loads(sys.stdin.read(), object_pairs_hook=lambda p: p)\n"
            "print([k for k, _ in d])\n"
            "d = dict(d)\n"
            "print(dict(d['filters']), d['fournisseur_id'], d['created_at'])\n"
            "print([dict(l) for l in d['lines']])\n",
            {}, snap.payload_json.toUtf8());
        QCOMPARE(r.exit_code, 0);
        // The expected lines put ail before Thym, so they are ordered by product ignoring case.
        // The quantity "02" stays a string, and created_at uses the "yyyy-MM-dd HH:mm:ss" form of
        // the fake clock.
        QCOMPARE(QString::fromUtf8(r.out).trimmed().split('\n'),
                 QStringList({"['supplier_upper', 'fournisseur_id', 'display_name', 'to_email', 'filters', 'lines', "
                              "'created_at']",
                              "{'commande': 'Lundi', 'livraison': 'Tous'} 1 2025-03-03 09:30:05",
                              "[{'produit': 'ail', 'quantite': '', 'jour_commande': 'Lundi', 'jour_livraison': 'Jeudi'}, "
                              "{'produit': 'Thym', 'quantite': '02', 'jour_commande': 'Lundi', 'jour_livraison': 'Jeudi'}]"}));
        const OrderPayload back = parse_payload(snap.payload_json);
        QCOMPARE(back.supplier_upper, QStringLiteral("PRIMEURS"));
        QCOMPARE(back.lines.size(), 2);
        // Text that is not JSON yields an empty payload, not an exception.
        QCOMPARE(parse_payload("{pas du json").lines.size(), 0);
        // A numeric quantity 12 is read back as the string "12", and an id written as 4.0 does not
        // prevent the lines from parsing.
        QCOMPARE(parse_payload(R"({"lines":[{"produit":"Sel","quantite":12}],"fournisseur_id":4.0})").lines[0].quantite,
                 QStringLiteral("12"));
    }

    // What an order took, what happened to the line while it was out, what is left pending.
    void marking_as_ordered_data() {
        QTest::addColumn<QString>("taken");       // quantity in the snapshot
        QTest::addColumn<QString>("meanwhile");   // "merge:<q>", "edit:<name>|<q>", "delete" or ""
        QTest::addColumn<QString>("left");        // the line afterwards, "" when gone
        QTest::newRow("untouched line goes") << "5" << "" << "";
        // Re-adding " tomates" merges into the taken line, giving 5+3 = 8. Marking then subtracts
        // the 5 taken, leaving 3 under the new spelling.
        QTest::newRow("merged quantity stays pending") << "5" << "merge:3" << "tomates|3";
        // The taken quantity was empty, so nothing is subtracted from the merged 4.
        QTest::newRow("merged into a line without quantity") << "" << "merge:4" << "tomates|4";
        // An empty quantity adds nothing, so 5 - 5 = 0 and a zero remainder removes the line.
        QTest::newRow("re-added without quantity") << "5" << "merge:" << "";
        // 1,5 + 0,75 = 2,25, and taking away 1,5 leaves 0,75, with the decimal comma kept.
        QTest::newRow("decimal rest") << "1,5" << "merge:0,75" << "tomates|0,75";
        // The product no longer matches the snapshot, so marking leaves the line as edited.
        QTest::newRow("renamed to another product stays") << "5" << "edit:Poivrons|5" << "Poivrons|5";
        // 2 is less than the 5 taken, so the subtraction has no result (see subtraction_data) and
        // the hand-set 2 stays.
        QTest::newRow("lowered by hand stays") << "5" << "edit:Tomates|2" << "Tomates|2";
        QTest::newRow("deleted meanwhile") << "5" << "delete" << "";
    }

    void marking_as_ordered() {
        QFETCH(QString, taken);
        QFETCH(QString, meanwhile);
        QFETCH(QString, left);
        TempEnv env;
        three_suppliers();
        // Ail is ordered on Mardi, so the Lundi snapshot takes only the Tomates line.
        seed_order_lines("1|Tomates|" + taken + "|Lundi|Jeudi;1|Ail|1|Mardi|Mercredi");
        SnapshotRequest request{"PRIMEURS", 1, "Primeurs", "p@x.test", "Lundi", "Tous", "Lundi", ""};
        const OrderSnapshot snap = build_payload_snapshot(request);
        QCOMPARE(snap.taken.size(), 1);
        const qint64 id = snap.taken[0].id;
        if (meanwhile.startsWith("merge:"))
            add_commande_line({"Primeurs", " tomates", meanwhile.mid(6), "Lundi", "Jeudi"});
        else if (meanwhile.startsWith("edit:"))
            edit_commande_line(id, meanwhile.mid(5).section('|', 0, 0), meanwhile.section('|', 1));
        else if (meanwhile == "delete")
            delete_commande_line(id);
        // Marking runs with the snapshot taken before the changes, so it must compare each taken
        // line with what the row holds now.
        mark_lines_ordered(snap.taken);
        // The row is looked up by the taken id, and an empty result means the row no longer
        // exists.
        QCOMPARE(commandes_text(QString("SELECT produit || '|' || quantite FROM commandes WHERE id = %1").arg(id)), left);
        // Lines the order did not take (another order day) stay as they were.
        QCOMPARE(commandes_text("SELECT produit || '|' || quantite FROM commandes WHERE produit = 'Ail'"), QStringLiteral("Ail|1"));
    }

    void subtraction_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("difference");  // "none" when b > a
        QTest::newRow("whole") << "8" << "5" << "3";
        QTest::newRow("equal") << "5" << "5" << "0";
        // When more is taken than there is, the result is empty and no negative quantity is
        // produced.
        QTest::newRow("more taken than there is") << "2" << "5" << "none";
        // 2 - 0,25 needs a borrow through the decimal part: 2,00 - 0,25 = 1,75.
        QTest::newRow("borrow across the comma") << "2" << "0,25" << "1,75";
        // 10^20 is above the largest 64-bit integer (about 9.2·10^18), and a double cannot hold
        // 99999999999999999999 exactly, so only exact digit arithmetic gives this result.
        QTest::newRow("long numbers") << "100000000000000000000" << "1" << "99999999999999999999";
        // An empty taken quantity counts as zero, so the full 4 remains.
        QTest::newRow("empty taken") << "4" << "" << "4";
    }

    void subtraction() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, difference);
        const auto got = subtract_quantities(a, b);
        // The optional result is shown as "none" when it is empty, so the no-result case can be
        // expected as plain text.
        QCOMPARE(got ? *got : QStringLiteral("none"), difference);
    }
};

QTEST_GUILESS_MAIN(CommandesOrdersTest)
#include "test_commandes_orders.moc"
