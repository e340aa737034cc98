// The data management page through its widgets: local backups read back by
// Python's zipfile, restores (cancelled: every file's sha256 unchanged), the
// remote list, quota and locks against a real sshd, the resets, and the
// scheduled jobs manager.
#include "base/app_paths.h"
#include "platform/credential_store.h"
#include "support/backup_fixture.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_steps.h"
#include "support/process_util.h"
#include "support/remote_test_bed.h"
#include "support/temp_env.h"
#include "tabs/data/auto_sync.h"
#include "tabs/data/backup_jobs.h"
#include "tabs/data/job_dialog.h"
#include "tabs/data/sftp_backup_dialog.h"
#include "tabs/data/tab_backup.h"
#include "tabs/settings/app_settings_store.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Drives the data management page the way a user would: buttons are found by object name and
// clicked, while a DialogScript answers file dialogs and message boxes in the order they were
// queued and records each box's text by kind. Results are checked from outside the page, through
// Python-read archives, sha256 maps of the data folder taken before and after, and the jobs file
// read back from disk. Remote cases are skipped when SshdServer reports a reason, and they wait on
// the page's refresh and operation signals through QSignalSpy rather than on fixed sleeps. The
// helpers find cards in a scroll area, hash a folder and press dialog buttons.
QList<BackupCardWidget*> cards(QScrollArea* area) {
    return area->widget() ? area->widget()->findChildren<BackupCardWidget*>() : QList<BackupCardWidget*>{};
}

// Returns the first card whose BackupInfo filename matches exactly, or nullptr when none does; the
// tests dereference the result directly, so they only ask for names they expect to be shown.
BackupCardWidget* card_named(QScrollArea* area, const QString& filename) {
    for (BackupCardWidget* c : cards(area))
        if (c->info().filename == filename) return c;
    return nullptr;
}

