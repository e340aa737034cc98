/*
 * Reads host figures from kernel files under /proc and /sys, and from uname and statvfs.
 * SystemSource puts its root in front of every kernel-file path, so a copied tree can stand in for
 * the live system, but uname and statvfs always query the running system and the given path. Each
 * reading stands alone and gives nullopt, 0 or an empty string when its source is missing or does
 * not parse.
 */
#include "platform/system_stats.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace cuivrane::sysinfo {

namespace {

// Kernel files are read whole, with no size limit.
std::optional<QByteArray> read_small(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Kernel files report a size of 0; read until the end.
    return file.readAll();
}

QString read_line(const QString& path) {
    const auto bytes = read_small(path);
    return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

}  // namespace

// Trailing slashes are stripped but a lone "/" is kept: "/tmp/root//" becomes "/tmp/root".
SystemSource::SystemSource(const QString& root) : root_(root) {
    while (root_.size() > 1 && root_.endsWith(QLatin1Char('/'))) root_.chop(1);
}

// With root "/" the path is used as is; otherwise "/tmp/root" + "/proc/stat" gives
// "/tmp/root/proc/stat".
QString SystemSource::path(const QString& relative) const {
    return root_ == QLatin1String("/") ? relative : root_ + relative;
}

bool SystemSource::available() const {
    return QFile::exists(path(QStringLiteral("/proc/stat"))) && QFile::exists(path(QStringLiteral("/proc/meminfo")));
}

Identity SystemSource::identity() const {
    Identity id;
    struct utsname u {};
    if (uname(&u) == 0) {
        id.host = QString::fromLocal8Bit(u.nodename).trimmed();
        id.system = (QString::fromLocal8Bit(u.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(u.release)).trimmed();
        id.machine = QString::fromLocal8Bit(u.machine).trimmed();
    }
    // The pointer size of this build, such as "64bit".
    id.word_size = QString::number(int(sizeof(void*) * 8)) + QStringLiteral("bit");
    return id;
}

std::optional<double> SystemSource::uptime_seconds() const {
    const QString text = read_line(path(QStringLiteral("/proc/uptime")));
    bool ok = false;
    // Takes the first field of /proc/uptime.
    const double seconds = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    if (!ok) return std::nullopt;
    return seconds;
}

// Counts a kernel CPU list such as "0-3,6,8-11" as 4 + 1 + 4 = 9; an empty list gives 0, and any
// unparsable or reversed range makes the whole answer 0.
int count_cpu_list(const QString& list) {
    int count = 0;
    for (const QString& part : list.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok1 = false, ok2 = true;
        const int first = part.section(QLatin1Char('-'), 0, 0).toInt(&ok1);
        const int last = part.contains(QLatin1Char('-')) ? part.section(QLatin1Char('-'), 1, 1).toInt(&ok2) : first;
        if (!ok1 || !ok2 || last < first) return 0;
        count += last - first + 1;
    }
    return count;
}

int SystemSource::logical_cores() const {
    // The online list is used first; when it gives 0, the "processor" lines of /proc/cpuinfo are
    // counted.
    const int online = count_cpu_list(read_line(path(QStringLiteral("/sys/devices/system/cpu/online"))));
    if (online > 0) return online;
    const auto info = read_small(path(QStringLiteral("/proc/cpuinfo")));
    if (!info) return 0;
    int count = 0;
    for (const QByteArray& line : info->split('\n'))
        if (line.startsWith("processor")) ++count;
    return count;
}

// Counts distinct "physical id/core id" pairs, one per blank-line block of /proc/cpuinfo, so
// hyperthreads that share a core count once; blocks without a core id are not counted, so 0 comes
// back when no block has one.
int SystemSource::physical_cores() const {
    const auto info = read_small(path(QStringLiteral("/proc/cpuinfo")));
    if (!info) return 0;
    QSet<QByteArray> cores;
    QByteArray package, core;
    const auto flush = [&] {
        // Clearing both keeps one block's package from joining the next block's core.
        if (!core.isEmpty()) cores.insert(package + '/' + core);
        package.clear();
        core.clear();
    };
    for (const QByteArray& line : info->split('\n')) {
        if (line.trimmed().isEmpty()) {
            flush();
            continue;
        }
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon).trimmed();
        if (key == "physical id") package = line.mid(colon + 1).trimmed();
        else if (key == "core id") core = line.mid(colon + 1).trimmed();
    }
    flush();
    return cores.size();
}

double SystemSource::cpu_mhz() const {
    bool ok = false;
    // scaling_cur_freq is in kHz: 2400000 gives 2400 MHz; otherwise only the first "cpu MHz" line
    // of /proc/cpuinfo is used.
    const double khz =
        read_line(path(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq"))).toDouble(&ok);
    if (ok && khz > 0) return khz / 1000.0;
    const auto info = read_small(path(QStringLiteral("/proc/cpuinfo")));
    if (!info) return 0;
    for (const QByteArray& line : info->split('\n')) {
        if (!line.startsWith("cpu MHz")) continue;
        const double mhz = line.mid(line.indexOf(':') + 1).trimmed().toDouble(&ok);
        return ok ? mhz : 0;
    }
    return 0;
}

std::optional<Memory> SystemSource::memory() const {
    const auto info = read_small(path(QStringLiteral("/proc/meminfo")));
    if (!info) return std::nullopt;
    // -1 marks a field not seen; the other fields default to 0.
    qint64 total = -1, available = -1, free_kb = 0, buffers = 0, cached = 0;
    for (const QByteArray& line : info->split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon);
        // A line reads like "MemTotal:  16318480 kB"; the first token after the colon is the
        // number of kB.
        const qint64 kb = line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
        if (key == "MemTotal") total = kb;
        else if (key == "MemAvailable") available = kb;
        else if (key == "MemFree") free_kb = kb;
        else if (key == "Buffers") buffers = kb;
        else if (key == "Cached") cached = kb;
    }
    if (total <= 0) return std::nullopt;
    if (available < 0) available = free_kb + buffers + cached;  // kernels before 3.14
    // kB become bytes through * 1024, and available is clamped to between 0 and total.
    return Memory{total * 1024, qBound<qint64>(0, available, total) * 1024};
}

std::optional<CpuTimes> SystemSource::cpu_times() const {
    const auto stat = read_small(path(QStringLiteral("/proc/stat")));
    if (!stat) return std::nullopt;
    for (const QByteArray& line : stat->split('\n')) {
        // The space selects the aggregate line, not "cpu0", "cpu1" and the rest.
        if (!line.startsWith("cpu ")) continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 5) return std::nullopt;
        CpuTimes t;
        // user nice system idle iowait irq softirq steal (guest time is part of user)
        for (int i = 1; i < f.size() && i <= 8; ++i) t.total += f[i].toULongLong();
        // Field 4 is idle and field 5 iowait; both count as idle time.
        t.idle = f[4].toULongLong() + (f.size() > 5 ? f[5].toULongLong() : 0);
        return t;
    }
    return std::nullopt;
}

std::optional<Storage> SystemSource::storage(const QString& where) const {
    struct statvfs s {};
    if (statvfs(QFile::encodeName(where).constData(), &s) != 0 || s.f_blocks == 0) return std::nullopt;
    // f_blocks is counted in f_frsize units; f_bsize is used when f_frsize is 0. Used space is
    // total blocks minus f_bfree.
    const qint64 unit = qint64(s.f_frsize ? s.f_frsize : s.f_bsize);
    return Storage{qint64(s.f_blocks) * unit, qint64(s.f_blocks - s.f_bfree) * unit};
}

// In pci.ids a vendor line starts at column 0 ("8086  Name") and its devices follow with one tab;
// lines with two tabs are skipped. The answer is "vendor device", the vendor alone when its device
// is not listed, or empty when the vendor is absent. Inputs are lowered to match lowercase hex.
QString pci_ids_name(const QByteArray& pci_ids, const QString& vendor, const QString& device) {
    const QByteArray v = vendor.toLower().toLatin1(), d = device.toLower().toLatin1();
    QString vendor_name;
    for (const QByteArray& line : pci_ids.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (vendor_name.isEmpty()) {
            if (line[0] != '\t' && line.startsWith(v + "  ")) vendor_name = QString::fromUtf8(line.mid(v.size() + 2)).trimmed();
            continue;
        }
        if (line[0] != '\t') break;  // next vendor: the device is not listed
        if (line.size() > 1 && line[1] != '\t' && line.mid(1).startsWith(d + "  "))
            return vendor_name + QLatin1Char(' ') + QString::fromUtf8(line.mid(1 + d.size() + 2)).trimmed();
    }
    return vendor_name;
}

// Only the first PCI device, in name order, whose class starts with 0x03 is looked up; when no
// list names its vendor, the answer is its raw ids, as in "PCI 10de:1c82".
QString SystemSource::gpu_name() const {
    QDir bus(path(QStringLiteral("/sys/bus/pci/devices")));
    const QStringList devices = bus.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& dev : devices) {
        const QString base = bus.filePath(dev) + QLatin1Char('/');
        if (!read_line(base + QStringLiteral("class")).startsWith(QLatin1String("0x03"))) continue;
        const QString vendor = read_line(base + QStringLiteral("vendor")).remove(QStringLiteral("0x"));
        const QString device = read_line(base + QStringLiteral("device")).remove(QStringLiteral("0x"));
        if (vendor.isEmpty()) continue;
        // Both lists are read under the source's root, and the first that names the vendor wins.
        for (const QString& list : {QStringLiteral("/usr/share/misc/pci.ids"), QStringLiteral("/usr/share/hwdata/pci.ids")}) {
            const auto ids = read_small(path(list));
            if (!ids) continue;
            const QString name = pci_ids_name(*ids, vendor, device);
            if (!name.isEmpty()) return name;
        }
        return QStringLiteral("PCI %1:%2").arg(vendor, device);
    }
    return QString();
}

// Takes the first DRM card, in name order, whose gpu_busy_percent parses as a number. Its VRAM
// figures are filled only when both files parse and the total is above 0.
std::optional<GpuUsage> SystemSource::gpu_sysfs_usage() const {
    QDir drm(path(QStringLiteral("/sys/class/drm")));
    for (const QString& card : drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString base = drm.filePath(card) + QStringLiteral("/device/");
        bool ok = false;
        const int busy = read_line(base + QStringLiteral("gpu_busy_percent")).toInt(&ok);
        if (!ok) continue;
        GpuUsage usage;
        usage.load = busy;
        bool u_ok = false, t_ok = false;
        const qint64 used = read_line(base + QStringLiteral("mem_info_vram_used")).toLongLong(&u_ok);
        const qint64 total = read_line(base + QStringLiteral("mem_info_vram_total")).toLongLong(&t_ok);
        if (u_ok && t_ok && total > 0) {
            usage.vram_used = used;
            usage.vram_total = total;
        }
        return usage;
    }
    return std::nullopt;
}

}  // namespace cuivrane::sysinfo
