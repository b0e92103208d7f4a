#include "platform/worker.h"

#include <system_error>
#include <utility>

namespace platform {

FileWorker::~FileWorker() { Wait(); }

bool FileWorker::Start(std::function<bool()> job) {
    if (!job) return false;
    if (thread_.joinable()) {
        if (!Done()) return false;  // one job at a time
        thread_.join();
    }
    done_.store(false, std::memory_order_relaxed);
    result_ = false;
    try {
        thread_ = std::thread([this, job = std::move(job)] {
            bool result = false;
            try {
                result = job();
            } catch (...) {
                result = false;  // a failed job is a failed operation, never a lost thread
            }
            result_ = result;
            done_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool FileWorker::Wait() {
    if (!thread_.joinable()) return Result();
    thread_.join();
    return Result();
}

}  // namespace platform
