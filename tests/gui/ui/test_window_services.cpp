// The window's status-bar services put together, against local servers
// standing in for the vendor API and the holidays service: the holidays
// retried when the network returns, full screen, the update offer in the
// label, bell and tray, close and quit with a tray, the update itself, the
// problem report and the remembered offline pause. Each service's own
// behaviour is tested beside it.
#include "base/vendor_api.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/window_fixture.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/update_fixture.h"
#include "ui/clickable_label.h"
#include "ui/dialogs.h"
#include "ui/exit_sequence.h"
#include "ui/notifications_button.h"
#include "ui/report_dialog.h"
#include "ui/window_tray.h"
#include "utils/clock.h"
#include "utils/file_lock.h"
#include "utils/update/program_lock.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

// Each test gets a new window fixture and two local servers from init(), and cleanup() drops them,
// so no route or setting carries over between tests.
class TestWindowServices : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowFixture> fx_;
    std::unique_ptr<LocalHttpServer> api_;
    std::unique_ptr<LocalHttpServer> holidays_;

    // Sets the network state before the window is made, so the window starts out seeing that
    // state.
    std::unique_ptr<MainWindow> window(bool online = true) {
        fx_->set_network(online);
        auto w = fx_->make_window();
        return w;
    }

private slots:
    // The local and remote versions are both 2.0.0, so by default no update is offered. The
    // holidays answer holds two dates, and the clock is frozen at 14 July 2025, 10:00, which the
    // report test later finds in the posted report date.
    void init() {
        fx_ = std::make_unique<WindowFixture>();
        api_ = std::make_unique<LocalHttpServer>();
        holidays_ = std::make_unique<LocalHttpServer>();
        fx_->env.set_env("CUIVRANE_API_BASE", api_->base_url().toUtf8());
        fx_->env.set_env("CUIVRANE_HOLIDAYS_URL", holidays_->base_url().toUtf8());
        write_file(fx_->env.program_dir() + QStringLiteral("/version.txt"), "2.0.0\n");
        vendor_api::testing::forget_remote_version();
        api_->route("GET", QStringLiteral("/v1/version"), Reply::json("{\"version\":\"2.0.0\"}"));
        api_->route("GET", QStringLiteral("/v1/notifications"), Reply::json("{\"ok\":true,\"data\":[]}"));
        holidays_->route("GET", QStringLiteral("/jours-feries/metropole.json"),
                         Reply::json("{\"2025-07-14\":\"14 juillet\",\"2025-11-11\":\"11 novembre\"}"));
        clock::testing::set(QDateTime(QDate(2025, 7, 14), QTime(10, 0, 0)));
    }
    // Drops the fixture, and with it the window, before the servers, then clears the cached remote
    // version as init() does.
    void cleanup() {
        fx_.reset();
        api_.reset();
        holidays_.reset();
        vendor_api::testing::forget_remote_version();
    }

    // The window's network state drives the clock line's retry.
    void holidays_fetched_again_when_the_network_returns() {
        // The first holidays fetch fails, and the window starts offline.
        holidays_->route("GET", QStringLiteral("/jours-feries/metropole.json"), Reply::text("busy", 500));
        auto w = window(false);
        // One attempt is made even offline; the next 1.2 s must bring no retry.
        QTRY_COMPARE(holidays_->request_count(), 1);
        QTest::qWait(1200);
        QCOMPARE(holidays_->request_count(), 1);  // no retry while offline
        // Once the route succeeds and the network is back, the connectivity check triggers exactly
        // one more fetch. The label then shows the new holiday, and the following 1.2 s bring no
        // further request.
        holidays_->route("GET", QStringLiteral("/jours-feries/metropole.json"), Reply::json("{\"2025-12-25\":\"Noël\"}"));
        fx_->set_network(true);
        w->check_internet_connectivity();
        QTRY_COMPARE(holidays_->request_count(), 2);
        QTRY_VERIFY(w->date_time_label()->text().contains(QStringLiteral("Noël")));
        QTest::qWait(1200);
        QCOMPARE(holidays_->request_count(), 2);
    }

    void fullscreen_switch() {
        auto w = window();
        w->show();
        // Emits the label's pressed signal directly. Each press toggles full screen and swaps the
        // label's symbol, and leaving full screen returns the window to maximized.
        w->fullscreen_label()->pressed();
        QVERIFY(w->isFullScreen());
        QCOMPARE(w->fullscreen_label()->text(), QStringLiteral("🗗"));
        w->fullscreen_label()->pressed();
        QVERIFY(!w->isFullScreen());
        QVERIFY(w->isMaximized());
        QCOMPARE(w->fullscreen_label()->text(), QStringLiteral("⛶"));
    }

    void no_update_offered_when_versions_match() {
        // "V2.0.0" matches the local 2.0.0, so the label, its updateAvailable property and the
        // tray menu show no offer.
        api_->route("GET", QStringLiteral("/v1/version"), Reply::json("{\"version\":\"V2.0.0\"}"));
        // Forces a tray icon to exist, so the tray menu can be checked.
        main_window_testing::set_tray_available(1);
        auto w = window();
        QCOMPARE(w->version_label()->text(), QStringLiteral("Version 2.0.0"));
        QCOMPARE(w->version_label()->toolTip(), QStringLiteral("Application à jour"));
        QCOMPARE(w->version_label()->property("updateAvailable").toBool(), false);
        QStringList entries;
        for (QAction* a : w->tray_icon()->contextMenu()->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{"Cuivrane", "-", "Afficher", "Réduire", "-", "Paramètres", "-", "Quitter"}));
    }

    void update_offer_in_label_bell_and_tray() {
        // The padded " v2.0.1 " is offered. The label, the bell and the tray menu each show it;
        // the bell is filled later, hence QTRY.
        api_->route("GET", QStringLiteral("/v1/version"), Reply::json("{\"version\":\" v2.0.1 \"}"));
        main_window_testing::set_tray_available(1);
        auto w = window();
        QCOMPARE(w->version_label()->text(), QStringLiteral("Nouvelle version v2.0.1 disponible!"));
        QCOMPARE(w->version_label()->textFormat(), Qt::PlainText);
        QCOMPARE(w->version_label()->property("updateAvailable").toBool(), true);
        QTRY_COMPARE(w->bell()->total_count(), 1);
        QVERIFY(w->bell()->items().first()->is_update_notice());
        QStringList entries;
        QList<QAction*> actions = w->tray_icon()->contextMenu()->actions();
        for (QAction* a : actions) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The offer adds two entries after Paramètres. Index 6 is the disabled italic notice, and
        // index 0 is the disabled bold title.
        QCOMPARE(entries, (QStringList{"Cuivrane", "-", "Afficher", "Réduire", "-", "Paramètres", "Mise à jour vv2.0.1 dispo",
                                       "Télécharger la mise à jour", "-", "Quitter"}));
        QVERIFY(actions.first()->font().bold() && !actions.first()->isEnabled());
        QVERIFY(actions.at(6)->font().italic() && !actions.at(6)->isEnabled());
    }

    void tray_close_hides_and_quit_runs_the_exit_sequence() {
        main_window_testing::set_tray_available(1);
        auto w = window();
        w->show();
        QVERIFY(w->tray_icon());
        // With a tray, closing only hides the window; quitting goes through the tray action found
        // by its object name, and it completes asynchronously.
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(fx_->quit_calls(), 0);
        QAction* quit = nullptr;
        for (QAction* a : w->tray_icon()->contextMenu()->actions())
            if (a->objectName() == QLatin1String("tray_quit")) quit = a;
        QVERIFY(quit);
        quit->trigger();
        QTRY_COMPARE(fx_->quit_calls(), 1);
    }

    void without_a_tray_close_quits() {
        // With no tray available, there is no icon and closing the window quits.
        main_window_testing::set_tray_available(0);
        auto w = window();
        QVERIFY(!w->tray_icon());
        w->show();
        w->close();
        QTRY_COMPARE(fx_->quit_calls(), 1);
    }

    void update_outcomes_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("good signature") << QStringLiteral("good");
        QTest::newRow("bad signature") << QStringLiteral("bad");
        QTest::newRow("unsigned package") << QStringLiteral("unsigned");
        QTest::newRow("no installer") << QStringLiteral("none");
        QTest::newRow("parent step") << QStringLiteral("traversal");
        QTest::newRow("cannot be put in place") << QStringLiteral("conflict");
        QTest::newRow("cancel at half") << QStringLiteral("cancel");
        // A start hands an interrupted update's files over meanwhile.
        QTest::newRow("program folder busy") << QStringLiteral("busy");
    }
    // Builds a signed package whose contents depend on the row, serves it, and runs the update
    // twice. Successful rows must replace the files and restart. Every other row must leave the
    // program folder's fingerprint as it was, with no restart, no quit and no leftovers beside it.
    void update_outcomes() {
        QFETCH(QString, kind);
        const QString work = fx_->env.root() + QStringLiteral("/work");
        const SigningKey key = make_signing_key(work, QStringLiteral("key"));
        QVERIFY(!key.public_pem.isEmpty());
        fx_->env.set_env("CUIVRANE_UPDATE_PUBLIC_KEY", key.public_pem.toUtf8());
        // The installer writes its marker into its working directory, and the good row expects it
        // in the program folder.
        write_file(work + "/install.sh", "echo installed > \"$PWD/installed.marker\"\n");
        QVERIFY(sign_file(key, work + "/install.sh", work + "/install.sh.sig"));
        // Rewritten after signing, so the installer's signature no longer matches its content.
        if (kind == QLatin1String("bad")) write_file(work + "/install.sh", "echo tampered > \"$PWD/installed.marker\"\n");
        // Members are "path=content", or "path=file:source" to copy a file into the package.
        QStringList members{QStringLiteral("bin/app=new"), QStringLiteral("notes.txt=nouveau")};
        if (kind == QLatin1String("good") || kind == QLatin1String("bad") || kind == QLatin1String("cancel"))
            members << QStringLiteral("install.sh=file:") + work + "/install.sh" << QStringLiteral("install.sh.sig=file:") + work + "/install.sh.sig";
        // A member whose path steps out of the folder it is unpacked into.
        if (kind == QLatin1String("traversal")) members << QStringLiteral("../evil.txt=x");
        // A folder where the program folder keeps a file: found only while putting the new folder in place.
        if (kind == QLatin1String("conflict")) members << QStringLiteral("docs/guide.txt=x");
        // A 300000-byte member served with 4 s between chunks keeps the download slow enough to
        // cancel partway through.
        if (kind == QLatin1String("cancel")) {
            write_file(work + "/big.bin", QByteArray(300000, 'z'));
            members << QStringLiteral("big.bin=file:") + work + "/big.bin";
        }
        // make_zip returns an empty string on success, so any error text fails the comparison.
        QCOMPARE(make_zip(work + "/pkg.zip", members), QString());
        QVERIFY(sign_file(key, work + "/pkg.zip", work + "/pkg.zip.sig"));
        Reply package = Reply::text(read_file(work + "/pkg.zip"));
        package.content_type = "application/zip";
        if (kind == QLatin1String("cancel")) package.chunk_delay_ms = 4000;
        api_->route("GET", QStringLiteral("/pkg.zip"), package);
        // The unsigned row serves no package signature, so the update cannot be verified.
        if (kind != QLatin1String("unsigned")) api_->route("GET", QStringLiteral("/pkg.zip.sig"), Reply::text(read_file(work + "/pkg.zip.sig")));
        api_->route("GET", QStringLiteral("/v1/update"), Reply::json("{\"ok\":true,\"url\":\"" + api_->url("/pkg.zip").toString().toUtf8() + "\"}"));

        write_file(fx_->env.program_dir() + "/bin/app", "old");
        write_file(fx_->env.program_dir() + "/notes.txt", "ancien");
        if (kind == QLatin1String("conflict")) write_file(fx_->env.program_dir() + "/docs", "un fichier");
        auto w = window();
        QStringList restarts;
        // Records each restart as "program|args" instead of launching anything.
        main_window_testing::set_restart_function([&restarts](const QString& program, const QStringList& args) {
            restarts << program + QLatin1Char('|') + args.join(QLatin1Char(' '));
        });
        std::unique_ptr<FileLock> busy;
        if (kind == QLatin1String("busy")) {
            // Holds the program folder's lock with the reason text that the expected warning
            // quotes back.
            FileLock::Attempt held = FileLock::try_acquire(
                update::program_lock_path(QFileInfo(fx_->env.program_dir()).canonicalFilePath()), "reprise d’une mise à jour interrompue");
            QVERIFY(held.lock);
            busy = std::move(held.lock);
        }
        // Snapshots the program folder, leaving out dev_data, and the names beside it, to compare
        // once the update has finished.
        const auto before = folder_fingerprint(fx_->env.program_dir(), {QStringLiteral("dev_data")});
        const QStringList beside = folder_names(fx_->env.root());
        ui::testing::DialogScript script;
        w->download_and_update();
        w->download_and_update();  // one update at a time
        if (kind == QLatin1String("cancel")) {
            QProgressDialog* dialog = nullptr;
            // Waits until the progress dialog exists and has moved; below 25 shows the slow
            // download is still early when cancelled.
            QTRY_VERIFY((dialog = w->findChild<QProgressDialog*>(QStringLiteral("UpdateProgressDialog"))) && dialog->value() > 0);
            QVERIFY(dialog->value() < 25);
            // The user's click: the button's signal, not the dialog's cancel() slot.
            QPushButton* cancel = dialog->findChild<QPushButton*>();
            QVERIFY(cancel);
            cancel->click();
            QTRY_COMPARE(script.texts(QStringLiteral("information")), QStringList{QStringLiteral("Mise à jour annulée.")});
        }
        // Both rows install the new files and restart; the good row also runs the verified
        // installer, while the none row warns that no installer was found.
        if (kind == QLatin1String("good") || kind == QLatin1String("none")) {
            QTRY_COMPARE(restarts.size(), 1);
            QCOMPARE(read_file(fx_->env.program_dir() + "/bin/app"), QByteArray("new"));
            QCOMPARE(read_file(fx_->env.program_dir() + "/notes.txt"), QByteArray("nouveau"));
            QTRY_COMPARE(fx_->quit_calls(), 1);
            if (kind == QLatin1String("good")) {
                QTRY_COMPARE(read_file(fx_->env.program_dir() + "/installed.marker"), QByteArray("installed\n"));
                QVERIFY(script.texts(QStringLiteral("warning")).isEmpty());
            } else {
                QCOMPARE(script.texts(QStringLiteral("warning")), QStringList{QStringLiteral("Aucun exécutable d’installation trouvé.")});
            }
        } else {
            if (kind == QLatin1String("bad"))
                QTRY_VERIFY(script.texts(QStringLiteral("warning")).value(0).startsWith(QStringLiteral("La signature de l’installateur")));
            if (kind == QLatin1String("unsigned"))
                QTRY_VERIFY(script.texts(QStringLiteral("warning")).value(0).startsWith(QStringLiteral("La mise à jour n’a pas pu être vérifiée")));
            if (kind == QLatin1String("traversal"))
                QTRY_VERIFY(script.texts(QStringLiteral("critical")).value(0).startsWith(QStringLiteral("Échec de la décompression : ")));
            if (kind == QLatin1String("conflict")) {
                QTRY_VERIFY(!script.texts(QStringLiteral("warning")).isEmpty());
                const QString told = script.texts(QStringLiteral("warning")).value(0);
                QVERIFY2(told.startsWith(QStringLiteral("La mise à jour n’a pas pu être mise en place (")) &&
                             told.endsWith(QStringLiteral("Cette installation doit être mise à jour à la main, comme l’explique "
                                                          "la rubrique « Updates » du fichier README.")),
                         qPrintable(told));
                QVERIFY(script.texts(QStringLiteral("critical")).isEmpty());
            }
            if (kind == QLatin1String("busy")) {
                // Told to try again later, not to update by hand.
                QTRY_VERIFY_WITH_TIMEOUT(!script.texts(QStringLiteral("warning")).isEmpty(), 60000);
                const QString told = script.texts(QStringLiteral("warning")).value(0);
                QVERIFY2(told.startsWith(QStringLiteral("La mise à jour n’a pas pu commencer : une autre opération sur le dossier de "
                                                        "l’application est en cours (reprise d’une mise à jour interrompue)")) &&
                             told.endsWith(QStringLiteral("Le programme n’a pas été modifié ; réessayez dans un moment.")),
                         qPrintable(told));
            }
            // Lets any late step land before checking that the program folder is unchanged.
            QTest::qWait(700);
            QCOMPARE(folder_fingerprint(fx_->env.program_dir(), {QStringLiteral("dev_data")}), before);
            QVERIFY(restarts.isEmpty());
            QCOMPARE(fx_->quit_calls(), 0);
            // Checked for every failing row, not only the traversal row.
            QVERIFY(!QFile::exists(fx_->env.root() + "/evil.txt"));
        }
        // Nothing left beside the program folder, whatever the outcome.
        QTRY_COMPARE(folder_names(fx_->env.root()), beside);
        // Only one update request was made despite the two calls.
        QCOMPARE(api_->request_count(QStringLiteral("/v1/update")), 1);
        // Resets the restart function, whose lambda refers to the local restarts list, before that
        // list goes out of scope.
        main_window_testing::set_restart_function({});
    }

    void report_dialog_posts_the_report() {
        // The report endpoint first answers 500.
        api_->route("POST", QStringLiteral("/v1/bugreport"), Reply::json("{}", 500));
        ui::testing::DialogScript script;
        ReportDialog dialog(nullptr, QString());
        // A description of only spaces is refused with a warning before any request is sent.
        dialog.description()->setPlainText(QStringLiteral("   "));
        dialog.send_report();
        QCOMPARE(script.texts(QStringLiteral("warning")), QStringList{QStringLiteral("Veuillez entrer une description pour envoyer le rapport.")});
        QCOMPARE(api_->request_count(QStringLiteral("/v1/bugreport")), 0);

        dialog.description()->setPlainText(QStringLiteral("  La page plante  "));
        // Subject index 1 is sent as "Suggestion(s)", and the description is sent trimmed.
        dialog.subject()->setCurrentIndex(1);
        dialog.send_report();
        QCOMPARE(script.shown().last().title, QStringLiteral("Envoi échoué"));
        QVERIFY(script.shown().last().text.startsWith(QStringLiteral("Impossible d'envoyer le rapport :\n")));
        // A failed send leaves the dialog not accepted (result 0).
        QCOMPARE(dialog.result(), 0);

        // A 201 with an empty body counts as success and accepts the dialog.
        api_->route("POST", QStringLiteral("/v1/bugreport"), Reply::json("", 201));
        dialog.send_report();
        QCOMPARE(script.shown().last().title, QStringLiteral("Merci !"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Parses the last request body: traceback is null, the report date comes from the frozen
        // clock, the address is "inconnue" and the OS version is non-empty.
        const CommandResult py = run_python(QStringLiteral(
            "import json,sys; d=json.loads(sys.stdin.read());"
            "print(d['type'], '|', d['description'], '|', d['traceback'], '|', d['report_date'], '|', d['ip_address'], '|', bool(d['os_version']))"),
            {}, api_->requests().last().body);
        QCOMPARE(QString::fromUtf8(py.out.trimmed()),
                 QStringLiteral("Suggestion(s) | La page plante | None | 14/07/2025 10:00:00 | inconnue | True"));
    }

    void offline_pause_survives_a_restart() {
        fx_->write_settings("{\"auto_sync_enabled\": true}");
        {
            auto w = window(true);
            fx_->set_network(false);
            w->check_internet_connectivity();
        }
        const auto read = [this] {
            return run_python(QStringLiteral("import json,sys; d=json.load(open(sys.argv[1])); print(d.get('auto_sync_enabled'), d.get('auto_sync_paused_offline'))"),
                              {fx_->settings_file()}).out.trimmed();
        };
        // Auto-sync is switched off and marked as paused by the outage in the saved settings.
        QCOMPARE(read(), QByteArray("False True"));
        // Restarted during the outage: still paused, and resumed when the network returns.
        auto w = window(false);
        QCOMPARE(read(), QByteArray("False True"));
        fx_->set_network(true);
        w->check_internet_connectivity();
        // Once back online, auto-sync is on again and the paused key is gone, which Python prints
        // as None.
        QCOMPARE(read(), QByteArray("True None"));
        QCOMPARE(w->sync_toggle_label()->text(), QStringLiteral("🔄 ON"));
    }

    void restart_during_outage_when_back_online_at_start() {
        // Saved as paused offline but started online: the window turns auto-sync back on and
        // removes the key as it is created.
        fx_->write_settings("{\"auto_sync_enabled\": false, \"auto_sync_paused_offline\": true}");
        auto w = window(true);
        QCOMPARE(settings_bool(fx_->settings(), "auto_sync_enabled", false), true);
        QVERIFY(!fx_->settings().contains("auto_sync_paused_offline"));
    }
};

CUIVRANE_GUI_TEST_MAIN(TestWindowServices)
#include "test_window_services.moc"
