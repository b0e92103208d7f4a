#pragma once

// Which live processes hold a file object, that is, have it open or mapped.
// The object is known by its device and inode; the holders are found in
// /proc/<pid>/fd and /proc/<pid>/maps of every process this one may inspect.
// A process it may not inspect (usually one of another user) does not count.
// The answer is a look at one moment: a process may open or close the object
// right after.

#include <sys/types.h>

#include <compare>
#include <optional>
#include <set>

namespace platform {

struct FileObjectId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileObjectId&) const = default;
};

// The object behind the descriptor fd; nothing when it cannot be told.
std::optional<FileObjectId> FileObjectOf(int fd);

// The processes a look covers.
enum class HolderScope { AllProcesses, OtherProcesses };

// True when a process of `scope` holds the object. In this process the descriptor ignoredFd
// (-1: none) does not count, every other descriptor and mapping does. True as well when /proc
// cannot be read at all: not knowing must not destroy a live object.
bool IsHeld(FileObjectId object, HolderScope scope, int ignoredFd = -1);

// The objects on `device` that processes of `scope` hold, in one look at all of them; nothing
// when /proc cannot be read.
std::optional<std::set<FileObjectId>> HeldObjects(dev_t device, HolderScope scope);

}  // namespace platform
