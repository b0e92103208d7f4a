#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/files.h"
#include "platform/numbers.h"

namespace platform::files {
namespace {

// A file that will be synced starts on its way to the disk every this many bytes while the rest
// is still being written, so the sync at the end waits for the last piece only.
constexpr std::size_t kWriteBehindBytes = std::size_t{8} << 20;

std::string FolderOf(const std::string& systemPath) {
    const std::size_t slash = systemPath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return systemPath.substr(0, slash);
}

bool IsLinkSys(const std::string& systemPath) {
    struct stat status;
    return lstat(systemPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Creates a new file with a name no one else uses, beside target: "<name>.<random>.tmp".
// Open with mode 0666 rather than mkstemp's 0600, so the umask decides as for any new file.
int CreateTemporary(const std::string& target, std::string& temporary) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + Format(".%08x.tmp", static_cast<unsigned>(random()));
        const int descriptor =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// Keeps the mode of the file being replaced, so a replacement is as readable as the old file.
void TakeOverMode(int descriptor, const std::string& target) {
    struct stat status;
    if (stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        fchmod(descriptor, status.st_mode & 07777);
    }
}

bool SyncFolder(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool ok = fsync(descriptor) == 0;
    close(descriptor);
    return ok;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Open(const std::string& path, Durability durability) {
    if (path.empty()) {
        Abandon();
        errno = ENOENT;
        return false;
    }
    return OpenSystemPath(SystemPath(path), durability);
}

bool ReplacingFile::OpenSystemPath(const std::string& systemPath, Durability durability) {
    Abandon();
    if (systemPath.empty()) {
        errno = ENOENT;
        return false;
    }
    target_ = systemPath;
    if (IsLinkSys(target_)) {
        errno = ELOOP;
        return false;
    }
    descriptor_ = CreateTemporary(target_, temporary_);
    if (descriptor_ < 0) return false;
    TakeOverMode(descriptor_, target_);
    durability_ = durability;
    failed_ = false;
    failure_ = 0;
    written_ = 0;
    return true;
}

bool ReplacingFile::Write(const void* data, std::size_t count) {
    if (descriptor_ < 0 || failed_) return false;
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const std::size_t wanted =
            durability_ == Durability::Synced ? std::min(count, kWriteBehindBytes) : count;
        const ssize_t written = write(descriptor_, bytes, wanted);
        if (written < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
            failure_ = errno;
            return false;
        }
        if (durability_ == Durability::Synced) {
            // Only a start: Finish syncs the whole file and reports what failed.
            sync_file_range(descriptor_, static_cast<off64_t>(written_), written,
                            SYNC_FILE_RANGE_WRITE);
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        written_ += static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacingFile::Commit() { return Finish() && Replace(); }

bool ReplacingFile::Finish() {
    if (descriptor_ < 0) {
        errno = EBADF;
        return false;
    }
    int failure = failed_ ? failure_ : 0;
    if (failure == 0 && durability_ == Durability::Synced && fsync(descriptor_) != 0) {
        failure = errno;
    }
    if (close(descriptor_) != 0 && failure == 0) failure = errno;
    descriptor_ = -1;
    return failure == 0 || Drop(failure);
}

bool ReplacingFile::Replace() {
    if (descriptor_ >= 0 || temporary_.empty()) {
        errno = EBADF;
        return false;
    }
    // A link planted while the file was being written is refused as well; rename would replace
    // the link itself, but the user asked for the file the link stood in for.
    if (IsLinkSys(target_)) return Drop(ELOOP);
    if (rename(temporary_.c_str(), target_.c_str()) != 0) return Drop(errno);
    temporary_.clear();
    if (durability_ == Durability::Synced) SyncFolder(FolderOf(target_));
    return true;
}

bool ReplacingFile::Drop(int failure) {
    unlink(temporary_.c_str());
    temporary_.clear();
    errno = failure;
    return false;
}

void ReplacingFile::Abandon() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

int OpenForAppend(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return open(SystemPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                0666);
}

bool IsSymbolicLink(const std::string& path) { return IsLinkSys(SystemPath(path)); }

}  // namespace platform::files
