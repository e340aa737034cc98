// The status bar's network state on its own, with the probe's answers chosen
// by the test: the label and its tooltip, what is announced (a change, a
// forced check, a new local address under a connection), and nothing at all
// while no probe is installed.
#include "base/settings_manager.h"
#include "support/gui/gui_test_main.h"
#include "support/temp_env.h"
#include "ui/network_seam.h"
#include "ui/network_status.h"

#include <QLabel>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

struct Probe {
    Probe() {
        set_network_check([this](bool) {
            if (on_check) on_check();
            NetworkCheckResult r = next;
            r.changed = !answered || r.online != last.online || r.local_ip != last.local_ip;
            answered = true;
            last = r;
            return r;
        });
    }
    ~Probe() { set_network_check({}); }
    void set(bool online, const QString& lan = QStringLiteral("192.168.1.20")) {
        next.online = online;
        next.local_ip = online ? lan : QString();
        next.public_ip = online ? QStringLiteral("203.0.113.7") : QString();
    }
    NetworkCheckResult next;
    NetworkCheckResult last;
    bool answered = false;
    std::function<void()> on_check;
};

}  // namespace

class NetworkStatusTest : public QObject {
    Q_OBJECT
private slots:
    void without_a_probe_the_state_stays_unknown() {
        TempEnv env;
        QWidget bar;
        NetworkStatus status(&bar);
        QSignalSpy checked(&status, &NetworkStatus::checked);
        status.check(true);
        QCOMPARE(status.label()->text(), QStringLiteral("⏳"));
        QCOMPARE(status.label()->toolTip(), QStringLiteral("Vérification de la connexion…"));
        QCOMPARE(checked.count(), 0);
    }

    void label_and_announcements_follow_the_probe() {
        TempEnv env;
        Probe probe;
        QWidget bar;
        NetworkStatus status(&bar);
        QSignalSpy checked(&status, &NetworkStatus::checked);
        const auto last = [&checked] {
            const QList<QVariant> a = checked.takeLast();
            return QStringLiteral("%1|%2|%3").arg(a[0].toBool() ? "online" : "offline", a[1].toBool() ? "forced" : "-",
                                                  a[3].toString());
        };

        probe.set(true);
        status.check();
        QCOMPARE(status.label()->text(), QStringLiteral("🌐"));
        QCOMPARE(status.label()->toolTip(), QStringLiteral("Connecté à Internet (LAN: 192.168.1.20) (WAN: 203.0.113.7)"));
        QCOMPARE(last(), QStringLiteral("online|-|"));  // first answer: no "new" address yet

        status.check();  // nothing new
        QCOMPARE(checked.count(), 0);
        status.check(true);  // forced: announced anyway
        QCOMPARE(last(), QStringLiteral("online|forced|"));

        probe.set(true, QStringLiteral("10.0.0.5"));  // another network under the connection
        status.check();
        QCOMPARE(last(), QStringLiteral("online|-|10.0.0.5"));
        QCOMPARE(status.local_ip(), QStringLiteral("10.0.0.5"));

        probe.set(false);
        status.check();
        QCOMPARE(status.label()->text(), QStringLiteral("❌"));
        QCOMPARE(status.label()->toolTip(), QStringLiteral("Non connecté à Internet"));
        QCOMPARE(last(), QStringLiteral("offline|-|"));
        QVERIFY(!status.online());
        QCOMPARE(status.local_ip(), QStringLiteral("10.0.0.5"));  // the last one known is kept
    }

    // The synchronisation setting travels with the answer as it stood before the probe ran.
    void the_setting_is_read_before_the_probe() {
        TempEnv env;
        Probe probe;
        save_settings(Settings{{"auto_sync_enabled", true}});
        probe.on_check = [] { save_settings(Settings{{"auto_sync_enabled", false}}); };
        probe.set(true);
        QWidget bar;
        NetworkStatus status(&bar);
        QSignalSpy checked(&status, &NetworkStatus::checked);
        status.check(true);
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.first().at(2).toBool(), true);
    }
};

CUIVRANE_GUI_TEST_MAIN(NetworkStatusTest)
#include "test_network_status.moc"
