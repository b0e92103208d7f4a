#pragma once
// A target process that resizes a named shared memory under the console: a
// forked child that sets the object's size with ftruncate, over and over, to
// each of the given sizes in turn until the test stops it. Stopping ends the
// child and leaves the object at the size the test names, so what follows
// sees a memory that has grown back (or stays cut).

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testing_support {

// Sets the size of object `objectName` (the system name without the leading '/') as a target
// does; false when it cannot.
inline bool ResizeObject(const std::string& objectName, off_t size) {
    const int fd = ::shm_open(("/" + objectName).c_str(), O_RDWR, 0);
    if (fd < 0) return false;
    const bool resized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return resized;
}

class MemoryResizer {
  public:
    // `objectName` is the system name without the leading '/'; the object must exist.
    MemoryResizer(const std::string& objectName, std::vector<off_t> sizes)
        : objectName_(objectName) {
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            // A test that dies must not leave the child resizing for ever.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
            const int fd = ::shm_open(("/" + objectName).c_str(), O_RDWR, 0);
            if (fd < 0) ::_exit(1);
            for (;;) {
                for (const off_t size : sizes) (void)!::ftruncate(fd, size);
            }
        }
    }
    ~MemoryResizer() { Stop(-1); }
    MemoryResizer(const MemoryResizer&) = delete;
    MemoryResizer& operator=(const MemoryResizer&) = delete;

    bool Running() const { return child_ > 0; }

    // Ends the child and, for a size of 0 or more, sets the object to it.
    void Stop(off_t finalSize) {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            int status = 0;
            ::waitpid(child_, &status, 0);
            child_ = -1;
        }
        if (finalSize >= 0) ResizeObject(objectName_, finalSize);
    }

  private:
    std::string objectName_;
    pid_t child_ = -1;
};

}  // namespace testing_support
