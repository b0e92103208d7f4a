#pragma once

// Named shared memories shared with the target system: POSIX shared-memory
// objects, opened when they exist and created (zero-filled) otherwise, so the
// console and the target system can start in either order.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Outcome of SharedMemory::Open.
enum class SharedMemoryResult {
    Opened,        // an existing object was mapped
    Created,       // this process created the object (its contents are zero)
    AlreadyOpen,   // the object is open already; close it first
    InvalidName,   // empty, or holds a '/', or cannot be converted
    InvalidSize,   // size 0
    TooSmall,      // an existing object is smaller than the requested size
    AddressTaken,  // the preferred address range is in use
    Failed,        // any other system failure (see errno of the failing call)
};

// System object name of a named memory or mutex: the CP932 name in UTF-8 with a leading "Global\"
// or "Local\" dropped, without the leading '/'; empty when the name cannot be used.
std::string KernelObjectName(const std::string& name);

// One mapped view of a named shared memory. Closing never removes the object.
class SharedMemory {
  public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Opens the memory called name (CP932), creating it when missing, and maps size bytes of it,
    // at preferredAddress when that is not 0. Pages are locked in memory when the system allows.
    SharedMemoryResult Open(const std::string& name, std::size_t size,
                            std::uintptr_t preferredAddress = 0);
    // Unmaps the view; the object stays for the other processes. Does nothing when closed.
    void Close();

    // True while a view is mapped.
    bool IsOpen() const { return view_ != nullptr; }
    // True when the last successful Open created the object.
    bool Created() const { return created_; }
    // Base of the mapped view, null while closed.
    void* View() const { return view_; }
    // Size of the mapped view in bytes, 0 while closed.
    std::size_t Size() const { return size_; }

    // Removes the named object from the system (for tests and tools); false when it was missing.
    static bool Remove(const std::string& name);

  private:
    void* view_ = nullptr;
    std::size_t size_ = 0;
    bool created_ = false;
};

}  // namespace platform
