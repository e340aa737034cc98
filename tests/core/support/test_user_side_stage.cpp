// The user's side (uid 65534 when the tests run as root) reaches what it
// runs wherever the build lies: the folders it may not enter are told from
// the owner, group and others' rights that apply to it; a program in a
// folder only root may enter runs from the stage, as that user, with the
// stage's libraries; and an installed program's shipped files are readable
// to it through their links.
#include "support/installed_program.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/user_side_stage.h"
#include "utils/module_loader.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

class UserSideStageTest : public QObject {
    Q_OBJECT
private slots:
    void folders_closed_to_the_user_side_data() {
        QTest::addColumn<bool>("users");        // the folder is the user's side's, else root's
        QTest::addColumn<bool>("users_group");  // its group is the user's side's, else root's
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("closed");
        QTest::newRow("root's, owner only") << false << false << 0700 << true;
        QTest::newRow("root's, everyone may enter") << false << false << 0711 << false;
        QTest::newRow("root's, everyone may read, not enter") << false << false << 0744 << true;
        QTest::newRow("the user's, owner only") << true << true << 0700 << false;
        QTest::newRow("the user's, others only") << true << false << 0077 << true;
        QTest::newRow("root's, the user's group") << false << true << 0750 << false;
        QTest::newRow("root's, the user's group shut out, others in") << false << true << 0701 << true;
    }
    void folders_closed_to_the_user_side() {
        QFETCH(bool, users);
        QFETCH(bool, users_group);
        QFETCH(int, mode);
        QFETCH(bool, closed);
        if (::geteuid() != 0) QSKIP("only root acts as another user");
        TempEnv env;
        QCOMPARE(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
        const QString folder = env.root() + QStringLiteral("/dossier");
        const QString file = folder + QStringLiteral("/sous-dossier/fichier");
        write_file(file, "lisible par tous");
        const uid_t other = user_side_uid();
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), users ? other : 0, users_group ? other : 0), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        QCOMPARE(first_folder_closed_to_user_side(QFileInfo(file).absolutePath()), closed ? folder : QString());
        QCOMPARE(user_side_may_reach(file, false), !closed);
    }

    // This program, copied where only root may enter (the build folder in a
    // clone under /root), run as the user's side.
    void a_program_where_only_root_may_enter_runs_as_the_user() {
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        TempEnv env;
        const QString copy = env.root() + QStringLiteral("/prive/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        const CommandResult r = run_on_user_side(copy, {QStringLiteral("--where")});
        QVERIFY2(r.exit_code == 0, r.err.constData());
        const QStringList said = QString::fromUtf8(r.out).trimmed().split(QLatin1Char('\n'));
        QCOMPARE(said.size(), 3);
        QCOMPARE(said.at(0).toUInt(), user_side_uid());
        // The program and the core library it loaded lie where that user may run them.
        for (const QString& path : said.mid(1)) QVERIFY2(user_side_may_reach(path, true), qPrintable(path));
        if (::geteuid() == 0) QVERIFY(said.at(1).startsWith(user_side_bin_dir() + QLatin1Char('/')));
    }

    // Every file the program folder holds or leads to, as that user finds it.
    void what_ships_beside_the_program_is_readable_to_the_user() {
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        TempEnv env;
        InstalledProgram program(env.program_dir());
        QVERIFY(give_to_user_side(env.root()));
        program.run_on_user_side();
        QVERIFY(!QDir(env.program_dir() + QStringLiteral("/ressources")).isEmpty());
        const CommandResult r = run_on_user_side(QStringLiteral("find"), {QStringLiteral("-L"), env.program_dir(), QStringLiteral("!"),
                                                                          QStringLiteral("-readable"), QStringLiteral("-print")});
        QVERIFY2(r.exit_code == 0, r.err.constData());
        QCOMPARE(r.out, QByteArray());
    }
};

namespace {

// --where: the user id, this program's path and the core library's path, one a line.
int where_main() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&module_table), &info) == 0 || !info.dli_fname) return 1;
    std::printf("%u\n%s\n%s\n", unsigned(::getuid()), qPrintable(QCoreApplication::applicationFilePath()), info.dli_fname);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--where") == 0) return where_main();
    UserSideStageTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_user_side_stage.moc"
