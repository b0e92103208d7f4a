#include "console/engine/sequence/file_range_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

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

// The folder that holds `systemPath`.
std::string FolderOf(const std::string& systemPath) {
    const std::size_t slash = systemPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : systemPath.substr(0, slash);
}

// Whether this user may take the destination's name away, as deleting the old destination before
// the new one is made needs: its folder lets the user remove entries (write and search; with the
// sticky bit, only the file's or the folder's owner may), and a file is not read-only for the
// user, since a read-only file cannot be deleted on the systems the sites come from.
bool MayRemove(const std::string& systemPath, const struct stat& entry) {
    const std::string folder = FolderOf(systemPath);
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t user = ::geteuid();
    if ((folderStatus.st_mode & S_ISVTX) != 0 && user != 0 && user != entry.st_uid &&
        user != folderStatus.st_uid)
        return false;
    return S_ISLNK(entry.st_mode) ||
           ::faccessat(AT_FDCWD, systemPath.c_str(), W_OK, AT_EACCESS) == 0;
}

// Takes the lock of an existing destination, so that no program that takes it meets the file
// while it is replaced; false when another program holds it. A destination that cannot be opened
// is left to the replacing writer, which refuses what may not be written.
bool HoldOldDestination(const std::string& systemPath, files::ExclusiveFile& old) {
    const int descriptor =
        ::open(systemPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return true;
    const bool held = old.Hold(descriptor) != files::OpenResult::Locked;
    ::close(descriptor);
    return held;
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
// failure the old destination stays as it was (the replacing writer drops what it wrote). An old
// destination the writer refuses to replace (one the user may not write) was not removed.
int ReplaceDestination(const files::ExclusiveFile& from, const std::string& systemPath,
                       bool existed, std::uint64_t sourceOffset, std::uint64_t destinationOffset,
                       std::uint64_t count) {
    files::ReplacingFile to;
    if (!to.OpenSystemPath(systemPath)) {
        const bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
        return existed && refused ? kCopyDestinationKept : kCopyWriteFailed;
    }
    if (!LeadingZeros(to, destinationOffset)) return kCopyWriteFailed;
    const int copied = CopyBlocks(from, to, sourceOffset, count);
    if (copied != kCopyDone) return copied;
    return to.Commit() ? kCopyDone : kCopyWriteFailed;
}

// A symbolic link in the destination's place goes as an old destination goes, and the new file
// takes its name; what it pointed to is never written. A copy that fails puts the link back.
int ReplaceLink(const files::ExclusiveFile& from, const std::string& systemPath,
                std::uint64_t sourceOffset, std::uint64_t destinationOffset, std::uint64_t count) {
    std::string pointsTo(PATH_MAX, '\0');
    const ssize_t length = ::readlink(systemPath.c_str(), pointsTo.data(), pointsTo.size());
    if (length < 0 || static_cast<std::size_t>(length) == pointsTo.size()) {
        return kCopyDestinationKept;
    }
    pointsTo.resize(static_cast<std::size_t>(length));
    if (::unlink(systemPath.c_str()) != 0) return kCopyDestinationKept;
    const int result =
        ReplaceDestination(from, systemPath, false, sourceOffset, destinationOffset, count);
    if (result != kCopyDone) (void)::symlink(pointsTo.c_str(), systemPath.c_str());
    return result;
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
        !FolderOfPathExists(destination))
        return kCopyFileNotAccessible;
    // Every step below works on the one entry the name leads to, a link not followed.
    const std::string target = files::SystemPath(destination);
    struct stat entry {};
    if (::lstat(target.c_str(), &entry) != 0) {
        if (errno != ENOENT) return kCopyFileNotAccessible;
        return ReplaceDestination(from, target, false, sourceOffset, destinationOffset, length);
    }
    if (S_ISDIR(entry.st_mode)) return kCopyFileNotAccessible;
    if (!MayRemove(target, entry)) return kCopyDestinationKept;
    if (S_ISLNK(entry.st_mode)) {
        return ReplaceLink(from, target, sourceOffset, destinationOffset, length);
    }
    files::ExclusiveFile old;
    if (S_ISREG(entry.st_mode) && !HoldOldDestination(target, old)) return kCopyDestinationKept;
    return ReplaceDestination(from, target, true, sourceOffset, destinationOffset, length);
}

}  // namespace console::sequence
