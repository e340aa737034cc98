// Runs one update switch in a process of its own, so a test can kill it at
// any step: extracts the package beside the program folder and puts it in
// place. With step names (separated by commas), it says "at <step>" on its
// output at each and waits for a line of input, or for its input to close,
// before it goes on (the test acts in the program folder, or kills it).
// It works from inside the program folder; once done, it prints what
// "version.txt" there holds, which must be the new folder's.
//   update_switch_harness PROGRAM_DIR PACKAGE.zip [STEP[,STEP...]]
// With --check, it only prints whether the program folder can be switched
// over ("swappable", or why not), so a test can run it inside a mount of its own.
//   update_switch_harness --check PROGRAM_DIR
// With --leftovers, it runs the start-up clean-up beside the program folder
// and prints each folder removed (a test runs it in a mount of its own, or as
// another user); what it keeps for the installation's sake goes to its
// error output, a line each, after "kept: ".
//   update_switch_harness --leftovers PROGRAM_DIR
#include "utils/update/package.h"
#include "utils/update/switch.h"
#include "utils/update/work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <unistd.h>

using namespace cuivrane;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--check")) {
        const QString blocker = update::check_swappable(args.at(2));
        std::printf("%s\n", blocker.isEmpty() ? "swappable" : qPrintable(blocker));
        return 0;
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("--leftovers")) {
        QStringList kept;
        for (const QString& removed : update::remove_update_leftovers(args.at(2), &kept)) std::printf("%s\n", qPrintable(removed));
        for (const QString& message : kept) std::fprintf(stderr, "kept: %s\n", qPrintable(message));
        return 0;
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: update_switch_harness PROGRAM_DIR PACKAGE.zip [STEP]\n");
        return 2;
    }
    const QStringList stop_at = args.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
    update::WorkFolder work(args.at(1));
    if (!work.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(work.error()));
        return 3;
    }
    const update::StagedPackage staged = update::stage_package(args.at(2), work.staging_dir(), args.at(1));
    if (!staged.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(staged.error));
        return 3;
    }
    QDir::setCurrent(args.at(1));
    const QString error = update::place_staged(work, staged.files, args.at(1), [&stop_at](const QString& step) {
        if (!stop_at.contains(step)) return;
        std::printf("at %s\n", qPrintable(step));
        std::fflush(stdout);
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0 && byte != '\n') {
        }
    });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QFile version(QStringLiteral("version.txt"));
    version.open(QIODevice::ReadOnly);
    std::printf("version.txt %s\n", version.readAll().constData());
    return 0;
}
