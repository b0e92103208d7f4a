#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/memory_guard.h"
#include "platform/object_holders.h"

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

// What a batch on this thread shares between its opens and closes.
struct BatchState {
    // Objects other processes held when the batch first asked; learnt once, trusted only to
    // say "held" (an object this look missed is looked at afresh before it is removed).
    std::optional<std::set<FileObjectId>> heldByOthers;
    dev_t heldDevice = 0;
    // Objects whose last view here was closed, removed when the batch ends unless held.
    std::vector<std::pair<std::string, FileObjectId>> closed;
};

thread_local BatchState* currentBatch = nullptr;

// The open views by base address, for readers that know a memory only by a pointer into its
// view. Never destroyed: a view that lives in a static object may close after exit began.
struct OpenViews {
    std::mutex lock;
    std::map<std::uintptr_t, SharedMemory*> byBase;
};

OpenViews& TheOpenViews() {
    static auto* views = new OpenViews;
    return *views;
}

std::atomic<NameLossListener>& TheNameLossListener() {
    static std::atomic<NameLossListener> listener{nullptr};
    return listener;
}

void TellListener(const std::string& name, NameLoss loss) {
    if (const NameLossListener listener = TheNameLossListener().load()) {
        listener(name, loss);
    }
}

// errno of OpenNamedObject for an object under the name that is no shared memory (a FIFO, a
// socket, a folder): Linux has no number of its own for "not a regular file".
constexpr int kNotSharedMemory = EMEDIUMTYPE;

