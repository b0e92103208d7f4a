#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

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

// The process's file-size limit. A write past it fails with EFBIG where SIGXFSZ is ignored (else
// the signal ends the process); new bytes that would pass it are refused before they are written.
std::size_t FileSizeLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > std::numeric_limits<std::size_t>::max()) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

// Names of the extended attributes of descriptor (each ends in NUL); nothing with errno set.
std::optional<std::vector<char>> AttributeNames(int descriptor) {
    for (;;) {
        const ssize_t size = flistxattr(descriptor, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return std::vector<char>{};
            return std::nullopt;
        }
        std::vector<char> names(static_cast<std::size_t>(size));
        const ssize_t got = flistxattr(descriptor, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) return std::nullopt;  // grown meanwhile: ask again
    }
}

std::optional<std::vector<char>> AttributeValue(int descriptor, const char* name) {
    for (;;) {
        const ssize_t size = fgetxattr(descriptor, name, nullptr, 0);
        if (size < 0) return std::nullopt;
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t got = fgetxattr(descriptor, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
}

constexpr const char* kAccessList = "system.posix_acl_access";

// Copies the extended attributes and access lists of the file `from` to the file `to`. A file
// capability never goes with new bytes; a security label goes where the process may give it, else
// the folder's stands. False when anything else could not be copied.
bool CopyAttributes(int from, int to) {
    const auto names = AttributeNames(from);
    if (!names) return false;
    bool accessList = false;
    for (std::size_t at = 0; at < names->size();) {
        const char* name = names->data() + at;
        at += std::strlen(name) + 1;
        const std::string_view view(name);
        if (view == "security.capability") continue;
        const bool label = view.starts_with("security.");
        accessList = accessList || view == kAccessList;
        const auto value = AttributeValue(from, name);
        const bool copied = value && fsetxattr(to, name, value->data(), value->size(), 0) == 0;
        if (!copied && !label) return false;
    }
    // The temporary may have taken the folder's default list; the old file had none.
    return accessList || fremovexattr(to, kAccessList) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// Copies count bytes from the start of `from` to the start of `to`; false (errno set) on failure.
bool CopyBytes(int from, int to, std::size_t count) {
    char buffer[65536];
    for (std::size_t done = 0; done < count;) {
        const ssize_t got =
            pread(from, buffer, std::min(sizeof buffer, count - done), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;  // shorter than it was
            return false;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = pwrite(to, buffer + put, static_cast<std::size_t>(got - put),
                                         static_cast<off_t>(done) + put);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) return false;
            put += wrote;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// A file in memory, where the bytes of a write in place gather; -1 with errno set.
int MemoryFile() { return memfd_create("zorvek-in-place", MFD_CLOEXEC); }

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
        // A new file: the umask (or the folder's default access list) decides its permissions.
        return errno == ENOENT && CreateTemporary(0666);
    }
    if (S_ISLNK(old.st_mode)) {
        errno = ELOOP;
        return false;
    }
    if (!S_ISREG(old.st_mode)) return CreateTemporary(0666);  // the rename decides
    // Asked as a plain write asks: a file the user may not write is refused.
    int existing = open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing < 0 && errno == EACCES) {
        existing = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (existing < 0) return false;
    if (fstat(existing, &old) != 0 || !S_ISREG(old.st_mode) ||
        fcntl(existing, F_SETFL, fcntl(existing, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int failure = S_ISREG(old.st_mode) ? errno : ENXIO;
        close(existing);
        errno = failure;
        return false;
    }
    // Made 0600 and given all the old file had before its first byte.
    if (old.st_nlink == 1 && CreateTemporary(0600)) {
        if (TakeOver(existing, old)) {
            close(existing);
            return true;
        }
        Drop(0);
    }
    return StartInPlace(existing, old);
}

bool ReplacingFile::CreateTemporary(mode_t mode) {
    temporary_ = ClaimTemporaryName(target_, [this, mode](const std::string& name) {
        const int descriptor =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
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

bool ReplacingFile::TakeOver(int old, const struct stat& status) {
    struct stat made;
    if (fstat(descriptor_, &made) != 0) return false;
    if ((made.st_uid != status.st_uid || made.st_gid != status.st_gid) &&
        fchown(descriptor_, status.st_uid, status.st_gid) != 0) {
        return false;
    }
    // The permissions last: they set the access list's mask as the old file had it. The console
    // wrote the bytes: no setuid, setgid or sticky bit goes with them.
    return CopyAttributes(old, descriptor_) && fchmod(descriptor_, status.st_mode & 0777) == 0;
}

bool ReplacingFile::StartInPlace(int target, const struct stat& status) {
    descriptor_ = MemoryFile();
    if (descriptor_ < 0) {
        const int failure = errno;
        close(target);
        errno = failure;
        return false;
    }
    targetDescriptor_ = target;
    inPlace_ = true;
    overwritten_ = false;
    oldMode_ = status.st_mode;
    oldLength_ = status.st_size;
    return true;
}

bool ReplacingFile::CopyOldAside() {
    // A file the user may write but not read has no way back; it is written all the same.
    if ((fcntl(targetDescriptor_, F_GETFL) & O_ACCMODE) == O_WRONLY) return true;
    // The copy is a file as well: old bytes past the file-size limit cannot be kept (nor could
    // they be written back), and then the target is not touched.
    const int copy = MemoryFile();
    if (copy < 0) return false;
    if (!CopyBytes(targetDescriptor_, copy, static_cast<std::size_t>(oldLength_))) {
        const int failure = errno;
        close(copy);
        errno = failure;
        return false;
    }
    oldBytes_ = copy;
    return true;
}

bool ReplacingFile::OverwriteInPlace() {
    overwritten_ = true;
    if (!CopyBytes(hold_, targetDescriptor_, written_) ||
        ftruncate(targetDescriptor_, static_cast<off_t>(written_)) != 0) {
        return false;
    }
    // The console wrote the bytes: no setuid, setgid or sticky bit stays on them.
    if ((oldMode_ & 07000) != 0 && fchmod(targetDescriptor_, oldMode_ & 0777) != 0) return false;
    return durability_ != Durability::Synced || fsync(targetDescriptor_) == 0;
}

bool ReplacingFile::RestoreInPlace() {
    if (oldBytes_ < 0 || !overwritten_) {
        errno = ENOENT;
        return false;
    }
    const bool restored =
        CopyBytes(oldBytes_, targetDescriptor_, static_cast<std::size_t>(oldLength_)) &&
        ftruncate(targetDescriptor_, oldLength_) == 0 &&
        (durability_ != Durability::Synced || fsync(targetDescriptor_) == 0);
    if (restored) overwritten_ = false;
    return restored;
}

bool ReplacingFile::Write(const void* data, std::size_t count) {
    if (descriptor_ < 0 || failed_) return false;
    const std::size_t limit = FileSizeLimit();
    if (count > limit - std::min(written_, limit)) {
        // Found before the write, so no byte of it goes in.
        failed_ = true;
        failure_ = EFBIG;
        errno = EFBIG;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    const bool behind = durability_ == Durability::Synced && !inPlace_;
    while (count > 0) {
        const std::size_t wanted = behind ? std::min(count, kWriteBehindBytes) : count;
        const ssize_t written = write(descriptor_, bytes, wanted);
        if (written < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
            failure_ = errno;
            return false;
        }
        if (behind) {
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
    if (failed_) return Drop(failure_);
    if (inPlace_) {
        // The room is taken before the first old byte is overwritten, the length left alone.
        if (written_ > FileSizeLimit()) return Drop(EFBIG);
        if (written_ > 0 &&
            fallocate(targetDescriptor_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(written_)) !=
                0 &&
            errno != EOPNOTSUPP && errno != ENOSYS) {
            return Drop(errno);
        }
        if (!CopyOldAside()) return Drop(errno);
    } else if (durability_ == Durability::Synced && fsync(descriptor_) != 0) {
        return Drop(errno);
    }
    // The temporary stays locked through a second descriptor until it is renamed.
    hold_ = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    const int closed = close(descriptor_);
    descriptor_ = -1;
    if (closed != 0 || hold_ < 0) return Drop(errno);
    finished_ = true;
    return true;
}

bool ReplacingFile::Replace() { return Rename() && SyncFolder(); }

bool ReplacingFile::Rename() {
    if (!finished_ || (!inPlace_ && temporary_.empty())) {
        errno = EBADF;
        return false;
    }
    if (inPlace_) {
        if (overwritten_) return true;
        if (OverwriteInPlace()) return true;
        const int failure = errno;
        RestoreInPlace();
        return Drop(failure);
    }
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
    // In place, the old bytes were copied aside by Finish.
    if (!kept_.empty() || inPlace_ || !finished_ || temporary_.empty() ||
        lstat(target_.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        return;
    }
    kept_ = ClaimTemporaryName(target_, [this](const std::string& name) {
        return link(target_.c_str(), name.c_str()) == 0;
    });
}

bool ReplacingFile::PutOldBack() {
    if (inPlace_) return RestoreInPlace();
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
    CloseDescriptor(targetDescriptor_);
    CloseDescriptor(oldBytes_);
    finished_ = false;
    errno = failure;
    return false;
}

void ReplacingFile::Abandon() {
    const int failure = errno;  // a caller may still read why its write failed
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

FolderWriteLock::~FolderWriteLock() { Release(); }

void FolderWriteLock::Release() { CloseDescriptor(descriptor_); }

bool FolderWriteLock::Take(const std::string& path, const Pause& pause) {
    CloseDescriptor(descriptor_);
    // A save that holds it writes two files and syncs them: a few seconds cover a slow disk.
    constexpr int kTries = 500;
    constexpr struct timespec kPause = {0, 10'000'000};
    const int folder = open(FolderOf(SystemPath(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (flock(folder, LOCK_EX | LOCK_NB) == 0) {
            descriptor_ = folder;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (attempt + 1 == kTries) break;
        if (pause) {
            pause();
        } else {
            nanosleep(&kPause, nullptr);
        }
    }
    const int failure = errno;
    close(folder);
    errno = failure;
    return false;
}

}  // namespace platform::files
