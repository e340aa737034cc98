/*
 * Turns a sysinfo::SystemSource into the strings, percentages and badges of a SystemInfoView.
 * SystemInfoReader::refresh reads the cheap figures on every call. Between calls it keeps the
 * previous CPU times for a load delta, a cached adapter name, and the last graphics load and
 * memory. The graphics load comes from read_gpu_load, which tries nvidia-smi, then the source's
 * sysfs usage, then the NVIDIA management library. refresh starts it at most every twelve seconds,
 * normally on the global thread pool, and picks up its result through a mutex-guarded Shared block
 * at a later refresh. The free parsers and formatters are pure and can be used on their own.
 */
#include "tabs/settings/system_info.h"

#include "platform/run_cmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtMath>
#include <dlfcn.h>
#include <mutex>

namespace cuivrane {

namespace {

// Marked for translation extraction under the HelpTab context; na() converts the literal itself
// with fromUtf8.
const char* const kNa = QT_TRANSLATE_NOOP("HelpTab", "Non disponible");
QString na() { return QString::fromUtf8(kNa); }
// One decimal place in fixed notation, so 15.96 gives "16.0" and 7.26 gives "7.3".
QString one(double v) { return QString::number(v, 'f', 1); }
// Rounds to the nearest integer before bounding, so 99.6 gives 100, -3 gives 0 and 140 gives 100.
int clamp_pct(double v) { return qBound(0, int(qRound(v)), 100); }

// Seconds between slow readings (the graphics load) and between adapter-name reads, compared
// against the monotonic clock in refresh.
constexpr double kSlowEvery = 12.0;
constexpr double kNameEvery = 60.0;

// The timer is started exactly once, on the first call, through call_once, and its elapsed
// milliseconds are turned into seconds.
double monotonic_seconds() {
    static QElapsedTimer timer;
    static std::once_flag once;
    std::call_once(once, [] { timer.start(); });
    // Starts above 0 so that the first refresh is always a slow one.
    return 1000.0 + timer.elapsed() / 1000.0;
}

// The NVIDIA management library, when its driver installed it. The few
// entry points used are declared here by their documented C signatures.
std::optional<GpuReading> read_nvml() {
    // The library is loaded and closed again on every call, with RTLD_NOW so unresolved symbols
    // fail at load time; no library means no reading.
    void* lib = dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return std::nullopt;
    // Layouts matching the library's utilization and memory structures; fields are read by
    // position, so their order and widths must stay as they are.
    struct Utilization { unsigned int gpu, memory; };
    struct MemoryInfo { unsigned long long total, free, used; };
    using InitFn = int (*)();
    using HandleFn = int (*)(unsigned int, void**);
    using NameFn = int (*)(void*, char*, unsigned int);
    using UtilFn = int (*)(void*, Utilization*);
    using MemFn = int (*)(void*, MemoryInfo*);
    auto init = reinterpret_cast<InitFn>(dlsym(lib, "nvmlInit_v2"));
    auto shutdown = reinterpret_cast<InitFn>(dlsym(lib, "nvmlShutdown"));
    auto handle_of = reinterpret_cast<HandleFn>(dlsym(lib, "nvmlDeviceGetHandleByIndex_v2"));
    auto name_of = reinterpret_cast<NameFn>(dlsym(lib, "nvmlDeviceGetName"));
    auto util_of = reinterpret_cast<UtilFn>(dlsym(lib, "nvmlDeviceGetUtilizationRates"));
    auto mem_of = reinterpret_cast<MemFn>(dlsym(lib, "nvmlDeviceGetMemoryInfo"));
    std::optional<GpuReading> result;
    // Every symbol must resolve and init must return 0 before any device call is made; otherwise
    // the result stays empty.
    if (init && shutdown && handle_of && name_of && util_of && mem_of && init() == 0) {
        void* device = nullptr;
        // The name call is given one byte less than the buffer, so the zeroed last byte always
        // terminates the string.
        char name[96] = {};
        Utilization util{};
        MemoryInfo mem{};
        // Only device index 0 is read; if any of the four calls fails the result stays empty,
        // though shutdown still runs.
        if (handle_of(0, &device) == 0 && name_of(device, name, sizeof name - 1) == 0 &&
            util_of(device, &util) == 0 && mem_of(device, &mem) == 0) {
            GpuReading r;
            // Replacement characters left by bytes that are not valid UTF-8 are dropped.
            r.name = QString::fromUtf8(name).remove(QChar::ReplacementCharacter).trimmed();
            r.load = int(util.gpu);
            // Memory counters arrive in bytes; utilization is already a percent.
            r.mem_used = _bytes_to_gb(double(mem.used));
            r.mem_total = _bytes_to_gb(double(mem.total));
            result = r;
        }
        shutdown();
    }
    dlclose(lib);
    return result;
}

// Copies a reading into out and reports success; a missing reading, an empty name or a missing
// load are refused. The name goes into out only together with memory, with the VRAM total
// appended, e.g. "RTX • 8.0 GB VRAM"; without memory out.name stays empty, so refresh keeps its
// earlier name.
bool apply_nvidia(const std::optional<GpuReading>& r, GpuLoadResult& out) {
    if (!r || r->name.isEmpty() || !r->load) return false;
    out.found = true;
    out.load = r->load;
    if (r->mem_used && r->mem_total && *r->mem_total > 0) {
        out.mem = std::make_pair(*r->mem_used, *r->mem_total);
        out.name = r->name + QStringLiteral(" • ") + one(*r->mem_total) + QStringLiteral(" GB VRAM");
    }
    return true;
}

}  // namespace

// Divides by 2^30, so 4294967296 bytes give 4.0.
double _bytes_to_gb(double bytes) { return bytes / 1073741824.0; }

// Negative input counts as zero. Example: 93784 s is 1 day, 2 h and 3 min, giving "1j 2h 3m"; 3900
// s gives "1h 5m" with no day part.
QString _format_uptime(qint64 seconds) {
    seconds = qMax<qint64>(0, seconds);
    const qint64 days = seconds / 86400, hours = (seconds % 86400) / 3600, minutes = (seconds % 3600) / 60;
    const QString hm = QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    return days > 0 ? QStringLiteral("%1j ").arg(days) + hm : hm;
}

CoresText format_cores(int p, int l) {
    CoresText t;
    // Examples: 8 physical and 16 logical give the badge "8P / 16L"; 8 and 8 give "8"; 0 and 4
    // give "4"; 0 and 0 give "-".
    if (p > 0 && l > 0 && p != l) t.badge = QStringLiteral("%1P / %2L").arg(p).arg(l);
    else if (l > 0) t.badge = QString::number(l);
    else if (p > 0) t.badge = QString::number(p);
    else t.badge = QStringLiteral("-");
    // The long label needs both counts, even when they are equal (8 and 8 give "8 (physiques) • 8
    // (logiques)"); otherwise it repeats the badge.
    t.label = p > 0 && l > 0 ? QStringLiteral("%1 (physiques) • %2 (logiques)").arg(p).arg(l) : t.badge;
    return t;
}

QString gpu_load_kind(int percent) { return percent < 75 ? QStringLiteral("ok") : QStringLiteral("warn"); }

std::optional<GpuReading> parse_nvidia_smi(const QString& output) {
    // Only the first line of the trimmed output is read, so with several adapters only the first
    // counts.
    const QString first = output.trimmed().section(QLatin1Char('\n'), 0, 0);
    if (first.trimmed().isEmpty()) return std::nullopt;
    QStringList f = first.split(QLatin1Char(','));
    // Fewer than four comma-separated fields means this is not the queried CSV.
    if (f.size() < 4) return std::nullopt;
    for (QString& s : f) s = s.trimmed();
    GpuReading r;
    r.name = f[0];
    bool ok = false;
    // A field that does not parse as a number leaves its optional empty instead of failing the
    // whole reading; the name is kept as written.
    const double load = f[1].toDouble(&ok);
    if (ok) r.load = int(load);
    const double used = f[2].toDouble(&ok);
    // The tool reports MiB (nounits), so dividing by 1024 gives GB: "RTX, 37, 2048, 8192" becomes
    // load 37 with 2.0 of 8.0 GB used.
    if (ok) r.mem_used = used / 1024.0;
    const double total = f[3].toDouble(&ok);
    if (ok) r.mem_total = total / 1024.0;
    return r;
}

QString parse_adapter_name_list(const QString& output) {
    QString name;
    qint64 ram = 0;
    // Keys match case-insensitively and the value is everything after the first '='; a later
    // non-empty Name or a later all-digit AdapterRAM replaces an earlier one.
    for (QString line : output.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const QString lower = line.toLower();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (lower.startsWith(QLatin1String("name="))) {
            if (!value.isEmpty()) name = value;
        } else if (lower.startsWith(QLatin1String("adapterram="))) {
            static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
            // Only a plain digit string counts as a size, so an empty or signed value leaves off
            // the VRAM suffix; 4294967296 adds " • 4.0 GB VRAM".
            if (digits.match(value).hasMatch()) ram = value.toLongLong();
        }
    }
    if (name.isEmpty()) return QString();
    if (ram > 0) name += QStringLiteral(" • ") + one(_bytes_to_gb(double(ram))) + QStringLiteral(" GB VRAM");
    return name;
}

std::optional<int> parse_typeperf(const QString& output) {
    std::optional<double> best;
    for (QString line : output.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Only CSV header and data lines, which start with a quote and contain a comma, are
        // scanned; blank and status lines are skipped.
        if (!line.startsWith(QLatin1Char('"')) || !line.contains(QLatin1Char(','))) continue;
        QStringList fields;
        QString current;
        bool quoted = false;
        // Quote-aware split: a comma inside quotes stays part of the field, and the quotes
        // themselves are dropped.
        for (const QChar c : line) {
            if (c == QLatin1Char('"')) quoted = !quoted;
            else if (c == QLatin1Char(',') && !quoted) {
                fields << current;
                current.clear();
            } else current += c;
        }
        fields << current;
        // Field 0 is the timestamp column and is skipped; a header's counter names fail to parse
        // and are ignored.
        for (int i = 1; i < fields.size(); ++i) {
            QString v = fields[i].trimmed();
            // A decimal comma becomes a point before parsing, so "12,5" reads as 12.5.
            v.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double d = v.toDouble(&ok);
            // The maximum across every line and column wins: 12.5 and 40.2 give 40, and 12.5 alone
            // rounds to 13.
            if (ok && (!best || d > *best)) best = d;
        }
    }
    if (!best) return std::nullopt;
    return clamp_pct(*best);
}

// Returns found false with no load when every reader fails.
GpuLoadResult read_gpu_load(const sysinfo::SystemSource& source) {
    GpuLoadResult out;
    // The outside command gets up to four seconds, which is why refresh normally runs this
    // function off the GUI thread.
    const QString smi = _run_cmd(QStringLiteral("nvidia-smi"),
                                 {QStringLiteral("--query-gpu=name,utilization.gpu,memory.used,memory.total"),
                                  QStringLiteral("--format=csv,noheader,nounits")},
                                 4000);
    if (apply_nvidia(parse_nvidia_smi(smi), out)) return out;
    // The kernel's counters take the place of the Windows performance counters.
    if (const auto usage = source.gpu_sysfs_usage(); usage && usage->load) {
        out.found = true;
        out.load = clamp_pct(*usage->load);
        return out;
    }
    // Last resort: whatever it yields, success or nothing, is what out then holds.
    apply_nvidia(read_nvml(), out);
    return out;
}

// --------------------------------------------------------------------------

struct SystemInfoReader::Shared {
    // Guards in_flight and pending, which the pool task writes and refresh reads.
    std::mutex mutex;
    // True from the moment refresh starts a background reading until the task stores its result,
    // so at most one runs at a time.
    bool in_flight = false;
    // A finished reading that refresh has not taken yet; a newer result replaces one that was
    // never taken.
    std::optional<GpuLoadResult> pending;
};

SystemInfoReader::SystemInfoReader() : SystemInfoReader(Options{}) {}

// Missing options are filled in: a default SystemSource and the process-wide monotonic_seconds
// clock.
SystemInfoReader::SystemInfoReader(Options options) : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    if (!options_.source) options_.source = std::make_shared<sysinfo::SystemSource>();
    if (!options_.monotonic) options_.monotonic = monotonic_seconds;
}

