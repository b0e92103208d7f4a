#pragma once
// Another process that holds a named shared memory the way a target process
// does, until the test lets it go: a forked child that opens (or creates) the
// object with the plain system calls and keeps either its descriptor or only a
// mapping of it.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace testing_support {

class MemoryHolder {
  public:
    enum class HoldBy { Descriptor, Mapping };

    // Starts the child. Make the holder before this process maps the memory: a child inherits
    // its parent's mappings and would hold the memory through them.
    MemoryHolder() {
        if (::pipe2(command_, O_CLOEXEC) != 0 || ::pipe2(answer_, O_CLOEXEC) != 0) {
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(command_[1]);
            ::close(answer_[0]);
            RunChild();
        }
        ::close(command_[0]);
        ::close(answer_[1]);
        if (child_ < 0) {
            ::close(command_[1]);
            ::close(answer_[0]);
        }
    }
    ~MemoryHolder() { Release(); }
    MemoryHolder(const MemoryHolder&) = delete;
    MemoryHolder& operator=(const MemoryHolder&) = delete;

    // Makes the child take hold of the object objectName (the system name, without the leading
    // '/'). With createSize > 0 it creates the object with that size filled with `fill`;
    // otherwise it opens the existing one. True once the child holds it.
    bool Hold(const std::string& objectName, HoldBy how, std::size_t createSize = 0,
              unsigned char fill = 0) {
        Command command{how, createSize, fill, {}};
        if (child_ <= 0 || objectName.size() >= sizeof command.path - 1) {
            return false;
        }
        command.path[0] = '/';
        std::memcpy(command.path + 1, objectName.c_str(), objectName.size() + 1);
        char answer = 0;
        return ::write(command_[1], &command, sizeof command) == sizeof command &&
               ::read(answer_[0], &answer, 1) == 1 && answer == 'r';
    }

    // Ends the child and waits until it is gone, so its hold is over.
    void Release() {
        if (child_ <= 0) {
            return;
        }
        ::close(command_[1]);
        ::close(answer_[0]);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
    }

  private:
    struct Command {
        HoldBy how;
        std::size_t createSize;
        unsigned char fill;
        char path[256];
    };

    [[noreturn]] void RunChild() {
        Command command{};
        if (::read(command_[0], &command, sizeof command) == sizeof command) {
            const char answer = TakeHold(command) ? 'r' : 'f';
            (void)!::write(answer_[1], &answer, 1);
            char ignored = 0;
            (void)!::read(command_[0], &ignored, 1);  // returns when the test lets go
        }
        ::_exit(0);
    }

    static bool TakeHold(const Command& command) {
        const bool create = command.createSize > 0;
        const int fd = ::shm_open(command.path, create ? O_RDWR | O_CREAT | O_EXCL : O_RDWR, 0600);
        if (fd < 0 || (create && ::ftruncate(fd, static_cast<off_t>(command.createSize)) != 0)) {
            return false;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_size == 0) {
            return false;
        }
        const auto size = static_cast<std::size_t>(status.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            return false;
        }
        if (create) {
            std::memset(view, command.fill, size);
        }
        if (command.how == HoldBy::Mapping) {
            ::close(fd);
        } else {
            ::munmap(view, size);
        }
        return true;
    }

    pid_t child_ = -1;
    int command_[2] = {-1, -1};
    int answer_[2] = {-1, -1};
};

}  // namespace testing_support
