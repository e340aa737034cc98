// Two data folders as two computers, each a main window with its data
// management page on one sshd and the window's synchronisation switch on: a
// change saved on one reaches the other, and the copies a pull keeps are
// shown to the user.
#include "support/gui/gui_test_main.h"
#include "support/gui/window_fixture.h"
#include "support/sync_pair.h"
#include "tabs/data/auto_sync.h"
#include "tabs/data/sync_ledger.h"
#include "tabs/data/tab_backup.h"
#include "ui/dialogs.h"
#include "ui/pages.h"

#include <QLabel>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The page on `config`, with polls a test can wait for.
PageLoader page_on(RemoteStore::Config config) {
    return [config](MainWindow& window, QWidget*) -> QWidget* {
        auto* page = new BackupTab(config, &window);
        page->syncManager->set_intervals(300, 0);  // the thread does not run yet
        return page;
    };
}

}  // namespace

class BackupTabWindowTest : public QObject {
    Q_OBJECT
private slots:
    void a_change_reaches_the_other_computer() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        SyncPair pair;
        QVERIFY(pair.ready());
        WindowFixture fx;
        fx.set_network(true);
        fx.write_settings("{\"auto_sync_enabled\": true}");
        ui::testing::DialogScript script;

        fx.replace_loader(QStringLiteral("backup_tab"), page_on(pair.config(pair.a_dir)));
        const auto a = fx.make_window();
        fx.replace_loader(QStringLiteral("backup_tab"), page_on(pair.config(pair.b_dir)));
        const auto b = fx.make_window();
        auto* page_a = qobject_cast<BackupTab*>(a->page(QStringLiteral("backup_tab")));
        auto* page_b = qobject_cast<BackupTab*>(b->page(QStringLiteral("backup_tab")));
        QVERIFY(page_a && page_b);
        // The switch reached the page's thread and worker and started them.
        QCOMPARE(a->sync_manager(), static_cast<SyncWorker*>(page_a->syncManager));
        QTRY_VERIFY_WITH_TIMEOUT(page_a->syncManager->is_watching() && page_b->syncManager->is_watching(), 20000);
        QVERIFY(page_a->sync_thread->isRunning());

        add_row(plannings_db(pair.a_dir), QStringLiteral("réservation du soir"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(plannings_db(pair.b_dir))
                                     && rows_of(plannings_db(pair.b_dir)).contains(QStringLiteral("réservation du soir")),
                                 60000);

        // What a pull kept aside is shown, with the folders already kept.
        QDir().mkpath(pair.b_dir + QLatin1Char('/') + sync::kConflictFolder + QStringLiteral("/2025-03-14_101500"));
        write_file(pair.b_dir + QLatin1Char('/') + sync::kConflictFolder + QStringLiteral("/2025-03-14_101500/plannings.db.conflit"), "x");
        emit page_b->syncManager->conflictCopiesSaved({QStringLiteral("plannings.db.conflit")}, QStringLiteral("Vos données gardées."));
        QTRY_VERIFY(script.texts(QStringLiteral("warning")).contains(QStringLiteral("Vos données gardées.")));
        auto* folders = page_b->findChild<QLabel*>(QStringLiteral("conflictFolders"));
        QVERIFY(folders && folders->text().contains(QStringLiteral("2025-03-14_101500")));
        QVERIFY(folders->text().contains(QStringLiteral("plannings.db.conflit")));
    }
};

CUIVRANE_GUI_TEST_MAIN(BackupTabWindowTest)
#include "test_backup_tab_window.moc"
