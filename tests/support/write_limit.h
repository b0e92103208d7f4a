#pragma once
// A full disk on demand: while a WriteLimit lives, no file of this process can
// grow past `bytes` (RLIMIT_FSIZE), and a write that would pass it fails with
// EFBIG instead of raising SIGXFSZ. Files already longer are not cut.

#include <sys/resource.h>

#include <csignal>

namespace testing_support {

class WriteLimit {
  public:
    explicit WriteLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~WriteLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

  private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

}  // namespace testing_support
