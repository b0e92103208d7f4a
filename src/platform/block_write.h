#pragma once

// A block written over bytes a file already holds, into that file where it lies: the same inode,
// owner, mode and links, every other byte untouched, so a program that holds the file open reads
// the block through its own descriptor and its later writes stay in the file.
//
// The block's old bytes are read and kept first. A write that fails or stops short puts back what
// it had overwritten; PutBack brings the whole old block back when what had to follow the block
// (a record that names it) failed. Old bytes go back only over bytes that still hold what this
// write put there: a program that has written into the range since keeps its bytes. A write past
// the process's file-size limit fails with EFBIG (SIGXFSZ ignored) like any other failed write.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::files {

class BlockWrite {
  public:
    // What became of the old bytes when they were to go back.
    enum class PutBackOutcome {
        PutBack,      // the old bytes are back on the disk (or nothing had been overwritten)
        FileChanged,  // the range no longer holds what this write put there: left as it is
        Failed,       // they could not be written or synced, or the range could not be read
    };

    // Reads and keeps the `count` bytes at `offset` of the open file `descriptor` (not owned; it
    // stays open while this object is used). False, errno set, when they cannot all be read.
    bool KeepOld(int descriptor, std::uint64_t offset, std::size_t count);
    // Writes the block's `count` new bytes from `data` over the kept ones in one write (continued
    // only where the system wrote less), keeps what went in, then puts the file's data on the
    // disk. False, errno set, when a byte could not be written or synced; what was overwritten is
    // then put back (LastPutBack tells how that went).
    bool Write(const void* data);
    // After Write: puts the kept old bytes back over the block and syncs.
    PutBackOutcome PutBack();
    // How the last putting back went (PutBack when none was tried).
    PutBackOutcome LastPutBack() const { return lastPutBack_; }
    // Bytes of the new block that went into the file before Write failed (all after success).
    std::size_t Written() const { return written_; }
    // Whether `path` (CP932) still names the file written: another file renamed over it, or its
    // name removed, makes this false. A symbolic link in its place is not the file either.
    bool FileStillAt(const std::string& path) const;

  private:
    // Reads back the first written_ bytes of the block as the file holds them now.
    bool KeepWritten();
    // Writes the first `count` kept bytes back and syncs, where the file still holds the new
    // ones there.
    PutBackOutcome Restore(std::size_t count);

    int descriptor_ = -1;
    std::uint64_t offset_ = 0;
    std::vector<std::uint8_t> old_;
    std::vector<std::uint8_t> new_;  // what this write put into the file
    std::size_t written_ = 0;
    PutBackOutcome lastPutBack_ = PutBackOutcome::PutBack;
};

}  // namespace platform::files
