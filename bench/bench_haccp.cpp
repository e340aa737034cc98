// One PIN check at the stored round count, against Python's hashlib doing the
// same derivation (both end in OpenSSL). Python times itself, so its
// interpreter start-up is not counted.
#include "support/process_util.h"
#include "tabs/temperatures/auth_codes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
    return 0;
}