// Maps each relative path under root to its SHA-256, so comparing two snapshots catches an added,
// removed or rewritten file in one QCOMPARE; a file that cannot be opened is simply left out of
// the map.
QMap<QString, QByteArray> hashes_under(const QString& root) {
    QMap<QString, QByteArray> out;
    for (const QString& rel : files_under(root)) {
        QFile f(root + QLatin1Char('/') + rel);
        if (f.open(QIODevice::ReadOnly)) out.insert(rel, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return out;
}

// A failing QVERIFY here returns from this helper only: the failure is still recorded, but the
// calling lambda carries on.
void press_ok(QWidget* modal) {
    auto* box = modal->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    box->button(QDialogButtonBox::Ok)->click();
}

// Same as press_ok but for the Cancel button, used to dismiss a modal without applying it.
void press_cancel(QWidget* modal) {
    auto* box = modal->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    box->button(QDialogButtonBox::Cancel)->click();
}

// Waits until the page has applied a remote list refresh started after `spy` was made.
bool wait_refreshed(QSignalSpy& spy, int count = 1) {
    // Polls the spy while processing events, for at most 20 s. Spies accumulate, so a second
    // refresh is awaited by passing count 2 to the same spy; the function returns false on
    // time-out so the caller's QVERIFY reports it.
    return QTest::qWaitFor([&] { return spy.size() >= count; }, 20000);
}

}  // namespace

// Test class run by QtTest; each private slot is a test, a slot ending in _data supplies rows for
// the slot of the same name, and cleanup runs after every test function.
class BackupTabTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the restart hook after each test, because full_reset_removes_data_and_smtp_password
    // installs a lambda that captures a local counter which no longer exists once that test
    // returns.
    void cleanup() { BackupTab::set_restart_handler_for_tests({}); }

    // --- Local backups ------------------------------------------------------

    void local_buttons_write_archives_data() {
        // One row per local backup button: the kind picks the button object name and the expected
        // message, logs answers the logs question, and members is the sorted list of archive
        // entries expected besides the manifest and the two optional JSON files.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("logs");
        QTest::addColumn<QStringList>("members");
        // Listed in alphabetical order because the test sorts the names it reads from the archive
        // before comparing.
        QTest::newRow("complete without logs") << "complete" << false
                                               << QStringList{"commandes.db", "haccp.db", "inventaires.db", "plannings.db", "seminaires.db", "settings.json"};
        QTest::newRow("complete with logs") << "complete" << true
                                            << QStringList{"commandes.db", "haccp.db", "inventaires.db", "logs/app_debug_1.log", "plannings.db", "seminaires.db", "settings.json"};
        QTest::newRow("inventaires") << "inventaires" << false << QStringList{"inventaires.db", "settings.json"};
        QTest::newRow("haccp") << "haccp" << false << QStringList{"haccp.db", "settings.json"};
    }
    // For the complete kind, two answers are queued in order: the save path first, then Yes or No
    // to the logs question; the other kinds only get the path.
    void local_buttons_write_archives() {
        QFETCH(QString, kind);
        QFETCH(bool, logs);
        QFETCH(QStringList, members);
        TempEnv env;
        make_data_folder(get_data_dir());
        DialogScript script;
        BackupTab page;
        // Typed without .zip on purpose: the expected success text and archive path are this value
        // plus ".zip", so the page must add the extension itself.
        const QString typed = env.root() + QStringLiteral("/sortie/ma_sauvegarde");  // no extension
        script.answer_file(typed);
        if (kind == QLatin1String("complete")) script.answer(logs ? QMessageBox::Yes : QMessageBox::No);
        QSignalSpy refreshed(&page, &BackupTab::localBackupsRefreshed);
        // Object names are "localBackup_" followed by the kind, e.g. "localBackup_haccp" for the
        // haccp row.
        find_child<QPushButton>(&page, qPrintable(QStringLiteral("localBackup_") + kind))->click();
        // Polled for up to 30 s because the success box only appears once the archive has been
        // written.
        QTRY_VERIFY_WITH_TIMEOUT(!script.texts(QStringLiteral("information")).isEmpty(), 30000);
        const QString zip = typed + QStringLiteral(".zip");
        const QString expected = kind == QLatin1String("complete")
                                     ? QStringLiteral("Sauvegarde complète réalisée avec succès dans :\n") + zip
                                     : QStringLiteral("Sauvegarde %1 réalisée avec succès dans :\n").arg(kind) + zip;
        // Only the complete kind has its own wording; the others embed the kind, e.g. "Sauvegarde
        // haccp réalisée avec succès dans :" followed by a newline and the zip path.
        QCOMPARE(script.texts(QStringLiteral("information")).first(), expected);
        const ZipReport report = python_zip_report(zip);
        QVERIFY2(report.ok, qPrintable(report.error));
        QStringList names = report.names;
        // takeLast both asserts that manifest.json is the last entry written and drops it from the
        // list compared below.
        QCOMPARE(names.takeLast(), QStringLiteral("manifest.json"));
        // These two files may or may not be in the archive, so they are removed to keep the
        // comparison independent of them.
        names.removeAll(QStringLiteral("remote_locks.json"));
        names.removeAll(QStringLiteral("backup_jobs.json"));
        std::sort(names.begin(), names.end());
        QCOMPARE(names, members);
        // A raw substring search on the manifest text, so it depends on the exact spacing
        // "\"type\": \"kind\"" used in that file.
        QVERIFY(report.manifest.contains("\"type\": \"" + kind.toUtf8() + "\""));
        // The copy in the backup folder shows as a card.
        QVERIFY(!refreshed.isEmpty());
        // Exactly one card, named after the typed file name, shows that a copy was placed in the
        // backup folder alongside the chosen destination.
        QCOMPARE(cards(page.local_backups_area).size(), 1);
        QCOMPARE(cards(page.local_backups_area).first()->info().filename, QStringLiteral("ma_sauvegarde.zip"));
    }

    void local_backup_failure_is_an_error_box() {
        TempEnv env;
        make_data_folder(get_data_dir());
        // A regular file is created where the destination's parent folder would have to be, so
        // writing the archive cannot succeed.
        write_file(env.root() + QStringLiteral("/fichier"), "x");
        DialogScript script;
        BackupTab page;
        script.answer_file(env.root() + QStringLiteral("/fichier/dessous.zip"));  // a file stands where the folder goes
        find_child<QPushButton>(&page, "localBackup_plannings")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!script.texts(QStringLiteral("critical")).isEmpty(), 30000);
        // The box starts with a fixed prefix naming the kind; the error detail after it is not
        // compared because it comes from the failing write.
        QVERIFY(script.texts(QStringLiteral("critical")).first().startsWith(QStringLiteral("Erreur lors de la sauvegarde plannings : ")));
        // No success box may follow the error box.
        QVERIFY(script.texts(QStringLiteral("information")).isEmpty());
    }

    void cancelled_dialogs_change_nothing() {
        TempEnv env;
        make_data_folder(get_data_dir());
        DialogScript script;  // every file dialog cancelled, every question answered No
        BackupTab page;
        const auto before = hashes_under(get_data_dir());
        // Each of these four buttons first asks for a file or a Yes/No answer; with the script's
        // defaults every one of them stops there.
        for (const char* name : {"localBackup_complete", "restoreLocalButton", "resetSettingsButton", "resetAppButton"})
            find_child<QPushButton>(&page, name)->click();
        // A short wait lets any queued work from the clicks run before the data folder is hashed
        // again.
        QTest::qWait(50);
        QCOMPARE(hashes_under(get_data_dir()), before);
        QVERIFY(script.texts(QStringLiteral("information")).isEmpty());
    }

    // Nine archives with an haccp manifest, created a few milliseconds apart, are laid out by the
    // page as rows of four cards, newest first.
    void local_cards_newest_first_in_rows_of_four() {
        TempEnv env;
        const QString folder = get_data_dir() + QStringLiteral("/backups/default");
        QDir().mkpath(folder);
        for (int i = 0; i < 9; ++i) {
            python_make_zip(folder + QStringLiteral("/b%1.zip").arg(i), {{QStringLiteral("manifest.json"), "{\"type\": \"haccp\", \"include_logs\": false}"}});
            QTest::qWait(5);  // distinct creation times
        }
        BackupTab page;
        const QList<BackupCardWidget*> all = cards(page.local_backups_area);
        QCOMPARE(all.size(), 9);
        // The manifest type "haccp" is rendered as the contents text "HACCP".
        QCOMPARE(all.first()->info().contents, QStringLiteral("HACCP"));
        auto* rows = qobject_cast<QVBoxLayout*>(page.local_backups_area->widget()->layout());
        QVERIFY(rows);
        // Nine cards in rows of four give three rows holding 4, 4 and 1 cards.
        QCOMPARE(rows->count(), 3);
        QCOMPARE(rows->itemAt(0)->layout()->count(), 4);
        QCOMPARE(rows->itemAt(1)->layout()->count(), 4);
        QCOMPARE(rows->itemAt(2)->layout()->count(), 1);
        auto* first = qobject_cast<BackupCardWidget*>(rows->itemAt(0)->layout()->itemAt(0)->widget());
        QVERIFY(first);
        // b8.zip was created last, so being newest it comes first in the first row.
        QCOMPARE(first->info().filename, QStringLiteral("b8.zip"));
    }

    // Paths of 50 characters or fewer are shown whole; longer ones keep their last 49 characters
    // behind a leading ellipsis. For the 60-character path the expected text is "…" plus 49
    // characters, 50 in all.
    void card_texts_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        const QString p60 = QStringLiteral("/") + QString(59, QLatin1Char('a'));
        QTest::newRow("50 characters kept") << 50 << QString(QStringLiteral("/") + QString(49, QLatin1Char('a')));
        QTest::newRow("60 characters cut") << 60 << QString(QStringLiteral("…") + p60.right(49));
    }
    void card_texts() {
        QFETCH(int, length);
        QFETCH(QString, shown);
        // Builds a path of exactly `length` characters: one slash followed by length - 1 letters.
        const QString path = QStringLiteral("/") + QString(length - 1, QLatin1Char('a'));
        QCOMPARE(BackupCardWidget::short_path(path), shown);
        // File names from the server are shown as text, never as markup.
        BackupInfo info;
        info.filename = QStringLiteral("<b>x</b>.zip");
        info.path = path;
        // A date fourteen days back, in the "dd/MM/yyyy HH:mm" form the card reads, should produce
        // the "two weeks ago" tooltip checked below.
        info.date = QDateTime::currentDateTime().addDays(-14).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        // The third argument is left empty; the card is only inspected here, never used through a
        // page.
        BackupCardWidget card(info, QStringLiteral("local"), {});
        // PlainText format keeps the "<b>" in the file name as literal characters instead of bold
        // markup.
        QCOMPARE(find_child<QLabel>(&card, "cardName")->textFormat(), Qt::PlainText);
        QCOMPARE(find_child<QLabel>(&card, "cardPath")->text(), shown);
        // The tooltip is only computed on request, so it is refreshed before being read.
        card.update_age_tooltip();
        QCOMPARE(card.toolTip(), QStringLiteral("Il y a 2 semaines"));
    }

    void local_download_replaces_an_existing_file() {
        TempEnv env;
        const QString folder = get_data_dir() + QStringLiteral("/backups/default");
        QDir().mkpath(folder);
        // A 5000-byte member gives the archive a non-trivial size, so a partial copy would not
        // match byte for byte.
        python_make_zip(folder + QStringLiteral("/a.zip"), {{QStringLiteral("x.txt"), QByteArray(5000, 'z')}});
        const QString dest = env.root() + QStringLiteral("/copie.zip");
        // The destination already holds different content, so the copy must replace it rather than
        // fail or append.
        write_file(dest, "ancien contenu");
        DialogScript script;
        BackupTab page;
        script.answer_file(dest);
        find_child<QPushButton>(page.local_backups_area->widget(), "cardDownload")->click();
        QTRY_VERIFY(!script.texts(QStringLiteral("information")).isEmpty());
        QCOMPARE(script.texts(QStringLiteral("information")).first(), QStringLiteral("Sauvegarde copiée vers ") + dest);
        QCOMPARE(read_file(dest), read_file(folder + QStringLiteral("/a.zip")));
        // Only copie.zip may remain in the folder: no temporary or renamed file is left next to
        // it.
        QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList{QStringLiteral("copie.zip")});
    }

    // --- Restore -------------------------------------------------------------

    void cancelled_restore_changes_no_file() {
        // The click runs the whole restore before returning, so the data folder can be hashed
        // again right after it.
        TempEnv env;
        make_data_folder(get_data_dir());
        const QString zip = env.root() + QStringLiteral("/autre.zip");
        python_make_zip(zip, {{QStringLiteral("settings.json"), "{\"language\": \"en\"}"},
                              {QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "b"},
                              {QStringLiteral("manifest.json"), "{}"}});
        DialogScript script;
        BackupTab page;
        const auto before = hashes_under(get_data_dir());
        script.answer_file(zip);
        script.answer(QMessageBox::Yes);
        // The progress dialog is cancelled as soon as the restore lets events through.
        QTimer::singleShot(0, &page, [&page] {
            auto* progress = page.findChild<QProgressDialog*>(QStringLiteral("restoreProgress"));
            if (progress) progress->cancel();
        });
        find_child<QPushButton>(&page, "restoreLocalButton")->click();
        QCOMPARE(hashes_under(get_data_dir()), before);
        // A cancelled restore shows no success box.
        QVERIFY(script.texts(QStringLiteral("information")).isEmpty());
    }

    // A member named "../../evade.txt" must end up directly inside the data folder as evade.txt,
    // never above it, and the manifest must not be extracted.
    void restore_keeps_every_member_inside_the_data_folder() {
        TempEnv env;
        make_data_folder(get_data_dir());
        const QString zip = env.root() + QStringLiteral("/autre.zip");
        python_make_zip(zip, {{QStringLiteral("../../evade.txt"), "dehors"}, {QStringLiteral("settings.json"), "{\"language\": \"en\"}"},
                              {QStringLiteral("manifest.json"), "{}"}});
        DialogScript script;
        BackupTab page;
        script.answer_file(zip);
        script.answer(QMessageBox::Yes);
        find_child<QPushButton>(&page, "restoreLocalButton")->click();
        // The exact list also proves that no warning or second box was shown.
        QCOMPARE(script.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Restauration terminée avec succès.\nLes données ont été mises à jour automatiquement.")});
        QCOMPARE(read_file(get_data_dir() + QStringLiteral("/evade.txt")), QByteArray("dehors"));
        QVERIFY(!QFile::exists(get_data_dir() + QStringLiteral("/../evade.txt")));
        QVERIFY(!QFile::exists(get_data_dir() + QStringLiteral("/manifest.json")));
        QCOMPARE(read_file(get_data_dir() + QStringLiteral("/settings.json")), QByteArray("{\"language\": \"en\"}"));
    }

    // --- Resets --------------------------------------------------------------

    void settings_reset_removes_only_the_settings() {
        TempEnv env;
        make_data_folder(get_data_dir());
        DialogScript script;
        BackupTab page;
        script.answer(QMessageBox::Yes);
        find_child<QPushButton>(&page, "resetSettingsButton")->click();
        QVERIFY(!QFile::exists(get_data_dir() + QStringLiteral("/settings.json")));
        QVERIFY(QFile::exists(get_data_dir() + QStringLiteral("/plannings.db")));
        QCOMPARE(script.texts(QStringLiteral("information")), QStringList{QStringLiteral("Vos paramètres utilisateur ont été réinitialisés.")});
    }

    void full_reset_removes_data_and_smtp_password() {
        TempEnv env;
        // Selects the file-backed credential store through the environment, so the stored SMTP
        // password can be written and read back within the test's temporary folder.
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        make_data_folder(get_data_dir());
        make_credential_store()->write(smtp_password_credential_key(), QStringLiteral("secret"));
        int restarts = 0;
        // The hook replaces the real restart and counts calls; cleanup clears it again after this
        // test.
        BackupTab::set_restart_handler_for_tests([&restarts] { ++restarts; });
        DialogScript script;
        BackupTab page;
        // The sync thread is started first so the reset can be seen stopping it.
        page.ensure_sync_thread_started();
        QVERIFY(page.sync_thread->isRunning());
        script.answer(QMessageBox::Yes);
        find_child<QPushButton>(&page, "resetAppButton")->click();
        QVERIFY(!page.sync_thread->isRunning());
        QVERIFY(!QFileInfo::exists(get_data_dir() + QStringLiteral("/plannings.db")));
        QVERIFY(!make_credential_store()->read(smtp_password_credential_key()));
        // The reset asks for exactly one restart.
        QCOMPARE(restarts, 1);
        QCOMPARE(script.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("L’application a été réinitialisée.\nL’application va redémarrer.")});
    }

    // --- Remote backups on a real sshd --------------------------------------

    void remote_list_quota_and_locks() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        RemoteTestBed bed;
        QVERIFY(bed.sshd.is_running());
        make_data_folder(get_data_dir());
        const RemoteStore store(bed.config(get_data_dir()));
        RemoteBackupOptions options;
        options.haccp = true;
        QStringList names;
        for (int i = 0; i < 5; ++i) names << store.perform_remote_backup(options, QStringLiteral("n%1").arg(i)).filename;
        // The third argument marks this upload as the synchronisation archive, which the page
        // neither counts in the quota nor shows as a card.
        store.perform_remote_backup(options, QStringLiteral("sync"), true);  // sync_auto.zip: never a card
        store.config().locks->set_locked(names[0], true);
        store.config().locks->set_locked(names[1], true);

        DialogScript script;
        BackupTab page(bed.config(get_data_dir()), nullptr);
        QSignalSpy refreshed(&page, &BackupTab::remoteBackupsRefreshed);
        QVERIFY(wait_refreshed(refreshed));
        // Five counted archives out of a quota of six, two of them locked; the sync archive is
        // excluded from both numbers.
        QCOMPARE(page.remote_quota_label->text(), QStringLiteral("Quota : 5 / 6 sauvegardes utilisées  (verrouillées : 2)"));
        QCOMPARE(cards(page.remote_backups_area).size(), 5);
        QVERIFY(!card_named(page.remote_backups_area, QStringLiteral("sync_auto.zip")));
        // The options switch haccp on and leave logs as they were; the card lists both HACCP and
        // Logs.
        QCOMPARE(card_named(page.remote_backups_area, names[2])->info().contents, QStringLiteral("HACCP, Logs"));

        // A locked card cannot be deleted.
        BackupCardWidget* locked = card_named(page.remote_backups_area, names[0]);
        QVERIFY(!find_child<QPushButton>(locked, "cardDelete")->isEnabled());
        // Locking another one: written to remote_locks.json at once.
        find_child<QPushButton>(card_named(page.remote_backups_area, names[3]), "cardLock")->click();
        QVERIFY(wait_refreshed(refreshed, 2));
        // Python prints the sorted names whose value is true in Python list form, e.g. ['a.zip',
        // 'b.zip', 'd.zip'], which the expected string reproduces with the three locked names.
        const auto r = run_python(QStringLiteral("import json,sys; d=json.load(open(sys.argv[1])); print(sorted(k for k,v in d.items() if v))"),
                                  {get_data_dir() + QStringLiteral("/remote_locks.json")});
        QCOMPARE(QString::fromUtf8(r.out).trimmed(),
                 QStringLiteral("['%1', '%2', '%3']").arg(names[0], names[1], names[3]));
        QCOMPARE(page.remote_quota_label->text(), QStringLiteral("Quota : 5 / 6 sauvegardes utilisées  (verrouillées : 3)"));

        // Deleting an unlocked one removes it from the server.
        script.answer(QMessageBox::Yes);
        QSignalSpy done(&page, &BackupTab::remoteOperationFinished);
        find_child<QPushButton>(card_named(page.remote_backups_area, names[4]), "cardDelete")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
        QVERIFY(!QFile::exists(bed.remote_dir() + QLatin1Char('/') + names[4]));
        // The quota text is polled because it only changes after the list is refreshed again
        // following the deletion.
        QTRY_VERIFY_WITH_TIMEOUT(page.remote_quota_label->text().startsWith(QStringLiteral("Quota : 4 / 6")), 20000);
    }

    // Six archives fill the quota; each gets a modification time one hour after the previous, so
    // names[0] is the oldest, and it is locked, which makes names[1] the oldest unlocked one.
    void quota_reached_deletes_oldest_unlocked_only_on_yes() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        RemoteTestBed bed;
        QVERIFY(bed.sshd.is_running());
        make_data_folder(get_data_dir());
        const RemoteStore store(bed.config(get_data_dir()));
        RemoteBackupOptions options;
        options.haccp = true;
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            names << store.perform_remote_backup(options, QStringLiteral("q%1").arg(i)).filename;
            set_mtime(bed.remote_dir() + QLatin1Char('/') + names.last(), 1700000000 + i * 3600);
        }
        store.config().locks->set_locked(names[0], true);  // the oldest is locked

        DialogScript script;
        BackupTab page(bed.config(get_data_dir()), nullptr);
        QSignalSpy refreshed(&page, &BackupTab::remoteBackupsRefreshed);
        QVERIFY(wait_refreshed(refreshed));

        // Cancelled options dialog: nothing deleted.
        {
            // ModalSteps handles the next modal that opens: here it cancels the options dialog.
            ModalSteps steps({[](QWidget* m) { press_cancel(m); }});
            page.btn_backup_sftp->click();
            QTRY_VERIFY_WITH_TIMEOUT(steps.done(), 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(page.btn_backup_sftp->isEnabled(), 20000);
        // The quota notice is shown before the options dialog, so it exists even though that
        // dialog was then cancelled; it names names[1], not the locked names[0].
        QCOMPARE(script.texts(QStringLiteral("information")).value(0),
                 QStringLiteral("Le quota de 6 sauvegardes distantes est atteint.\nLa plus ancienne non verrouillée '%1' sera supprimée.").arg(names[1]));
        // Cancelling after the notice must not delete anything: all six archives are still on the
        // server.
        for (const QString& n : names) QVERIFY(QFile::exists(bed.remote_dir() + QLatin1Char('/') + n));

        // Accepted: the announced archive goes, the locked one stays, six remain.
        QSignalSpy done(&page, &BackupTab::remoteOperationFinished);
        // The name field is filled before OK; the uploaded file is expected as the current date in
        // dd-MM-yyyy form, a dash, then this name and ".zip".
        ModalSteps steps({[](QWidget* m) {
            find_child<QLineEdit>(m, "backupName")->setText(QStringLiteral("nouvelle"));
            press_ok(m);
        }});
        page.btn_backup_sftp->click();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
        QVERIFY(QFile::exists(bed.remote_dir() + QLatin1Char('/') + names[0]));
        QVERIFY(!QFile::exists(bed.remote_dir() + QLatin1Char('/') + names[1]));
        QStringList zips = QDir(bed.remote_dir()).entryList({QStringLiteral("*.zip")}, QDir::Files);
        // One archive removed and one added keep the count at six.
        QCOMPARE(zips.size(), 6);
        QVERIFY(zips.contains(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("-nouvelle.zip")));
    }

    // When all six slots are used and every archive is locked, no archive can make room, so the
    // upload button is disabled with an explanatory tooltip until one lock is released.
    void all_locked_quota_disables_the_button_until_one_is_unlocked() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        RemoteTestBed bed;
        QVERIFY(bed.sshd.is_running());
        make_data_folder(get_data_dir());
        const RemoteStore store(bed.config(get_data_dir()));
        RemoteBackupOptions options;
        options.haccp = true;
        QStringList names;
        for (int i = 0; i < 6; ++i) names << store.perform_remote_backup(options, QStringLiteral("v%1").arg(i)).filename;
        for (const QString& n : names) store.config().locks->set_locked(n, true);
        DialogScript script;
        BackupTab page(bed.config(get_data_dir()), nullptr);
        QSignalSpy refreshed(&page, &BackupTab::remoteBackupsRefreshed);
        QVERIFY(wait_refreshed(refreshed));
        QVERIFY(!page.btn_backup_sftp->isEnabled());
        QCOMPARE(page.btn_backup_sftp->toolTip(), QStringLiteral("Quota saturé et toutes les sauvegardes sont verrouillées.\n"
                                                                 "Déverrouillez-en une pour en créer une nouvelle."));
        auto* lock = find_child<QPushButton>(card_named(page.remote_backups_area, names[2]), "cardLock");
        // A locked card shows the closed-lock symbol; clicking it unlocks that archive and
        // triggers a second refresh.
        QCOMPARE(lock->text(), QStringLiteral("🔒"));
        lock->click();
        QVERIFY(wait_refreshed(refreshed, 2));
        QVERIFY(page.btn_backup_sftp->isEnabled());
        // Once an archive can be deleted again, the button returns to its usual tooltip.
        QCOMPARE(page.btn_backup_sftp->toolTip(), QStringLiteral("Choisir quoi sauvegarder et envoyer sur le serveur CUIVRANE"));
    }

    void a_remote_job_uploads_one_dated_archive() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        RemoteTestBed bed;
        QVERIFY(bed.sshd.is_running());
        make_data_folder(get_data_dir());
        // The job has an empty folder and the remote option set, so its archive goes to the server
        // rather than to a local folder.
        QMap<QString, bool> options{{QStringLiteral("plannings"), true}, {QStringLiteral("remote"), true}};
        write_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"),
                        {make_job(QString(), QStringLiteral("23:59"), QStringLiteral("daily"), true, options,
                                  QStringLiteral("sync_auto"), 1734000000, kNeverRun)});
        DialogScript script;
        BackupTab page(bed.config(get_data_dir()), nullptr);
        QSignalSpy finished(page.auto_backup_manager, &AutoBackupManager::job_finished);
        // run_job is called directly instead of waiting for the scheduled time.
        page.auto_backup_manager->run_job(page.auto_backup_manager->jobs().first());
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        // The second argument of job_finished carries the error text; an empty string means the
        // run succeeded.
        QCOMPARE(finished.first().at(1).toString(), QString());
        // Named "sync_auto", it is still a dated archive: the synchronisation's stays untouched.
        const QString name = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("-sync_auto.zip");
        // Exactly one archive on the server, with the date prefix; no bare sync_auto.zip was
        // written.
        QCOMPARE(QDir(bed.remote_dir()).entryList({QStringLiteral("*.zip")}, QDir::Files), QStringList{name});
        const QByteArray manifest = zip_member(bed.remote_dir() + QLatin1Char('/') + name, QStringLiteral("manifest.json"));
        QVERIFY2(manifest.contains("\"remote\": true") && manifest.contains("\"plannings\": true"), manifest.constData());
        // The job's card is blue with its badge.
        QCOMPARE(find_child<QLabel>(page.auto_backup_manager, "jobBadge")->text(), QStringLiteral("DISTANTE"));
    }

    // XDG_CONFIG_HOME and PATH are redirected so any user timer files land in the temporary folder
    // and no system command can be found and run.
    void editing_a_job_keeps_its_id_and_last_run() {
        TempEnv env;
        env.set_env("XDG_CONFIG_HOME", (env.root() + QStringLiteral("/config")).toUtf8());
        env.set_env("PATH", (env.root() + QStringLiteral("/nobin")).toUtf8());
        QMap<QString, bool> options{{QStringLiteral("haccp"), true}};
        // The id has a fractional part on purpose: editing must keep both its whole part and the
        // stored double unchanged.
        write_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"),
                        {make_job(QStringLiteral("/x"), QStringLiteral("23:58"), QStringLiteral("daily"), true, options,
                                  QStringLiteral("soir"), 1734000000.5, QStringLiteral("01/12/2026 23:58"))});
        DialogScript script;
        BackupTab page;
        // Before the edit the job has no remote option, so its badge reads LOCALE.
        QCOMPARE(find_child<QLabel>(page.auto_backup_manager, "jobBadge")->text(), QStringLiteral("LOCALE"));
        ModalSteps steps({[](QWidget* m) {
            QCOMPARE(find_child<QLineEdit>(m, "jobName")->text(), QStringLiteral("soir"));
            QVERIFY(!find_child<QCheckBox>(m, "jobOpt_remote")->isChecked());
            find_child<QCheckBox>(m, "jobOpt_remote")->setChecked(true);
            press_ok(m);
        }});
        // The edit dialog must open pre-filled: the name is checked, then the remote box is ticked
        // and accepted.
        find_child<QPushButton>(page.auto_backup_manager, "jobEdit")->click();
        QTRY_VERIFY(steps.done());
        QTRY_COMPARE(find_child<QLabel>(page.auto_backup_manager, "jobBadge")->text(), QStringLiteral("DISTANTE"));
        const BackupJob job = read_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"))->first();
        // job_whole_id yields the integer part, 1734000000, while the raw "id" field still holds
        // 1734000000.5.
        QCOMPARE(job_whole_id(job), 1734000000);
        QCOMPARE(job.at("id").get<double>(), 1734000000.5);
        // Editing must not reset the last run text.
        QCOMPARE(job_last_run(job), QStringLiteral("01/12/2026 23:58"));
        QVERIFY(job_is_remote(job));
        // The edit adds the remote option only: haccp stays set and complete stays unset.
        QVERIFY(job_option(job, QStringLiteral("haccp")) && !job_option(job, QStringLiteral("complete")));
        // Deleting asks first, then removes the job and its task.
        script.answer(QMessageBox::Yes);
        find_child<QPushButton>(page.auto_backup_manager, "jobDelete")->click();
        QTRY_VERIFY(read_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"))->isEmpty());
        QCOMPARE(script.texts(QStringLiteral("question")), QStringList{QStringLiteral("Êtes-vous sûr de vouloir supprimer cette programmation ?")});
    }

    void remote_restore_from_the_chooser() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        RemoteTestBed bed;
        QVERIFY(bed.sshd.is_running());
        make_data_folder(get_data_dir());
        const QString db = get_data_dir() + QStringLiteral("/plannings.db");
        // A row is added before the backup and another after it, so after the restore the first
        // must be present and the second gone.
        add_row(db, QStringLiteral("avant la sauvegarde"));
        const RemoteStore store(bed.config(get_data_dir()));
        RemoteBackupOptions options;
        options.plannings = true;
        options.logs = false;
        const QString name = store.perform_remote_backup(options, QStringLiteral("plannings")).filename;
        add_row(db, QStringLiteral("après la sauvegarde"));

        DialogScript script;
        BackupTab page(bed.config(get_data_dir()), nullptr);
        QSignalSpy done(&page, &BackupTab::remoteOperationFinished);
        // The chooser lists the one uploaded archive by file name; its row is selected before OK
        // so the restore has a choice to act on.
        ModalSteps steps({[name](QWidget* m) {
            auto* list = find_child<QListWidget>(m, "remoteChoices");
            QCOMPARE(list->count(), 1);
            QCOMPARE(list->item(0)->text(), name);
            list->setCurrentRow(0);
            press_ok(m);
        }});
        find_child<QPushButton>(&page, "restoreRemoteButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
        QCOMPARE(script.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Restauration distante terminée.\nLes données ont été mises à jour automatiquement.")});
        const QStringList rows = rows_of(db);
        QVERIFY(rows.contains(QStringLiteral("avant la sauvegarde")));
        QVERIFY(!rows.contains(QStringLiteral("après la sauvegarde")));
    }

    void unreachable_server_leaves_an_empty_list() {
        TempEnv env;
        RemoteStore::Config config;
        // free_port gives a port with nothing listening, and the two 2000 ms time-outs keep the
        // failed attempts short.
        const quint16 port = free_port();
        config.account = [port] { return SftpCredentials{QStringLiteral("127.0.0.1"), port, QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("etab")}; };
        config.timeouts = {2000, 2000};
        config.data_dir = get_data_dir();
        DialogScript script;
        BackupTab page(config, nullptr);
        QSignalSpy refreshed(&page, &BackupTab::remoteBackupsRefreshed);
        QVERIFY(wait_refreshed(refreshed));
        // Without a server answer the quota reads zero, and the locked count is left out of the
        // text entirely.
        QCOMPARE(page.remote_quota_label->text(), QStringLiteral("Quota : 0 / 6 sauvegardes utilisées"));
        QVERIFY(page.remote_backups_area->widget()->findChild<QLabel*>(QStringLiteral("emptyBackupList")));
        QSignalSpy checked(&page, &BackupTab::connectivityChecked);
        // The connectivity check reports through connectivityChecked, whose first argument is
        // false here because nothing listens on the port.
        page.check_connectivity();
        QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), 20000);
        QCOMPARE(checked.first().first().toBool(), false);
    }

    // Stopping the server makes a check stop the file watching; restarting it makes a check start
    // it again, but only while auto_sync_enabled is true in settings.json.
    void connectivity_check_stops_and_restarts_watching() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        RemoteTestBed bed;
        QVERIFY(bed.sshd.is_running());
        make_data_folder(get_data_dir());
        write_file(get_data_dir() + QStringLiteral("/settings.json"), "{\"auto_sync_enabled\": true}");
        DialogScript script;
        BackupTab page(bed.config(get_data_dir()), nullptr);
        page.ensure_sync_thread_started();
        // start_watching is queued so it runs in the sync manager's own thread, started just
        // above.
        QVERIFY(QMetaObject::invokeMethod(page.syncManager, &AutoSyncManager::start_watching, Qt::QueuedConnection));
        QTRY_VERIFY(page.syncManager->is_watching());
        QSignalSpy checked(&page, &BackupTab::connectivityChecked);
        bed.sshd.stop();
        page.check_connectivity();
        // Bounded above the test bed's own 30 s time-outs: a loaded machine may need one.
        QTRY_VERIFY_WITH_TIMEOUT(checked.size() == 1, 60000);
        QTRY_VERIFY(!page.syncManager->is_watching());
        // start returns whether the server came back; the next check must then turn watching on
        // again.
        QVERIFY(bed.sshd.start());
        page.check_connectivity();
        QTRY_VERIFY_WITH_TIMEOUT(checked.size() == 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(page.syncManager->is_watching(), 10000);
        // Switched off by the user: the check leaves it off.
        QMetaObject::invokeMethod(page.syncManager, &AutoSyncManager::stop_watching, Qt::QueuedConnection);
        QTRY_VERIFY(!page.syncManager->is_watching());
        write_file(get_data_dir() + QStringLiteral("/settings.json"), "{\"auto_sync_enabled\": false}");
        page.check_connectivity();
        QTRY_VERIFY_WITH_TIMEOUT(checked.size() == 3, 60000);
        // A short wait gives any queued start a chance to run before asserting that watching is
        // still off.
        QTest::qWait(100);
        QVERIFY(!page.syncManager->is_watching());
    }

    // --- Scheduled jobs ------------------------------------------------------

    void adding_a_job_writes_the_file_and_runs_it() {
        // The empty PATH keeps system commands out of reach, while the timer file must still
        // appear under the redirected XDG_CONFIG_HOME.
        TempEnv env;
        env.set_env("XDG_CONFIG_HOME", (env.root() + QStringLiteral("/config")).toUtf8());
        env.set_env("PATH", (env.root() + QStringLiteral("/nobin")).toUtf8());  // no systemctl to call
        make_data_folder(get_data_dir());
        const QString target = env.root() + QStringLiteral("/cible");
        DialogScript script;
        BackupTab page;
        AutoBackupManager* manager = page.auto_backup_manager;
        // With no jobs yet, the manager shows the "noJobs" label.
        QVERIFY(find_child<QLabel>(manager, "noJobs"));
        ModalSteps steps({[target](QWidget* m) {
            find_child<QLineEdit>(m, "jobFolder")->setText(target);
            find_child<QTimeEdit>(m, "jobTime")->setTime(QTime(23, 59));
            // These five option boxes are unticked before OK; the name holds an accented
            // character, which must survive into the archive file name.
            for (const char* box : {"jobOpt_complete", "jobOpt_inventaires", "jobOpt_seminaires", "jobOpt_commandes", "jobOpt_plannings"})
                find_child<QCheckBox>(m, box)->setChecked(false);
            find_child<QLineEdit>(m, "jobName")->setText(QStringLiteral("nuit été"));
            press_ok(m);
        }});
        find_child<QPushButton>(manager, "addJobButton")->click();
        QTRY_VERIFY(steps.done());
        const auto jobs = read_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"));
        QVERIFY(jobs && jobs->size() == 1);
        const BackupJob job = jobs->first();
        QCOMPARE(job_time(job), QStringLiteral("23:59"));
        QCOMPARE(job_last_run(job), kNeverRun);
        // A new job's whole id must be above this threshold; the same id appears in the timer file
        // name CuivraneBackup_<id>.timer.
        QVERIFY(job_whole_id(job) > 1700000000);
        QVERIFY(QFile::exists(env.root() + QStringLiteral("/config/systemd/user/CuivraneBackup_%1.timer").arg(job_whole_id(job))));

        // "Actif" reaches the file at once.
        find_child<QCheckBox>(manager, "jobActiveBox")->setChecked(false);
        QVERIFY(!job_active(read_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"))->first()));
        // An inactive job ignores the run button: the target folder is never created.
        find_child<QPushButton>(manager, "jobRun")->click();  // inactive: nothing
        QTest::qWait(50);
        QVERIFY(!QDir(target).exists());
        find_child<QCheckBox>(manager, "jobActiveBox")->setChecked(true);

        // "▶" twice: one run.
        QSignalSpy finished(manager, &AutoBackupManager::job_finished);
        // The second call arrives while the first run is still going and is ignored, so only one
        // job_finished is emitted.
        manager->run_job(manager->jobs().first());
        manager->run_job(manager->jobs().first());
        QVERIFY(manager->is_running(job_whole_id(job)));
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 30000);
        QCOMPARE(finished.first().at(1).toString(), QString());
        // After the first signal, a short wait lets any second run show itself before checking the
        // count is still one.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(QDir(target).entryList(QDir::Files),
                 QStringList{QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("-nuit été.zip")});
        const auto after = read_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"));
        // After the run the stored running flag is cleared and a last run time has been recorded.
        QVERIFY(!job_bool(after->first(), "running", true));
        QVERIFY(job_last_run(after->first()) != kNeverRun);
    }

    void a_failed_run_is_shown_on_the_page() {
        TempEnv env;
        make_data_folder(get_data_dir());
        // The job's target folder is really a regular file, so its run must fail.
        write_file(env.root() + QStringLiteral("/fichier"), "x");
        QMap<QString, bool> options{{QStringLiteral("haccp"), true}};
        write_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"),
                        {make_job(env.root() + QStringLiteral("/fichier"), QStringLiteral("23:59"), QStringLiteral("daily"), true,
                                  options, QStringLiteral("soir"), 1734000000, kNeverRun)});
        DialogScript script;
        BackupTab page;
        QSignalSpy finished(page.auto_backup_manager, &AutoBackupManager::job_finished);
        page.auto_backup_manager->run_job(page.auto_backup_manager->jobs().first());
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        // A non-empty error text in job_finished marks the failure.
        QVERIFY(!finished.first().at(1).toString().isEmpty());
        auto* failure = find_child<QLabel>(page.auto_backup_manager, "jobFailure");
        QVERIFY(!failure->isHidden());
        // The failure line names the job's time and name before the error detail, which is not
        // compared.
        QVERIFY(failure->text().startsWith(QStringLiteral("❌ La sauvegarde programmée de 23:59 (soir) a échoué : ")));
    }

    void seven_jobs_make_two_rows_sorted_by_time() {
        TempEnv env;
        QList<BackupJob> jobs;
        QMap<QString, bool> options{{QStringLiteral("haccp"), true}};
        // Seven jobs with times counting down from 20:00 to 14:00, i.e. "20:00", "19:00", …
        // "14:00", written in that descending order.
        for (int i = 0; i < 7; ++i)
            jobs << make_job(QStringLiteral("/x"), QStringLiteral("%1:00").arg(20 - i, 2, 10, QLatin1Char('0')), QStringLiteral("daily"),
                             true, options, QStringLiteral("j%1").arg(i), 1734000000 + i, kNeverRun);
        write_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"), jobs);
        DialogScript script;
        BackupTab page;
        auto* grid = page.auto_backup_manager->findChild<QGridLayout*>();
        QVERIFY(grid);
        // Seven cards fill a grid of six columns: a first row of six, then a single card at the
        // start of the second row.
        QCOMPARE(grid->rowCount(), 2);
        // Jobs are sorted by time ascending, so the last written, at 14:00, comes first.
        QCOMPARE(job_time(page.auto_backup_manager->jobs().first()), QStringLiteral("14:00"));
        QVERIFY(grid->itemAtPosition(1, 0) && grid->itemAtPosition(0, 5) && !grid->itemAtPosition(1, 1));
        // The list is written back sorted.
        QCOMPARE(job_time(read_jobs_file(get_data_dir() + QStringLiteral("/backup_jobs.json"))->first()), QStringLiteral("14:00"));
    }
};

// Expands to the main function that sets up the GUI application and runs BackupTabTest.
CUIVRANE_GUI_TEST_MAIN(BackupTabTest)
#include "test_backup_tab.moc"
