#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "platform/numbers.h"

namespace platform::files {
namespace {

// A file that will be synced starts on its way to the disk every this many bytes while the rest
// is still being written, so the sync at the end waits for the last piece only.
constexpr std::size_t kWriteBehindBytes = std::size_t{8} << 20;
// Temporary names one target may have at once: one per writer at work, and a kept old file.
constexpr int kTemporaryNames = 8;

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

// Temporary name number `slot` of target: ".zv-<hash of the target's name>-<slot>.tmp" in the
// target's folder. Its length does not grow with the target's name, so a name as long as the
// system allows can still be replaced.
std::string TemporaryName(const std::string& target, int slot) {
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : std::string_view(target).substr(nameStart)) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return target.substr(0, nameStart) +
           Format(".zv-%016llx-%d.tmp", static_cast<unsigned long long>(hash), slot);
}

bool IsNamed(int descriptor, const std::string& name) {
    struct stat open;
    struct stat named;
    return fstat(descriptor, &open) == 0 && lstat(name.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Removes the temporary file at name when no live writer holds it: a writer keeps its temporary
// locked from its creation to its rename, and a killed writer's lock is gone. True when the name
// is free now.
bool RemoveLeftover(const std::string& name) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int descriptor = open(name.c_str(), O_RDONLY | kFlags);
    // A temporary took the permissions of the file it was to replace, which may be write-only.
    if (descriptor < 0 && errno == EACCES) descriptor = open(name.c_str(), O_WRONLY | kFlags);
    if (descriptor < 0) return errno == ENOENT;
    bool removed = false;
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && IsNamed(descriptor, name)) {
        removed = unlink(name.c_str()) == 0;  // under the lock, so the name is no one else's
    }
    close(descriptor);
    return removed;
}

// Gives the first free temporary name of target to what `make` creates there (make fails with
// EEXIST when the name is taken). Leftovers met on the way are removed, those under the other
// names as well. The name, or empty with errno set.
template <typename Make>
std::string ClaimTemporaryName(const std::string& target, Make&& make) {
    std::string claimed;
    for (int slot = 0; slot < kTemporaryNames; ++slot) {
        const std::string name = TemporaryName(target, slot);
        if (!claimed.empty()) {
            RemoveLeftover(name);
            continue;
        }
        bool made = make(name);
        if (!made && errno == EEXIST) {
            if (RemoveLeftover(name)) {
                made = make(name);
            } else {
                errno = EEXIST;
            }
        }
        if (made) {
            claimed = name;
        } else if (errno != EEXIST) {
            return {};
        }
    }
    if (claimed.empty()) errno = EEXIST;
    return claimed;
}

// Extended attributes hold what a new file would not get (access lists among them).
bool HasExtendedAttributes(int descriptor) { return flistxattr(descriptor, nullptr, 0) > 0; }

bool SyncFolderSys(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool ok = fsync(descriptor) == 0;
    const int failure = errno;
    close(descriptor);
    errno = failure;
    return ok;
}

void CloseDescriptor(int& descriptor) {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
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
    target_ = systemPath;
    durability_ = durability;
    inPlace_ = false;
    failed_ = false;
    failure_ = 0;
    written_ = 0;
    if (systemPath.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat old;
    if (lstat(target_.c_str(), &old) != 0) {
        // A new file: the umask decides its permissions.
        return errno == ENOENT && CreateTemporary();
    }
    if (S_ISLNK(old.st_mode)) {
        errno = ELOOP;
        return false;
    }
    if (!S_ISREG(old.st_mode)) return CreateTemporary();  // the rename decides
    // Asked as a plain write asks: a file the user may not write is refused.
    const int existing = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing < 0) return false;
    if (fstat(existing, &old) != 0) {
        const int failure = errno;
        close(existing);
        errno = failure;
        return false;
    }
    const bool renameKeepsAll = old.st_nlink == 1 && !HasExtendedAttributes(existing);
    if (renameKeepsAll && CreateTemporary()) {
        if (TakeOver(old)) {
            close(existing);
            return true;
        }
        Drop(0);
    }
    StartInPlace(existing, old);
    return true;
}

bool ReplacingFile::CreateTemporary() {
    temporary_ = ClaimTemporaryName(target_, [this](const std::string& name) {
        // Mode 0666 rather than mkstemp's 0600, so the umask decides as for any new file.
        const int descriptor =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor < 0) return false;
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && IsNamed(descriptor, name)) {
            descriptor_ = descriptor;
            return true;
        }
        close(descriptor);  // taken for a leftover before it was locked: another name
        errno = EEXIST;
        return false;
    });
    return !temporary_.empty();
}

