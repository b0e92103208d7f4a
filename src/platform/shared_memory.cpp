#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/cp932.h"

namespace platform {
namespace {

std::string_view WithoutNamespacePrefix(std::string_view name) {
    for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
        if (name.substr(0, prefix.size()) == prefix) {
            return name.substr(prefix.size());
        }
    }
    return name;
}

// Opens the object, creating it with O_EXCL when it is missing; sets created accordingly.
int OpenOrCreate(const std::string& objectPath, bool& created) {
    created = false;
    for (;;) {
        int fd = ::shm_open(objectPath.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd >= 0 || errno != ENOENT) {
            return fd;
        }
        fd = ::shm_open(objectPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
        // Another process created it between the two calls: open that one.
    }
}

SharedMemoryResult ResultOfOpenError(int error) {
    return (error == EINVAL || error == ENAMETOOLONG) ? SharedMemoryResult::InvalidName
                                                      : SharedMemoryResult::Failed;
}

}  // namespace

std::string KernelObjectName(const std::string& name) {
    std::string_view bare = WithoutNamespacePrefix(name);
    if (bare.empty() || bare.find('/') != std::string_view::npos) {
        return std::string();
    }
    return cp932::ToSystemName(bare);
}

SharedMemory::~SharedMemory() { Close(); }

SharedMemoryResult SharedMemory::Open(const std::string& name, std::size_t size,
                                      std::uintptr_t preferredAddress) {
    if (view_ != nullptr) {
        return SharedMemoryResult::AlreadyOpen;
    }
    if (size == 0) {
        return SharedMemoryResult::InvalidSize;
    }
    std::string objectName = KernelObjectName(name);
    if (objectName.empty()) {
        return SharedMemoryResult::InvalidName;
    }
    const std::string objectPath = "/" + objectName;
    bool created = false;
    int fd = OpenOrCreate(objectPath, created);
    if (fd < 0) {
        return ResultOfOpenError(errno);
    }
    if (created) {
        // A new object is zero-filled by the kernel when it is sized.
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ::close(fd);
            ::shm_unlink(objectPath.c_str());
            return SharedMemoryResult::Failed;
        }
    } else {
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            return SharedMemoryResult::Failed;
        }
        // Mapping beyond the end of the object would raise SIGBUS on the first access.
        if (static_cast<std::uintmax_t>(status.st_size) < size) {
            ::close(fd);
            return SharedMemoryResult::TooSmall;
        }
    }
    void* wanted = reinterpret_cast<void*>(preferredAddress);
    int flags = MAP_SHARED | (preferredAddress != 0 ? MAP_FIXED_NOREPLACE : 0);
    void* view = ::mmap(wanted, size, PROT_READ | PROT_WRITE, flags, fd, 0);
    int mapError = errno;
    ::close(fd);
    if (view == MAP_FAILED) {
        return mapError == EEXIST ? SharedMemoryResult::AddressTaken : SharedMemoryResult::Failed;
    }
    if (preferredAddress != 0 && view != wanted) {
        // Kernels without MAP_FIXED_NOREPLACE treat the address as a mere hint.
        ::munmap(view, size);
        return SharedMemoryResult::AddressTaken;
    }
    // Keeping the pages resident is welcome but not required.
    (void)::mlock(view, size);
    view_ = view;
    size_ = size;
    created_ = created;
    return created ? SharedMemoryResult::Created : SharedMemoryResult::Opened;
}

void SharedMemory::Close() {
    if (view_ == nullptr) {
        return;
    }
    ::munmap(view_, size_);
    view_ = nullptr;
    size_ = 0;
}

bool SharedMemory::Remove(const std::string& name) {
    std::string objectName = KernelObjectName(name);
    return !objectName.empty() && ::shm_unlink(("/" + objectName).c_str()) == 0;
}

}  // namespace platform
