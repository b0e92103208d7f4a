#pragma once

// A block written over bytes a file already holds, into that file where it lies: the same inode,
// owner, mode and links, every other byte untouched, so a program that holds the file open reads
// the block through its own descriptor and its later writes stay in the file.
//
// The block's old bytes are read and kept first. A write that fails or stops short puts back what
// it had overwritten; PutBack brings the whole old block back when what had to follow the block
// (a record that names it) failed. A write past the process's file-size limit fails with EFBIG
// (SIGXFSZ ignored) like any other failed write.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::files {

class BlockWrite {
  public:
    // Reads and keeps the `count` bytes at `offset` of the open file `descriptor` (not owned; it
    // stays open while this object is used). False, errno set, when they cannot all be read.
    bool KeepOld(int descriptor, std::uint64_t offset, std::size_t count);
    // Writes the block's `count` new bytes from `data` over the kept ones in one write (continued
    // only where the system wrote less), then puts the file's data on the disk. False, errno set,
    // when a byte could not be written or synced; what was overwritten is then back.
    bool Write(const void* data);
    // After Write: puts the kept old bytes back over the block and syncs. False, errno set, when
    // that failed.
    bool PutBack();
    // Bytes of the new block that went into the file before Write failed (all after success).
    std::size_t Written() const { return written_; }

  private:
    // Writes the first `count` kept bytes back and syncs; errno set on failure.
    bool Restore(std::size_t count);

    int descriptor_ = -1;
    std::uint64_t offset_ = 0;
    std::vector<std::uint8_t> old_;
    std::size_t written_ = 0;
};

}  // namespace platform::files
