#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"

namespace platform {
namespace {

// How long to pause between two tries while another holder has the lock.
constexpr long kRetryPauseNanoseconds = 2'000'000;

long long MonotonicNanoseconds() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Opens the regular file at systemPath for writing, creating it when missing; -1 (errno set)
// for anything else in its place.
int OpenLockFile(const std::string& systemPath) {
    const int descriptor =
        open(systemPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) return -1;
    struct stat status;
    int error = 0;
    if (fstat(descriptor, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    }
    if (error != 0) {
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

// Tries once to take the write lock of the whole file; false with errno set when it is taken.
bool TryLock(int descriptor) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long
    return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

void Pause(long nanoseconds) {
    const struct timespec interval = {0, nanoseconds};
    nanosleep(&interval, nullptr);
}

}  // namespace

LockFile::~LockFile() { Release(); }

LockFile::Outcome LockFile::Take(const std::string& path, int waitMilliseconds) {
    Release();
    if (path.empty()) {
        errno = ENOENT;
        return Outcome::Unusable;
    }
    const int descriptor = OpenLockFile(files::SystemPath(path));
    if (descriptor < 0) return Outcome::Unusable;
    const long long deadline =
        MonotonicNanoseconds() + static_cast<long long>(waitMilliseconds) * 1'000'000;
    for (;;) {
        if (TryLock(descriptor)) {
            descriptor_ = descriptor;
            return Outcome::Held;
        }
        const int error = errno;
        if (error != EAGAIN && error != EACCES && error != EINTR) {
            close(descriptor);
            errno = error;
            return Outcome::Unusable;
        }
        const long long left = deadline - MonotonicNanoseconds();
        if (left <= 0) break;
        Pause(static_cast<long>(std::min<long long>(kRetryPauseNanoseconds, left)));
    }
    close(descriptor);
    errno = EWOULDBLOCK;
    return Outcome::Busy;
}

void LockFile::Release() {
    if (descriptor_ < 0) return;
    // Closing the last descriptor of the open file description drops its lock.
    close(descriptor_);
    descriptor_ = -1;
}

}  // namespace platform
