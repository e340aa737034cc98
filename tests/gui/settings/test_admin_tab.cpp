// The administration page: log decryption (our writer and Python's Fernet)
// and the notifications editor over a local stand-in for GitHub.
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/installed_program.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/settings/notifications_admin_dialog.h"
#include "tabs/settings/tab_admin.h"
#include "ui/dialogs.h"
#include "base/encrypted_log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <atomic>
#include <ctime>
#include <mutex>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

namespace {

const QString kPath = QStringLiteral("/repos/resto/cuivrane/contents/notifications.json");
const char kWrongLine[] = "Le mot de passe fourni est incorrect ou le fichier est corrompu.";

// A stand-in for the contents interface holding one file: GET answers it,
// PUT replaces it when the sha matches (409 otherwise), or fails on demand.
struct FakeRepo {
    std::mutex mutex;
    QByteArray content;  // empty: no file
    // Each accepted write increments version, so the sha changes with it: the file starts as
    // "sha-0", and after one successful PUT a client still sending "sha-0" gets 409.
    int version = 0;
    std::atomic<int> fail_puts{0};  // the next puts answered 409
    // Counts every non-GET request, including the ones refused below, because it is incremented
    // before any check; the tests wait on it with QTRY_COMPARE to know that a write attempt has
    // reached the server.
    std::atomic<int> puts{0};

    QString sha() const { return QStringLiteral("sha-%1").arg(version); }

    void install(LocalHttpServer& server) {
        // The route takes any method on kPath. kPath carries the owner and repo that point_at sets
        // and that the dialogs are built with, so the dialog's requests for notifications.json
        // reach this handler.
        server.route("*", kPath, [this](const LocalHttpServer::RecordedRequest& r) {
            std::lock_guard<std::mutex> lock(mutex);
            // Checked before the method: "token tok" matches both CUIVRANE_GITHUB_TOKEN from
            // point_at and the token passed to the dialog, and any other header gets 401.
            if (r.header("Authorization") != "token tok") return Reply::json("{}", 401);
            if (r.method == "GET") {
                // A null content means no file, so GET answers 404. A raw literal assigned to
                // content is never null, so a test that sets content always has a file.
                if (content.isNull()) return Reply::json("{\"message\":\"Not Found\"}", 404);
                return Reply::json(QJsonDocument(QJsonObject{{"sha", sha()}, {"content", QString::fromLatin1(content.toBase64())}})
                                       .toJson(QJsonDocument::Compact));
            }
            ++puts;
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            // One forced conflict is used up per request, so fail_puts = 2 refuses exactly the
            // next two writes, whatever they carry.
            if (fail_puts > 0) {
                --fail_puts;
                return Reply::json("{\"message\":\"conflict\"}", 409);
            }
            // The sha is compared only when a file exists, so the first write can create the file
            // without one. Later writes must send the current sha() or get 409.
            if (!content.isNull() && body["sha"].toString() != sha()) return Reply::json("{}", 409);
            // The whole file is replaced by the decoded body; nothing is merged, so items() shows
            // exactly what the last accepted write sent.
            content = QByteArray::fromBase64(body["content"].toString().toLatin1());
            ++version;
            // The new sha comes back under content.sha, the shape GitHub's contents interface uses
            // for a PUT reply.
            return Reply::json(QJsonDocument(QJsonObject{{"content", QJsonObject{{"sha", sha()}}}}).toJson(), 200);
        });
    }
    QJsonArray items() {
        std::lock_guard<std::mutex> lock(mutex);
        // A null or non-array content parses to an empty array, so a deleted-down file and a
        // missing file both give size 0.
        return QJsonDocument::fromJson(content).array();
    }
};

// Everything the GitHub client needs comes through environment variables set on the TempEnv.
void point_at(TempEnv& env, const LocalHttpServer& server) {
    env.set_env("CUIVRANE_GITHUB_API_BASE", server.base_url().toUtf8());
    env.set_env("CUIVRANE_GITHUB_OWNER", "resto");
    env.set_env("CUIVRANE_GITHUB_REPO", "cuivrane");
    env.set_env("CUIVRANE_GITHUB_BRANCH", "main");
    env.set_env("CUIVRANE_GITHUB_TIMEOUT_MS", "2000");
    env.set_env("CUIVRANE_GITHUB_TOKEN", "tok");
}

QStringList column(QTableWidget* t, int c) {
    QStringList out;
    // Assumes every cell has an item; a row without one would dereference null.
    for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
    return out;
}

// Finds a row's button by its object name and its notifId property. It returns null when none
// matches, which is why the check near the end of the failed-write test guards the call.
QPushButton* row_button(QTableWidget* t, const QString& id, const char* name) {
    for (auto* b : t->findChildren<QPushButton*>(QLatin1String(name)))
        if (b->property("notifId").toString() == id) return b;
    return nullptr;
}

}  // namespace

