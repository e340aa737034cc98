#pragma once
// Makes every file write of this process fail while it lives (no file may
// grow past 0 bytes), which holds for root too, unlike read-only folders.
#include <csignal>
#include <sys/resource.h>

namespace cuivrane::test {

class WriteBlocker {
public:
    WriteBlocker() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~WriteBlocker() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    WriteBlocker(const WriteBlocker&) = delete;
    WriteBlocker& operator=(const WriteBlocker&) = delete;

private:
    struct rlimit saved_ {};
    void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace cuivrane::test
