#pragma once
// A file system of one file whose reads never return, as a file of a hung
// network mount: a FUSE mount served by a thread of the test, which answers
// every request but a read. A read whose reader gets a signal fails with EINTR
// (a killed reader ends; one that retries waits again), or, on a hard mount, goes
// on waiting until the reader is killed, as on a network mount mounted hard (FUSE
// itself would keep even a killed reader waiting: the mount answers it then).
// Mounting needs root and /dev/fuse; Mounted() is false where they are missing,
// so a test can skip.

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class StalledMount {
  public:
    static constexpr const char* kFileName = "stalled.dat";

    enum class Interrupts { Answered, IgnoredAsOnAHardMount };

    explicit StalledMount(std::filesystem::path mountPoint,
                          Interrupts interrupts = Interrupts::Answered)
        : mountPoint_(std::move(mountPoint)), interrupts_(interrupts) {
        std::filesystem::create_directories(mountPoint_);
        device_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (device_ < 0) return;
        const std::string options = "fd=" + std::to_string(device_) +
                                    ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                    ",group_id=" + std::to_string(::getgid());
        if (::mount("zorvek-test", mountPoint_.c_str(), "fuse.zorvek-test", MS_NOSUID | MS_NODEV,
                    options.c_str()) != 0) {
            ::close(device_);
            device_ = -1;
            return;
        }
        mounted_ = true;
        server_ = std::thread([this] { Serve(); });
    }
    ~StalledMount() {
        stop_ = true;
        if (server_.joinable()) server_.join();
        // Closing the device aborts the connection: a read still waiting fails.
        if (device_ >= 0) ::close(device_);
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    bool Mounted() const { return mounted_; }
    std::filesystem::path File() const { return mountPoint_ / kFileName; }
    // True once a reader has asked for the file's bytes (and waits for them since).
    bool ReadAsked() const { return readAsked_.load(); }

  private:
    static constexpr std::uint64_t kFileNode = 2;

    void Serve() {
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 65536);
        while (!stop_) {
            AnswerKilledReaders();
            pollfd ready{device_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const ssize_t got = ::read(device_, buffer.data(), buffer.size());
            if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) {
                if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
                return;  // the connection is gone
            }
            fuse_in_header header;
            std::memcpy(&header, buffer.data(), sizeof header);
            Answer(header, buffer.data() + sizeof header);
        }
    }

    void Answer(const fuse_in_header& header, const char* body) {
        switch (header.opcode) {
            case FUSE_INIT: {
                fuse_init_in in;
                std::memcpy(&in, body, sizeof(in.major) * 2 + sizeof(in.max_readahead));
                fuse_init_out out{};
                out.major = FUSE_KERNEL_VERSION;
                out.minor = FUSE_KERNEL_MINOR_VERSION;
                out.max_readahead = in.max_readahead;
                out.max_write = 4096;
                return Reply(header.unique, 0, &out, sizeof out);
            }
            case FUSE_LOOKUP: {
                if (std::strcmp(body, kFileName) != 0 || header.nodeid != FUSE_ROOT_ID) {
                    return Reply(header.unique, -ENOENT, nullptr, 0);
                }
                fuse_entry_out out{};
                out.nodeid = kFileNode;
                out.attr = Attributes(kFileNode);
                return Reply(header.unique, 0, &out, sizeof out);
            }
            case FUSE_GETATTR: {
                fuse_attr_out out{};
                out.attr = Attributes(header.nodeid);
                return Reply(header.unique, 0, &out, sizeof out);
            }
            case FUSE_OPEN:
            case FUSE_OPENDIR: {
                fuse_open_out out{};
                out.fh = 1;
                out.open_flags = FOPEN_DIRECT_IO;
                return Reply(header.unique, 0, &out, sizeof out);
            }
            case FUSE_READ:
                readAsked_ = true;  // never answered: the reader waits as on a hung mount
                waitingReads_.push_back({header.unique, header.pid});
                return;
            case FUSE_INTERRUPT: {
                if (interrupts_ == Interrupts::IgnoredAsOnAHardMount) return;
                // The reader got a signal: the waiting read fails with EINTR, so that a reader
                // that is killed can end (a killable wait, as on a network mount).
                fuse_interrupt_in in;
                std::memcpy(&in, body, sizeof in);
                return Reply(in.unique, -EINTR, nullptr, 0);
            }
            case FUSE_READDIR:
            case FUSE_FLUSH:
            case FUSE_RELEASE:
            case FUSE_RELEASEDIR:
            case FUSE_ACCESS:
                return Reply(header.unique, 0, nullptr, 0);
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
                return;  // these take no answer
            default:
                return Reply(header.unique, -ENOSYS, nullptr, 0);
        }
    }

    // True when the thread `thread` is being killed (SIGKILL pending, as when its process ends).
    static bool BeingKilled(std::uint32_t thread) {
        const int status =
            ::open(("/proc/" + std::to_string(thread) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
        if (status < 0) return true;  // gone
        char text[4096] = {};
        const ssize_t got = ::read(status, text, sizeof text - 1);
        ::close(status);
        if (got <= 0) return true;
        for (const char* field : {"SigPnd:", "ShdPnd:"}) {
            const char* at = std::strstr(text, field);
            if (at != nullptr &&
                (std::strtoull(at + std::strlen(field), nullptr, 16) & 0x100) != 0) {
                return true;
            }
        }
        return false;
    }

    // On a hard mount a reader waits until it is killed; then its read fails.
    void AnswerKilledReaders() {
        if (interrupts_ != Interrupts::IgnoredAsOnAHardMount) return;
        std::erase_if(waitingReads_, [this](const WaitingRead& read) {
            if (!BeingKilled(read.thread)) return false;
            Reply(read.unique, -EINTR, nullptr, 0);
            return true;
        });
    }

    static fuse_attr Attributes(std::uint64_t node) {
        fuse_attr attr{};
        attr.ino = node;
        if (node == kFileNode) {
            attr.mode = S_IFREG | 0644;
            attr.size = 4096;
            attr.nlink = 1;
        } else {
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
        }
        attr.uid = ::getuid();
        attr.gid = ::getgid();
        return attr;
    }

    void Reply(std::uint64_t unique, int error, const void* body, std::size_t size) {
        fuse_out_header out{};
        out.len = static_cast<std::uint32_t>(sizeof out + size);
        out.error = error;
        out.unique = unique;
        std::vector<char> message(sizeof out + size);
        std::memcpy(message.data(), &out, sizeof out);
        if (size > 0) std::memcpy(message.data() + sizeof out, body, size);
        (void)!::write(device_, message.data(), message.size());
    }

    struct WaitingRead {
        std::uint64_t unique;
        std::uint32_t thread;
    };

    std::filesystem::path mountPoint_;
    Interrupts interrupts_;
    std::vector<WaitingRead> waitingReads_;  // only the server's thread touches it
    int device_ = -1;
    bool mounted_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> readAsked_{false};
    std::thread server_;
};

}  // namespace testing_support