class AdminTabTest : public QObject {
    Q_OBJECT
private slots:
    void decrypts_our_log_and_python_tokens() {
        TempEnv env;
        env.set_env("LOG_ENCRYPTION_PASSWORD", "mot de passe");
        const QString path = env.root() + "/app_debug_2026-01-01_100000.log";
        {
            // The inner block ends the writer's lifetime before the same file is reopened for
            // appending and read back.
            EncryptedFileHandler writer(path, "mot de passe");
            QVERIFY(writer.emit_record("2026-01-01 10:00:00,000 INFO: Démarrage <b>x</b>"));
            QVERIFY(writer.emit_record("ligne deux"));
        }
        // A line made by Python's Fernet, then a damaged one, then a line of
        // another key.
        const CommandResult py = run_python(
            "import sys, base64, hashlib\n"
            "from cryptography.fernet import Fernet\n"
            "k = base64.urlsafe_b64encode(hashlib.pbkdf2_hmac('sha256', sys.argv[1].encode(), sys.argv[2].encode(), 100000, 32))\n"
            "print(Fernet(k).encrypt('écrit par Python'.encode()).decode())\n"
            "print(Fernet(k).encrypt(b'abimee').decode()[:-6] + 'AAAAAA')\n"
            "print(Fernet(Fernet.generate_key()).encrypt(b'autre cle').decode())\n",
            {"mot de passe", QString::fromUtf8(log_salt())});
        // The Python script derives its key with PBKDF2-HMAC-SHA256 over the password and
        // log_salt() (100000 rounds, 32 bytes, url-safe base64). It writes three lines: a good
        // token, one whose last six characters are overwritten, and one made under a fresh random
        // key.
        QCOMPARE(py.exit_code, 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write(py.out);
        f.close();

        const QStringList lines = decrypt_log_text(path, "mot de passe").split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("2026-01-01 10:00:00,000 INFO: Démarrage <b>x</b>"));
        QCOMPARE(lines.value(1), QStringLiteral("ligne deux"));
        QCOMPARE(lines.value(2), QStringLiteral("écrit par Python"));
        QCOMPARE(lines.value(3), QString::fromUtf8(kWrongLine));
        QCOMPARE(lines.value(4), QString::fromUtf8(kWrongLine));

        // Under a wrong password every line fails the same way. SkipEmptyParts drops the empty
        // piece after the final newline.
        for (const QString& line : decrypt_log_text(path, "autre").split('\n', Qt::SkipEmptyParts))
            QCOMPARE(line, QString::fromUtf8(kWrongLine));
        // A missing file yields an error text rather than an empty result.
        QVERIFY(decrypt_log_text(env.root() + "/absent.log", "x").startsWith("Erreur lors de l'ouverture du fichier: "));

        // Through the page: the text is shown as plain text.
        AdminTab page;
        ui::testing::DialogScript script;
        // The scripted file dialog returns this path when the page asks which log to open.
        script.answer_file(path);
        QString shown;
        // on_next_modal runs this when the result dialog is shown; closing it lets click() return
        // so `shown` can be checked.
        on_next_modal([&shown](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Logs Décryptés"));
            auto* view = dialog->findChild<QPlainTextEdit*>("decryptedLogsView");
            QVERIFY(view->isReadOnly());
            shown = view->toPlainText();
            dialog->close();
        });
        page.findChild<QPushButton*>("decryptLogsButton")->click();
        // The literal "<b>x</b>" survives, so the log text was not rendered as HTML.
        QVERIFY(shown.startsWith("2026-01-01 10:00:00,000 INFO: Démarrage <b>x</b>\n"));
    }

