// The vendor service on its own, against a local server standing in for the
// vendor API: the version label and the bell's notice for each answer, a
// click on the label that downloads only an offered update, and the
// notifications poll that brings each notice once.
#include "base/vendor_api.h"
#include "support/gui/gui_test_main.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "support/temp_env.h"
#include "ui/dialogs.h"
#include "ui/notifications_button.h"
#include "ui/vendor_service.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

namespace {

struct Vendor {
    Vendor() {
        // Constructs its members in declaration order (env, api, window, bell, service), so the
        // server already exists when the constructor body reads its base URL, and the bell is
        // assigned before the service that asks for it is built.
        env.set_env("CUIVRANE_API_BASE", api.base_url().toUtf8());
        write_file(env.program_dir() + QStringLiteral("/version.txt"), "2.0.0\n");
        // Clears the remembered remote version so an answer cached by an earlier test cannot
        // decide this one's offer; the destructor clears it again for the next test.
        vendor_api::testing::forget_remote_version();
        // A valid empty notifications answer, so any poll the service makes during a test finds
        // the route instead of failing.
        api.route("GET", QStringLiteral("/v1/notifications"), Reply::json("{\"ok\":true,\"data\":[]}"));
        bell = new NotificationsToolButton(&window, QIcon());
        // The getter lambda captures this and returns bell when called, so the service sees the
        // bell this Vendor holds.
        service = new VendorService(QStringLiteral("2.0.0"), [this] { return bell; }, &window, &window);
    }
    ~Vendor() { vendor_api::testing::forget_remote_version(); }
    // Sends a left press and release at (2, 2) straight to the label, without showing it; the
    // release carries Qt::NoButton because no button is still down after it.
    void click_label() {
        QLabel* label = service->version_label();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &press);
        QCoreApplication::sendEvent(label, &release);
    }
    TempEnv env;
    LocalHttpServer api;
    QWidget window;
    NotificationsToolButton* bell;
    VendorService* service;
};

}  // namespace

class VendorServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the vendor's JSON answer, whether an update should be offered, and the
    // label's expected text and tooltip. "V2.0.0" against the local 2.0.0 counts as equal, and "
    // v2.0.1 " comes back trimmed as "v2.0.1". An empty answer stands for a service that is down.
    void offer_follows_the_remote_version_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("same version") << QByteArray("{\"version\":\"V2.0.0\"}") << false << "Version 2.0.0"
                                      << "Application à jour";
        QTest::newRow("newer version") << QByteArray("{\"version\":\" v2.0.1 \"}") << true
                                       << "Nouvelle version v2.0.1 disponible!"
                                       << "Cliquez pour télécharger la nouvelle version";
        QTest::newRow("service down") << QByteArray() << false << "Version 2.0.0" << "Application à jour";
    }
    void offer_follows_the_remote_version() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, offered);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        Vendor v;
        // An empty answer routes a 503 text reply, so "service down" must leave the label as for
        // an equal version.
        if (!answer.isEmpty()) v.api.route("GET", QStringLiteral("/v1/version"), Reply::json(answer));
        else v.api.route("GET", QStringLiteral("/v1/version"), Reply::text("down", 503));
        v.service->apply_update_offer();
        v.service->apply_update_offer();  // the bell's notice is posted once
        QCOMPARE(v.service->update_offered(), offered);
        QCOMPARE(v.service->version_label()->text(), text);
        QCOMPARE(v.service->version_label()->toolTip(), tooltip);
        // Plain text, so a version string from the server is never read as markup.
        QCOMPARE(v.service->version_label()->textFormat(), Qt::PlainText);
        // Only one notice is expected after the two calls above, and none when nothing is offered.
        QCOMPARE(v.bell->total_count(), offered ? 1 : 0);
        if (offered) QVERIFY(v.bell->items().first()->is_update_notice());
    }

    // A click downloads only an offered update; with no key the package is
    // not even fetched, and the user is told nothing was installed.
    void a_click_on_the_label_downloads_only_an_offered_update_data() {
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<bool>("offered");
        QTest::newRow("up to date") << QByteArray("2.0.0") << false;
        QTest::newRow("update offered") << QByteArray("2.0.1") << true;
    }
    void a_click_on_the_label_downloads_only_an_offered_update() {
        QFETCH(QByteArray, remote);
        QFETCH(bool, offered);
        Vendor v;
        ui::testing::DialogScript script;
        // The remote version is spliced into the JSON, and the update route hands back a package
        // URL on the same local server, so any download would show up in its request count.
        v.api.route("GET", QStringLiteral("/v1/version"), Reply::json("{\"version\":\"" + remote + "\"}"));
        v.api.route("GET", QStringLiteral("/v1/update"),
                    Reply::json("{\"ok\":true,\"url\":\"" + v.api.url("/pkg.zip").toString().toUtf8() + "\"}"));
        v.service->apply_update_offer();
        v.click_label();
        if (!offered) {
            // Gives any asynchronous request time to arrive before asserting that none did.
            QTest::qWait(200);
            QCOMPARE(v.api.request_count(QStringLiteral("/v1/update")), 0);
            QVERIFY(script.shown().isEmpty());
            return;
        }
        QTRY_COMPARE(v.api.request_count(QStringLiteral("/v1/update")), 1);
        // value(0) gives an empty string while no warning has been shown, so startsWith stays
        // false and QTRY keeps polling.
        QTRY_VERIFY(script.texts(QStringLiteral("warning"))
                        .value(0)
                        .startsWith(QStringLiteral("La mise à jour n’a pas pu être vérifiée")));
        QCOMPARE(v.api.request_count(QStringLiteral("/pkg.zip")), 0);
    }

    void notices_reach_the_bell_once_and_failures_are_logged() {
        Vendor v;
        LogCapture log;
        // Builds 600 notices with ids 0 to 599, titles containing markup and an upper-case level.
        QByteArray items = "[";
        for (int i = 0; i < 600; ++i)
            items += (i ? "," : "") + QStringLiteral("{\"id\":\"%1\",\"title\":\"<b>T%1</b>\",\"level\":\"WARNING\"}").arg(i).toUtf8();
        v.api.route("GET", QStringLiteral("/v1/notifications"), Reply::json("{\"ok\":true,\"data\":" + items + "]}"));
        v.service->start_notifications_poll();
        QTRY_COMPARE(v.bell->total_count(), 600);
        // A second poll returns the same 600 ids; once its request is seen and a short wait has
        // passed, the count must not have grown.
        v.service->poll_notifications();
        QTRY_COMPARE(v.api.request_count(QStringLiteral("/v1/notifications")), 2);
        QTest::qWait(100);
        QCOMPARE(v.bell->total_count(), 600);
        // The title is kept verbatim, markup included, while the level arrives lower-cased.
        QCOMPARE(v.bell->items().first()->title, QStringLiteral("<b>T0</b>"));
        QCOMPARE(v.bell->items().first()->level, QStringLiteral("warning"));

        // A 500 reply must only be logged, leaving the 600 notices already in the bell.
        v.api.route("GET", QStringLiteral("/v1/notifications"), Reply::text("oops", 500));
        v.service->poll_notifications();
        QTRY_VERIFY(log.contains(QStringLiteral("Erreur récupération notifications (API)")));
        QCOMPARE(v.bell->total_count(), 600);
    }
};

CUIVRANE_GUI_TEST_MAIN(VendorServiceTest)
#include "test_vendor_service.moc"
