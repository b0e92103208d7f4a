#pragma once
// A target process that resizes a named shared memory under the console: a
// forked child that sets the object's size with ftruncate, over and over, to
// each of the given sizes in turn until the test stops it. Stopping ends the
// child and leaves the object at the size the test names, so what follows
// sees a memory that has grown back (or stays cut).

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testing_support {

class MemoryResizer {
  public:
    // `objectName` is the system name without the leading '/'; the object must exist.
    MemoryResizer(const std::string& objectName, std::vector<off_t> sizes)
        : path_("/" + objectName) {
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::shm_open(path_.c_str(), O_RDWR, 0);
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
        if (finalSize < 0) return;
        const int fd = ::shm_open(path_.c_str(), O_RDWR, 0);
        if (fd < 0) return;
        (void)!::ftruncate(fd, finalSize);
        ::close(fd);
    }

  private:
    std::string path_;
    pid_t child_ = -1;
};

}  // namespace testing_support
