// The system card's figures: the kernel readers against the tools of this
// machine, the parsers of the graphics tools on recorded outputs, the
// outside-program runner with fake programs on PATH, and the refresh cadence.
#include "platform/run_cmd.h"
#include "platform/system_stats.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/settings/system_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <csignal>
#include <sys/statvfs.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The trimmed standard output of a command on this machine, as the reference value for the kernel
// readers.
QString command_out(const QString& program, const QStringList& args) {
    const CommandResult r = run_command(program, args);
    return QString::fromUtf8(r.out).trimmed();
}

// A shell script on a private PATH folder, standing in for an outside tool.
void fake_tool(const QString& dir, const QString& name, const QByteArray& body) {
    const QString path = dir + QLatin1Char('/') + name;
    // The shebang makes the body run under /bin/sh when the file is executed.
    write_file(path, "#!/bin/sh\n" + body);
    // Owner read, write and execute, so the fake tool can run from PATH.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Counts newline bytes; a missing file counts as 0, so a fake tool that never ran shows zero
// calls.
int count_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().count('\n');
}

// A clock in seconds that the tests move by hand to drive the refresh cadence; the lambda captures
// this, so the clock must outlive the reader.
struct FakeClock {
    double now = 5000;
    std::function<double()> fn() {
        return [this] { return now; };
    }
};

}  // namespace

class SystemInfoTest : public QObject {
    Q_OBJECT
private slots:
    void kernel_figures_match_the_tools_of_this_machine() {
        sysinfo::SystemSource src;
        QVERIFY(src.available());
        const sysinfo::Identity id = src.identity();
        QCOMPARE(id.host, command_out("hostname", {}));
        // Only the end of the text is checked: the system name must end with a space and the
        // kernel release.
        QVERIFY2(id.system.endsWith(QLatin1Char(' ') + command_out("uname", {"-r"})), qPrintable(id.system));
        QCOMPARE(id.machine, command_out("uname", {"-m"}));
        QCOMPARE(src.logical_cores(), command_out("getconf", {"_NPROCESSORS_ONLN"}).toInt());

        QFile meminfo("/proc/meminfo");
        QVERIFY(meminfo.open(QIODevice::ReadOnly));
        // simplified() folds the runs of spaces, so section 1 is the number of kB, multiplied by
        // 1024 below to get bytes.
        const QString first = QString::fromUtf8(meminfo.readLine()).simplified();  // "MemTotal: N kB"
        QVERIFY(first.startsWith("MemTotal:"));
        QCOMPARE(src.memory()->total, first.section(' ', 1, 1).toLongLong() * 1024);

        // df -B1 --output=size,used / : total and used bytes.
        const QStringList df =
            command_out("df", {"-B1", "--output=size,used", "/"}).split('\n').last().simplified().split(' ');
        const auto disk = src.storage("/");
        QVERIFY(disk.has_value());
        QCOMPARE(disk->total, df.value(0).toLongLong());
        // The disk may change between the two readings: within 64 MB.
        QVERIFY(qAbs(disk->used - df.value(1).toLongLong()) < 64ll * 1024 * 1024);
        QVERIFY(src.uptime_seconds().value_or(-1) > 0);
    }

