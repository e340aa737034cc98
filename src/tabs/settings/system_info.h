#pragma once
// What the settings page's system card shows, computed without widgets:
// cheap kernel figures at every refresh, the graphics adapter's load at a
// slower cadence on a background thread (so an outside program never holds
// the window), each figure falling back to "Non disponible" on its own.
#include "platform/system_stats.h"

#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace cuivrane {

// 1073741824 bytes to the gigabyte.
double _bytes_to_gb(double bytes);
// "2j 3h 0m", or "3h 5m" under a day.
QString _format_uptime(qint64 seconds);

struct CoresText {
    QString label;  // "8 (physiques) • 16 (logiques)"
    QString badge;  // "8P / 16L"
};
CoresText format_cores(int physical, int logical);
// "ok" below 75 percent, "warn" from 75 up.
QString gpu_load_kind(int percent);

// Outputs of the graphics tools, parsed.
struct GpuReading {
    QString name;
    std::optional<int> load;       // percent
    std::optional<double> mem_used;   // GB
    std::optional<double> mem_total;  // GB
};
// nvidia-smi --query-gpu=name,utilization.gpu,memory.used,memory.total --format=csv,noheader,nounits
std::optional<GpuReading> parse_nvidia_smi(const QString& output);
// Name=... / AdapterRAM=... lines: "name • 4.0 GB VRAM"; empty when no name.
QString parse_adapter_name_list(const QString& output);
// typeperf CSV: the largest sampled value, rounded and clamped to 0-100.
std::optional<int> parse_typeperf(const QString& output);

struct SystemInfoView {
    struct Badge {
        QString text;
        QString kind;
    };
    // Computer sub-card.
    QString host = QStringLiteral("-"), os = QStringLiteral("-"), arch = QStringLiteral("-");
    QString uptime, cores, ram_total, gpu;
    // Resources sub-card: bar percentages and their labels.
    int ram_pct = 0, cpu_pct = 0, disk_pct = 0, gpu_pct = 0;
    QString ram, cpu, disk, gpu_load;
    // Badges by key: os, arch, uptime, cpu, ram, gpu.
    QMap<QString, Badge> badges;
};

class SystemInfoReader {
public:
    struct Options {
        std::shared_ptr<sysinfo::SystemSource> source;
        // Seconds of a monotonic clock.
        std::function<double()> monotonic;
        // Runs the graphics load readers in the refresh itself (tests).
        bool synchronous_slow = false;
        QString storage_path = QStringLiteral("/");
    };
    SystemInfoReader();
    explicit SystemInfoReader(Options options);
    ~SystemInfoReader();
    SystemInfoReader(const SystemInfoReader&) = delete;
    SystemInfoReader& operator=(const SystemInfoReader&) = delete;

    SystemInfoView refresh();
    // True while a background graphics reading is running.
    bool slow_reading_in_flight() const;

private:
    struct Shared;
    Options options_;
    std::shared_ptr<Shared> shared_;
    std::optional<sysinfo::CpuTimes> last_cpu_;
    QString gpu_name_;
    double last_name_read_ = 0;
    double last_slow_ = 0;
    bool slow_done_once_ = false;
    std::optional<int> gpu_load_;
    std::optional<std::pair<double, double>> gpu_mem_;
};

// The graphics load readers in their order: the NVIDIA command, the kernel's
// counters, the NVIDIA management library. Answers the first success.
struct GpuLoadResult {
    bool found = false;
    std::optional<int> load;
    std::optional<std::pair<double, double>> mem;  // used, total GB
    QString name;                                  // set when memory was read
};
GpuLoadResult read_gpu_load(const sysinfo::SystemSource& source);

}  // namespace cuivrane
