#pragma once

// One long file operation (copying or trashing a folder) run on a thread of
// its own, so that the calling thread keeps its windows alive while it waits.
// The caller polls Done(); once it is true the result is visible.

#include <atomic>
#include <functional>
#include <thread>

namespace platform {

// Runs one job on a worker thread.
class FileWorker {
  public:
    FileWorker() = default;
    // Waits for a running job.
    ~FileWorker();
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Starts job on a new thread; false (and nothing runs) when a job is running already or the
    // thread cannot be started. A finished job is waited for before the next starts.
    bool Start(std::function<bool()> job);
    // True once the job has finished (read with acquire ordering, so Result() is visible).
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // What the finished job returned; false before.
    bool Result() const { return Done() && result_; }
    // Waits for the job to finish and returns its result; false when none was started.
    bool Wait();

  private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    bool result_ = false;
};

}  // namespace platform
