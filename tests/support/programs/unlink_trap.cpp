// Preloaded into a process (LD_PRELOAD) to stop it right after its N-th
// successful unlink or unlinkat, as a power cut, a kill or a slow disk would:
//   UNLINK_TRAP_AT=N        which removal (counting from 1)
//   UNLINK_TRAP_ACTION=kill the process is killed there (the default)
//   UNLINK_TRAP_ACTION=stop it stops itself (SIGSTOP) until continued
// Without UNLINK_TRAP_AT it changes nothing.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

namespace {

std::atomic<int> removals{0};

void after_removal() {
    const char* at = std::getenv("UNLINK_TRAP_AT");
    if (!at || ++removals != std::atoi(at)) return;
    const char* action = std::getenv("UNLINK_TRAP_ACTION");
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
    if (result == 0) after_removal();
    return result;
}

int unlinkat(int dirfd, const char* path, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    const int result = next(dirfd, path, flags);
    if (result == 0) after_removal();
    return result;
}

}  // extern "C"
