#include "platform/block_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/files.h"

namespace platform::files {
namespace {

// How much of the range is read at a time to see whether it still holds the new block.
constexpr std::size_t kCompareChunk = 1 << 16;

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

// Reads count bytes at offset, continuing after short reads; false, errno set, when the file
// holds fewer (ENODATA) or a read failed.
bool ReadAll(int descriptor, std::uint64_t offset, std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(descriptor, data + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            errno = ENODATA;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Sizes `bytes` to count; false with ENOMEM when there is no room.
bool Allocate(std::vector<std::uint8_t>& bytes, std::size_t count) {
    try {
        bytes.assign(count, 0);
        return true;
    } catch (const std::bad_alloc&) {
        bytes.clear();
        errno = ENOMEM;
        return false;
    }
}

}  // namespace

bool BlockWrite::KeepOld(int descriptor, std::uint64_t offset, std::size_t count) {
    descriptor_ = descriptor;
    offset_ = offset;
    written_ = 0;
    new_.clear();
    lastPutBack_ = PutBackOutcome::PutBack;
    return Allocate(old_, count) && ReadAll(descriptor, offset, old_.data(), count);
}

bool BlockWrite::Write(const void* data) {
    written_ = WriteAll(descriptor_, offset_, static_cast<const std::uint8_t*>(data), old_.size());
    int failure = errno;
    bool ok = written_ == old_.size();
    // What went in is read back at once: the source may change after the write, and only bytes
    // the file still holds as this write left them are ever put back.
    if (!KeepWritten() && ok) {
        failure = errno;
        ok = false;
    }
    if (ok && fdatasync(descriptor_) == 0) return true;
    if (ok) failure = errno;
    // A failed sync may have lost any of the new bytes on their way: all of them go back.
    Restore(written_);
    errno = failure;
    return false;
}

BlockWrite::PutBackOutcome BlockWrite::PutBack() { return Restore(written_); }

bool BlockWrite::FileStillAt(const std::string& path) const {
    struct stat named {};
    struct stat written {};
    return lstat(SystemPath(path).c_str(), &named) == 0 && fstat(descriptor_, &written) == 0 &&
           named.st_dev == written.st_dev && named.st_ino == written.st_ino;
}

bool BlockWrite::KeepWritten() {
    return Allocate(new_, written_) && ReadAll(descriptor_, offset_, new_.data(), written_);
}

BlockWrite::PutBackOutcome BlockWrite::Restore(std::size_t count) {
    lastPutBack_ = PutBackOutcome::PutBack;
    if (count == 0) return lastPutBack_;
    lastPutBack_ = PutBackOutcome::Failed;
    // Without what went in there is nothing to tell a program's newer bytes by: nothing goes back.
    if (new_.size() < count) return lastPutBack_;
    std::vector<std::uint8_t> now;
    if (!Allocate(now, std::min(count, kCompareChunk))) return lastPutBack_;
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min(count - done, now.size());
        if (!ReadAll(descriptor_, offset_ + done, now.data(), piece)) return lastPutBack_;
        if (std::memcmp(now.data(), new_.data() + done, piece) != 0) {
            lastPutBack_ = PutBackOutcome::FileChanged;
            return lastPutBack_;
        }
        done += piece;
    }
    if (WriteAll(descriptor_, offset_, old_.data(), count) == count &&
        fdatasync(descriptor_) == 0) {
        lastPutBack_ = PutBackOutcome::PutBack;
    }
    return lastPutBack_;
}

}  // namespace platform::files
