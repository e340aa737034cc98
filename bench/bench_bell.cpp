// Cost of a burst of notices on the bell against rebuilding its popup.
//   bell.add_300_ms             300 additions onto a bell holding 300, list closed, until processed
//   bell.rebuild_600_ms         one full rebuild of the 600-row popup
//   bell.add_300_vs_rebuild     the ratio of the two (same run)
#include "bench_stats.h"
#include "ui/notifications_button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using namespace cuivrane;
using bench::median;

namespace {

void fill(NotificationsToolButton& bell, int count, int offset) {
    for (int i = 0; i < count; ++i)
        bell.add_notification(QStringLiteral("Notice %1").arg(offset + i),
                              QStringLiteral("Livraison prévue demain matin, quai %1.").arg(i % 7),
                              i % 3 ? QStringLiteral("info") : QStringLiteral("warning"));
}

void process_until_done(NotificationsToolButton& bell, int expected) {
    while (bell.total_count() < expected) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> adds, rebuilds;
    for (int run = 0; run < 7; ++run) {
        NotificationsToolButton bell;
        fill(bell, 300, 0);
        process_until_done(bell, 300);

        QElapsedTimer timer;
        timer.start();
        fill(bell, 300, 300);
        process_until_done(bell, 600);
        adds.push_back(timer.nsecsElapsed() / 1e6);

        // One full rebuild: a change that replaces nothing and adds no row.
        timer.restart();
        bell.mark_all_read();
        bell.flush();
        rebuilds.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    const double add = median(adds), rebuild = median(rebuilds);
    std::printf("bell.add_300_ms: %.2f\n", add);
    std::printf("bell.rebuild_600_ms: %.2f\n", rebuild);
    std::printf("bell.add_300_vs_rebuild: %.3f\n", add / rebuild);
    return 0;
}
