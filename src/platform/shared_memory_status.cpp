/*
 * Reports the present byte size of a named shared memory by opening its POSIX object read-only
 * just long enough to read its size with fstat.
 */
#include "platform/shared_memory_status.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shared_memory.h"

namespace platform {

std::optional<std::uint64_t> SharedMemoryObjectSize(const std::string& name) {
    const std::string objectName = KernelObjectName(name);
    // An empty object name marks a name that cannot be used, so nothing is opened.
    if (objectName.empty()) return std::nullopt;
    // Opened read-only and closed at once: only its size is looked at.
    const int descriptor = ::shm_open(("/" + objectName).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (descriptor < 0) return std::nullopt;
    struct stat status;
    const bool known = ::fstat(descriptor, &status) == 0;
    ::close(descriptor);
    if (!known) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform
