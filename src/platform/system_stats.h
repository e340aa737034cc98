#pragma once
// Figures of the running computer read from the kernel: /proc, /sys and
// statvfs, under a root folder that tests may replace with a fixture. Every
// reader answers nothing when its source is missing or unreadable.
#include <QString>
#include <optional>

namespace cuivrane::sysinfo {

struct Identity {
    QString host;       // host name
    QString system;     // "Linux 6.1.0-18-amd64"
    QString machine;    // "x86_64"
    QString word_size;  // "64bit"
};

struct Memory {
    qint64 total = 0;      // bytes
    qint64 available = 0;  // bytes
};

struct CpuTimes {
    quint64 idle = 0;   // idle + iowait
    quint64 total = 0;  // every state but the guest ones (already in user)
};

struct Storage {
    qint64 total = 0;  // bytes
    qint64 used = 0;   // bytes: blocks less free blocks
};

struct GpuUsage {
    std::optional<int> load;          // percent
    std::optional<qint64> vram_used;  // bytes
    std::optional<qint64> vram_total;
};

class SystemSource {
public:
    explicit SystemSource(const QString& root = QStringLiteral("/"));

    // The statistics (/proc/stat and /proc/meminfo) can be read.
    bool available() const;
    Identity identity() const;
    std::optional<double> uptime_seconds() const;
    int logical_cores() const;   // online processors, 0 when unknown
    int physical_cores() const;  // distinct (package, core) pairs, 0 when unknown
    double cpu_mhz() const;      // current frequency, 0 when unknown
    std::optional<Memory> memory() const;
    std::optional<CpuTimes> cpu_times() const;
    std::optional<Storage> storage(const QString& path) const;
    // Name of the first display adapter on the PCI bus (class 0x03), from the
    // PCI name list when installed, else its vendor and device numbers. No
    // process is started. Empty when there is none.
    QString gpu_name() const;
    // Load and memory of an adapter whose driver publishes them in sysfs.
    std::optional<GpuUsage> gpu_sysfs_usage() const;

private:
    QString path(const QString& relative) const;
    QString root_;
};

// Online processors from a kernel list such as "0-3,6,8-9"; 0 when unreadable.
int count_cpu_list(const QString& list);
// "Vendor Device" for two hexadecimal ids from a pci.ids text; empty when unknown.
QString pci_ids_name(const QByteArray& pci_ids, const QString& vendor, const QString& device);

}  // namespace cuivrane::sysinfo