    void formats_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Seconds are dropped (3h 5m 59s gives "3h 5m"); days add a "j" part and then always show
        // minutes; zero and negative give "0h 0m".
        QTest::newRow("3h 5m") << qint64(3 * 3600 + 5 * 60 + 59) << "3h 5m";
        QTest::newRow("2 days 3 hours") << qint64(2 * 86400 + 3 * 3600) << "2j 3h 0m";
        QTest::newRow("zero") << qint64(0) << "0h 0m";
        QTest::newRow("negative") << qint64(-5) << "0h 0m";
    }
    void formats() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(_format_uptime(seconds), text);
    }

    void cores_and_load_kinds() {
        // Equal physical and logical counts show one number, an unknown physical count shows only
        // the logical one, and both zero give "-"; the GPU load turns to "warn" at 75.
        QCOMPARE(format_cores(8, 16).label, QStringLiteral("8 (physiques) • 16 (logiques)"));
        QCOMPARE(format_cores(8, 16).badge, QStringLiteral("8P / 16L"));
        QCOMPARE(format_cores(8, 8).badge, QStringLiteral("8"));
        QCOMPARE(format_cores(0, 4).label, QStringLiteral("4"));
        QCOMPARE(format_cores(0, 0).badge, QStringLiteral("-"));
        QCOMPARE(gpu_load_kind(74), QStringLiteral("ok"));
        QCOMPARE(gpu_load_kind(75), QStringLiteral("warn"));
        // "0-3" counts 4, "6" counts 1 and "8-9" counts 2, for 7; text that is not a list counts
        // 0.
        QCOMPARE(sysinfo::count_cpu_list("0-3,6,8-9\n"), 7);
        QCOMPARE(sysinfo::count_cpu_list("garbage"), 0);
    }

    void parsers_on_recorded_outputs() {
        // Only the first line is used; memory in MiB becomes GB, so 1024 gives 1.0 and 12288 gives
        // 12.0.
        const auto smi = parse_nvidia_smi("NVIDIA GeForce RTX 3060, 37, 1024, 12288\nsecond line, 1, 2, 3\n");
        QVERIFY(smi.has_value());
        QCOMPARE(smi->name, QStringLiteral("NVIDIA GeForce RTX 3060"));
        QCOMPARE(smi->load.value_or(-1), 37);
        QCOMPARE(smi->mem_used.value_or(-1), 1.0);
        QCOMPARE(smi->mem_total.value_or(-1), 12.0);
        // Fewer than four fields gives nothing, while "[N/A]" and empty fields only leave that
        // value missing.
        QVERIFY(!parse_nvidia_smi("X, 37, 1024").has_value());
        QVERIFY(!parse_nvidia_smi("").has_value());
        const auto partial = parse_nvidia_smi("X, [N/A], , 2048");
        QVERIFY(!partial->load && !partial->mem_used && partial->mem_total.value_or(0) == 2.0);

        // A recorded output with a CSV header, one data row and a trailing status line; the "250"
        // row below shows the result is capped at 100.
        const QString typeperf =
            "\r\n\"(PDH-CSV 4.0)\",\"\\\\PC\\GPU Engine(pid_1_engtype_3D)\\Utilization Percentage\",\"x\"\r\n"
            "\"12/14/2026 10:00:00.000\",\"3,25\",\"12.6\"\r\n"
            "Exiting, please wait...\r\n";
        QCOMPARE(parse_typeperf(typeperf).value_or(-1), 13);
        QVERIFY(!parse_typeperf("no numbers here").has_value());
        QCOMPARE(parse_typeperf("\"t\",\"250\"").value_or(-1), 100);

        // 4293918720 bytes shows as "4.0 GB"; keys match in any case, the name is trimmed,
        // unreadable RAM is left out and no name gives an empty string.
        QCOMPARE(parse_adapter_name_list("\r\nAdapterRAM=4293918720\r\nName=Intel(R) UHD Graphics\r\n"),
                 QStringLiteral("Intel(R) UHD Graphics • 4.0 GB VRAM"));
        QCOMPARE(parse_adapter_name_list("NAME=  Carte  \nadapterram=abc\n"), QStringLiteral("Carte"));
        QCOMPARE(parse_adapter_name_list("AdapterRAM=1024\n"), QString());

        // pci.ids layout: vendors start a line, devices follow after one tab and subsystems after
        // two; "#" lines are comments.
        const QByteArray ids = "# comment\n10de  NVIDIA Corporation\n\t2503  GA106 [GeForce RTX 3060]\n"
                               "\t\t1043 8874  sub\n1af4  Red Hat, Inc.\n\t1050  Virtio 1.0 GPU\n";
        QCOMPARE(sysinfo::pci_ids_name(ids, "10de", "2503"), QStringLiteral("NVIDIA Corporation GA106 [GeForce RTX 3060]"));
        // The vendor id matches in any case, and an unknown device id gives the vendor name alone.
        QCOMPARE(sysinfo::pci_ids_name(ids, "1AF4", "1050"), QStringLiteral("Red Hat, Inc. Virtio 1.0 GPU"));
        QCOMPARE(sysinfo::pci_ids_name(ids, "10de", "ffff"), QStringLiteral("NVIDIA Corporation"));
    }

    void run_cmd_answers_output_or_nothing() {
        TempEnv env;
        const QString bin = env.root() + "/bin";
        QDir().mkpath(bin);
        // Prints padded text on stdout and other text on stderr, then exits with 3; _run_cmd still
        // returns the trimmed stdout.
        fake_tool(bin, "noisy", "echo '  out  '\necho err >&2\nexit 3\n");
        // Writes its process id to the given file, then exec makes sleep take over that same id,
        // so killing it kills the sleeper.
        fake_tool(bin, "slow", "echo $$ > \"$1\"\nexec sleep 600\n");
        QCOMPARE(_run_cmd(bin + "/noisy", {}), QStringLiteral("out"));
        QCOMPARE(_run_cmd(bin + "/missing-tool", {}), QString());
        QCOMPARE(_run_cmd("cuivrane-no-such-program", {"x"}), QString());
        // An argument is passed as one argument, never through a shell.
        QCOMPARE(_run_cmd("/bin/echo", {"a; echo injected", "$HOME"}), QStringLiteral("a; echo injected $HOME"));

        // Past its time-out the command is killed. A loaded machine may kill
        // the script before it wrote its id: then again with a longer time-out.
        const QString pid_file = env.root() + "/slow.pid";
        qint64 pid = 0;
        // Tries time-outs of 700, 2800, 11200 and 44800 ms, stopping as soon as an id was written.
        for (int timeout_ms = 700; pid <= 0 && timeout_ms <= 60000; timeout_ms *= 4) {
            QFile::remove(pid_file);
            // A timed-out command returns an empty string, like a missing one.
            QCOMPARE(_run_cmd(bin + "/slow", {pid_file}, timeout_ms), QString());
            pid = QString::fromUtf8(read_file(pid_file)).trimmed().toLongLong();
        }
        QVERIFY(pid > 0);
        // Killed and reaped: no process (not even a zombie) of that id is left.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    }

    void without_statistics_everything_reads_unavailable() {
        TempEnv env;
        const QString bin = env.root() + "/bin";
        QDir().mkpath(bin);
        // The tool logs each call to "calls", so the end of the test can check it never ran.
        fake_tool(bin, "nvidia-smi", "echo call >> \"" + (env.root() + "/calls").toUtf8() + "\"\necho 'X, 5, 1, 2'\n");
        env.set_env("PATH", (bin + ":/usr/bin:/bin").toUtf8());
        QDir().mkpath(env.root() + "/fakeroot");
        FakeClock clock;
        // The source is rooted at an empty folder, so no /proc or /sys file exists; the last value
        // is true here and false in the background test.
        SystemInfoReader reader({std::make_shared<sysinfo::SystemSource>(env.root() + "/fakeroot"), clock.fn(), true});
        const SystemInfoView v = reader.refresh();
        for (const QString& text : {v.uptime, v.cores, v.ram_total, v.gpu, v.ram, v.cpu, v.disk, v.gpu_load})
            QCOMPARE(text, QStringLiteral("Non disponible"));
        QCOMPARE(v.badges.value("uptime").text, QStringLiteral("UPTIME —"));
        QCOMPARE(v.badges.value("gpu").text, QStringLiteral("GPU —"));
        QCOMPARE(v.badges.value("ram").kind, QStringLiteral("neutral"));
        QCOMPARE(v.ram_pct + v.cpu_pct + v.disk_pct + v.gpu_pct, 0);
        QVERIFY(v.host != "-");  // the identity is still read
        // nvidia-smi is on PATH, yet with no statistics under the root no outside program is run.
        QCOMPARE(count_lines(env.root() + "/calls"), 0);
    }

    void fixture_figures_and_cpu_load_from_deltas() {
        TempEnv env;
        const QString root = env.root() + "/fakeroot";
        // Total 8388608 kB is 8 GB and 2097152 kB is available, so 6 GB are used: 75%.
        write_file(root + "/proc/meminfo", "MemTotal:       8388608 kB\nMemFree: 1 kB\nMemAvailable:   2097152 kB\n");
        write_file(root + "/proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 1 1 1\n");
        // 183600 s is 2 days (172800) plus 3 hours (10800), hence "2j 3h 0m".
        write_file(root + "/proc/uptime", "183600.52 100.0\n");
        // Four processors over core ids 0, 0, 1 and 1 of one package give 2 physical cores; the
        // MHz is shown without decimals, 2400.
        write_file(root + "/proc/cpuinfo",
                   "processor\t: 0\nphysical id\t: 0\ncore id\t\t: 0\ncpu MHz\t\t: 2400.123\n\n"
                   "processor\t: 1\nphysical id\t: 0\ncore id\t\t: 0\n\n"
                   "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 1\n\nprocessor\t: 3\nphysical id\t: 0\ncore id\t\t: 1\n");
        write_file(root + "/sys/devices/system/cpu/online", "0-3\n");
        // Class 0x03 marks a display device, whose vendor and device ids are then looked up in the
        // pci.ids under the root.
        write_file(root + "/sys/bus/pci/devices/0000:00:02.0/class", "0x030000\n");
        write_file(root + "/sys/bus/pci/devices/0000:00:02.0/vendor", "0x8086\n");
        write_file(root + "/sys/bus/pci/devices/0000:00:02.0/device", "0x46a6\n");
        write_file(root + "/usr/share/misc/pci.ids", "8086  Intel Corporation\n\t46a6  Alder Lake-P GT2\n");
        write_file(root + "/sys/class/drm/card0/device/gpu_busy_percent", "74\n");
        const QString bin = env.root() + "/bin";
        QDir().mkpath(bin);
        env.set_env("PATH", bin.toUtf8());  // no nvidia-smi

        FakeClock clock;
        SystemInfoReader reader({std::make_shared<sysinfo::SystemSource>(root), clock.fn(), true, root});
        SystemInfoView v = reader.refresh();
        QCOMPARE(v.uptime, QStringLiteral("2j 3h 0m"));
        QCOMPARE(v.badges.value("uptime").text, QStringLiteral("⏱ 2j 3h 0m"));
        QCOMPARE(v.cores, QStringLiteral("2 (physiques) • 4 (logiques)"));
        QCOMPARE(v.badges.value("cpu").text, QStringLiteral("🧠 2P / 4L"));
        QCOMPARE(v.ram_total, QStringLiteral("8.0 GB"));
        QCOMPARE(v.badges.value("ram").text, QStringLiteral("💾 8GB"));
        QCOMPARE(v.ram_pct, 75);
        QCOMPARE(v.ram, QStringLiteral("6.0 / 8.0 GB (75.0%)"));
        QCOMPARE(v.cpu, QStringLiteral("0% • 2400 MHz"));  // no previous reading yet
        QCOMPARE(v.gpu, QStringLiteral("Intel Corporation Alder Lake-P GT2"));
        QCOMPARE(v.gpu_pct, 74);
        QCOMPARE(v.gpu_load, QStringLiteral("74%"));
        QCOMPARE(v.badges.value("gpu").text, QStringLiteral("🎮 74%"));
        QCOMPARE(v.badges.value("gpu").kind, QStringLiteral("ok"));

        // 100 more busy ticks and 300 more idle ones: 25 %.
        write_file(root + "/proc/stat", "cpu  150 0 150 1100 0 0 0 0 0 0\n");
        write_file(root + "/sys/class/drm/card0/device/gpu_busy_percent", "90\n");
        // 2 s after the first reading, well under 12 s, so the GPU load is not read again.
        clock.now += 2;
        v = reader.refresh();
        QCOMPARE(v.cpu_pct, 25);
        QCOMPARE(v.gpu_load, QStringLiteral("74%"));  // the load is read every 12 s only
        // 12 s after the first reading, so the 90 is read, and 90 is above the threshold of 75.
        clock.now += 10;
        v = reader.refresh();
        QCOMPARE(v.gpu_load, QStringLiteral("90%"));
        QCOMPARE(v.badges.value("gpu").kind, QStringLiteral("warn"));
    }

    void nvidia_command_cadence_and_memory() {
        TempEnv env;
        const QString bin = env.root() + "/bin";
        QDir().mkpath(bin);
        fake_tool(bin, "nvidia-smi",
                  "echo call >> \"" + (env.root() + "/calls").toUtf8() + "\"\n"
                  "echo 'NVIDIA RTX A2000, 37, 1024, 12288'\n");
        // The fake tool comes first on PATH, ahead of any real nvidia-smi.
        env.set_env("PATH", (bin + ":/usr/bin:/bin").toUtf8());
        const QString root = env.root() + "/fakeroot";
        // Just enough meminfo and stat for the source to count as available, so the GPU reading
        // goes ahead.
        write_file(root + "/proc/meminfo", "MemTotal: 1024 kB\nMemAvailable: 512 kB\n");
        write_file(root + "/proc/stat", "cpu  1 0 1 1 0 0 0 0\n");
        FakeClock clock;
        SystemInfoReader reader({std::make_shared<sysinfo::SystemSource>(root), clock.fn(), true, root});
        SystemInfoView v;
        for (int tick = 0; tick < 30; ++tick) {  // 60 s of 2-second refreshes
            v = reader.refresh();
            clock.now += 2;
        }
        QCOMPARE(count_lines(env.root() + "/calls"), 5);  // at 0, 12, 24, 36 and 48 s
        // With nvidia-smi the name gets its VRAM, and the badge shows the VRAM with kind "info"
        // instead of the load.
        QCOMPARE(v.gpu, QStringLiteral("NVIDIA RTX A2000 • 12.0 GB VRAM"));
        QCOMPARE(v.gpu_load, QStringLiteral("37% • 1.0/12.0 GB"));
        QCOMPARE(v.badges.value("gpu").text, QStringLiteral("🎮 12GB VRAM"));
        QCOMPARE(v.badges.value("gpu").kind, QStringLiteral("info"));
    }

    void slow_reading_runs_in_the_background() {
        TempEnv env;
        const QString bin = env.root() + "/bin";
        QDir().mkpath(bin);
        const QByteArray gate = (env.root() + "/go").toUtf8();
        // Answers only once the test lets it, so the refresh must not wait for it.
        fake_tool(bin, "nvidia-smi", "while [ ! -e \"" + gate + "\" ]; do sleep 0.05; done\necho 'G, 12, 512, 1024'\n");
        env.set_env("PATH", (bin + ":/usr/bin:/bin").toUtf8());
        const QString root = env.root() + "/fakeroot";
        write_file(root + "/proc/meminfo", "MemTotal: 1024 kB\nMemAvailable: 512 kB\n");
        write_file(root + "/proc/stat", "cpu  1 0 1 1 0 0 0 0\n");
        FakeClock clock;
        // With false the slow reading runs in the background, so refresh returns at once, still
        // without a GPU load.
        SystemInfoReader reader({std::make_shared<sysinfo::SystemSource>(root), clock.fn(), false, root});
        SystemInfoView v = reader.refresh();
        QCOMPARE(v.gpu_load, QStringLiteral("Non disponible"));
        QVERIFY(reader.slow_reading_in_flight());
        write_file(QString::fromUtf8(gate), "1");
        // Polls for up to 10 s until the background reading has finished.
        QTRY_VERIFY_WITH_TIMEOUT(!reader.slow_reading_in_flight(), 10000);
        v = reader.refresh();
        // 12% and 512/1024 MiB give "0.5/1.0 GB", taken from the reading that finished in the
        // background.
        QCOMPARE(v.gpu_load, QStringLiteral("12% • 0.5/1.0 GB"));
    }
};

QTEST_GUILESS_MAIN(SystemInfoTest)
#include "test_system_info.moc"
