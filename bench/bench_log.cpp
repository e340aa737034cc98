// Cost of the encrypted log file against a plain log file, in one run.
//   log.encrypted_vs_plain       records through the process-wide log, encrypted
//                                file output vs a plain file output (time ratio)
//   log.sink_encrypted_vs_plain  the file outputs alone, same formatted lines
//   log.encrypted_records_per_s  records per second through the encrypted output
// Both outputs write and flush each record with one system call.
#include "bench_stats.h"
#include "base/encrypted_log.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace cuivrane;
using bench::median;

namespace {

// Records per timed pass; each output sees the same list.
constexpr int kRecords = 20000;
// Runs per measurement; every reported figure is a median over them.
constexpr int kRuns = 7;

// Has the same emit_record call as EncryptedFileHandler, so the timing templates below take either
// output.
class PlainFileHandler {
public:
    explicit PlainFileHandler(const QString& path) {
        // Opens in append mode; if the open fails, fd_ stays -1 and each write reports the error
        // through perror.
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    ~PlainFileHandler() { ::close(fd_); }
    void emit_record(const QString& formatted) {
        // line_ is reused across records so its buffer capacity carries over instead of being
        // allocated per record.
        line_ = formatted.toUtf8();
        line_.append('\n');
        if (::write(fd_, line_.constData(), static_cast<size_t>(line_.size())) < 0) std::perror("write");
    }

private:
    int fd_ = -1;
    QByteArray line_;
};

QStringList messages() {
    QStringList list;
    for (int i = 0; i < kRecords; ++i) {
        list << QStringLiteral("Commande %1 envoyée au fournisseur « Boucherie Martin » (3 lignes, 142,50 €)").arg(i);
        // Every 50th message (i = 0, 50, 100, …) gets a multi-line traceback, 400 of the 20,000,
        // so multi-line records are part of the load.
        if (i % 50 == 0) list.last() += QStringLiteral("\nTraceback:\n  at envoi()\nstd::runtime_error: délai dépassé");
    }
    return list;
}

template <typename Handler>
double time_through_log(Handler& handler, const QStringList& msgs) {
    // The sink receives each formatted line; removing it afterwards keeps the next handler's pass
    // from feeding this one too.
    const int sink = log::add_sink([&handler](log::Level, const QString& line) { handler.emit_record(line); });
    QElapsedTimer timer;
    timer.start();
    for (const QString& m : msgs) log::info(m);
    const double ms = timer.nsecsElapsed() / 1e6;
    log::remove_sink(sink);
    return ms;
}

template <typename Handler>
double time_sink_only(Handler& handler, const QStringList& lines) {
    QElapsedTimer timer;
    timer.start();
    // The lines are formatted once in main, so this times the file output alone.
    for (const QString& line : lines) handler.emit_record(line);
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    log::set_console_enabled(false);
    const QStringList msgs = messages();
    QStringList formatted;
    // Formatted once, outside every timed section.
    for (const QString& m : msgs) formatted << log::format_record(log::Level::Info, m);

    std::vector<double> through, sink_only, encrypted_ms;
    for (int run = 0; run < kRuns; ++run) {
        const QString base = dir.path() + QStringLiteral("/run%1").arg(run);
        // Fresh files per run, named by run index, so no run appends to an earlier run's file.
        EncryptedFileHandler encrypted(base + QStringLiteral("_enc.log"), QStringLiteral("bench"));
        PlainFileHandler plain(base + QStringLiteral("_plain.log"));
        const double e = time_through_log(encrypted, msgs);
        const double p = time_through_log(plain, msgs);
        // The ratio is taken per run, and the median of those ratios is printed.
        through.push_back(e / p);
        encrypted_ms.push_back(e);

        EncryptedFileHandler encrypted2(base + QStringLiteral("_enc2.log"), QStringLiteral("bench"));
        PlainFileHandler plain2(base + QStringLiteral("_plain2.log"));
        const double e2 = time_sink_only(encrypted2, formatted);
        const double p2 = time_sink_only(plain2, formatted);
        sink_only.push_back(e2 / p2);
        std::fprintf(stderr, "run %d: through log %.1f ms vs %.1f ms; outputs alone %.1f ms vs %.1f ms\n", run, e, p,
                     e2, p2);
    }
    std::printf("log.encrypted_vs_plain: %.2f\n", median(through));
    std::printf("log.sink_encrypted_vs_plain: %.2f\n", median(sink_only));
    // E.g. a median of 400 ms gives 20000 / 0.4 = 50,000 records per second.
    std::printf("log.encrypted_records_per_s: %.0f\n", kRecords / (median(encrypted_ms) / 1000.0));
    return 0;
}
