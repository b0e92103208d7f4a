#pragma once
// A target process that removes a named shared memory and makes a new one
// under the same name, as a restarted target does: a forked child that, at the
// test's word, unlinks the object and creates another of a given size filled
// with a given byte, and holds it (mapped) until its next word or its end. In
// a loop, it does so over and over with each of the given shapes in turn until
// the test stops it.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

// One object a recreator makes: its size and the byte it is filled with.
struct MemoryShape {
    std::size_t size = 0;
    unsigned char fill = 0;
};

namespace recreator_detail {

// The child's hold on the object it made last.
struct Made {
    void* view = nullptr;
    std::size_t size = 0;
};

inline void LetGo(Made& made) {
    if (made.view != nullptr) ::munmap(made.view, made.size);
    made = {};
}

// Removes the name and makes a new object under it, sized, filled and mapped; the one made
// before is let go only afterwards, so the child never holds nothing while it works.
inline bool Recreate(const std::string& path, const MemoryShape& shape, Made& made) {
    ::shm_unlink(path.c_str());
    const int fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    void* view = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(shape.size)) == 0 && shape.size > 0) {
        view = ::mmap(nullptr, shape.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    ::close(fd);
    if (view == MAP_FAILED) return false;
    std::memset(view, shape.fill, shape.size);
    LetGo(made);
    made = {view, shape.size};
    return true;
}

}  // namespace recreator_detail

// Make it before this process maps the memory: a child inherits its parent's mappings and would
// hold the old object through them.
class MemoryRecreator {
  public:
    // `objectName` is the system name without the leading '/'.
    explicit MemoryRecreator(const std::string& objectName) : path_("/" + objectName) {
        if (::pipe2(command_, O_CLOEXEC) != 0 || ::pipe2(answer_, O_CLOEXEC) != 0) return;
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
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
    ~MemoryRecreator() { Release(); }
    MemoryRecreator(const MemoryRecreator&) = delete;
    MemoryRecreator& operator=(const MemoryRecreator&) = delete;

    // Removes the memory and makes a new one of that shape; true once the child holds it.
    bool Recreate(const MemoryShape& shape) { return Ask({kRecreate, shape}); }
    // Removes the memory's name; the child keeps holding what it made.
    bool Remove() { return Ask({kRemove, {}}); }

    // Ends the child and waits until it is gone, so its hold is over.
    void Release() {
        if (child_ <= 0) return;
        ::close(command_[1]);
        ::close(answer_[0]);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
    }

  private:
    enum Operation { kRecreate, kRemove };
    struct Command {
        Operation operation;
        MemoryShape shape;
    };

    bool Ask(const Command& command) {
        char answer = 0;
        return child_ > 0 && ::write(command_[1], &command, sizeof command) == sizeof command &&
               ::read(answer_[0], &answer, 1) == 1 && answer == 'r';
    }

    [[noreturn]] void RunChild() {
        recreator_detail::Made made;
        Command command{};
        while (::read(command_[0], &command, sizeof command) == sizeof command) {
            const bool done = command.operation == kRecreate
                                  ? recreator_detail::Recreate(path_, command.shape, made)
                                  : ::shm_unlink(path_.c_str()) == 0;
            const char answer = done ? 'r' : 'f';
            if (::write(answer_[1], &answer, 1) != 1) break;
        }
        ::_exit(0);
    }

    std::string path_;
    pid_t child_ = -1;
    int command_[2] = {-1, -1};
    int answer_[2] = {-1, -1};
};

// Removes and recreates the memory in a tight loop, with each shape in turn.
class MemoryRecreatorLoop {
  public:
    MemoryRecreatorLoop(const std::string& objectName, std::vector<MemoryShape> shapes) {
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            // A test that dies must not leave the child recreating for ever.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
            const std::string path = "/" + objectName;
            recreator_detail::Made made;
            for (;;) {
                for (const MemoryShape& shape : shapes)
                    recreator_detail::Recreate(path, shape, made);
            }
        }
    }
    ~MemoryRecreatorLoop() { Stop(); }
    MemoryRecreatorLoop(const MemoryRecreatorLoop&) = delete;
    MemoryRecreatorLoop& operator=(const MemoryRecreatorLoop&) = delete;

    bool Running() const { return child_ > 0; }

    // Ends the child; the name keeps whatever object it made last, or none.
    void Stop() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
    }

  private:
    pid_t child_ = -1;
};

}  // namespace testing_support
