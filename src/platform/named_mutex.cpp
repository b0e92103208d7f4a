#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared_memory.h"

namespace platform {
namespace {

bool Lock(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

NamedMutex::~NamedMutex() { Close(); }

bool NamedMutex::Open(const std::string& name) {
    if (fd_ >= 0) {
        return false;
    }
    std::string path = FilePath(name);
    if (path.empty()) {
        return false;
    }
    // /dev/shm is writable by everyone: a planted link is not followed, a FIFO is not waited on,
    // and only a regular file serves as the mutex.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool NamedMutex::Wait() { return fd_ >= 0 && Lock(fd_, LOCK_EX); }

bool NamedMutex::TryLock() { return fd_ >= 0 && Lock(fd_, LOCK_EX | LOCK_NB); }

bool NamedMutex::Release() { return fd_ >= 0 && Lock(fd_, LOCK_UN); }

void NamedMutex::Close() {
    if (fd_ < 0) {
        return;
    }
    // Unlock explicitly: a copy of the descriptor inherited by a child that has not yet reached
    // exec would otherwise keep the lock alive after the close.
    Lock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

std::string NamedMutex::FilePath(const std::string& name) {
    std::string objectName = KernelObjectName(name);
    return objectName.empty() ? std::string() : "/dev/shm/" + objectName + ".mutex";
}

bool NamedMutex::Remove(const std::string& name) {
    std::string path = FilePath(name);
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

}  // namespace platform