bool ReplacingFile::TakeOver(const struct stat& old) {
    struct stat made;
    if (fstat(descriptor_, &made) != 0) return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        fchown(descriptor_, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    // The console wrote the bytes: no setuid, setgid or sticky bit goes with them.
    return fchmod(descriptor_, old.st_mode & 0777) == 0;
}

void ReplacingFile::StartInPlace(int descriptor, const struct stat& old) {
    descriptor_ = descriptor;
    inPlace_ = true;
    oldMode_ = old.st_mode;
    oldLength_ = old.st_size;
    reserved_ = static_cast<std::size_t>(old.st_size);
}

bool ReplacingFile::Reserve(std::size_t end) {
    if (end <= reserved_) return true;
    // Taking the room first makes a full disk fail before the bytes are overwritten.
    if (fallocate(descriptor_, 0, static_cast<off_t>(reserved_),
                  static_cast<off_t>(end - reserved_)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    reserved_ = end;
    return true;
}

bool ReplacingFile::EndInPlace(bool complete) {
    const off_t reached = lseek(descriptor_, 0, SEEK_CUR);
    struct stat now;
    if (reached < 0 || fstat(descriptor_, &now) != 0) return false;
    const off_t length = complete ? reached : std::max(reached, oldLength_);
    if (now.st_size != length && ftruncate(descriptor_, length) != 0) return false;
    // The console wrote the bytes: no setuid, setgid or sticky bit stays on them.
    const bool changed = complete || reached > 0;
    return !changed || (oldMode_ & 07000) == 0 || fchmod(descriptor_, oldMode_ & 0777) == 0;
}

bool ReplacingFile::Write(const void* data, std::size_t count) {
    if (descriptor_ < 0 || failed_) return false;
    if (inPlace_ && !Reserve(written_ + count)) {
        failed_ = true;
        failure_ = errno;
        return false;
    }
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
    if (failure == 0 && inPlace_ && !EndInPlace(true)) failure = errno;
    if (failure == 0 && durability_ == Durability::Synced && fsync(descriptor_) != 0) {
        failure = errno;
    }
    if (inPlace_) {
        if (failure != 0) EndInPlace(false);
        if (close(descriptor_) != 0 && failure == 0) failure = errno;
        descriptor_ = -1;
        finished_ = failure == 0;
        errno = failure;
        return finished_;
    }
    if (failure != 0) return Drop(failure);
    // The temporary stays locked through a second descriptor until it is renamed.
    hold_ = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    const int closed = close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) return Drop(errno);
    finished_ = true;
    return true;
}

bool ReplacingFile::Replace() { return Rename() && SyncFolder(); }

bool ReplacingFile::Rename() {
    if (!finished_ || (!inPlace_ && temporary_.empty())) {
        errno = EBADF;
        return false;
    }
    if (inPlace_) return true;
    // A link planted while the file was being written is refused as well; rename would replace
    // the link itself, but the user asked for the file the link stood in for.
    if (IsLinkSys(target_)) return Drop(ELOOP);
    if (rename(temporary_.c_str(), target_.c_str()) != 0) return Drop(errno);
    temporary_.clear();
    CloseDescriptor(hold_);
    return true;
}

bool ReplacingFile::SyncFolder() {
    if (inPlace_ || durability_ != Durability::Synced) return true;
    return SyncFolderSys(FolderOf(target_));
}

void ReplacingFile::KeepOld() {
    struct stat old;
    if (!kept_.empty() || inPlace_ || !finished_ || temporary_.empty() ||
        lstat(target_.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        return;
    }
    kept_ = ClaimTemporaryName(target_, [this](const std::string& name) {
        return link(target_.c_str(), name.c_str()) == 0;
    });
}

bool ReplacingFile::PutOldBack() {
    if (kept_.empty()) {
        errno = ENOENT;
        return false;
    }
    if (rename(kept_.c_str(), target_.c_str()) != 0) return false;
    kept_.clear();
    return true;
}

bool ReplacingFile::Drop(int failure) {
    // Removed while it is still locked, so the name cannot be another writer's by then.
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    CloseDescriptor(descriptor_);
    CloseDescriptor(hold_);
    finished_ = false;
    errno = failure;
    return false;
}

void ReplacingFile::Abandon() {
    const int failure = errno;  // a caller may still read why its write failed
    if (inPlace_ && descriptor_ >= 0) EndInPlace(false);
    if (!kept_.empty()) unlink(kept_.c_str());
    kept_.clear();
    Drop(failure);
}

PairFailure ReplaceBoth(ReplacingFile& first, ReplacingFile& second) {
    first.KeepOld();
    if (!first.Rename()) return PairFailure::First;
    if (!second.Rename()) {
        const int failure = errno;
        first.PutOldBack();
        first.SyncFolder();
        errno = failure;
        return PairFailure::Second;
    }
    if (!first.SyncFolder()) return PairFailure::First;
    return second.SyncFolder() ? PairFailure::None : PairFailure::Second;
}

bool IsSymbolicLink(const std::string& path) { return IsLinkSys(SystemPath(path)); }

}  // namespace platform::files
