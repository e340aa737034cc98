// One PIN check at the stored round count, against Python's hashlib doing the
// same derivation (both end in OpenSSL). Python times itself, so its
// interpreter start-up is not counted.
// Then a whole sign-in through the HACCP page (tile click, keypad, check,
// session, dashboard rebuilt) against one bare check in the same run: the
// page must add little to the derivation itself.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/auth_codes.h"
#include "tabs/temperatures/dashboard.h"
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "tabs/temperatures/tab_temperatures.h"
#include "tabs/temperatures/user_selector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cuivrane;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* kPython =
    "import sys,time,hashlib\n"
    "pin=sys.argv[1].encode(); salt=bytes.fromhex(sys.argv[2]); it=int(sys.argv[3]); key=sys.argv[4]; n=int(sys.argv[5])\n"
    "assert hashlib.pbkdf2_hmac('sha256', pin, salt, it).hex()==key\n"  // warm-up and sanity check
    "for _ in range(n):\n"
    "    t=time.perf_counter(); hashlib.pbkdf2_hmac('sha256', pin, salt, it); print((time.perf_counter()-t)*1000)\n";

// Types the PIN into every sign-in keypad as soon as it shows.
class KeypadTyper : public QObject {
public:
    explicit KeypadTyper(QString pin) : pin_(std::move(pin)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* keypad = qobject_cast<haccp::PinEnterDialog*>(watched)) {
                QMetaObject::invokeMethod(keypad, [keypad, pin = pin_] {
                    for (const QChar c : pin) keypad->press_digit(c.digitValue());
                    keypad->validate();
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QString pin_;
};

// Milliseconds from the tile's click to the dashboard shown, per sign-in.
std::vector<double> page_sign_ins(const QString& pin, int count) {
    test::TempEnv env;
    HaccpAuthManager auth;
    const qint64 id = auth.create_user(QStringLiteral("chef"), pin);
    auth.set_user_permissions(id, {QStringLiteral("HACCP_ADMIN_USERS"), QStringLiteral("HACCP_FRIGO_VIEW")});
    TemperaturesTab page;
    page.resize(1400, 900);
    page.show();
    KeypadTyper typer(pin);
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        QApplication::processEvents();
        haccp::UserTileCard* tile = page.selector()->tiles_view()->tiles().value(0);
        if (!tile) return {};
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(tile, Qt::LeftButton);
        while (page.stack()->currentWidget() != page.dashboard()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (timer.elapsed() > 10000) return {};
        }
        out.push_back(timer.nsecsElapsed() / 1e6);
        page.haccp_logout(QString(), true);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString pin = QStringLiteral("2580");
    const QString stored = haccp::hash_password(pin, haccp::PBKDF2_ITERATIONS);
    const QStringList parts = stored.split(QLatin1Char('$'));
    constexpr int kRounds = 8;
    constexpr int kPerRound = 3;

    std::vector<double> ours, theirs;
    if (!haccp::verify_password(pin, stored)) return 1;  // warm-up
    const auto run_ours = [&] {
        for (int i = 0; i < kPerRound; ++i) {
            QElapsedTimer timer;
            timer.start();
            const bool ok = haccp::verify_password(pin, stored);
            ours.push_back(timer.nsecsElapsed() / 1e6);
            if (!ok) return false;
        }
        return true;
    };
    const auto run_theirs = [&] {
        const test::CommandResult r = test::run_python(
            QString::fromLatin1(kPython), {pin, parts[2], parts[1], parts[3], QString::number(kPerRound)});
        if (r.exit_code != 0) {
            std::fprintf(stderr, "python failed: %s\n", r.err.constData());
            return false;
        }
        for (const QByteArray& line : r.out.split('\n'))
            if (!line.trimmed().isEmpty()) theirs.push_back(line.trimmed().toDouble());
        return true;
    };
    // Alternate who goes first so that neither side always meets a CPU just
    // woken up or just busy starting a process.
    for (int round = 0; round < kRounds; ++round) {
        const bool ok = round % 2 ? run_theirs() && run_ours() : run_ours() && run_theirs();
        if (!ok) return 1;
    }
    const double ours_ms = median(ours);
    const double theirs_ms = median(theirs);
    std::printf("haccp.pin_verify_ms: %.2f\n", ours_ms);
    std::printf("haccp.python_pbkdf2_ms: %.2f\n", theirs_ms);
    std::printf("haccp.pin_verify_vs_python: %.3f\n", ours_ms / theirs_ms);

    // The page's sign-in and a bare check, alternated, at the same count.
    std::vector<double> signins, verifies;
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<double> batch = page_sign_ins(pin, kPerRound);
        if (batch.empty()) {
            std::fprintf(stderr, "sign-in through the page did not reach the dashboard\n");
            return 1;
        }
        signins.insert(signins.end(), batch.begin(), batch.end());
        for (int i = 0; i < kPerRound; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!haccp::verify_password(pin, stored)) return 1;
            verifies.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    const double signin_ms = median(signins);
    const double verify_ms = median(verifies);
    std::printf("haccp.signin_ms: %.2f\n", signin_ms);
    std::printf("haccp.signin_vs_verify: %.3f\n", signin_ms / verify_ms);
    return 0;
}
