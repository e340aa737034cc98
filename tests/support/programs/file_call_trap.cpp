// Preloaded into a process (LD_PRELOAD) to stop it at a chosen call that
// changes the disk, as a power cut, a kill or a slow disk would:
//   FILE_TRAP_AFTER_UNLINK=N   right after its N-th successful unlink or
//                              unlinkat (counting from 1)
//   FILE_TRAP_BEFORE_RENAME=N  right before its N-th call of rename, renameat
//                              or renameat2
//   FILE_TRAP_ACTION=kill      the process is killed there (the default)
//   FILE_TRAP_ACTION=stop      it stops itself (SIGSTOP) until continued
// Without either count it changes nothing.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

namespace {

std::atomic<int> removals{0};
std::atomic<int> renames{0};

void trap_at(std::atomic<int>& count, const char* variable) {
    const char* at = std::getenv(variable);
    if (!at || ++count != std::atoi(at)) return;
    const char* action = std::getenv("FILE_TRAP_ACTION");
    ::raise(action && std::strcmp(action, "stop") == 0 ? SIGSTOP : SIGKILL);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int unlink(const char* path) {
    static const auto next = real<int (*)(const char*)>("unlink");
    const int result = next(path);
    if (result == 0) trap_at(removals, "FILE_TRAP_AFTER_UNLINK");
    return result;
}

int unlinkat(int dirfd, const char* path, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    const int result = next(dirfd, path, flags);
    if (result == 0) trap_at(removals, "FILE_TRAP_AFTER_UNLINK");
    return result;
}

int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    trap_at(renames, "FILE_TRAP_BEFORE_RENAME");
    return next(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    trap_at(renames, "FILE_TRAP_BEFORE_RENAME");
    return next(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    trap_at(renames, "FILE_TRAP_BEFORE_RENAME");
    return next(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