    void decrypts_the_log_of_a_program_run() {
        TempEnv env;
        // HARNESS_MODE=quit and HARNESS_SAMPLE_LOG=1 are read by the startup_harness program; the
        // test then expects it to exit with 0 and leave a sample log.
        env.set_env("HARNESS_MODE", "quit");
        env.set_env("HARNESS_SAMPLE_LOG", "1");
        env.set_env("LOG_ENCRYPTION_PASSWORD", "clé du test");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        QCOMPARE(program.run({}), 0);
        // The program reports where it wrote its log in a trace message; exactly one is expected,
        // and mid() strips the prefix to leave the path.
        const QStringList traced = program.trace_messages().filter(QStringLiteral("Encrypted log file: "));
        QCOMPARE(traced.size(), 1);
        const QString path = traced[0].mid(QStringLiteral("Encrypted log file: ").size());
        const QString text = decrypt_log_text(path, QStringLiteral("clé du test"));
        // section('\n', 0, 0) is the first line, which must end with the start message. The
        // accented guillemet line shows that UTF-8 text comes back intact.
        QVERIFY(text.section('\n', 0, 0).endsWith(QStringLiteral("DEBUG: Application starting…")));
        QVERIFY(text.contains(QStringLiteral("ERROR: Envoi de la commande à « Crèmerie Dupré »\n")));
        QVERIFY(!text.contains(QString::fromUtf8(kWrongLine)));
        QVERIFY(!text.contains(QStringLiteral("Erreur de décryptage")));
    }

