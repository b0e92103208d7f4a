#pragma once
// Copies a byte range of one file into a new file at a given offset (the
// fexcopy statement): the destination is made afresh, the bytes before the
// destination offset read as zero. An existing destination is replaced whole:
// it stays as it was until every new byte is written, so a failed copy (a full
// disk, a file-size limit, a short read) leaves it untouched. A symbolic link
// in the destination's place is replaced by the new file, which takes the
// link's name; what the link pointed to is never written.

#include <cstdint>
#include <string>

namespace console::sequence {

// Results of CopyFilePart.
enum CopyFilePartResult : int {
    kCopyDone = 0,
    kCopySourceMissing = 1,      // the source is no regular file
    kCopySourceTooShort = 2,     // a count was given and the source ends at or before the offset
    kCopyDestinationKept = 3,    // the old destination may not be removed: another program
                                 // holds it (its lock), it is read-only for the user, or its
                                 // folder does not let the user remove it
    kCopyShortRead = 4,          // the source gave fewer bytes than it held; the copy stopped
    kCopyFileNotAccessible = 5,  // the source cannot be opened, or the destination's folder is
                                 // missing or the destination is a folder
    kCopyWriteFailed = 6,        // the new destination could not be written (a full disk, a
                                 // file-size limit, a folder that takes no new file); the old one
                                 // stays
};

// Copies `count` bytes (0: up to the end of the source, less when the source
// ends before) from `sourceOffset` of `source` into a new file `destination`
// at `destinationOffset`, which then replaces an existing destination. Nothing
// is written before the source was opened and the destination's folder was
// found; a destination the user may not remove is left alone. The new file
// keeps the permissions and owner of the file it replaces (never a setuid or
// setgid bit); a destination with a second hard link is written in place, so
// every name of it holds the new bytes. `destination` names the file the file
// layer finds for it: the exact spelling first, else the first entry in byte
// order whose name differs only in ASCII case.
int CopyFilePart(const std::string& source, const std::string& destination,
                 std::uint32_t sourceOffset, std::uint32_t destinationOffset, std::uint32_t count);

}  // namespace console::sequence
