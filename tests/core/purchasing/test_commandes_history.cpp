// The sending history: the retry schedule, the claim that keeps an order
// from going out twice, the rows due for the automatic retry and the list.
#include "base/db_init.h"
#include "support/orders_data.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/purchasing/commandes_history.h"
#include "tabs/purchasing/commandes_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Fixed clock at 10:00:00; the expected times in the rows are counted from it.
const QDateTime kNow(QDate(2025, 3, 3), QTime(10, 0, 0));

// Inserts one history row for the given supplier, held under the given claim token; the default
// token is drawn fresh on each call.
qint64 recorded(const QString& nom = QStringLiteral("Primeurs"), const QString& token = new_claim_token()) {
    return insert_history_row({1, nom, "p@x.test", "Commande", "<p>x</p>", "", "{}"}, token);
}

// Returns status|try_count|next_retry_at|error|sent_at for one row, with NULL spelled out for a
// missing retry time, so section() can pick fields by index.
QString row(qint64 id) {
    return commandes_text(QString("SELECT status || '|' || try_count || '|' || ifnull(next_retry_at, 'NULL') || '|' || error"
                       " || '|' || sent_at FROM commandes_envoyees WHERE id = %1")
                   .arg(id));
}

}  // namespace

class CommandesHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clock::testing::set(kNow); }
    void cleanup() { clock::testing::clear(); }

    // expected[n] is the wait after n attempts: 1 minute after the first, then doubling from 2
    // after the second, so 32 after the sixth and capped at 60 from the seventh on; expected[0] is
    // never read, and zero tries gets its own 1-minute row.
    void retry_delays_data() {
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("minutes");
        const int expected[] = {1, 1, 2, 4, 8, 16, 32, 60, 60, 60};
        for (int n = 1; n <= 9; ++n) QTest::addRow("after attempt %d", n) << n << expected[n];
        QTest::newRow("none yet") << 0 << 1;
    }

    void retry_delays() {
        QFETCH(int, tries);
        QFETCH(int, minutes);
        QCOMPARE(retry_delay_minutes(tries), minutes);
        // The next retry time is the clock plus that wait, e.g. 3 tries give 4 minutes, so
        // 10:04:00.
        QCOMPARE(_compute_next_retry_at(tries), db_time(kNow.addSecs(minutes * 60)));
    }

    void first_attempt_outcomes_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        // Only FAILED gets a retry time, one minute after 10:00:00; SENT and DRAFT keep NULL.
        QTest::newRow("failed is due a minute later") << "FAILED" << "FAILED|1|2025-03-03 10:01:00|boom";
        QTest::newRow("sent") << "SENT" << "SENT|1|NULL|boom";
        QTest::newRow("draft") << "DRAFT" << "DRAFT|1|NULL|boom";
    }

    void first_attempt_outcomes() {
        QFETCH(QString, status);
        QFETCH(QString, expected);
        TempEnv env;
        init_db_structure();
        const QString token = new_claim_token();
        const qint64 id = recorded("Primeurs", token);
        // A new row is PENDING with no tries, no retry time, no error and sent_at set to the
        // clock.
        QCOMPARE(row(id), QStringLiteral("PENDING|0|NULL||2025-03-03 10:00:00"));
        // The inserting token still holds the row, so another claim is refused.
        QVERIFY(!claim_history_row(id, new_claim_token()));  // held by its first attempt
        // The first attempt never went through a claim, so finishing it with the last argument
        // true is what moves try_count from 0 to 1.
        QVERIFY(finish_history_attempt(id, token, status, "boom", "", true));
        QCOMPARE(row(id).section('|', 0, 3), expected);
        // Finishing releases the claim by setting the token to NULL.
        QCOMPARE(commandes_text(QString("SELECT quote(claim_token) FROM commandes_envoyees WHERE id = %1").arg(id)),
                 QStringLiteral("NULL"));
    }

    // Three failures in a row: each retry adds one to the count and doubles the delay.
    void retries_follow_the_schedule() {
        TempEnv env;
        init_db_structure();
        const QString first = new_claim_token();
        const qint64 id = recorded("Primeurs", first);
        finish_history_attempt(id, first, "FAILED", "refusé", "", true);
        // Each claim adds one try, and the wait after n tries follows the schedule: 2 minutes
        // after 2 tries, 4 after 3, 8 after 4.
        const QPair<int, int> expected[] = {{2, 2}, {3, 4}, {4, 8}};  // try_count, minutes to wait
        for (const auto& [tries, minutes] : expected) {
            // Five minutes is longer than any wait here, so the row is due again.
            clock::testing::advance(5 * 60 * 1000);
            const QString token = new_claim_token();
            QVERIFY(claim_history_row(id, token));
            QCOMPARE(row(id).section('|', 0, 1), QStringLiteral("PENDING|%1").arg(tries));
            // section(3) spans error and sent_at: the claim empties the error and stamps sent_at
            // with the current time.
            QCOMPARE(row(id).section('|', 3), QStringLiteral("|") + db_time(clock::now()));  // error emptied, sent_at now
            // Retries pass false because the claim already counted this try.
            QVERIFY(finish_history_attempt(id, token, "FAILED", "refusé", "", false));
            QCOMPARE(row(id).section('|', 2, 2), db_time(clock::now().addSecs(minutes * 60)));
        }
    }

    // Each row runs its SQL on the freshly recorded row, which starts PENDING and held, and then
    // tries a new claim.
    void claims_data() {
        QTest::addColumn<QString>("setup");  // SQL on row 1 before the claim
        QTest::addColumn<bool>("claimed");
        QTest::newRow("failed row") << "UPDATE commandes_envoyees SET status='FAILED', claim_token=NULL, claimed_until=NULL"
                                    << true;
        // Status is matched after trimming and regardless of case.
        QTest::newRow("draft in other letters case")
            << "UPDATE commandes_envoyees SET status=' draft ', claim_token=NULL, claimed_until=NULL" << true;
        QTest::newRow("sent row is never sent again")
            << "UPDATE commandes_envoyees SET status='SENT', claim_token=NULL, claimed_until=NULL" << false;
        // The recording token's lease has not ended, so the claim fails.
        QTest::newRow("pending row held by a live attempt") << "" << false;
        // A lease that ended one second before the clock counts as abandoned.
        QTest::newRow("pending row whose holder died (lease over)")
            << "UPDATE commandes_envoyees SET claimed_until='2025-03-03 09:59:59'" << true;
        QTest::newRow("pending row of an older version, never claimed")
            << "UPDATE commandes_envoyees SET claim_token=NULL, claimed_until=NULL" << true;
        // A missing row cannot be claimed.
        QTest::newRow("row deleted") << "DELETE FROM commandes_envoyees" << false;
    }

    void claims() {
        QFETCH(QString, setup);
        QFETCH(bool, claimed);
        TempEnv env;
        init_db_structure();
        const qint64 id = recorded();
        if (!setup.isEmpty()) SqliteDb(get_commandes_db_path()).exec(setup);
        QCOMPARE(claim_history_row(id, new_claim_token()), claimed);
    }

    // Eight threads claim the same FAILED row at once; exactly one may win, and its claim sets
    // PENDING with one try.
    void one_claim_wins_among_many() {
        TempEnv env;
        init_db_structure();
        const qint64 id = recorded();
        SqliteDb(get_commandes_db_path()).exec("UPDATE commandes_envoyees SET status='FAILED', claim_token=NULL,"
                                                " claimed_until=NULL");
        std::atomic<int> winners{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                if (claim_history_row(id, new_claim_token())) ++winners;
            });
        for (auto& t : threads) t.join();
        QCOMPARE(winners.load(), 1);
        QCOMPARE(row(id).section('|', 0, 1), QStringLiteral("PENDING|1"));
    }

    void lost_claim_writes_nothing() {
        TempEnv env;
        init_db_structure();
        const QString stale = new_claim_token();
        const qint64 id = recorded("Primeurs", stale);
        // One minute past the lease, so the row may be taken over.
        clock::testing::advance(qint64(kClaimLeaseMinutes + 1) * 60 * 1000);  // its holder looks dead
        const QString fresh = new_claim_token();
        QVERIFY(claim_history_row(id, fresh));
        // The stale holder's finish is refused and changes nothing, while the new holder's finish
        // is written.
        QVERIFY(!finish_history_attempt(id, stale, "FAILED", "trop tard", "", true));
        QVERIFY(finish_history_attempt(id, fresh, "SENT", "", "", false));
        // The takeover claim counted the try, and finishing with false keeps it at 1.
        QCOMPARE(row(id).section('|', 0, 1), QStringLiteral("SENT|1"));
    }

    // Each test string describes the inserted rows; the test asks for at most three due ids and
    // leaves out those in skip.
    void due_rows_data() {
        QTest::addColumn<QString>("rows");  // status|next_retry_at|claimed_until per row, ids 1..n
        QTest::addColumn<QList<qint64>>("skip");
        QTest::addColumn<QString>("due");
        QTest::newRow("at most three, oldest first")
            << "FAILED||;DRAFT||;PENDING||;FAILED||;SENT||" << QList<qint64>{} << "1,2,3";
        // A retry time one second ahead waits, one equal to the clock is due, and an unparseable
        // time is treated as due; lower-case failed also matches.
        QTest::newRow("future rows wait, past and unreadable ones are due")
            << "FAILED|2025-03-03 10:00:01|;FAILED|2025-03-03 10:00:00|;failed|bientôt|;SENT||" << QList<qint64>{}
            << "2,3";
        // Rows in the skip set are left out even though they are due.
        QTest::newRow("rows being sent here are skipped") << "FAILED||;FAILED||;FAILED||;FAILED||"
                                                          << QList<qint64>{1, 3} << "2,4";
        // A lease ending at 10:05 still holds; one that ended at 09:00 does not.
        QTest::newRow("rows held elsewhere are skipped until the lease ends")
            << "PENDING||2025-03-03 10:05:00;PENDING||2025-03-03 09:00:00" << QList<qint64>{} << "2";
    }

    void due_rows() {
        QFETCH(QString, rows);
        QFETCH(QList<qint64>, skip);
        QFETCH(QString, due);
        TempEnv env;
        init_db_structure();
        {
            SqliteDb db(get_commandes_db_path());
            for (const QString& r : rows.split(';')) {
                const QStringList f = r.split('|');
                // Empty fields are stored as NULL.
                db.run("INSERT INTO commandes_envoyees (status, next_retry_at, claimed_until) VALUES (?, ?, ?)", f[0],
                       f[1].isEmpty() ? QVariant() : QVariant(f[1]), f[2].isEmpty() ? QVariant() : QVariant(f[2]));
            }
        }
        QStringList got;
        for (qint64 id : due_history_rows(QSet<qint64>(skip.begin(), skip.end()), 3)) got << QString::number(id);
        QCOMPARE(got.join(','), due);
    }

    void history_list_filters_and_limits() {
        TempEnv env;
        init_db_structure();
        // Odd i gives Épicerie Fine, so that supplier gets ids 2, 4 and 6.
        for (int i = 0; i < 6; ++i) recorded(i % 2 ? "Épicerie Fine" : "Primeurs");
        const QList<HistoryRow> all = list_history("", 500);
        QCOMPARE(all.size(), 6);
        QCOMPARE(all.first().id, 6);  // newest first
        // The search is trimmed and matches regardless of case, accented letters included; the
        // limit of 2 keeps the two newest, 6 and 4.
        const QList<HistoryRow> some = list_history("  ÉPI ", 2);
        QCOMPARE(some.size(), 2);
        QCOMPARE(some[0].id, 6);
        QCOMPARE(some[1].id, 4);
        // Listed rows leave body_html empty, while fetch_history_row returns it in full.
        QVERIFY(some[0].body_html.isEmpty());  // the list does not carry the bodies
        QCOMPARE(fetch_history_row(6)->body_html, QStringLiteral("<p>x</p>"));
        delete_history_row(6);
        // After deletion both the row and its payload are gone.
        QVERIFY(!fetch_history_row(6));
        QVERIFY(!history_payload(6));
    }
};

QTEST_GUILESS_MAIN(CommandesHistoryTest)
#include "test_commandes_history.moc"
