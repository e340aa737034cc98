#pragma once
// Where the user's side (uid 65534 when the tests run as root) finds what it
// runs: the build folder may lie where only root may enter (a clone in
// /root), so the build's libraries, modules, what ships beside the program
// and the programs it starts are put in a folder of the system's temporary
// folder that it may enter, once per test program.
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace cuivrane::test {

class UserSideStage {
public:
    // The stage of this test program, made at its first use.
    static UserSideStage& shared();

    // Why the user's side cannot run from it here; empty when it can.
    QString error() const { return error_; }
    // The program and arguments that start another program as that user,
    // in the stage's folder, finding the staged libraries first.
    QStringList wrapper() const { return wrapper_; }
    // The build's bin folder as the user's side sees it: libraries, modules,
    // ressources, locales, qt_translations, version.txt and the programs
    // staged so far. Programs started from it find the libraries through
    // LD_LIBRARY_PATH (their run path names the build folder).
    QString dir() const { return dir_ ? dir_->path() : QString(); }
    // A copy of the program at `path` (a binary of the build, or this test
    // program) in the stage, made at the first call for it; empty when it
    // could not be made.
    QString program(const QString& path);

private:
    UserSideStage();
    QString stage_build();
    QString probe() const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString error_;
    QStringList wrapper_;
    QMutex mutex_;
    QHash<QString, QString> programs_;  // canonical source -> staged copy
};

// Whether the user's side may run (or, `run` false, read) `path`: every
// folder above it open to it, and the file itself.
bool user_side_may_reach(const QString& path, bool run);
// The first folder of `path` (a folder) that the user's side may not enter;
// empty when none.
QString first_folder_closed_to_user_side(const QString& path);

}  // namespace cuivrane::test
