// The settings page through its widgets: preferences saved and sent to the
// window, start with the session, the profile dialog, the summaries, the log
// export, the system card and its layouts.
#include "base/app_paths.h"
#include "platform/autostart.h"
#include "base/settings_manager.h"
#include "support/gui/fake_window_services.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/gui/window_fixture.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "tabs/settings/system_info.h"
#include "tabs/settings/tab_help.h"
#include "ui/dialogs.h"
#include "base/encrypted_log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using namespace cuivrane;
using namespace cuivrane::test;

using FakeWindow = FakeWindowServices;

namespace {

// Reads the settings file with Python's json module rather than the app's own code, so the file
// must be UTF-8 JSON another reader accepts. Unparsable output gives an empty object.
QJsonObject settings_by_python() {
    const CommandResult r = run_python("import json,sys\nprint(json.dumps(json.load(open(sys.argv[1], encoding='utf-8'))))",
                                       {settings_path()});
    return QJsonDocument::fromJson(r.out).object();
}

// qFatal ends the test process when no button has the action property, so callers use the result
// without a null check.
QPushButton* action_button(QWidget* page, const char* action) {
    for (auto* b : page->findChildren<QPushButton*>())
        if (b->property("action").toString() == QLatin1String(action)) return b;
    qFatal("missing button %s", action);
}

QLabel* sys_label(QWidget* page, const char* key, const char* sub_card) {
    // The search stays inside the named group box, so a label with the same sysKey in the other
    // card is not picked.
    auto* card = page->findChild<QGroupBox*>(QLatin1String(sub_card));
    for (auto* l : card->findChildren<QLabel*>())
        if (l->property("sysKey").toString() == QLatin1String(key)) return l;
    qFatal("missing system label %s", key);
}

// Holds keys the page never edits (ui_by_user, auto_sync_enabled), so the whole-object comparison
// in preferences shows that a save keeps them.
const QByteArray kSettings = R"({
    "language": "fr",
    "theme": "light",
    "devise": "€",
    "menu_position": "left",
    "ui_by_user": {"default": {"menu_pinned": true}},
    "auto_sync_enabled": true
})";

}  // namespace

