#pragma once

// Named shared memories shared with the target system: POSIX shared-memory
// objects, opened when they exist and created (zero-filled) otherwise, so the
// console and the target system can start in either order.
//
// A named memory lives as long as some process holds it (has it open or
// mapped), as the target system expects. POSIX objects outlive their
// processes, so this is emulated: closing the last view removes an object no
// live process holds any more, and opening treats an existing object that no
// live process holds as the leftover of an ended run, removes it and creates
// it afresh. Holders are found through /proc (see object_holders.h), so a
// process of another user that this one cannot inspect does not count.
// Only objects of the user this process runs as are removed: another user's
// object is theirs, held or not, also when this process is an administrator.
//
// A name and its object come apart here: a target may remove a memory and
// create it anew under the same name. A view follows its name (see Follow):
// it maps the object the name denotes now at the same address, so every
// pointer into the view stays valid and shows the new bytes.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Outcome of SharedMemory::Open.
enum class SharedMemoryResult {
    Opened,           // an existing object that a live process holds was mapped
    Created,          // this process created the object (its contents are zero)
    AlreadyOpen,      // the object is open already; close it first
    InvalidName,      // empty, or holds a '/', or cannot be converted
    InvalidSize,      // size 0
    TooSmall,         // an existing object is smaller than the requested size
    AddressTaken,     // the preferred address range is in use
    NotSharedMemory,  // something else has the name: a FIFO, socket, folder or link (left alone)
    Failed,           // any other system failure (see errno of the failing call)
};

// System object name of a named memory or mutex: the CP932 name in UTF-8 with a leading "Global\"
// or "Local\" dropped, without the leading '/'; empty when the name cannot be used.
std::string KernelObjectName(const std::string& name);

// How the name of a view's held object came to denote nothing this process may use.
enum class NameLoss {
    Removed,          // nothing has the name
    NotPermitted,     // an object this process may not open has it (another user's)
    NotSharedMemory,  // something that is no shared memory has it (a FIFO, a folder, a link)
};

// One mapped view of a named shared memory.
class SharedMemory {
  public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Opens the memory called name (CP932) and maps size bytes of it, at preferredAddress when
    // that is not 0. An object some live process holds, or one of another user, is opened as it
    // is, bytes and all (TooSmall when it is smaller than size; Failed, with errno EACCES, when
    // this process may not open it); a missing object, or one of this user that no live process
    // holds, is created afresh with exactly size zero bytes, its pages reserved (Failed, with
    // errno ENOSPC, on a full file system, EFBIG past the file-size limit while SIGXFSZ is
    // ignored). Pages of a created memory are locked as they are touched when the system allows.
    // The view is guarded (see memory_guard.h): a target that shrinks the object never ends this
    // process. A memory created here that cannot be sized or mapped is removed again. Anything
    // under the name that is no shared memory (a FIFO, socket, folder or link) gives
    // NotSharedMemory at once and is left where it is.
    SharedMemoryResult Open(const std::string& name, std::size_t size,
                            std::uintptr_t preferredAddress = 0);
    // Unmaps the view and removes the object when no live process (this one through another
    // view or descriptor included) holds it any more and this user owns it. The object is the
    // one the view holds (the one it followed last), never another that took the name since.
    // Does nothing when closed.
    void Close();

    // True while a view is mapped.
    bool IsOpen() const { return view_ != nullptr; }
    // True when the last successful Open created the object.
    bool Created() const { return created_; }
    // Base of the mapped view, null while closed.
    void* View() const { return view_; }
    // Size of the mapped view in bytes, 0 while closed. Another process may have shrunk the
    // object since: a MemoryWatch tells how much of the view it covers now.
    std::size_t Size() const { return size_; }

    // Makes the view show the object its name denotes now. When a target removed the memory
    // and made a new one under the name, that one is mapped at the same address in place of the
    // held one, and held instead; a new object smaller than the view bounds every access as a
    // cut does (a MemoryWatch tells), one larger shows the view's size of it. While the name
    // denotes nothing, or an object this process may not open, the held object stays. One look
    // at the name, a few system calls: callers ask once per pass, not per access (every
    // MemoryWatch of the view asks first). True when the view changed to another object. The
    // moment the name stops denoting an object this process may use, the name-loss listener is
    // told, once until the name denotes a usable object again.
    bool Follow();

    // Removes the named object from the system whoever holds it (for tests and tools); false
    // when it was missing.
    static bool Remove(const std::string& name);

    // For a process about to end while its window thread cannot come back to close its views
    // (callable from any thread): removes the name of each open view's object that this user
    // owns and no other process holds, as closing would at the end. The views stay mapped.
    static void RemoveNamesOfUnheldObjects();

  private:
    friend void FollowRecreatedMemory(const void* address);

    // Follow without telling the name-loss listener: a loss to tell is left in untoldLoss_, so
    // that it can be told once no lock is held any more (the listener may show a box).
    bool FollowName();
    void NoteNameLoss(int openError);
    // Tells the listener of a loss FollowName left, if any.
    void TellNameLoss();

    void* view_ = nullptr;
    std::size_t size_ = 0;
    bool created_ = false;
    // The object the view belongs to, so that closing removes that object and no other one
    // that took its name in the meantime.
    std::string objectPath_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // A descriptor of that object, kept while the view is mapped, for the guard to map the view
    // again after a cut and to tell the object's size.
    int descriptor_ = -1;
    int guardEntry_ = -1;
    // The name Open was given, and whether the listener has been told it denotes nothing usable.
    std::string name_;
    bool nameLost_ = false;
    std::optional<NameLoss> untoldLoss_;
};

// Told (on the thread of the access) when a view's name stops denoting an object this process
// may use; `name` is the name the view was opened with. The view keeps the object it holds.
using NameLossListener = void (*)(const std::string& name, NameLoss loss);
// Sets the one listener of the process; null tells nobody.
void SetNameLossListener(NameLossListener listener);

// Present size in bytes of the named memory `name` (CP932, as SharedMemory::Open takes it), for
// reports of a memory that cannot be attached; nothing when no object of that name exists, it is
// no shared memory (a FIFO there is never waited on) or it cannot be inspected.
std::optional<std::uint64_t> SharedMemoryObjectSize(const std::string& name);

// Makes the open view that holds `address` follow its name (see SharedMemory::Follow). Every
// MemoryWatch calls it as it begins, so every pass of reads or writes follows first. Memory that
// no open view holds (a plain buffer, a null pointer) is left alone.
void FollowRecreatedMemory(const void* address);

// Many memories opened or closed in a row on this thread (a whole definition file at start or
// end): while a batch exists, one look at the other processes serves them all, where single
// calls would look at every process once per memory. Opens learn from one look which objects
// other processes hold, and look afresh only at an object that seems to be left over. Closes
// remove their unheld objects when the batch ends, after one look at all holders. A batch made
// while another exists on the thread changes nothing.
class SharedMemoryBatch {
  public:
    SharedMemoryBatch();
    ~SharedMemoryBatch();
    SharedMemoryBatch(const SharedMemoryBatch&) = delete;
    SharedMemoryBatch& operator=(const SharedMemoryBatch&) = delete;

    // Removes now what the batch open on this thread has closed so far, for a process that exits
    // inside it (while its memories are being opened or closed) and so never reaches its end.
    static void RemoveClosedNow();

  private:
    bool outermost_ = false;
};

}  // namespace platform
