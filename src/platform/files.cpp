#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/numbers.h"
#include "platform/replacing_file.h"

namespace platform::files {
namespace {

// ---- CP932 names ---------------------------------------------------------------------------

// The characters of a CP932 text, each one or two bytes.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = cp932::CharLength(text, pos);
        characters.push_back(text.substr(pos, length));
        pos += length;
    }
    return characters;
}

bool MatchCharacters(const std::vector<std::string_view>& name,
                     const std::vector<std::string_view>& pattern) {
    // Greedy wildcard matching with one backtrack point for the last '*'.
    std::size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == "?" || cp932::EqualIgnoringAsciiCase(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*") ++p;
    return p == pattern.size();
}

// ---- system paths (UTF-8) ------------------------------------------------------------------

bool LExists(const std::string& systemPath) {
    struct stat status;
    return lstat(systemPath.c_str(), &status) == 0;
}

bool IsFolderSys(const std::string& systemPath) {
    struct stat status;
    return stat(systemPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Raw entry names of a folder, without "." and "..", sorted by bytes; empty when unreadable.
std::vector<std::string> RawEntries(const std::string& systemFolder) {
    std::vector<std::string> names;
    DIR* dir = opendir(systemFolder.empty() ? "." : systemFolder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A path in both encodings, resolved component by component.
struct ResolvedPath {
    std::string system;
    std::string cp932;
};

ResolvedPath Resolve(const std::string& path) {
    ResolvedPath resolved{cp932::ToSystemName(path), path};
    if (path.empty() || LExists(resolved.system)) return resolved;

    resolved = {};
    bool missing = false;  // once a folder is missing nothing below it can be found
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string component = path.substr(start, slash - start);
        std::string systemName = cp932::ToSystemName(component);
        std::string cp932Name = component;
        const bool special = component.empty() || component == "." || component == "..";
        if (!special && !missing && !LExists(resolved.system + systemName)) {
            missing = true;
            for (const std::string& entry : RawEntries(resolved.system)) {
                const std::string entryCp932 = cp932::FromUtf8(entry);
                if (cp932::EqualIgnoringAsciiCase(entryCp932, component)) {
                    systemName = entry;
                    cp932Name = entryCp932;
                    missing = false;
                    break;
                }
            }
        }
        resolved.system += systemName;
        resolved.cp932 += cp932Name;
        if (slash == path.size()) break;
        resolved.system += '/';
        resolved.cp932 += '/';
        start = slash + 1;
    }
    return resolved;
}

// Opens systemPath with `flags` and O_NONBLOCK, so that the open returns at once whatever the
// path names, and keeps the descriptor only for a regular file (then with O_NONBLOCK cleared,
// so that reads and writes behave as usual). -1 with errno set otherwise.
int OpenRegularSys(const std::string& systemPath, int flags, mode_t mode) {
    const int descriptor = open(systemPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (descriptor < 0) return -1;
    struct stat status;
    int error = 0;
    if (fstat(descriptor, &status) != 0) {
        error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        error = ENXIO;
    } else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error != 0) {
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

// ---- copying and deleting at the system level ----------------------------------------------

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives a new copy the source's permissions, less those the umask withholds from new files (the
// temporary file was made with 0666 less the umask, so its mode tells them).
bool TakeSourceMode(const ReplacingFile& copy, const struct stat& source) {
    struct stat made;
    if (fstat(copy.Descriptor(), &made) != 0) return false;
    const mode_t withheld = 0666 & ~made.st_mode;
    return fchmod(copy.Descriptor(), source.st_mode & 0777 & ~withheld) == 0;
}

// Copies the regular file from to to, through a temporary file beside to: a failed copy leaves
// an old file at to as it was, and a symbolic link at to is refused, never written through.
bool CopyFileSys(const std::string& from, const std::string& to) {
    const int source = OpenRegularSys(from, O_RDONLY, 0);
    if (source < 0) return false;
    struct stat sourceStatus;
    if (fstat(source, &sourceStatus) != 0) {
        close(source);
        return false;
    }
    struct stat targetStatus;
    const bool replacing = stat(to.c_str(), &targetStatus) == 0;
    if (replacing && SameFile(targetStatus, sourceStatus)) {
        close(source);  // a file is not copied onto itself
        return false;
    }
    ReplacingFile target;
    bool ok = target.OpenSystemPath(to) && (replacing || TakeSourceMode(target, sourceStatus));
    char buffer[65536];
    while (ok) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = target.Write(buffer, static_cast<std::size_t>(got));
    }
    close(source);
    const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
    // Written in place, the bytes reach the file only on Commit; its times are set after them.
    if (target.InPlace()) {
        return ok && target.Commit() &&
               utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    }
    return ok && futimens(target.Descriptor(), times) == 0 && target.Commit();
}

// Copies the symbolic link from as a link of the same text at to (a move keeps links as links).
bool CopyLinkSys(const std::string& from, const std::string& to, const struct stat& status) {
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = readlink(from.c_str(), target.data(), target.size());
    if (length < 0) return false;
    target.resize(static_cast<std::size_t>(length));
    unlink(to.c_str());
    return symlink(target.c_str(), to.c_str()) == 0;
}

// Makes the folder to, or accepts one that is there already, but never a symbolic link to a
// folder: the files copied into it would land wherever the link leads.
bool MakeRealFolderSys(const std::string& to) {
    if (mkdir(to.c_str(), 0777) == 0) return true;
    struct stat status;
    return errno == EEXIST && lstat(to.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A walk that copies a tree. A copy reads through symbolic links and writes real files and
// folders, so the copy holds no link that leads outside it; a move into the trash keeps links
// as links. Folders being copied (outermost first) are not entered again through a link, so a
// link back up the tree ends the walk there instead of never.
struct CopyWalk {
    enum class Links { Follow, Keep } links;
    struct stat skip;  // the folder copied into: never copied into itself
    std::vector<struct stat> chain;
};

bool CopyEntrySys(const std::string& from, const std::string& to, CopyWalk& walk);

// Copies the entries of folder from into the existing folder to.
bool CopyContentsSys(const std::string& from, const std::string& to, CopyWalk& walk) {
    bool ok = true;
    for (const std::string& name : RawEntries(from)) {
        if (!CopyEntrySys(Join(from, name), Join(to, name), walk)) ok = false;
    }
    return ok;
}

bool CopyFolderSys(const std::string& from, const std::string& to, const struct stat& status,
                   CopyWalk& walk) {
    if (SameFile(status, walk.skip)) return true;
    for (const struct stat& outer : walk.chain) {
        if (SameFile(status, outer)) return false;
    }
    if (!MakeRealFolderSys(to)) return false;
    walk.chain.push_back(status);
    const bool ok = CopyContentsSys(from, to, walk);
    walk.chain.pop_back();
    return ok;
}

bool CopyEntrySys(const std::string& from, const std::string& to, CopyWalk& walk) {
    struct stat status;
    if (lstat(from.c_str(), &status) != 0) return false;
    if (S_ISLNK(status.st_mode)) {
        if (walk.links == CopyWalk::Links::Keep) return CopyLinkSys(from, to, status);
        if (stat(from.c_str(), &status) != 0) return false;  // a dangling link holds nothing
    }
    if (S_ISDIR(status.st_mode)) return CopyFolderSys(from, to, status, walk);
    if (S_ISREG(status.st_mode)) return CopyFileSys(from, to);
    return false;  // devices, pipes and sockets are not copied
}

bool DeleteTreeSys(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) return unlink(path.c_str()) == 0;
    bool ok = true;
    for (const std::string& name : RawEntries(path)) {
        if (!DeleteTreeSys(Join(path, name))) ok = false;
    }
    return rmdir(path.c_str()) == 0 && ok;
}

// ---- trash ---------------------------------------------------------------------------------

std::string TrashFolderSys() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return Join(dataHome, "Trash");
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] != '\0') {
        home = variable;
    } else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir) {
        home = user->pw_dir;
    }
    return Join(home, ".local/share/Trash");
}

bool MakeChainSys(const std::string& systemPath, mode_t mode) {
    for (std::size_t slash = systemPath.find('/', 1); slash != std::string::npos;
         slash = systemPath.find('/', slash + 1)) {
        mkdir(systemPath.substr(0, slash).c_str(), mode);
    }
    if (mkdir(systemPath.c_str(), mode) != 0 && errno != EEXIST) return false;
    return IsFolderSys(systemPath);
}

// The absolute form of an existing path: its folder made canonical, its own name kept.
std::string AbsolutePath(const std::string& systemPath) {
    std::string path = systemPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* canonical = realpath(folder.c_str(), nullptr);
    if (canonical == nullptr) return {};
    std::string result = Join(canonical, name);
    std::free(canonical);
    return result;
}

std::string PercentEncode(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '_' ||
                           c == '.' || c == '~';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

std::string TrashInfoText(const std::string& absolutePath) {
    const LocalDateTime now = Now();
    return "[Trash Info]\nPath=" + PercentEncode(absolutePath) + "\nDeletionDate=" +
           Format("%04d-%02d-%02dT%02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second) +
           "\n";
}

// Reserves a name in the trash by creating its info file; returns the name, empty on failure.
std::string ReserveTrashName(const std::string& trash, const std::string& baseName,
                             const std::string& infoText) {
    for (int number = 1; number < 10000; ++number) {
        const std::string name = number == 1 ? baseName : baseName + "." + std::to_string(number);
        const std::string infoPath = Join(trash, "info/" + name + ".trashinfo");
        const int descriptor =
            open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const bool written = WriteAll(descriptor, infoText.data(), infoText.size());
        if (close(descriptor) != 0 || !written || LExists(Join(trash, "files/" + name))) {
            unlink(infoPath.c_str());
            if (!written) return {};
            continue;
        }
        return name;
    }
    return {};
}

}  // namespace

// ---- public functions ----------------------------------------------------------------------

std::string SystemPath(const std::string& path) { return Resolve(path).system; }

int OpenForReading(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return OpenRegularSys(SystemPath(path), O_RDONLY, 0);
}

int OpenSystemPathForReading(const std::string& systemPath) {
    if (systemPath.empty()) {
        errno = ENOENT;
        return -1;
    }
    return OpenRegularSys(systemPath, O_RDONLY, 0);
}

bool WriteAll(int descriptor, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t written = write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

int OpenForAppend(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return OpenRegularSys(SystemPath(path), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0666);
}

std::string ResolveCase(const std::string& path) { return Resolve(path).cp932; }

Info GetInfo(const std::string& path) {
    Info info;
    struct stat status;
    if (stat(SystemPath(path).c_str(), &status) != 0) return info;
    if (S_ISREG(status.st_mode)) {
        info.kind = Kind::File;
    } else if (S_ISDIR(status.st_mode)) {
        info.kind = Kind::Folder;
    } else {
        info.kind = Kind::Other;
    }
    info.size = static_cast<std::uint64_t>(status.st_size);
    info.modifiedSeconds = status.st_mtim.tv_sec;
    info.modifiedNanoseconds = static_cast<std::int32_t>(status.st_mtim.tv_nsec);
    return info;
}

Kind GetKind(const std::string& path) { return GetInfo(path).kind; }

bool Exists(const std::string& path) { return GetKind(path) != Kind::Missing; }

bool IsFile(const std::string& path) { return GetKind(path) == Kind::File; }

bool IsFolder(const std::string& path) { return GetKind(path) == Kind::Folder; }

bool MakeFolder(const std::string& path) { return MakeFolderError(path) == 0; }

int MakeFolderError(const std::string& path) {
    if (path.empty()) return ENOENT;
    return mkdir(SystemPath(path).c_str(), 0777) == 0 ? 0 : errno;
}

bool MakeFolderChain(const std::string& path) {
    if (path.empty()) return false;
    return MakeChainSys(SystemPath(path), 0777);
}

bool Delete(const std::string& path) {
    const std::string systemPath = SystemPath(path);
    struct stat status;
    if (path.empty() || lstat(systemPath.c_str(), &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) return rmdir(systemPath.c_str()) == 0;
    return unlink(systemPath.c_str()) == 0;
}

bool DeleteTree(const std::string& path) {
    return !path.empty() && DeleteTreeSys(SystemPath(path));
}

bool Rename(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    return rename(SystemPath(from).c_str(), SystemPath(to).c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    return CopyFileSys(SystemPath(from), SystemPath(to));
}

bool CopyFolderContents(const std::string& from, const std::string& to) {
    const std::string source = SystemPath(from);
    const std::string target = SystemPath(to);
    if (from.empty() || to.empty() || !IsFolderSys(source)) return false;
    if (!MakeChainSys(target, 0777)) return false;
    CopyWalk walk{CopyWalk::Links::Follow, {}, {}};
    walk.chain.resize(1);
    // The target may lie inside the source: never copy it into itself.
    if (!MakeRealFolderSys(target) || stat(target.c_str(), &walk.skip) != 0 ||
        stat(source.c_str(), &walk.chain.front()) != 0) {
        return false;
    }
    return CopyContentsSys(source, target, walk);
}

std::string TrashFolder() { return cp932::FromUtf8(TrashFolderSys()); }

bool MoveToTrash(const std::string& path) {
    if (path.empty()) return false;
    const std::string source = AbsolutePath(SystemPath(path));
    if (source.empty() || !LExists(source)) return false;
    const std::string baseName = source.substr(source.rfind('/') + 1);
    // "/", "." and ".." name no entry of their own: moving or copying and deleting them would take
    // a whole folder apart.
    if (baseName.empty() || baseName == "." || baseName == "..") return false;
    const std::string trash = TrashFolderSys();
    if (!MakeChainSys(Join(trash, "files"), 0700) || !MakeChainSys(Join(trash, "info"), 0700)) {
        return false;
    }
    const std::string name = ReserveTrashName(trash, baseName, TrashInfoText(source));
    if (name.empty()) return false;
    const std::string infoPath = Join(trash, "info/" + name + ".trashinfo");
    const std::string target = Join(trash, "files/" + name);
    if (rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno == EXDEV) {
        // Another file system: copy into the trash, then delete the original.
        CopyWalk move{CopyWalk::Links::Keep, {}, {}};
        if (CopyEntrySys(source, target, move)) return DeleteTreeSys(source);
        DeleteTreeSys(target);
    }
    unlink(infoPath.c_str());
    return false;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    const auto nameCharacters = Characters(name);
    if (MatchCharacters(nameCharacters, Characters(pattern))) return true;
    // A trailing ".*" also matches names without an extension, as Windows listings do.
    const bool dotStar = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
    if (dotStar && name.find('.') == std::string::npos) {
        return MatchCharacters(nameCharacters, Characters(pattern.substr(0, pattern.size() - 2)));
    }
    return false;
}

std::vector<std::string> List(const std::string& folder, const std::string& pattern,
                              Entries which) {
    std::vector<std::string> names;
    const std::string systemFolder = SystemPath(folder);
    for (const std::string& entry : RawEntries(systemFolder)) {
        const std::string name = cp932::FromUtf8(entry);
        if (!MatchesPattern(name, pattern)) continue;
        const bool isFolder = IsFolderSys(Join(systemFolder, entry));
        if (isFolder == (which == Entries::Folders)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- ExclusiveFile -------------------------------------------------------------------------

ExclusiveFile::~ExclusiveFile() { Close(); }

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

OpenResult ExclusiveFile::Open(const std::string& path, OpenMode mode) {
    Close();
    int flags = 0;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        // A file opened for writing is never reached through a link in its last component,
        // so a link planted in a site cannot lead a write outside the installation.
        case OpenMode::ReadWrite:
            flags |= O_RDWR | O_NOFOLLOW;
            break;
        case OpenMode::CreateOrOpen:
        case OpenMode::Truncate:
            // never O_TRUNC: another holder's file stays whole
            flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
            break;
    }
    if (path.empty()) return OpenResult::Missing;
    // Only a regular file is read or written: a FIFO or a device in its place is refused without
    // waiting for the other end.
    const int descriptor = OpenRegularSys(SystemPath(path), flags, 0666);
    if (descriptor < 0) return errno == ENOENT ? OpenResult::Missing : OpenResult::Failed;
    const OpenResult locked = Lock(descriptor);
    if (locked != OpenResult::Opened) return locked;
    if (mode == OpenMode::Truncate && ftruncate(descriptor_, 0) != 0) {
        Close();
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

OpenResult ExclusiveFile::Hold(int descriptor) {
    Close();
    const int duplicate = descriptor < 0 ? -1 : fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) return OpenResult::Failed;
    return Lock(duplicate);
}

OpenResult ExclusiveFile::Lock(int descriptor) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(descriptor);
        return error == EWOULDBLOCK ? OpenResult::Locked : OpenResult::Failed;
    }
    descriptor_ = descriptor;
    return OpenResult::Opened;
}

void ExclusiveFile::Close() {
    if (descriptor_ >= 0) close(descriptor_);  // closing releases the lock
    descriptor_ = -1;
}

std::uint64_t ExclusiveFile::Size() const {
    struct stat status;
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

std::int64_t ExclusiveFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (descriptor_ < 0) return -1;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool ExclusiveFile::WriteAt(std::uint64_t offset, const void* data, std::size_t count) {
    if (descriptor_ < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t written =
            pwrite(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace platform::files
