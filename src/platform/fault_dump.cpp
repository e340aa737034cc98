/*
 * Writes thread stacks to one file descriptor that enable_fault_dump opens and stores in g_fd. On
 * a fatal signal the crashing thread writes its own stack, then the process ends through that
 * signal's default action. dump_all_threads is called by the detached periodic thread and by any
 * caller. It writes a timestamped header and the caller's stack, then sends a real-time signal to
 * each other thread in /proc/self/task. It waits up to one second on g_ack, which each signalled
 * thread's handler posts, so the stacks come one after another.
 */
#include "platform/fault_dump.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <semaphore.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace cuivrane::platform {
namespace {

// Stays -1 until enable_fault_dump has set everything up; handlers write nothing while it is
// negative, and a second enable call returns early.
std::atomic<int> g_fd{-1};
// Posted once by dump_signal_handler in each thread it runs in; sem_post may be called from a
// signal handler.
sem_t g_ack;
// Serialises dump_all_threads, so two dumps never signal threads and wait on g_ack at the same
// time.
std::mutex g_dump_mutex;
// Set to SIGRTMIN + 4 at run time, because SIGRTMIN is not a compile-time constant.
int g_dump_signal = 0;
const int kFatalSignals[] = {SIGSEGV, SIGFPE, SIGABRT, SIGBUS, SIGILL};

// The kernel thread id, the same number as the names under /proc/self/task; it is not a pthread_t.
pid_t current_tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Only async-signal-safe calls below this line until the end of the handlers.
void write_text(int fd, const char* text) {
    // Retries partial writes and gives up silently on an error or zero, since nothing can be
    // reported from a handler.
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void write_number(int fd, long value) {
    char buffer[24];
    // Digits are filled from the end backwards: for 305, '5', '0' and '3' land at indexes 22, 21
    // and 20, and the text is written from index 20; i > 1 keeps a slot for the sign.
    int i = sizeof(buffer) - 1;
    buffer[i] = '\0';
    bool negative = value < 0;
    unsigned long v = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        buffer[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative) buffer[--i] = '-';
    write_text(fd, buffer + i);
}

void write_this_stack(int fd) {
    write_text(fd, "Thread ");
    write_number(fd, current_tid());
    write_text(fd, " (most recent call first):\n");
    // Up to 64 frames; backtrace_symbols_fd writes to the descriptor directly instead of returning
    // allocated strings.
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    write_text(fd, "\n");
}

// Runs in each thread that receives the dump signal; errno is saved because the writes can change
// it under the interrupted code.
void dump_signal_handler(int) {
    const int saved_errno = errno;
    const int fd = g_fd.load();
    if (fd >= 0) write_this_stack(fd);
    // Posted even when nothing was written, so the waiting thread does not sit out its full
    // second.
    sem_post(&g_ack);
    errno = saved_errno;
}

// Asks every other thread to write its stack, one at a time.
void dump_other_threads(int fd) {
    const pid_t self = current_tid();
    const pid_t pid = getpid();
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const pid_t tid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (tid <= 0 || tid == self) continue;
        // If the thread has exited since the directory was read, tgkill fails and nothing is
        // waited for.
        if (syscall(SYS_tgkill, pid, tid, g_dump_signal) != 0) continue;
        timespec deadline{};
        // sem_timedwait takes an absolute CLOCK_REALTIME deadline, one second from now; an EINTR
        // retries, and a timeout moves on to the next thread.
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 1;
        while (sem_timedwait(&g_ack, &deadline) != 0 && errno == EINTR) {
        }
    }
    closedir(dir);
    (void)fd;
}

// Installed with SA_RESETHAND, so the disposition is already back to default when this runs.
void fatal_signal_handler(int signal_number) {
    const int fd = g_fd.load();
    if (fd >= 0) {
        write_text(fd, "Fatal error: signal ");
        write_number(fd, signal_number);
        write_text(fd, "\n\nCurrent thread:\n");
        write_this_stack(fd);
    }
    // Default action: the process ends as it would have without us.
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Runs forever on a detached thread; the first dump comes one full interval after enabling.
void periodic_loop(int interval_seconds) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(interval_seconds));
        dump_all_threads("periodic");
    }
}

}  // namespace

void dump_all_threads(const char* reason) {
    std::lock_guard<std::mutex> lock(g_dump_mutex);
    const int fd = g_fd.load();
    if (fd < 0) return;
    char stamp[64];
    // localtime_r rather than localtime, so no shared static buffer is used; the stamp looks like
    // "YYYY-MM-DD HH:MM:SS".
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    write_text(fd, "==== stack dump (");
    write_text(fd, reason);
    write_text(fd, ") ");
    write_text(fd, stamp);
    write_text(fd, " ====\n");
    // The caller writes its own stack directly, and dump_other_threads skips its own thread id.
    write_this_stack(fd);
    dump_other_threads(fd);
}

void enable_fault_dump(const QString& path, int interval_seconds) {
    if (g_fd.load() >= 0) return;
    // The file is truncated on every enable, and O_CLOEXEC keeps started programs from inheriting
    // it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(std::string("cannot open ") + path.toStdString() + ": " + std::strerror(errno));
    // backtrace() loads its unwinder on first use, which is not signal-safe: do it now.
    void* warm[4];
    backtrace(warm, 4);
    // pshared 0 shares the semaphore between the threads of this process; its count starts at 0.
    if (sem_init(&g_ack, 0, 0) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot create the dump semaphore");
    }
    g_dump_signal = SIGRTMIN + 4;
    struct sigaction dump_action {};
    dump_action.sa_handler = dump_signal_handler;
    // SA_RESTART lets system calls interrupted in the signalled thread resume instead of failing
    // with EINTR.
    dump_action.sa_flags = SA_RESTART;
    sigemptyset(&dump_action.sa_mask);
    if (sigaction(g_dump_signal, &dump_action, nullptr) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot install the dump signal handler");
    }
    // Static, so the alternate stack lives for the whole process; sigaltstack sets it for the
    // calling thread, letting a handler there run after a stack overflow.
    static char alt_stack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    sigaltstack(&ss, nullptr);
    for (int sig : kFatalSignals) {
        struct sigaction action {};
        action.sa_handler = fatal_signal_handler;
        // SA_ONSTACK runs the handler on the alternate stack, and SA_RESETHAND makes a second
        // fault inside it take the default action.
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
    // The descriptor is published only after every handler is installed.
    g_fd = fd;
    std::thread(periodic_loop, interval_seconds).detach();
}

}  // namespace cuivrane::platform
