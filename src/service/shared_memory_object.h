#pragma once
// One named shared memory of the target system: the named memory, one view of
// it mapped into this process, and the memory's named mutex. The memory is
// opened when the target system has made it already and created otherwise, so
// the console and the target system can start in either order.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

class CSharedMem_Class {
  public:
    // Names longer than this many bytes are cut.
    static constexpr std::size_t kMaxNameLength = 259;

    // Copies the names (CP932); an empty mapping name becomes "DEFAULT_SHM", an empty mutex
    // name "DEFAULT_MTX". Nothing is opened yet.
    CSharedMem_Class(const std::string& mappingName, const std::string& mutexName,
                     std::uint32_t size);
    virtual ~CSharedMem_Class();
    CSharedMem_Class(const CSharedMem_Class&) = delete;
    CSharedMem_Class& operator=(const CSharedMem_Class&) = delete;

    // Maps the memory (opening it, or creating it zeroed when it is missing or a leftover of
    // this user that no live process holds; another user's object is used as it is) and opens
    // its mutex. `nameMode` is accepted for the definition
    // file's sake; both modes give the same system names here.
    // Returns the view base, or null (leaving nothing open) when the object is open already,
    // the size is 0, the memory cannot be opened or created, an existing memory is smaller
    // than the size, the preferred address is taken, or the mutex cannot be opened.
    virtual void* Open(int nameMode, std::uint32_t preferredAddress, int writable);
    // Unmaps the view and closes the mutex; 0, or -1 when not open. The memory stays while
    // another process (or another view in this one) holds it or another user owns it, and is
    // removed otherwise.
    virtual int Close();

    virtual int IsCreator() { return Creator; }
    virtual int SetCreator(int value) { return Creator = value; }
    virtual void SetReadOnly() { Writable = 0; }
    virtual void SetWritable() { Writable = 1; }

    // Copy operations. For the Read forms the source, for the Write forms the destination must
    // lie with its whole length inside the view and the memory object; otherwise (or when closed,
    // or an address is null) they return -1 and copy nothing. A copy during which a target cut
    // the memory returns -1 as well. The Locked forms hold the memory's mutex while
    // copying; Write also needs the object to be writable.
    virtual int ReadLocked(void* destination, const void* source, std::uint32_t length);
    virtual int WriteLocked(void* destination, const void* source, std::uint32_t length);
    virtual int Write(void* destination, const void* source, std::uint32_t length);
    virtual int Read(void* destination, const void* source, std::uint32_t length);

    // Maps the view (see Open); 1 when mapped, else 0. Sets the creator mark.
    int MapFile(int nameMode, std::uint32_t preferredAddress);

    // How the last MapFile went (for reports and tests).
    platform::SharedMemoryResult LastMapResult() const { return lastMapResult_; }

    const std::uint32_t Size;
    int Writable = 0;
    int IsOpen = 0;
    int IsClosed = 0;
    int Creator = 0;
    void* ViewBase = nullptr;
    void* ViewEnd = nullptr;
    const std::string MutexName;
    const std::string MappingName;

  private:
    bool InView(const void* address, std::uint32_t length) const;
    int CopyChecked(void* destination, const void* source, std::uint32_t length,
                    const void* viewSide, bool locked);
    void ReleaseAll();

    platform::SharedMemory mapping_;
    std::unique_ptr<platform::NamedMutex> mutexHolder_;
    platform::SharedMemoryResult lastMapResult_ = platform::SharedMemoryResult::Failed;
};