SystemInfoReader::~SystemInfoReader() = default;

bool SystemInfoReader::slow_reading_in_flight() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->in_flight;
}

// Builds a fresh view on each call; only the GPU state, the CPU times and the cadence timestamps
// carry over. Inserting a badge twice under one key keeps the later text, which the GPU section
// relies on.
SystemInfoView SystemInfoReader::refresh() {
    const sysinfo::SystemSource& src = *options_.source;
    SystemInfoView v;
    const auto badge = [&v](const char* key, const QString& text, const char* kind) {
        v.badges.insert(QLatin1String(key), {text, QLatin1String(kind)});
    };
    const double now = options_.monotonic();
    // The first refresh is slow-due whatever the clock says; later ones only once twelve seconds
    // have passed.
    const bool slow_due = !slow_done_once_ || now - last_slow_ >= kSlowEvery;

    // Identity.
    const sysinfo::Identity id = src.identity();
    // Without a system name, host, os and arch keep the view's "-" defaults.
    if (id.system.isEmpty()) {
        badge("os", QStringLiteral("OS —"), "neutral");
        badge("arch", QStringLiteral("ARCH —"), "neutral");
    } else {
        v.host = id.host.isEmpty() ? QStringLiteral("-") : id.host;
        v.os = id.system;
        v.arch = id.machine + QStringLiteral(" • ") + id.word_size;
        badge("os", id.system, "info");
        badge("arch", id.machine.isEmpty() ? QStringLiteral("—") : id.machine, "neutral");
    }

    // An unavailable source ends the refresh before the slow timestamp moves, so the first refresh
    // that finds it available is a slow one.
    if (!src.available()) {
        v.uptime = v.cores = v.ram_total = v.gpu = na();
        v.ram = v.cpu = v.disk = v.gpu_load = na();
        badge("uptime", QStringLiteral("UPTIME —"), "neutral");
        badge("cpu", QStringLiteral("CPU —"), "neutral");
        badge("ram", QStringLiteral("RAM —"), "neutral");
        badge("gpu", QStringLiteral("GPU —"), "neutral");
        return v;
    }
    // The timestamp moves when the slow reading is due, not when it finishes.
    if (slow_due) {
        last_slow_ = now;
        slow_done_once_ = true;
    }

    if (const auto up = src.uptime_seconds()) {
        v.uptime = _format_uptime(qint64(*up));
        badge("uptime", QStringLiteral("⏱ ") + v.uptime, "neutral");
    } else {
        v.uptime = na();
        badge("uptime", QStringLiteral("⏱ —"), "neutral");
    }

    const CoresText cores = format_cores(src.physical_cores(), src.logical_cores());
    v.cores = cores.label;
    badge("cpu", QStringLiteral("🧠 ") + cores.badge, "neutral");

    // Used memory is total minus available. Example: 16 GiB total with 4 GiB available gives "12.0
    // / 16.0 GB (75.0%)" and a bar at 75.
    if (const auto mem = src.memory()) {
        const double total = _bytes_to_gb(double(mem->total));
        const double used = _bytes_to_gb(double(mem->total - mem->available));
        const double pct = 100.0 * double(mem->total - mem->available) / double(mem->total);
        v.ram_total = one(total) + QStringLiteral(" GB");
        badge("ram", QStringLiteral("💾 ") + QString::number(total, 'f', 0) + QStringLiteral("GB"), "neutral");
        v.ram_pct = qBound(0, int(pct), 100);
        v.ram = one(used) + QStringLiteral(" / ") + one(total) + QStringLiteral(" GB (") + one(pct) + QStringLiteral("%)");
    } else {
        v.ram_total = v.ram = na();
        badge("ram", QStringLiteral("💾 —"), "neutral");
    }

    // The percentage is a delta between two samples, so the first sample after construction shows
    // 0%. Example: total going from 1000 to 1200 and idle from 800 to 950 gives 200 ticks, 150 of
    // them idle, so 25%. An idle counter that went backwards counts as zero idle ticks, and a
    // total that did not grow keeps 0%.
    if (const auto t = src.cpu_times()) {
        double pct = 0;
        if (last_cpu_ && t->total > last_cpu_->total) {
            const double busy = double(t->total - last_cpu_->total) - double(t->idle - qMin(t->idle, last_cpu_->idle));
            pct = 100.0 * busy / double(t->total - last_cpu_->total);
        }
        // Stored even when no delta could be taken, so the next refresh measures from this sample.
        last_cpu_ = t;
        v.cpu_pct = clamp_pct(pct);
        v.cpu = QString::number(v.cpu_pct) + QStringLiteral("%");
        const double mhz = src.cpu_mhz();
        if (mhz > 0) v.cpu += QStringLiteral(" • ") + QString::number(mhz, 'f', 0) + QStringLiteral(" MHz");
    } else {
        v.cpu = na();
    }

    // Used over total for storage_path; the label starts with "/ • " whatever path was asked for.
    if (const auto disk = src.storage(options_.storage_path)) {
        const double pct = 100.0 * double(disk->used) / double(disk->total);
        v.disk_pct = clamp_pct(pct);
        v.disk = QStringLiteral("/ • ") + one(_bytes_to_gb(double(disk->used))) + QLatin1Char('/') +
                 one(_bytes_to_gb(double(disk->total))) + QStringLiteral(" GB (") + one(pct) + QStringLiteral("%)");
    } else {
        v.disk = na();
    }

    // Adapter name: read from the kernel (no process), so a missing name costs
    // only a directory listing per refresh.
    if (gpu_name_.isEmpty() || now - last_name_read_ >= kNameEvery) {
        // Read again every sixty seconds, or on every refresh while no name is known; an empty
        // answer keeps the cached name.
        last_name_read_ = now;
        const QString name = src.gpu_name();
        if (!name.isEmpty()) gpu_name_ = name;
    }

    // Graphics load: the result of a finished background reading first.
    std::optional<GpuLoadResult> result;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Any pending result is taken out under the lock before a new reading starts, so each
        // background result is applied exactly once.
        result.swap(shared_->pending);
    }
    if (slow_due) {
        if (options_.synchronous_slow) {
            // Synchronous mode reads on this thread, and its result replaces any pending result
            // just taken.
            result = read_gpu_load(src);
        } else {
            bool start = false;
            {
                std::lock_guard<std::mutex> lock(shared_->mutex);
                // Check and set happen under one lock, so while a reading from an earlier slow
                // tick is still running this tick starts none.
                if (!shared_->in_flight) start = shared_->in_flight = true;
            }
            if (start) {
                // The task holds its own shared_ptr copies of the shared block and the source, so
                // both stay alive if the reader is destroyed first.
                auto shared = shared_;
                auto source = options_.source;
                QThreadPool::globalInstance()->start([shared, source] {
                    GpuLoadResult r = read_gpu_load(*source);
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    shared->pending = std::move(r);
                    shared->in_flight = false;
                });
            }
        }
    }
    // No result leaves the last GPU load and memory in place; a result with nothing found clears
    // them; a result's name replaces the cached one only when it is non-empty.
    if (result) {
        if (result->found) {
            gpu_load_ = result->load;
            gpu_mem_ = result->mem;
            if (!result->name.isEmpty()) gpu_name_ = result->name;
        } else {
            gpu_load_.reset();
            gpu_mem_.reset();
        }
    }

    v.gpu = gpu_name_.isEmpty() ? na() : gpu_name_;
    // This badge is provisional: the load branches below overwrite the gpu key with the VRAM size,
    // or with the load percent coloured by gpu_load_kind.
    if (gpu_name_.isEmpty()) badge("gpu", QStringLiteral("🎮 GPU —"), "neutral");
    else badge("gpu", QStringLiteral("🎮 GPU OK"), "ok");
    if (gpu_load_) {
        v.gpu_pct = qBound(0, *gpu_load_, 100);
        if (gpu_mem_) {
            v.gpu_load = QString::number(*gpu_load_) + QStringLiteral("% • ") + one(gpu_mem_->first) + QLatin1Char('/') +
                         one(gpu_mem_->second) + QStringLiteral(" GB");
            badge("gpu", QStringLiteral("🎮 ") + QString::number(gpu_mem_->second, 'f', 0) + QStringLiteral("GB VRAM"),
                  "info");
        } else {
            v.gpu_load = QString::number(*gpu_load_) + QStringLiteral("%");
            badge("gpu", QStringLiteral("🎮 ") + v.gpu_load, gpu_load_kind(*gpu_load_).toLatin1().constData());
        }
    } else {
        // Without a load the bar is empty and the label reads the unavailable text.
        v.gpu_pct = 0;
        v.gpu_load = na();
    }
    return v;
}

}  // namespace cuivrane
