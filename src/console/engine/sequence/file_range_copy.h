#pragma once
// Copies a byte range of one file into a new file at a given offset (the
// fexcopy statement): the destination is made afresh, the bytes before the
// destination offset read as zero.

#include <cstdint>
#include <string>

namespace console::sequence {

// Results of CopyFilePart.
enum CopyFilePartResult : int {
    kCopyDone = 0,
    kCopySourceMissing = 1,      // the source is no regular file
    kCopySourceTooShort = 2,     // a count was given and the source ends at or before the offset
    kCopyDestinationKept = 3,    // the old destination could not be deleted (it is in use)
    kCopyShortRead = 4,          // the source gave fewer bytes than it held; the copy stopped
    kCopyFileNotAccessible = 5,  // a file could not be opened, created or written
};

// Copies `count` bytes (0: up to the end of the source, less when the source
// ends before) from `sourceOffset` of `source` into a new file `destination`
// at `destinationOffset`. The destination is deleted and made anew only after
// the source was opened and the destination's folder was found; a destination
// held by another program (its exclusive lock) is not deleted.
int CopyFilePart(const std::string& source, const std::string& destination,
                 std::uint32_t sourceOffset, std::uint32_t destinationOffset, std::uint32_t count);

}  // namespace console::sequence
