// Sending an order against a real SMTP server on 127.0.0.1: the first
// attempt, the retries on their schedule (fake clock), one delivery however
// many retries race for the row, and the draft when no account is set.
#include "support/mail_reader.h"
#include "support/smtp_server.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "tabs/purchasing/commandes_history.h"
#include "tabs/purchasing/commandes_sending.h"
#include "tabs/purchasing/commandes_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QJsonArray>
#include <QtTest>
#include <mutex>
#include <thread>
#include <vector>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The fake clock's starting instant for every test; init sets it, and retry times below are read
// relative to it.
const QDateTime kNow(QDate(2025, 3, 3), QTime(10, 0, 0));
// A minimal PDF body. Its SHA-256 is compared with the attachment the server receives.
const QByteArray kPdf("%PDF-1.4\n% recap\n%%EOF\n");

// The history row id together with the claim token that was stored with it; each attempt call
// passes both.
struct Order {
    qint64 id;
    QString token;
};

// Creates a history row for supplier 4 with a fresh claim token. The payload carries
// supplier_upper, which the outcomes report back. An empty pdf path means no attachment.
Order record(const QString& email = QStringLiteral("commandes@metro.test"), const QString& pdf = QString()) {
    const QString token = new_claim_token();
    const qint64 id = insert_history_row(
        {4, "Metro", email, "Commande — Bistrot — 03/03/2025", "<p>Bonjour</p>", pdf, R"({"supplier_upper":"METRO"})"},
        token);
    return {id, token};
}

QString status_of(qint64 id) {
    const auto row = fetch_history_row(id);
    // Renders "status|try_count|next_retry_at", for example "FAILED|1|" followed by a time one
    // minute after the start, or "gone" when the row does not exist.
    return row ? QStringLiteral("%1|%2|%3").arg(row->status).arg(row->try_count).arg(row->next_retry_at) : "gone";
}

// Advances the fake clock by n minutes, given in milliseconds: 2 gives 120000.
void minutes(int n) { clock::testing::advance(qint64(n) * 60 * 1000); }

}  // namespace

class CommandesSendingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clock::testing::set(kNow); }
    void cleanup() { clock::testing::clear(); }

    void first_attempt_sends_with_the_pdf() {
        TempEnv env;
        // Every test that saves SMTP settings selects the file credential store first, before
        // save_smtp_settings stores the account.
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        SmtpServer server;
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        save_smtp_settings(server.settings());
        init_db_structure();
        const QString pdf = env.root() + "/Commande_Metro.pdf";
        // The attachment is read from this path, and the mail is expected to name it by the file's
        // base name.
        write_file(pdf, kPdf);
        const Order o = record();
        const AttemptOutcome out =
            run_first_attempt({o.id, o.token, "commandes@metro.test", "Sujet é", "<p>Bonjour</p>", pdf, "METRO"}, {});
        QCOMPARE(out.status, QStringLiteral("SENT"));
        QCOMPARE(out.supplier_upper, QStringLiteral("METRO"));
        // A success on the first try leaves try_count at 1 and no next retry time.
        QCOMPARE(status_of(o.id), QStringLiteral("SENT|1|"));
        QVERIFY(server.wait_for_messages(1));
        const QJsonObject mail = inspect_mail(server.messages().first().raw);
        QCOMPARE(mail.value("subject").toString(), QStringLiteral("Sujet é"));
        // The attachment is expected as the last MIME part of the parsed mail.
        const QJsonObject attachment = mail.value("parts").toArray().last().toObject();
        QCOMPARE(attachment.value("filename").toString(), QStringLiteral("Commande_Metro.pdf"));
        QCOMPARE(attachment.value("sha256").toString(), sha256_hex(kPdf));
    }

    // Refused, then accepted once the password is right: retried on the
    // schedule, delivered once.
    void refused_then_accepted_on_schedule() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        SmtpServer::Options options;
        // The server speaks STARTTLS and checks the password. The CA file variable lets the client
        // trust the certificate of this test server.
        options.mode = SmtpServer::Mode::StartTls;
        options.auth = SmtpServer::Auth::Accept;
        SmtpServer server(options);
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        env.set_env("CUIVRANE_SMTP_CA_FILE", server.ca_file().toUtf8());
        auto account = server.settings();
        const QString right = account.value("password");
        // A wrong password, so the server refuses until the right one is saved again.
        account["password"] = "faux";
        save_smtp_settings(account);
        init_db_structure();

        const Order o = record();
        AttemptOutcome out = run_first_attempt({o.id, o.token, "commandes@metro.test", "S", "<p>x</p>", "", "METRO"}, {});
        QCOMPARE(out.status, QStringLiteral("FAILED"));
        QVERIFY(!out.error.isEmpty());
        // The first failure sets try_count 1 and the next retry one minute after the start.
        QCOMPARE(status_of(o.id), QStringLiteral("FAILED|1|2025-03-03 10:01:00"));
        QCOMPARE(fetch_history_row(o.id)->error, out.error);

        clock::testing::advance(30 * 1000);
        // After 30 s the row is not yet due; after 60 s it is, so a row counts as due once the
        // clock reaches next_retry_at.
        QVERIFY(due_history_rows({}).isEmpty());  // first tick: not yet
        clock::testing::advance(30 * 1000);
        QCOMPARE(due_history_rows({}), QList<qint64>{o.id});
        out = _retry_send_log(o.id, {});
        QCOMPARE(out.status, QStringLiteral("FAILED"));
        // The second failure pushes the next retry two minutes out: the delay doubles from one
        // minute to two.
        QCOMPARE(status_of(o.id), QStringLiteral("FAILED|2|2025-03-03 10:03:00"));

        account["password"] = right;
        save_smtp_settings(account);
        minutes(1);
        QVERIFY(due_history_rows({}).isEmpty());
        // Due again only after both of those two minutes have passed.
        minutes(1);
        QCOMPARE(due_history_rows({}), QList<qint64>{o.id});
        out = _retry_send_log(o.id, {});
        QCOMPARE(out.status, QStringLiteral("SENT"));
        QCOMPARE(out.supplier_upper, QStringLiteral("METRO"));
        // Delivered on the third try, and the retry time is cleared.
        QCOMPARE(status_of(o.id), QStringLiteral("SENT|3|"));
        QVERIFY(due_history_rows({}).isEmpty());
        QCOMPARE(_retry_send_log(o.id, {}).status, busy_status());  // a sent order never goes again
        QVERIFY(server.wait_for_messages(1));
        // The wait gives a stray second delivery time to arrive before the messages are counted.
        QTest::qWait(300);
        QCOMPARE(server.messages().size(), 1);
    }

    void racing_retries_deliver_once() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        SmtpServer server;
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        save_smtp_settings(server.settings());
        init_db_structure();
        const Order o = record();
        // Marks the first attempt as failed, which leaves the row due one minute later; the two
        // minutes below make it due for the racing retries.
        finish_history_attempt(o.id, o.token, "FAILED", "refusé", "", true);
        minutes(2);
        std::mutex lock;
        QStringList statuses;
        std::vector<std::thread> threads;
        // Four threads retry the same row at once. One claims it and sends, and the other three
        // get BUSY. The mutex guards the shared status list.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                const AttemptOutcome out = _retry_send_log(o.id, {});
                std::lock_guard<std::mutex> guard(lock);
                statuses << out.status;
            });
        for (auto& t : threads) t.join();
        statuses.sort();
        QCOMPARE(statuses, QStringList({"BUSY", "BUSY", "BUSY", "SENT"}));
        QVERIFY(server.wait_for_messages(1));
        QTest::qWait(300);
        QCOMPARE(server.messages().size(), 1);
    }

    void without_account_a_draft_then_smtp_once_an_account_is_set() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        // No SMTP settings are saved, so the first attempt can only write a draft.
        init_db_structure();
        const Order o = record();
        QStringList opened;
        const AttemptOutcome draft =
            run_first_attempt({o.id, o.token, "commandes@metro.test", "S", "<p>x</p>", "", "METRO"},
                              [&](const QString& path) { opened << path; });
        QCOMPARE(draft.status, QStringLiteral("DRAFT"));
        QCOMPARE(opened, QStringList{draft.draft_path});
        QCOMPARE(fetch_history_row(o.id)->draft_path, draft.draft_path);
        // The draft file must itself parse as a mail.
        QVERIFY(inspect_mail(read_file(draft.draft_path)).value("ok").toBool());
        QCOMPARE(status_of(o.id), QStringLiteral("DRAFT|1|"));

        SmtpServer server;
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        save_smtp_settings(server.settings());
        // A draft row has no retry time but is due as soon as an account is saved.
        QCOMPARE(due_history_rows({}), QList<qint64>{o.id});  // due as soon as an account is set
        QCOMPARE(_retry_send_log(o.id, {}).status, QStringLiteral("SENT"));
        const auto row = fetch_history_row(o.id);
        QCOMPARE(row->status, QStringLiteral("SENT"));
        // A successful send clears the draft path from the row.
        QCOMPARE(row->draft_path, QString());
        QVERIFY(server.wait_for_messages(1));
    }

    void retry_refusals_leave_the_row_alone() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        init_db_structure();
        // A blank recipient email makes the retry refuse before any connection, which is why no
        // server is started here.
        const Order o = record("  ");
        finish_history_attempt(o.id, o.token, "FAILED", "avant", "", true);
        const AttemptOutcome missing = _retry_send_log(o.id, {});
        QCOMPARE(missing.status, QStringLiteral("FAILED"));
        QCOMPARE(missing.error, QStringLiteral("Email manquant pour ce fournisseur."));
        // The refused retry leaves the row as it was: same try count, same retry time and the
        // earlier error.
        QCOMPARE(status_of(o.id), QStringLiteral("FAILED|1|2025-03-03 10:01:00"));
        QCOMPARE(fetch_history_row(o.id)->error, QStringLiteral("avant"));
        // An id that has no row gives FAILED with "Not found".
        const AttemptOutcome gone = _retry_send_log(o.id + 100, {});
        QCOMPARE(gone.status, QStringLiteral("FAILED"));
        QCOMPARE(gone.error, QStringLiteral("Not found"));
    }

    void sending_needs_a_host_and_a_sender() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        // A host is set but the sender is blank, so sending must throw before it connects.
        save_smtp_settings({{"host", "127.0.0.1"}, {"from_email", " "}});
        try {
            _send_email_smtp("a@b.test", "S", "<p>x</p>", "");
            // Reached only if no exception was thrown.
            QFAIL("sent without a sender");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Veuillez configurer l'envoi email (SMTP) dans Paramètres."));
        }
    }
};

QTEST_GUILESS_MAIN(CommandesSendingTest)
#include "test_commandes_sending.moc"
