#include "console/engine/sequence/file_range_copy.h"

#include <unistd.h>

#include <algorithm>
#include <array>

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

// Deletes an existing destination file unless another program holds its lock.
bool DeleteOldDestination(const std::string& destination) {
    files::ExclusiveFile old;
    const files::OpenResult opened = old.Open(destination, files::OpenMode::ReadWrite);
    if (opened == files::OpenResult::Locked) return false;
    old.Close();
    return files::Delete(destination);
}

int CopyBlocks(const files::ExclusiveFile& from, files::ExclusiveFile& to,
               std::uint64_t sourceOffset, std::uint64_t destinationOffset, std::uint64_t count) {
    std::array<std::uint8_t, kBlockSize> block;
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, count - done));
        if (from.ReadAt(sourceOffset + done, block.data(), length) !=
            static_cast<std::int64_t>(length))
            return kCopyShortRead;
        if (!to.WriteAt(destinationOffset + done, block.data(), length))
            return kCopyFileNotAccessible;
        done += length;
    }
    return kCopyDone;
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
    if (service::CheckPath(service::kCheckFile, destination) == service::kPathIsFile &&
        !DeleteOldDestination(destination))
        return kCopyDestinationKept;

    files::ExclusiveFile to;
    if (to.Open(destination, files::OpenMode::Truncate) != files::OpenResult::Opened ||
        ::ftruncate(to.Descriptor(), static_cast<off_t>(destinationOffset)) != 0)
        return kCopyFileNotAccessible;
    return CopyBlocks(from, to, sourceOffset, destinationOffset, length);
}

}  // namespace console::sequence
