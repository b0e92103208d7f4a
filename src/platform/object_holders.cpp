#include "platform/object_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {
namespace {

bool IsNumber(const char* text) {
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

// Calls visit(object) for every descriptor of the process behind folder ("/proc/<pid>") but
// ignoredFd; stops and gives true as soon as visit does.
template <typename Visit>
bool VisitDescriptors(const std::string& folder, int ignoredFd, Visit visit) {
    DIR* descriptors = ::opendir((folder + "/fd").c_str());
    if (descriptors == nullptr) {
        return false;  // ended meanwhile, or not ours to inspect
    }
    bool stopped = false;
    while (!stopped) {
        const dirent* entry = ::readdir(descriptors);
        if (entry == nullptr) {
            break;
        }
        if (!IsNumber(entry->d_name) || std::atoi(entry->d_name) == ignoredFd) {
            continue;
        }
        // The entry links to the open file; stat follows it to the object itself.
        struct stat status {};
        if (::fstatat(::dirfd(descriptors), entry->d_name, &status, 0) == 0) {
            stopped = visit(FileObjectId{status.st_dev, status.st_ino});
        }
    }
    ::closedir(descriptors);
    return stopped;
}

// The whole of a system file, empty when it cannot be read.
std::string ReadSystemFile(const std::string& path) {
    std::string contents;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return contents;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

// The file object a line of a maps file shows: "start-end perms offset major:minor inode [path]"
// (hexadecimal device numbers, decimal inode); nothing for an anonymous mapping.
std::optional<FileObjectId> MappedObject(std::string_view line) {
    std::size_t field = 0;
    for (int skipped = 0; skipped < 3; ++skipped) {
        field = line.find(' ', field);
        if (field == std::string_view::npos) {
            return std::nullopt;
        }
        ++field;
    }
    const char* end = line.data() + line.size();
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    auto read = std::from_chars(line.data() + field, end, major, 16);
    if (read.ec != std::errc() || read.ptr == end || *read.ptr != ':') {
        return std::nullopt;
    }
    read = std::from_chars(read.ptr + 1, end, minor, 16);
    if (read.ec != std::errc() || read.ptr == end || *read.ptr != ' ') {
        return std::nullopt;
    }
    read = std::from_chars(read.ptr + 1, end, inode, 10);
    if (read.ec != std::errc() || inode == 0) {
        return std::nullopt;
    }
    return FileObjectId{makedev(major, minor), static_cast<ino_t>(inode)};
}

// Calls visit(object) for every file mapping of the process behind folder; stops and gives true
// as soon as visit does.
template <typename Visit>
bool VisitMappings(const std::string& folder, Visit visit) {
    const std::string maps = ReadSystemFile(folder + "/maps");
    std::string_view rest = maps;
    while (!rest.empty()) {
        const std::size_t lineEnd = rest.find('\n');
        const std::string_view line = rest.substr(0, lineEnd);
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
        const std::optional<FileObjectId> object = MappedObject(line);
        if (object && visit(*object)) {
            return true;
        }
    }
    return false;
}

// Calls visit(folder, isThisProcess) for every process of scope, this one first (a look at it is
// cheap and often decides); stops and gives true as soon as visit does. Gives false when /proc
// cannot be read; *readable tells which.
template <typename Visit>
bool VisitProcesses(HolderScope scope, bool* readable, Visit visit) {
    const std::string self = std::to_string(::getpid());
    *readable = true;
    if (scope == HolderScope::AllProcesses && visit("/proc/" + self, true)) {
        return true;
    }
    DIR* proc = ::opendir("/proc");
    *readable = proc != nullptr;
    if (proc == nullptr) {
        return false;
    }
    bool stopped = false;
    while (!stopped) {
        const dirent* entry = ::readdir(proc);
        if (entry == nullptr) {
            break;
        }
        if (!IsNumber(entry->d_name) || self == entry->d_name) {
            continue;
        }
        stopped = visit(std::string("/proc/") + entry->d_name, false);
    }
    ::closedir(proc);
    return stopped;
}

}  // namespace

std::optional<FileObjectId> FileObjectOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return FileObjectId{status.st_dev, status.st_ino};
}

bool IsHeld(FileObjectId object, HolderScope scope, int ignoredFd) {
    const auto isObject = [object](FileObjectId seen) { return seen == object; };
    bool readable = false;
    const bool held = VisitProcesses(scope, &readable, [&](const std::string& folder, bool isSelf) {
        return VisitDescriptors(folder, isSelf ? ignoredFd : -1, isObject) ||
               VisitMappings(folder, isObject);
    });
    return held || !readable;
}

std::optional<std::set<FileObjectId>> HeldObjects(dev_t device, HolderScope scope) {
    std::set<FileObjectId> held;
    const auto collect = [device, &held](FileObjectId seen) {
        if (seen.device == device) {
            held.insert(seen);
        }
        return false;
    };
    bool readable = false;
    VisitProcesses(scope, &readable, [&](const std::string& folder, bool) {
        VisitDescriptors(folder, -1, collect);
        VisitMappings(folder, collect);
        return false;
    });
    if (!readable) {
        return std::nullopt;
    }
    return held;
}

}  // namespace platform
