#pragma once
// A stand-in for a process of the target system: a forked child that opens a
// named shared memory with the plain system calls and, on the test's word,
// writes bytes into it, reads them back or changes the object's size. Make it
// before the console maps anything, so the child holds only what it opens.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace console_test {

class TargetProcess {
  public:
    TargetProcess() {
        if (::pipe2(request_, O_CLOEXEC) != 0 || ::pipe2(reply_, O_CLOEXEC) != 0) {
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(request_[1]);
            ::close(reply_[0]);
            Serve();
        }
        ::close(request_[0]);
        ::close(reply_[1]);
    }
    ~TargetProcess() {
        if (child_ <= 0) {
            return;
        }
        ::close(request_[1]);
        ::close(reply_[0]);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    TargetProcess(const TargetProcess&) = delete;
    TargetProcess& operator=(const TargetProcess&) = delete;

    // Opens and maps the object `objectName` (the system name, without the leading '/').
    bool Attach(const std::string& objectName) {
        Request request{Op::Attach};
        if (objectName.size() >= sizeof request.data) {
            return false;
        }
        std::memcpy(request.data, objectName.data(), objectName.size());
        request.count = static_cast<std::uint32_t>(objectName.size());
        return Ask(request).ok;
    }
    bool Write(std::uint32_t offset, const std::string& bytes) {
        Request request{Op::Write};
        request.offset = offset;
        request.count = static_cast<std::uint32_t>(std::min(bytes.size(), sizeof request.data));
        std::memcpy(request.data, bytes.data(), request.count);
        return Ask(request).ok;
    }
    std::string Read(std::uint32_t offset, std::uint32_t count) {
        Request request{Op::Read};
        request.offset = offset;
        request.count = std::min<std::uint32_t>(count, sizeof request.data);
        const Reply reply = Ask(request);
        return reply.ok ? std::string(reply.data, request.count) : std::string();
    }
    // Gives the object `size` bytes, as a target that shrinks or grows its memory does.
    bool Resize(std::uint32_t size) {
        Request request{Op::Resize};
        request.count = size;
        return Ask(request).ok;
    }

  private:
    enum class Op : std::uint8_t { Attach, Write, Read, Resize };
    struct Request {
        Op op;
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
        char data[256] = {};
    };
    struct Reply {
        bool ok = false;
        char data[256] = {};
    };

    Reply Ask(const Request& request) {
        Reply reply;
        if (child_ <= 0 || ::write(request_[1], &request, sizeof request) != sizeof request ||
            ::read(reply_[0], &reply, sizeof reply) != sizeof reply) {
            return {};
        }
        return reply;
    }

    [[noreturn]] void Serve() {
        Request request;
        while (::read(request_[0], &request, sizeof request) == sizeof request) {
            Reply reply;
            reply.ok = Handle(request, reply);
            if (::write(reply_[1], &reply, sizeof reply) != sizeof reply) {
                break;
            }
        }
        ::_exit(0);
    }

    bool Handle(const Request& request, Reply& reply) {
        switch (request.op) {
            case Op::Attach: {
                char path[sizeof request.data + 2] = "/";
                std::memcpy(path + 1, request.data, request.count);
                fd_ = ::shm_open(path, O_RDWR, 0600);
                struct stat status {};
                if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
                    return false;
                }
                mapped_ = size_ = static_cast<std::size_t>(status.st_size);
                void* view = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
                view_ = view == MAP_FAILED ? nullptr : static_cast<char*>(view);
                return view_ != nullptr;
            }
            case Op::Write:
                if (view_ == nullptr || request.offset + request.count > size_) {
                    return false;
                }
                std::memcpy(view_ + request.offset, request.data, request.count);
                return true;
            case Op::Read:
                if (view_ == nullptr || request.offset + request.count > size_) {
                    return false;
                }
                std::memcpy(reply.data, view_ + request.offset, request.count);
                return true;
            case Op::Resize:
                if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(request.count)) != 0) {
                    return false;
                }
                // The mapping stays as it was; only bytes below the object's end are touched.
                size_ = std::min<std::size_t>(mapped_, request.count);
                return true;
        }
        return false;
    }

    pid_t child_ = -1;
    int request_[2] = {-1, -1};
    int reply_[2] = {-1, -1};
    // The child's own.
    int fd_ = -1;
    char* view_ = nullptr;
    std::size_t mapped_ = 0;
    std::size_t size_ = 0;
};

}  // namespace console_test