class HelpTabTest : public QObject {
    Q_OBJECT
private slots:
    void preferences_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("key");
        // An empty stored value marks the two rows whose choice is refused: the combo falls back
        // to its previous text, the window gets no calls, and only a status message appears.
        QTest::addColumn<QString>("stored");  // empty: the setting stays as it was
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown_after");
        QTest::newRow("dollar") << "deviseCombo" << "Dollar ($)" << "devise" << "$" << QStringList{"refresh_tabs"} << "" << "Dollar ($)";
        QTest::newRow("pound") << "deviseCombo" << "Livre (£)" << "devise" << "£" << QStringList{"refresh_tabs"} << "" << "Livre (£)";
        QTest::newRow("right") << "menuCombo" << "Droite" << "menu_position" << "right"
                               << QStringList{"set_menu_position:right"} << "" << "Droite";
        QTest::newRow("english rolled back") << "languageCombo" << "Anglais" << "language" << "" << QStringList{}
                                             << "Langue indisponible" << "Français";
        QTest::newRow("dark rolled back") << "themeCombo" << "Sombre" << "theme" << "" << QStringList{}
                                          << "Thème indisponible" << "Clair";
    }
    void preferences() {
        QFETCH(QString, combo);
        QFETCH(QString, choice);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QStringList, calls);
        QFETCH(QString, notice);
        QFETCH(QString, shown_after);
        TempEnv env;
        write_file(settings_path(), kSettings);
        FakeWindow window;
        HelpTab page(&window);
        auto* box = page.findChild<QComboBox*>(combo);
        QVERIFY(box);
        const QJsonObject before = settings_by_python();
        // The page reacts inside setCurrentText, so the file, calls and status bar can be checked
        // right away.
        box->setCurrentText(choice);
        QCOMPARE(box->currentText(), shown_after);
        QCOMPARE(window.calls, calls);
        QCOMPARE(window.statusBar()->currentMessage(), notice);
        QJsonObject after = settings_by_python();
        if (!stored.isEmpty()) {
            QCOMPARE(after[key].toString(), stored);
            // The expected change is copied back from before, so the comparison below only looks
            // at the other keys.
            after[key] = before[key];
        }
        QCOMPARE(after, before);  // every other key untouched
    }

    void stored_values_open_the_lists_and_nothing_is_saved() {
        TempEnv env;
        // The stored values en, dark and top are not written by the preference tests; "top" opens
        // the menu list on Gauche.
        write_file(settings_path(), R"({"language": "en", "theme": "dark", "menu_position": "top"})");
        const QByteArray file = read_file(settings_path());
        FakeWindow window;
        HelpTab page(&window);
        QCOMPARE(page.findChild<QComboBox*>("languageCombo")->currentText(), QStringLiteral("Anglais"));
        QCOMPARE(page.findChild<QComboBox*>("themeCombo")->currentText(), QStringLiteral("Sombre"));
        QCOMPARE(page.findChild<QComboBox*>("menuCombo")->currentText(), QStringLiteral("Gauche"));
        // No devise key in the file shows Euro.
        QCOMPARE(page.findChild<QComboBox*>("deviseCombo")->currentText(), QStringLiteral("Euro (€)"));
        // Compared byte for byte: building the page must not rewrite the file, even to normalise
        // it.
        QCOMPARE(read_file(settings_path()), file);  // building saved nothing
        QVERIFY(window.calls.isEmpty());

        page.findChild<QComboBox*>("languageCombo")->setCurrentText("Français");
        page.findChild<QComboBox*>("themeCombo")->setCurrentText("Clair");
        QCOMPARE(settings_by_python()["language"].toString(), QStringLiteral("fr"));
        QCOMPARE(settings_by_python()["theme"].toString(), QStringLiteral("light"));
        // Each accepted change reaches the window once, in the order made.
        QCOMPARE(window.calls, (QStringList{"update_translations", "set_theme:light"}));
    }

    void the_real_window_takes_the_choices() {
        WindowFixture fx;
        auto w = fx.make_window();
        auto* page = qobject_cast<HelpTab*>(w->help_tab());
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel*>("versionLabel")->text(),
                 QStringLiteral("<b>Version :</b> ") + w->LOCAL_VERSION.toHtmlEscaped());
        page->findChild<QComboBox*>("languageCombo")->setCurrentText("Anglais");
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Langue indisponible"));
        page->findChild<QComboBox*>("menuCombo")->setCurrentText("Droite");
        // The menu position is read back through the real window, not the fake.
        QCOMPARE(w->_load_menu_position(), QStringLiteral("right"));
        // Starting on another tab shows the effect of refresh_tabs, which the check below sees as
        // the home tab coming forward.
        w->tabs()->setCurrentWidget(w->fournisseurs_tab());
        page->findChild<QComboBox*>("deviseCombo")->setCurrentText("Dollar ($)");
        QCOMPARE(w->tabs()->currentWidget(), w->accueil_tab());  // refresh_tabs brings the home page forward
        QCOMPARE(settings_by_python()["devise"].toString(), QStringLiteral("$"));
    }

    void failing_menu_call_falls_back_to_refresh() {
        TempEnv env;
        FakeWindow window;
        // fail_menu makes set_menu_position fail, and the page then falls back to refresh_tabs;
        // the new position is saved either way.
        window.fail_menu = true;
        HelpTab page(&window);
        page.findChild<QComboBox*>("menuCombo")->setCurrentText("Droite");
        QCOMPARE(window.calls, (QStringList{"set_menu_position:right", "refresh_tabs"}));
        QCOMPARE(settings_by_python()["menu_position"].toString(), QStringLiteral("right"));
    }

    void start_with_the_session() {
        TempEnv env;
        // XDG_CONFIG_HOME moves the desktop-session autostart entry into the temporary root.
        env.set_env("XDG_CONFIG_HOME", (env.root() + "/cfg").toUtf8());
        HelpTab page;
        auto* box = page.findChild<QCheckBox*>("autostartCheck");
        // Here the box writes a desktop-session autostart entry, not a Windows Run value.
        QCOMPARE(box->text(), QStringLiteral("Lancer l'application au démarrage de la session"));
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        QVERIFY(settings_by_python()["auto_start"].toBool());
        QVERIFY(autostart_entry_exists());
        // desktop-file-validate must accept the entry; its output goes into the failure message.
        const CommandResult check = run_command("desktop-file-validate", {autostart_entry_path()});
        QVERIFY2(check.exit_code == 0, (check.out + check.err).constData());
        // The entry must launch this very executable.
        QVERIFY(read_file(autostart_entry_path()).contains(QCoreApplication::applicationFilePath().toUtf8()));
        box->setChecked(false);
        // toBool(true) makes a missing key fail, so auto_start must be written as false.
        QCOMPARE(settings_by_python()["auto_start"].toBool(true), false);
        QVERIFY(!autostart_entry_exists());
        // Ticked in the settings (another computer) but no entry here: unticking reports nothing.
        box->setChecked(true);
        remove_from_startup();
        box->setChecked(false);
        QVERIFY(!autostart_entry_exists());
    }

    void failed_autostart_entry_is_only_logged() {
        TempEnv env;
        // A plain file where the config folder should be makes creating the autostart entry fail.
        write_file(env.root() + "/not-a-folder", "x");
        env.set_env("XDG_CONFIG_HOME", (env.root() + "/not-a-folder").toUtf8());
        FakeWindow window;
        HelpTab page(&window);
        LogCapture log;
        page.findChild<QCheckBox*>("autostartCheck")->setChecked(true);
        // The setting is saved even though the entry was not created.
        QVERIFY(settings_by_python()["auto_start"].toBool());  // the choice is kept
        QVERIFY(!autostart_entry_exists());
        QVERIFY(log.contains("[HelpTab] Autostart add failed: "));
        // The failure goes to the log only, never to the status bar.
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
    }

    void summaries_show_values_as_text() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        FakeWindow window;
        {
            HelpTab page(&window);
            QLabel* summary = nullptr;
            for (auto* l : page.findChildren<QLabel*>())
                if (l->property("role").toString() == "smtpSummary") summary = l;
            QVERIFY(summary);
            QCOMPARE(summary->text(), QStringLiteral("⚠️ SMTP non configuré • Cliquez sur « Configurer SMTP… »"));
            const QString etab = page.findChild<QLabel*>("etabSummary")->text();
            // With nothing saved, each of the six profile fields shows a dash.
            QCOMPARE(etab.count(QStringLiteral("—")), 6);  // name, contact, address, telephone, e-mail, SIRET
            QVERIFY(etab.startsWith("<b>—</b>"));
            QCOMPARE(page.findChild<QLabel*>("versionLabel")->text(),
                     QStringLiteral("<b>Version :</b> 3.1.4 &lt;rc&gt;"));
        }
        // An empty port and the padded " ssl " check how the summary copes: the port shows "—" and
        // security shows trimmed and upper-cased as "SSL".
        save_smtp_settings({{"host", "smtp<x>.test"}, {"port", ""}, {"security", " ssl "}, {"user", "u"},
                            {"from_email", "a@b.fr"}});
        save_etablissement_info({{"nom", "Bistro <Chez Paul> & fils"}, {"cp", "75001"}, {"ville", "Paris"}});
        HelpTab page(&window);
        QLabel* summary = nullptr;
        for (auto* l : page.findChildren<QLabel*>())
            if (l->property("role").toString() == "smtpSummary") summary = l;
        QCOMPARE(summary->textFormat(), Qt::PlainText);
        // A set user adds "Auth". Because the label is plain text, "smtp<x>.test" shows literally.
        QCOMPARE(summary->text(), QStringLiteral("✅ SMTP configuré • smtp<x>.test:— • SSL • From: a@b.fr • Auth"));
        const QString etab = page.findChild<QLabel*>("etabSummary")->text();
        // The profile summary is HTML, so the name's <, > and & are escaped.
        QVERIFY(etab.startsWith("<b>Bistro &lt;Chez Paul&gt; &amp; fils</b>"));
        QVERIFY(etab.contains("75001 Paris"));
    }

    void profile_dialog_saves_and_refuses() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        // The existing SMTP and github sections must survive the profile save, as the reads
        // further down check.
        write_file(get_app_settings_path(), "[SMTP]\nhost = smtp.test\n\n[github]\ntoken = t\n");
        FakeWindow window;
        HelpTab page(&window);
        ui::testing::DialogScript script;

        // An e-mail without a point is refused; the dialog comes back with what was typed.
        on_next_modal([](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Établissement"));
            dialog->findChild<QLineEdit*>("etab_nom")->setText("  Le Bistrot 100% ");
            dialog->findChild<QLineEdit*>("etab_email")->setText("ab@cdfr");
            on_next_modal([](QWidget* again) {
                QCOMPARE(again->findChild<QLineEdit*>("etab_nom")->text(), QStringLiteral("Le Bistrot 100%"));
                again->findChild<QLineEdit*>("etab_email")->setText("ab@cd.fr");
                again->findChild<QLineEdit*>("etab_siret")->setText("123 456 789 00011");
                again->findChild<QPushButton*>("etabSave")->click();
            });
            dialog->findChild<QPushButton*>("etabSave")->click();
        });
        action_button(&page, "etablissement")->click();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Établissement mis à jour"));
        QCOMPARE(window.calls, QStringList{"refresh_tabs"});
        QCOMPARE(script.texts("warning").size(), 1);

        // interpolation=None is needed because configparser's default interpolation rejects the
        // "%" in "Le Bistrot 100%" when items() is read.
        const CommandResult r = run_python(
            "import configparser, json, sys\n"
            "p = configparser.ConfigParser(interpolation=None)\n"
            "p.read(sys.argv[1], encoding='utf-8')\n"
            "print(json.dumps({s: list(p[s].items()) for s in p.sections()}))\n",
            {get_app_settings_path()});
        const QJsonObject ini = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(ini["github"].toArray().at(0).toArray().at(1).toString(), QStringLiteral("t"));
        QCOMPARE(ini["SMTP"].toArray().at(0).toArray().at(1).toString(), QStringLiteral("smtp.test"));
        const QJsonArray etab = ini["ETABLISSEMENT"].toArray();
        QStringList keys;
        for (const auto& kv : etab) keys << kv.toArray().at(0).toString();
        // The ETABLISSEMENT keys are written in this fixed order, which is why the address is read
        // at index 5.
        QCOMPARE(keys, (QStringList{"nom", "adresse", "cp", "ville", "telephone", "email", "siret", "contact"}));
        QCOMPARE(etab.at(0).toArray().at(1).toString(), QStringLiteral("Le Bistrot 100%"));
        QCOMPARE(etab.at(5).toArray().at(1).toString(), QStringLiteral("ab@cd.fr"));
        QVERIFY(page.findChild<QLabel*>("etabSummary")->text().contains("Le Bistrot 100%"));
    }

    void failed_profile_save_is_never_reported_as_saved() {
        TempEnv env;
        FakeWindow window;
        HelpTab page(&window);
        ui::testing::DialogScript script;
        // A folder in place of the file: the write cannot succeed.
        QDir().mkpath(get_app_settings_path());
        on_next_modal([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("etab_nom")->setText("Chez Léa");
            on_next_modal([](QWidget* again) {
                QCOMPARE(again->findChild<QLineEdit*>("etab_nom")->text(), QStringLiteral("Chez Léa"));
                // The reopened dialog keeps what was typed; cancelling it ends the flow without
                // another save.
                again->findChild<QPushButton*>("etabCancel")->click();
            });
            dialog->findChild<QPushButton*>("etabSave")->click();
        });
        action_button(&page, "etablissement")->click();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Erreur établissement"));
        // After a failed save the window gets no refresh_tabs and the status bar shows the error,
        // not "mis à jour".
        QVERIFY(window.calls.isEmpty());
        QCOMPARE(script.texts("critical").size(), 1);
        QVERIFY(script.texts("critical").first().startsWith("Impossible d'enregistrer l'établissement : "));
    }

    void log_export() {
        TempEnv env;
        FakeWindow window;
        HelpTab page(&window);
        ui::testing::DialogScript script;
        QPushButton* button = action_button(&page, "logs");

        button->click();  // no log file at all
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Aucune log"));
        QVERIFY(script.shown().isEmpty());

        const QString dir = get_log_dir();
        const QString prefix = log_file_prefix();
        QByteArray newest;
        // Every byte value plus a CRLF makes any text conversion during export change the result.
        for (int i = 0; i < 256; ++i) newest += char(i);
        newest += "\r\nline two\n";
        write_file(dir + "/" + prefix + "_2026-01-01_100000.log", "older\n");
        write_file(dir + "/" + prefix + "_2026-01-02_100000.log", newest);
        write_file(dir + "/other_2026-01-03_100000.log", "not ours\n");
        QFile older(dir + "/" + prefix + "_2026-01-01_100000.log");
        older.open(QIODevice::ReadWrite);
        // The first log is dated an hour back, so the second is the newest of the app's own files.
        older.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        older.close();
        QFile other(dir + "/other_2026-01-03_100000.log");
        other.open(QIODevice::ReadWrite);
        // The foreign file has the newest time of all but lacks the log prefix, so the export must
        // skip it.
        other.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
        other.close();

        // No file answer is queued, so the save dialog is cancelled and the status returns to
        // "Prêt".
        button->click();  // cancelled
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Prêt"));
        QCOMPARE(script.shown().last().title, QStringLiteral("Enregistrer les logs"));

        const QString target = env.root() + "/export/debug-logs.txt";
        script.answer_file(target);
        button->click();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Logs exportées"));
        // The newest log is copied byte for byte.
        QCOMPARE(read_file(target), newest);
    }

    void system_card_layout_switch_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("side_by_side");
        // 820 is the first width that puts the cards side by side; 819 still stacks them.
        QTest::newRow("819") << 819 << false;
        QTest::newRow("820") << 820 << true;
        QTest::newRow("1200") << 1200 << true;
        QTest::newRow("600") << 600 << false;
    }
    void system_card_layout_switch() {
        QFETCH(int, width);
        QFETCH(bool, side_by_side);
        TempEnv env;
        HelpTab page;
        page.resize(1000, 700);
        page.show();
        // The page starts side by side at 1000 wide, so each row checks a switch from that state.
        QVERIFY(page.sys_cards_side_by_side());
        page.resize(width, 700);
        QCOMPARE(page.sys_cards_side_by_side(), side_by_side);
        int row = -1, col = -1, rs = 0, cs = 0;
        QGridLayout* grid = page.sys_cards_grid();
        grid->getItemPosition(grid->indexOf(page.sys_resources_card()), &row, &col, &rs, &cs);
        // Stacked, the resources card moves under the computer card to row 1, column 0; side by
        // side it sits at row 0, column 1. The computer card stays at row 0, column 0 in both.
        QCOMPARE(row, side_by_side ? 0 : 1);
        QCOMPARE(col, side_by_side ? 1 : 0);
        grid->getItemPosition(grid->indexOf(page.sys_computer_card()), &row, &col, &rs, &cs);
        QCOMPARE(row, 0);
        QCOMPARE(col, 0);
    }

    void system_card_shows_the_reader() {
        TempEnv env;
        const QString root = env.root() + "/fakeroot";
        // MemTotal 4194304 kB is 4.0 GB; with 3145728 kB available, 1048576 kB is used, which
        // shows as 1.0 / 4.0 GB (25.0%).
        write_file(root + "/proc/meminfo", "MemTotal: 4194304 kB\nMemAvailable: 3145728 kB\n");
        write_file(root + "/proc/stat", "cpu  1 0 1 1 0 0 0 0\n");
        // An uptime of 11100 s is 3 h (10800 s) plus 300 s, shown as "3h 5m".
        write_file(root + "/proc/uptime", "11100.0 1.0\n");
        // PATH points at a folder that is never created, so the reader finds no programs there,
        // and the GPU load shows as unavailable.
        env.set_env("PATH", (env.root() + "/nobin").toUtf8());
        HelpTab page;
        double now = 100;
        // The reader reads files under the fake root, and its clock is fixed by the lambda over
        // now.
        page.set_system_reader(std::make_unique<SystemInfoReader>(SystemInfoReader::Options{
            std::make_shared<sysinfo::SystemSource>(root), [&now] { return now; }, true, root}));
        QCOMPARE(sys_label(&page, "uptime", "sysComputer")->text(), QStringLiteral("3h 5m"));
        QCOMPARE(sys_label(&page, "ram_total", "sysComputer")->text(), QStringLiteral("4.0 GB"));
        QCOMPARE(sys_label(&page, "gpu_load", "sysResources")->text(), QStringLiteral("Non disponible"));
        QCOMPARE(sys_label(&page, "ram", "sysResources")->text(), QStringLiteral("1.0 / 4.0 GB (25.0%)"));
        QLabel* ram_badge = nullptr;
        for (auto* l : page.findChildren<QLabel*>("badge"))
            if (l->property("badgeKey").toString() == "ram") ram_badge = l;
        QCOMPARE(ram_badge->text(), QStringLiteral("💾 4GB"));
        QCOMPARE(ram_badge->property("kind").toString(), QStringLiteral("neutral"));
        QCOMPARE(page.findChild<QTimer*>("sysTimer")->interval(), 2000);
        QVERIFY(page.findChild<QTimer*>("sysTimer")->isActive());
        // The card tracks the figures at the next tick.
        write_file(root + "/proc/meminfo", "MemTotal: 4194304 kB\nMemAvailable: 1048576 kB\n");
        // The slot is called directly instead of waiting 2000 ms for the timer.
        QMetaObject::invokeMethod(&page, "refresh_system_info");
        for (auto* bar : page.findChildren<QProgressBar*>("softProgress"))
            if (bar->property("sysKey").toString() == "ram") QCOMPARE(bar->value(), 75);
    }

    void flow_layout_wraps_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        // Items of 100x20, 60x30 and 250x20, spacing 8.
        QTest::newRow("all on one row") << 500 << QList<QPoint>{{0, 0}, {108, 0}, {176, 0}} << 30;
        // Width 300: the third item would end at 176+250=426, so it wraps to y 30+8=38, and the
        // height is 38+20=58.
        QTest::newRow("third wraps") << 300 << QList<QPoint>{{0, 0}, {108, 0}, {0, 38}} << 58;
        // Width 120: the second item would end at 108+60=168, so it goes to y 20+8=28; the third
        // goes to 28+30+8=66, and the height is 66+20=86.
        QTest::newRow("too wide alone") << 120 << QList<QPoint>{{0, 0}, {0, 28}, {0, 66}} << 86;
    }
    void flow_layout_wraps() {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        QWidget host;
        auto* flow = new FlowLayout(&host, 0, 8, 8);
        const QSize sizes[] = {{100, 20}, {60, 30}, {250, 20}};
        QList<QWidget*> widgets;
        for (const QSize& s : sizes) {
            auto* w = new QWidget;
            w->setFixedSize(s);
            flow->addWidget(w);
            widgets << w;
        }
        QCOMPARE(flow->count(), 3);
        QCOMPARE(flow->heightForWidth(width), height);
        flow->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < 3; ++i) QCOMPARE(widgets[i]->pos(), positions[i]);
        // The size hint is the widest item (250) by the tallest (30), whatever the width.
        QCOMPARE(flow->sizeHint(), QSize(250, 30));
        // Index 3 is past the three items and -1 is before them; both give null instead of
        // failing.
        QVERIFY(flow->itemAt(3) == nullptr);
        QVERIFY(flow->takeAt(-1) == nullptr);
        // addWidget gives each item the layout's host widget as parent.
        QCOMPARE(widgets[0]->parentWidget(), &host);
    }
};

CUIVRANE_GUI_TEST_MAIN(HelpTabTest)
#include "test_help_tab.moc"