    void configuration_check_data() {
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("title");
        // The two rows differ in kind of emptiness: "" is an empty but non-null QByteArray, while
        // QByteArray() is null, which is what the isNull() branch below tells apart.
        QTest::newRow("no owner") << QByteArray("") << QByteArray("tok") << "Configuration GitHub manquante";
        QTest::newRow("no token") << QByteArray("resto") << QByteArray() << "Token GitHub manquant";
    }
    void configuration_check() {
        QFETCH(QByteArray, owner);
        QFETCH(QByteArray, token);
        QFETCH(QString, title);
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        env.set_env("CUIVRANE_GITHUB_OWNER", owner);
        env.set_env("CUIVRANE_GITHUB_TOKEN", token);
        // GITHUB_TOKEN is emptied too, so neither variable carries a token into the check.
        env.set_env("GITHUB_TOKEN", QByteArray());
        env.set_env("CUIVRANE_GITHUB_API_BASE", "http://127.0.0.1:9");
        AdminTab page;
        ui::testing::DialogScript script;
        page.findChild<QPushButton*>("notificationsButton")->click();
        // Exactly one message box is expected, so the check stops before any notifications dialog
        // opens.
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().title, title);
        // Only the "no token" row shows the sample ini section telling where a token goes.
        if (token.isNull()) QVERIFY(script.shown().first().text.contains("  [github]\n  token=xxxx"));
    }

    void table_lists_the_file_in_order() {
        TempEnv env;
        env.set_env("TZ", "Europe/Paris");
        // tzset() makes the C library take up the new TZ. Europe/Paris is UTC+1 in February, so
        // d's "2026-02-01T13:30:00Z" shows as "14:30 - 01/02/2026".
        tzset();
        LocalHttpServer server;
        FakeRepo repo;
        repo.content = R"([{"id":"a","title":"Vieux","message":"m","created_at":"2026-01-01T10:00:00Z"},
            {"id":"b","title":"Éteint","message":"x","active":false,"level":"error","created_at":"2026-03-01T10:00:00Z"},
            {"id":"c","title":"Remise <10% >","message":"ligne 1\nligne 2","created_at":"2026-02-01T10:00:00",
             "persistent":true,"key":"promo"},
            {"id":"d","title":"Neuf","message":"n","level":"success","created_at":"2026-02-01T13:30:00Z","dismiss_on_click":false}])";
        repo.install(server);
        point_at(env, server);
        NotificationsAdminDialog dialog(nullptr, "resto", "cuivrane", "tok");
        QTableWidget* t = dialog.table();
        // Column 5 holds ids. The expected order puts inactive b last although its date is the
        // newest, and puts c, whose created_at has no Z and is shown unconverted, after the older
        // a.
        QCOMPARE(column(t, 5), (QStringList{"d", "a", "c", "b"}));
        QCOMPARE(column(t, 0), (QStringList{"✅", "✅", "✅", "⛔"}));
        // a and c carry no level and show as Information.
        QCOMPARE(column(t, 1), (QStringList{"Succès", "Information", "Information", "Erreur"}));
        QCOMPARE(column(t, 4).value(0), QStringLiteral("14:30 - 01/02/2026"));
        // A created_at without the Z suffix is shown exactly as stored, not reformatted.
        QCOMPARE(column(t, 4).value(2), QStringLiteral("2026-02-01T10:00:00"));
        // Line breaks in a message become spaces in the table cell.
        QCOMPARE(column(t, 3).value(2), QStringLiteral("ligne 1 ligne 2"));
        // Column 7 reads "-" only for d, whose dismiss_on_click is false; a missing
        // dismiss_on_click shows "clic=ferme", and persistent adds "persistante".
        QCOMPARE(column(t, 7), (QStringList{"-", "clic=ferme", "persistante, clic=ferme", "clic=ferme"}));
        QCOMPARE(column(t, 8), (QStringList{"-", "-", "promo", "-"}));
        // Tooltips are plain text: the title's "<10%" survives.
        QTextDocument doc;
        // The tooltip is parsed as HTML here. If the title had gone in unescaped, "<10% >" would
        // be read as a tag and lost.
        doc.setHtml(t->item(2, 2)->toolTip());
        QCOMPARE(doc.toPlainText(), QStringLiteral("Remise <10% >"));
        QCOMPARE(t->horizontalHeaderItem(6)->text(), QStringLiteral("Actions"));
        // Inactive b's toggle shows 👁️, the same face the row gets after it is switched off later.
        QVERIFY(row_button(t, "b", "toggleButton")->text() == QStringLiteral("👁️"));
    }

    void failed_write_leaves_nothing_behind() {
        TempEnv env;
        LocalHttpServer server;
        FakeRepo repo;
        repo.install(server);  // no file yet
        point_at(env, server);
        ui::testing::DialogScript script;
        NotificationsAdminDialog dialog(nullptr, "resto", "cuivrane", "tok");
        // The fake repo has no file, so GET answers 404; the dialog starts with no rows and no
        // sha.
        QCOMPARE(dialog.table()->rowCount(), 0);
        QVERIFY(!dialog.sha().has_value());

        // "Publier" fails once (409): the editor stays open; the second click publishes one copy.
        repo.fail_puts = 1;
        int clicks = 0;
        on_next_modal([&clicks](QWidget* editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("Nouvelle notification"));
            // The padded title must be stored trimmed, as "Fermeture" below.
            editor->findChild<QLineEdit*>("notifTitle")->setText(" Fermeture ");
            editor->findChild<QPlainTextEdit*>("notifMessage")->setPlainText("Fermé lundi");
            // The displayed level "Avertissement" is stored as "warning".
            editor->findChild<QComboBox*>("notifLevel")->setCurrentText("Avertissement");
            editor->findChild<QLineEdit*>("notifKey")->setText("fermeture");
            // The chosen time is local; created_at must hold it converted to UTC with a Z suffix.
            editor->findChild<QDateTimeEdit*>("notifWhen")->setDateTime(QDateTime(QDate(2026, 1, 15), QTime(14, 30)));
            auto* confirm = editor->findChild<QPushButton*>("notifConfirm");
            QCOMPARE(confirm->text(), QStringLiteral("✅ Publier"));
            confirm->click();
            ++clicks;
            // After the forced 409 the editor is still visible, so nothing typed is lost. The
            // first PUT is refused, and the second creates the file, making puts 2.
            QVERIFY(editor->isVisible());
            confirm->click();
            ++clicks;
        });
        // Runs the editor modally and returns only after the second click has published and closed
        // it.
        dialog._open_editor_dialog();
        QCOMPARE(clicks, 2);
        // Only the refused first publish raised a warning.
        QCOMPARE(script.texts("warning"), QStringList{"Impossible d'enregistrer notifications.json sur GitHub."});
        QJsonArray items = repo.items();
        QCOMPARE(items.size(), 1);
        const QJsonObject item = items.at(0).toObject();
        QCOMPARE(item["title"].toString(), QStringLiteral("Fermeture"));
        QCOMPARE(item["level"].toString(), QStringLiteral("warning"));
        QCOMPARE(item["key"].toString(), QStringLiteral("fermeture"));
        QCOMPARE(item["created_at"].toString(),
                 QDateTime(QDate(2026, 1, 15), QTime(14, 30)).toUTC().toString("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        const QString id = item["id"].toString();
        QCOMPARE(dialog.table()->rowCount(), 1);

        // A failed switch and a failed delete are not published by the next change.
        repo.fail_puts = 2;
        // With two forced conflicts this toggle is PUT 3 and fails, and the delete after it is PUT
        // 4 and fails too.
        row_button(dialog.table(), id, "toggleButton")->click();
        QTRY_COMPARE(repo.puts, 3);
        script.answer(QMessageBox::Yes);
        row_button(dialog.table(), id, "deleteButton")->click();
        QTRY_COMPARE(repo.puts, 4);
        // After both failures the dialog still holds the one item, still active, so its local list
        // was restored.
        QCOMPARE(dialog.items().size(), size_t(1));
        QVERIFY(notif_bool(dialog.items()[0], "active", true));
        // This toggle is PUT 5. The file afterwards holds the item switched off, not deleted, so
        // the refused delete was not carried into the next write.
        row_button(dialog.table(), id, "toggleButton")->click();  // now it works
        QTRY_COMPARE(repo.puts, 5);
        items = repo.items();
        QCOMPARE(items.size(), 1);
        // The default true makes a missing "active" key fail this check.
        QCOMPARE(items.at(0).toObject()["active"].toBool(true), false);
        // The table may be rebuilt after a write and its buttons replaced, so the lookup is
        // repeated each try and guarded against null.
        QTRY_COMPARE(row_button(dialog.table(), id, "toggleButton") ? row_button(dialog.table(), id, "toggleButton")->text()
                                                                    : QString(),
                     QStringLiteral("👁️"));

        // Deleting asks first; No keeps it.
        script.answer(QMessageBox::No);
        // Answering No sends no PUT; the question count of 2 covers this prompt and the earlier
        // one answered Yes.
        row_button(dialog.table(), id, "deleteButton")->click();
        QTRY_COMPARE(script.texts("question").size(), 2);
        QCOMPARE(repo.puts, 5);
        script.answer(QMessageBox::Yes);
        row_button(dialog.table(), id, "deleteButton")->click();
        // PUT 6 removes the last item, leaving an empty array in the file and no rows in the
        // table.
        QTRY_COMPARE(repo.puts, 6);
        QCOMPARE(repo.items().size(), 0);
        QTRY_COMPARE(dialog.table()->rowCount(), 0);
    }
};

CUIVRANE_GUI_TEST_MAIN(AdminTabTest)
#include "test_admin_tab.moc"
