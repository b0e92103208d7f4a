#include "platform/block_write.h"

#include <unistd.h>

#include <cerrno>
#include <new>

namespace platform::files {
namespace {

// Writes count bytes at offset, continuing after short writes. The number written before a
// failure (count on success); errno tells why it stopped short.
std::size_t WriteAll(int descriptor, std::uint64_t offset, const std::uint8_t* data,
                     std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t written =
            pwrite(descriptor, data + done, count - done, static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) break;
        if (written == 0) {
            errno = EIO;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

}  // namespace

bool BlockWrite::KeepOld(int descriptor, std::uint64_t offset, std::size_t count) {
    descriptor_ = descriptor;
    offset_ = offset;
    written_ = 0;
    try {
        old_.assign(count, 0);
    } catch (const std::bad_alloc&) {
        old_.clear();
        errno = ENOMEM;
        return false;
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(descriptor, old_.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {  // the file holds fewer bytes than the block
            errno = ENODATA;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool BlockWrite::Write(const void* data) {
    written_ = WriteAll(descriptor_, offset_, static_cast<const std::uint8_t*>(data), old_.size());
    if (written_ == old_.size() && fdatasync(descriptor_) == 0) return true;
    const int failure = errno;
    // A failed sync may have lost any of the new bytes on their way: all of them go back.
    Restore(written_);
    errno = failure;
    return false;
}

bool BlockWrite::PutBack() { return Restore(written_); }

bool BlockWrite::Restore(std::size_t count) {
    if (count == 0) return true;
    return WriteAll(descriptor_, offset_, old_.data(), count) == count &&
           fdatasync(descriptor_) == 0;
}

}  // namespace platform::files