// Opens the object under a memory's name (flags among O_RDONLY, O_RDWR, O_CREAT, O_EXCL) as a
// shared memory or not at all. Anyone may create files in /dev/shm: the open never waits (a
// FIFO would wait for its other end) and never follows a link, and what it opened that is not a
// regular file is closed again with errno kNotSharedMemory. -1 with errno on failure.
int OpenNamedObject(const std::string& objectPath, int flags, mode_t mode = 0) {
    const int fd =
        ::shm_open(objectPath.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        // The system library reports a folder under the name as an invalid name.
        const int error = errno;
        struct stat status {};
        const bool other = error == EINVAL &&
                           ::fstatat(AT_FDCWD, ("/dev/shm" + objectPath).c_str(), &status,
                                     AT_SYMLINK_NOFOLLOW) == 0 &&
                           !S_ISREG(status.st_mode);
        errno = other ? kNotSharedMemory : error;
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = kNotSharedMemory;
        return -1;
    }
    // A memory's descriptor is used for mapping and sizing only; it carries no wait either way.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// True for the errors of OpenNamedObject that mean "something under the name that is no shared
// memory": a link (not followed), a folder, a socket or FIFO, a device.
bool IsNotSharedMemoryError(int error) {
    return error == kNotSharedMemory || error == ELOOP || error == EISDIR || error == ENXIO ||
           error == ENODEV;
}

// True when another process, or this one other than through the descriptor fd, holds the object.
bool HeldBesides(FileObjectId object, int fd) {
    if (currentBatch != nullptr) {
        BatchState& batch = *currentBatch;
        if (!batch.heldByOthers || batch.heldDevice != object.device) {
            batch.heldByOthers = HeldObjects(object.device, HolderScope::OtherProcesses);
            batch.heldDevice = object.device;
        }
        if (batch.heldByOthers && batch.heldByOthers->count(object) != 0) {
            return true;
        }
    }
    return IsHeld(object, HolderScope::AllProcesses, fd);
}

// An object under a memory's name as fstat tells it: which one it is, and whether the user this
// process runs as owns it.
struct NamedObject {
    FileObjectId id;
    bool ownedHere = false;
};

std::optional<NamedObject> InspectObject(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return NamedObject{FileObjectId{status.st_dev, status.st_ino}, status.st_uid == ::geteuid()};
}

// Removes the object at objectPath when it is still that object and this user owns it: another
// user's object is theirs, also for an administrator, whom the sticky bit of /dev/shm does not
// stop. Another process may open the name between the look at the holders and the removal; it
// then holds an object that later openers no longer find. The window lasts one look through
// /proc, and targets open their memories when they start, seldom in the instant a console ends.
void RemoveIfStill(const std::string& objectPath, FileObjectId object,
                   const std::optional<std::set<FileObjectId>>& held) {
    const int fd = OpenNamedObject(objectPath, O_RDONLY);
    if (fd < 0) {
        return;  // removed already, or the name holds something else now: never removed here
    }
    const std::optional<NamedObject> named = InspectObject(fd);
    if (named && named->id == object && named->ownedHere &&
        (held ? held->count(object) == 0 : !IsHeld(object, HolderScope::AllProcesses, fd))) {
        ::shm_unlink(objectPath.c_str());
    }
    ::close(fd);
}

// Removes the object at objectPath when it is still that object and nobody holds it any more;
// in a batch, when the batch ends.
void RemoveIfUnheld(const std::string& objectPath, FileObjectId object) {
    if (currentBatch != nullptr) {
        currentBatch->closed.emplace_back(objectPath, object);
        return;
    }
    RemoveIfStill(objectPath, object, std::nullopt);
}

// Opens the object as one that a live process holds, or creates it afresh with O_EXCL when it
// is missing or a leftover that nobody holds; sets created and object accordingly.
int OpenOrCreate(const std::string& objectPath, bool& created, FileObjectId& object) {
    created = false;
    for (;;) {
        int fd = OpenNamedObject(objectPath, O_RDWR);
        if (fd >= 0) {
            const std::optional<NamedObject> found = InspectObject(fd);
            if (!found) {
                ::close(fd);
                return -1;
            }
            object = found->id;
            // Another user's object is theirs whether anyone holds it or not: used as it is,
            // never removed or zeroed. One of this user's that nobody holds was left behind by
            // a run that ended: its size and bytes belong to nobody. As in RemoveIfStill, a
            // process opening the name right now may be cut off.
            if (!found->ownedHere || HeldBesides(object, fd) ||
                ::shm_unlink(objectPath.c_str()) != 0) {
                return fd;
            }
            ::close(fd);
            continue;
        }
        if (errno != ENOENT) {
            return -1;
        }
        fd = OpenNamedObject(objectPath, O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            const std::optional<FileObjectId> made = FileObjectOf(fd);
            if (!made) {
                ::close(fd);
                ::shm_unlink(objectPath.c_str());
                return -1;
            }
            object = *made;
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
    if (error == EINVAL || error == ENAMETOOLONG) {
        return SharedMemoryResult::InvalidName;
    }
    return IsNotSharedMemoryError(error) ? SharedMemoryResult::NotSharedMemory
                                         : SharedMemoryResult::Failed;
}

// Gives up a descriptor of an object this process failed to size or map; an object it created is
// removed again unless another process took it up meanwhile. errno stays that of the failure.
void Abandon(int fd, bool created, const std::string& objectPath, FileObjectId object) {
    const int failure = errno;
    ::close(fd);
    if (created) {
        RemoveIfUnheld(objectPath, object);
    }
    errno = failure;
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
    FileObjectId object;
    int fd = OpenOrCreate(objectPath, created, object);
    if (fd < 0) {
        return ResultOfOpenError(errno);
    }
    if (created) {
        // A new object is zero-filled by the kernel when it is sized. Its pages are reserved
        // now: on a full file system that is a failure to create, where an unreserved object
        // would end the process at its first touch of a page that cannot be had.
        // A size past the file-size limit fails with EFBIG (the console ignores SIGXFSZ).
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            Abandon(fd, created, objectPath, object);
            return SharedMemoryResult::Failed;
        }
        const int reserveError = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (reserveError != 0) {
            errno = reserveError;
            Abandon(fd, created, objectPath, object);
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
    if (view == MAP_FAILED) {
        const int mapError = errno;
        Abandon(fd, created, objectPath, object);
        return mapError == EEXIST ? SharedMemoryResult::AddressTaken : SharedMemoryResult::Failed;
    }
    if (preferredAddress != 0 && view != wanted) {
        // Kernels without MAP_FIXED_NOREPLACE treat the address as a mere hint.
        ::munmap(view, size);
        Abandon(fd, created, objectPath, object);
        return SharedMemoryResult::AddressTaken;
    }
    // Keeping the pages resident is welcome but not required, and locking them as they are
    // touched commits none at once. A memory another process made is that process's to lock.
    const bool locked = created && ::mlock2(view, size, MLOCK_ONFAULT) == 0;
    const int guardEntry = memory_guard::Register(view, size, fd, locked);
    if (guardEntry < 0) {
        // A view the guard does not cover could end the process whenever a target shrinks it.
        ::munmap(view, size);
        Abandon(fd, created, objectPath, object);
        return SharedMemoryResult::Failed;
    }
    view_ = view;
    size_ = size;
    created_ = created;
    name_ = name;
    nameLost_ = false;
    objectPath_ = objectPath;
    device_ = object.device;
    inode_ = object.inode;
    descriptor_ = fd;
    guardEntry_ = guardEntry;
    {
        OpenViews& views = TheOpenViews();
        const std::lock_guard<std::mutex> hold(views.lock);
        views.byBase[reinterpret_cast<std::uintptr_t>(view_)] = this;
    }
    return created ? SharedMemoryResult::Created : SharedMemoryResult::Opened;
}

void SharedMemory::RemoveNamesOfUnheldObjects() {
    std::vector<std::pair<std::string, FileObjectId>> objects;
    {
        OpenViews& views = TheOpenViews();
        const std::lock_guard<std::mutex> hold(views.lock);
        for (const auto& [base, view] : views.byBase) {
            objects.emplace_back(view->objectPath_, FileObjectId{view->device_, view->inode_});
        }
    }
    std::map<dev_t, std::optional<std::set<FileObjectId>>> heldByOthers;
    for (const auto& [objectPath, object] : objects) {
        if (heldByOthers.count(object.device) == 0) {
            heldByOthers[object.device] = HeldObjects(object.device, HolderScope::OtherProcesses);
        }
        const std::optional<std::set<FileObjectId>>& held = heldByOthers[object.device];
        // Not knowing who holds it must not destroy a live object.
        if (held) RemoveIfStill(objectPath, object, held);
    }
}

void SharedMemory::Close() {
    if (view_ == nullptr) {
        return;
    }
    {
        OpenViews& views = TheOpenViews();
        const std::lock_guard<std::mutex> hold(views.lock);
        views.byBase.erase(reinterpret_cast<std::uintptr_t>(view_));
    }
    // Out of the guard before the range can be mapped to anything else. Unmapped before the look
    // at the holders, so that only the other holders, this process's other views among them,
    // keep the object.
    memory_guard::Unregister(guardEntry_);
    guardEntry_ = -1;
    ::munmap(view_, size_);
    ::close(descriptor_);
    descriptor_ = -1;
    view_ = nullptr;
    size_ = 0;
    RemoveIfUnheld(objectPath_, FileObjectId{device_, inode_});
}

bool SharedMemory::Follow() {
    const bool changed = FollowName();
    TellNameLoss();
    return changed;
}

bool SharedMemory::FollowName() {
    if (view_ == nullptr) {
        return false;
    }
    // Mostly the name still denotes the object held: one look at the file the system keeps the
    // object as tells so. Anything else (another object, none, or a system that keeps its
    // objects elsewhere) is asked of the name itself.
    const std::string file = "/dev/shm" + objectPath_;
    struct stat status {};
    if (::fstatat(AT_FDCWD, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        status.st_dev == device_ && status.st_ino == inode_) {
        nameLost_ = false;
        return false;
    }
    const int fd = OpenNamedObject(objectPath_, O_RDWR);
    if (fd < 0) {
        // Nothing under the name that this process may map: the held object stays.
        NoteNameLoss(errno);
        return false;
    }
    // The descriptor and its identity belong together even when the name changes hands again
    // meanwhile: the object mapped is the one compared.
    const std::optional<FileObjectId> named = FileObjectOf(fd);
    if (!named || *named == FileObjectId{device_, inode_}) {
        ::close(fd);
        if (named) {
            nameLost_ = false;  // the name denotes the object held again
        }
        return false;
    }
    // Guarded before it is mapped: a new object smaller than the view, or one not sized yet,
    // is a cut at its end from the first access on. The memory of another process is that
    // process's to lock.
    const int guardEntry = memory_guard::Register(view_, size_, fd, false);
    if (guardEntry < 0) {
        ::close(fd);
        return false;
    }
    // In place of the held object's pages, atomically, at the same address.
    if (::mmap(view_, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
        memory_guard::Unregister(guardEntry);
        ::close(fd);
        // A failed fixed mapping may have taken the old pages away already.
        (void)::mmap(view_, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, descriptor_, 0);
        return false;
    }
    // The held object had no name any more: it goes when its last holder lets go, as on closing.
    memory_guard::Unregister(guardEntry_);
    ::close(descriptor_);
    guardEntry_ = guardEntry;
    descriptor_ = fd;
    device_ = named->device;
    inode_ = named->inode;
    nameLost_ = false;
    return true;
}

void SharedMemory::NoteNameLoss(int openError) {
    NameLoss loss = NameLoss::Removed;
    if (openError == EACCES || openError == EPERM) {
        loss = NameLoss::NotPermitted;
    } else if (IsNotSharedMemoryError(openError)) {
        loss = NameLoss::NotSharedMemory;
    } else if (openError != ENOENT) {
        return;  // a passing want of the system (descriptors, memory), not a loss of the name
    }
    if (nameLost_) {
        return;
    }
    nameLost_ = true;
    untoldLoss_ = loss;
}

void SharedMemory::TellNameLoss() {
    if (const std::optional<NameLoss> loss = std::exchange(untoldLoss_, std::nullopt)) {
        TellListener(name_, *loss);
    }
}

void SetNameLossListener(NameLossListener listener) { TheNameLossListener().store(listener); }

void FollowRecreatedMemory(const void* address) {
    if (address == nullptr) {
        return;
    }
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    OpenViews& views = TheOpenViews();
    std::string lostName;
    std::optional<NameLoss> loss;
    {
        // Held through the follow, so that no other thread closes the view meanwhile.
        const std::lock_guard<std::mutex> hold(views.lock);
        auto after = views.byBase.upper_bound(wanted);
        if (after == views.byBase.begin()) {
            return;
        }
        SharedMemory& view = *std::prev(after)->second;
        if (wanted - std::prev(after)->first >= view.Size()) {
            return;
        }
        view.FollowName();
        loss = std::exchange(view.untoldLoss_, std::nullopt);
        if (loss) {
            lostName = view.name_;
        }
    }
    // Told without the lock: a listener that shows a box runs the event loop, whose next access
    // to a memory would ask for the lock again.
    if (loss) {
        TellListener(lostName, *loss);
    }
}

std::optional<std::uint64_t> SharedMemoryObjectSize(const std::string& name) {
    const std::string objectName = KernelObjectName(name);
    if (objectName.empty()) return std::nullopt;
    // Opened read-only and closed at once: only its size is looked at.
    const int descriptor = OpenNamedObject("/" + objectName, O_RDONLY);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    const bool known = ::fstat(descriptor, &status) == 0;
    ::close(descriptor);
    if (!known) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

bool SharedMemory::Remove(const std::string& name) {
    std::string objectName = KernelObjectName(name);
    return !objectName.empty() && ::shm_unlink(("/" + objectName).c_str()) == 0;
}

SharedMemoryBatch::SharedMemoryBatch() {
    if (currentBatch == nullptr) {
        currentBatch = new BatchState;
        outermost_ = true;
    }
}

namespace {

// One look at every holder, this process included, right before the removals.
void RemoveClosed(const std::vector<std::pair<std::string, FileObjectId>>& closed) {
    std::optional<std::set<FileObjectId>> held;
    dev_t heldDevice = 0;
    for (const auto& [objectPath, object] : closed) {
        if (!held || heldDevice != object.device) {
            held = HeldObjects(object.device, HolderScope::AllProcesses);
            heldDevice = object.device;
        }
        RemoveIfStill(objectPath, object, held);
    }
}

}  // namespace

SharedMemoryBatch::~SharedMemoryBatch() {
    if (!outermost_) {
        return;
    }
    const std::unique_ptr<BatchState> batch(currentBatch);
    currentBatch = nullptr;
    RemoveClosed(batch->closed);
}

void SharedMemoryBatch::RemoveClosedNow() {
    if (currentBatch == nullptr) {
        return;
    }
    std::vector<std::pair<std::string, FileObjectId>> closed;
    closed.swap(currentBatch->closed);
    RemoveClosed(closed);
}

}  // namespace platform
