#include "console/engine/sequence/file_range_copy.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/files.h"
#include "platform/replacing_file.h"
#include "service/list_utilities.h"

namespace console::sequence {
namespace {

namespace files = platform::files;

constexpr std::size_t kBlockSize = 4096;

// The number of bytes to copy, or nothing when a given count finds no data.
bool CountToCopy(std::uint64_t size, std::uint64_t offset, std::uint64_t& count) {
    const std::uint64_t available = size > offset ? size - offset : 0;
    if (count == 0) {
        count = available;
        return true;
    }
    if (available == 0) return false;
    count = std::min(count, available);
    return true;
}

// True when the folder that is to hold `path` exists.
bool FolderOfPathExists(const std::string& path) {
    const std::string folder = service::SplitPath(path).Folder;
    return service::CheckPath(service::kCheckFolder, folder.empty() ? "." : folder) ==
           service::kPathIsFolder;
}

// Takes the lock of an existing destination, so that no program that takes it meets the file
// while it is replaced; false when another program holds it. A destination that cannot be opened
// is left to the replacing writer, which refuses what may not be written.
bool HoldOldDestination(const std::string& destination, files::ExclusiveFile& old) {
    if (service::CheckPath(service::kCheckFile, destination) != service::kPathIsFile) return true;
    return old.Open(destination, files::OpenMode::ReadWrite) != files::OpenResult::Locked;
}

// Puts `offset` zero bytes before the copied ones: a hole in the new file, or zeros written where
// the file is written in place (there only written bytes count).
bool LeadingZeros(files::ReplacingFile& to, std::uint64_t offset) {
    if (offset == 0) return true;
    if (!to.InPlace()) {
        const auto end = static_cast<off_t>(offset);
        return ::ftruncate(to.Descriptor(), end) == 0 &&
               ::lseek(to.Descriptor(), end, SEEK_SET) == end;
    }
    static constexpr std::array<std::uint8_t, kBlockSize> kZeros{};
    for (std::uint64_t done = 0; done < offset;) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, offset - done));
        if (!to.Write(kZeros.data(), length)) return false;
        done += length;
    }
    return true;
}

int CopyBlocks(const files::ExclusiveFile& from, files::ReplacingFile& to,
               std::uint64_t sourceOffset, std::uint64_t count) {
    std::array<std::uint8_t, kBlockSize> block;
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, count - done));
        if (from.ReadAt(sourceOffset + done, block.data(), length) !=
            static_cast<std::int64_t>(length))
            return kCopyShortRead;
        if (!to.Write(block.data(), length)) return kCopyWriteFailed;
        done += length;
    }
    return kCopyDone;
}

// Writes the new destination beside the old one and puts it in place once it is whole; on any
// failure the old destination stays as it was (the replacing writer drops what it wrote).
int ReplaceDestination(const files::ExclusiveFile& from, const std::string& destination,
                       std::uint64_t sourceOffset, std::uint64_t destinationOffset,
                       std::uint64_t count) {
    files::ReplacingFile to;
    if (!to.Open(destination) || !LeadingZeros(to, destinationOffset)) return kCopyWriteFailed;
    const int copied = CopyBlocks(from, to, sourceOffset, count);
    if (copied != kCopyDone) return copied;
    return to.Commit() ? kCopyDone : kCopyWriteFailed;
}

}  // namespace

int CopyFilePart(const std::string& source, const std::string& destination,
                 std::uint32_t sourceOffset, std::uint32_t destinationOffset, std::uint32_t count) {
    files::Info status;
    if (service::CheckPathStat(service::kCheckFile, source, status) != service::kPathIsFile)
        return kCopySourceMissing;
    std::uint64_t length = count;
    if (!CountToCopy(status.size, sourceOffset, length)) return kCopySourceTooShort;

    files::ExclusiveFile from;
    if (from.Open(source, files::OpenMode::Read) != files::OpenResult::Opened ||
        !FolderOfPathExists(destination) ||
        service::CheckPath(service::kCheckFolder, destination) == service::kPathIsFolder)
        return kCopyFileNotAccessible;
    files::ExclusiveFile old;
    if (!HoldOldDestination(destination, old)) return kCopyDestinationKept;
    return ReplaceDestination(from, destination, sourceOffset, destinationOffset, length);
}

}  // namespace console::sequence
