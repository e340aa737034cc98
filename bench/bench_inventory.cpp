// Inventory: one month of 2,000 lines in 20 categories. The page's load
// (query, grouping, table rebuilt with its row buttons) against filling a
// bare table with the same cells and buttons, and the month query against
// the sqlite3 shell running the same SELECT.
#include "bench_stats.h"
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/inventaire_store.h"
#include "tabs/purchasing/tab_inventaires_items.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <cstdio>
#include <functional>

using namespace cuivrane;
using bench::median;
using bench::time_ms;

namespace {

// Two months of 2,000 lines each (February and March), so the March query must pick half of the
// 4,000 rows.
void fill_database() {
    SqliteDb db = open_inventaires_db();
    ensure_schema(db);
    QRandomGenerator rng(7);
    SqliteTransaction tx(db);
    // Two-digit numbering makes the category names sort in id order.
    for (int c = 0; c < 20; ++c) db.run("INSERT INTO categorie (nom) VALUES (?)", QString("Catégorie %1").arg(c, 2, 10, QChar('0')));
    for (int f = 0; f < 40; ++f) db.run("INSERT INTO fournisseur (nom) VALUES (?)", QString("Fournisseur %1").arg(f));
    for (int c = 1; c <= 20; ++c)
        for (int k = 0; k < 3; ++k)
            db.run("INSERT INTO categorie_fournisseur (categorie_id, fournisseur_id) VALUES (?, ?)", c, 1 + (c + k * 7) % 40);
    auto insert = db.prepare("INSERT INTO inventaire (produit, quantite, prix_ht, categorie_id, fournisseur_id, mois, annee)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int month : {2, 3})
        for (int i = 0; i < 2000; ++i) {
            // Categories cycle 1..20; every fifth line (i % 5 == 0) gets NO_REF instead of a
            // supplier, so the supplier fallback name is exercised.
            insert.bind_all(QString("Produit numéro %1 conditionné").arg(i), double(rng.bounded(500)) / 4,
                            double(rng.bounded(10000)) / 100, qint64(1 + i % 20),
                            i % 5 ? qint64(1 + rng.bounded(40)) : NO_REF, month, 2025);
            insert.run();
            // Reset after each run so the next bind starts on a fresh statement.
            insert.reset();
        }
    tx.commit();
}

// The floor: the same cells and two-button action widgets in a bare table.
void fill_bare_table(QTableWidget* table, const QList<InventaireLine>& lines) {
    // Dropping all rows first discards the old items and cell widgets, so each fill builds every
    // row from scratch.
    table->setRowCount(0);
    table->setRowCount(lines.size());
    int r = 0;
    for (const InventaireLine& l : lines) {
        // Six text columns; column 6 holds the two-button widget.
        const QString texts[6] = {l.fournisseur, l.produit, l.categorie, l.quantite.toString(), l.prix_ht.toString(),
                                  QString::number(l.value())};
        for (int c = 0; c < 6; ++c) table->setItem(r, c, new QTableWidgetItem(texts[c]));
        auto* cell = new QWidget;
        auto* box = new QHBoxLayout(cell);
        box->addWidget(new QPushButton(QStringLiteral("📋"), cell));
        box->addWidget(new QPushButton(QStringLiteral("🗑️"), cell));
        table->setCellWidget(r, 6, cell);
        ++r;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    log::set_level(log::Level::Warning);
    test::TempEnv env;
    // Fixes the app clock inside March 2025, the month the data and the SELECT below use.
    clock::testing::set(QDateTime(QDate(2025, 3, 20), QTime(10, 0)));
    fill_database();
    const int runs = 9;

    std::vector<double> ours, theirs;
    int rows = 0;
    // Lines of March 2025 with their category and supplier names, missing names replaced, ordered
    // by category name, product and id; the shell's time includes its own process start.
    const QString select = QStringLiteral(
        "SELECT i.id, i.produit, i.quantite, i.prix_ht, i.categorie_id, i.fournisseur_id,"
        " COALESCE(c.nom, 'Sans catégorie'), COALESCE(f.nom, 'Aucun fournisseur')"
        " FROM inventaire i LEFT JOIN categorie c ON c.id = i.categorie_id"
        " LEFT JOIN fournisseur f ON f.id = i.fournisseur_id"
        " WHERE i.annee = 2025 AND i.mois = 3 ORDER BY COALESCE(c.nom, 'Sans catégorie'), i.produit, i.id");
    for (int i = 0; i < runs; ++i) {
        // rows keeps the count from the last run for the message below.
        ours.push_back(time_ms([&] { rows = query_month(2025, 3).size(); }));
        theirs.push_back(time_ms([&] { test::run_sqlite3(get_inventaires_db_path(), select); }));
    }
    std::fprintf(stderr, "month query: %d lines, store %.2f ms, sqlite3 shell %.2f ms\n", rows, median(ours),
                 median(theirs));
    std::printf("inventory.query_vs_sqlite3: %.3f\n", median(ours) / median(theirs));

    InventairesItemsTab page;
    page.resize(1400, 900);
    page.show();
    QCoreApplication::processEvents();
    QTableWidget bare(0, 7);
    bare.resize(1400, 900);
    bare.show();
    // Queried once outside the timing, so the floor measures only table filling.
    const QList<InventaireLine> lines = query_month(2025, 3);
    std::vector<double> load, floor;
    for (int i = 0; i < runs; ++i) {
        load.push_back(time_ms([&] { page.load_inventaires(); }));
        QCoreApplication::processEvents();  // the released row buttons go
        floor.push_back(time_ms([&] { fill_bare_table(&bare, lines); }));
        // Lets the bare table's discarded widgets go before the page's next load is timed.
        QCoreApplication::processEvents();
    }
    std::fprintf(stderr, "load: %d rows, page %.1f ms, bare table %.1f ms\n", page.table()->rowCount(), median(load),
                 median(floor));
    // Above 1.0, the page's load costs more than the bare fill of the same cells and buttons.
    std::printf("inventory.load_month_vs_table: %.3f\n", median(load) / median(floor));
    return 0;
}
