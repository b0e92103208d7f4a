#include "platform/memory_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "platform/shared_memory.h"

namespace platform {
namespace {

// More than the definition file can name, with room for the views tests and tools open.
constexpr std::size_t kCapacity = 1024;
// Cuts of one view remembered with their place. A watch that lived through more of them takes
// the whole view as cut.
constexpr std::uint64_t kCutLog = 16;
// Marks a cut record that is being written.
constexpr std::uint64_t kRecordBusy = UINT64_MAX;

// One cut: which one it was in its view (the count of cuts before it) and the page from which
// zero pages stand (or from which a read of the system found no object).
struct CutRecord {
    std::atomic<std::uint64_t> number{kRecordBusy};
    std::atomic<std::uintptr_t> page{0};
};

// One registered view. The handler reads it at any moment, so every field is a lock-free atomic.
// `sequence` is odd while the view's fields change and grows by two with every registration and
// every release: fields read between two equal even values belong to one view.
struct Entry {
    std::atomic<bool> used{false};
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<std::uintptr_t> base{0};
    std::atomic<std::size_t> length{0};
    std::atomic<int> descriptor{-1};
    std::atomic<bool> locked{false};
    // Cuts of this slot's views, counted after each patch is in place; never reset, so a count
    // taken at any moment tells the cuts after it.
    std::atomic<std::uint64_t> cuts{0};
    // The count when the view was last mapped from the object: any difference means zero pages
    // may stand in the view.
    std::atomic<std::uint64_t> cutsAtMap{0};
    // Where the last cuts were, record n at n % kCutLog. Mapping the view again keeps them: a
    // watch begun before still has to learn what it read during its life.
    std::array<CutRecord, kCutLog> log;
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

std::array<Entry, kCapacity> entries;
std::atomic<std::size_t> pageSize{4096};
// What SIGBUS did before the guard: a fault outside every view goes on to it.
struct sigaction previousAction {};

std::size_t PageRounded(std::size_t length) {
    const std::size_t page = pageSize.load(std::memory_order_relaxed);
    return (length + page - 1) / page * page;
}

std::uintptr_t PageOf(std::uintptr_t address) {
    return address & ~(pageSize.load(std::memory_order_relaxed) - 1);
}

// The fields of one registration of a slot, read together.
struct View {
    std::uint64_t sequence = 0;
    std::uintptr_t base = 0;
    std::size_t length = 0;
    int descriptor = -1;
    bool locked = false;
};

// Reads the view registered in `entry`; false when there is none or it is changing. The handler
// may have interrupted the very thread that changes it, so it never waits for the change.
bool ReadView(const Entry& entry, View& view) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        view.sequence = entry.sequence.load(std::memory_order_acquire);
        if (view.sequence % 2 != 0) continue;
        view.base = entry.base.load(std::memory_order_relaxed);
        view.length = entry.length.load(std::memory_order_relaxed);
        view.descriptor = entry.descriptor.load(std::memory_order_relaxed);
        view.locked = entry.locked.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (entry.sequence.load(std::memory_order_relaxed) == view.sequence) {
            return view.base != 0;
        }
    }
    return false;
}

// True when `address` lies in the pages of `view`.
bool Holds(const View& view, std::uintptr_t address) {
    return address >= view.base && address - view.base < PageRounded(view.length);
}

// Counts a cut of the view registered as `sequence` in `entry`, from `page` on. A view released
// meanwhile is no longer the slot's: its cut is not counted against the next one.
void CountCut(Entry& entry, std::uint64_t sequence, std::uintptr_t page) {
    if (entry.sequence.load(std::memory_order_acquire) != sequence) return;
    const std::uint64_t number = entry.cuts.fetch_add(1, std::memory_order_acq_rel);
    CutRecord& record = entry.log[number % kCutLog];
    record.number.store(kRecordBusy, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    record.page.store(page, std::memory_order_relaxed);
    record.number.store(number, std::memory_order_release);
}

// In the handler: zero pages from the page of `faultAddress` to the end of the view that holds
// it. Every page after the faulting one lies past the object's new end as well, and patching
// them at once spares a fault per page. False when no view holds the address or mapping fails.
bool PatchCutView(const void* faultAddress) {
    const auto address = reinterpret_cast<std::uintptr_t>(faultAddress);
    for (Entry& entry : entries) {
        View view;
        if (!ReadView(entry, view) || !Holds(view, address)) continue;
        const std::uintptr_t page = PageOf(address);
        const std::uintptr_t end = view.base + PageRounded(view.length);
        void* patched = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ | PROT_WRITE,
                               MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (patched == MAP_FAILED) return false;
        CountCut(entry, view.sequence, page);
        return true;
    }
    return false;
}

void ResetToDefault(int signalNumber) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
}

// The default action for a fault: ends the process (with a core where the system writes one).
void EndByDefault(int signalNumber) {
    ResetToDefault(signalNumber);
    // Pending until the handler returns, then the default action ends the process; a fault would
    // also repeat on return.
    ::raise(signalNumber);
}

// A SIGBUS that is none of the guard's goes where it went before the guard was installed (a
// crash reporter, say); a handler installed to run once is reset as the system would have.
void PassOn(int signalNumber, siginfo_t* info, void* context) {
    const struct sigaction& previous = previousAction;
    if (previous.sa_handler == SIG_DFL) {
        EndByDefault(signalNumber);
        return;
    }
    if (previous.sa_handler == SIG_IGN) {
        // Ignoring a fault would repeat it for ever: the system ends the process in that case.
        if (info != nullptr && info->si_code > 0) EndByDefault(signalNumber);
        return;
    }
    if ((previous.sa_flags & SA_RESETHAND) != 0) ResetToDefault(signalNumber);
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signalNumber, info, context);
    } else {
        previous.sa_handler(signalNumber);
    }
}

extern "C" void OnBusError(int signalNumber, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // Only an access past the end of an object; a memory error or a SIGBUS sent by a process
    // stays what it was.
    if (info == nullptr || info->si_code != BUS_ADRERR || !PatchCutView(info->si_addr)) {
        PassOn(signalNumber, info, context);
    }
    errno = savedErrno;
}

// Maps the view afresh from its object when it was cut since it was last mapped, and returns the
// count of cuts it is whole for (later cuts are new). False when mapping failed.
bool MapAgainIfCut(Entry& entry, const View& view, std::uint64_t& cuts) {
    cuts = entry.cuts.load(std::memory_order_acquire);
    if (cuts == entry.cutsAtMap.load(std::memory_order_acquire)) return true;
    void* mapped = ::mmap(reinterpret_cast<void*>(view.base), view.length, PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_FIXED, view.descriptor, 0);
    if (mapped == MAP_FAILED) return false;
    if (view.locked) (void)::mlock2(mapped, view.length, MLOCK_ONFAULT);
    entry.cutsAtMap.store(cuts, std::memory_order_release);
    return true;
}

int EntryHolding(const void* address, View& view) {
    if (address == nullptr) return -1;
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    for (std::size_t i = 0; i < kCapacity; ++i) {
        if (ReadView(entries[i], view) && Holds(view, wanted)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

void InstallMemoryGuard() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0) pageSize.store(static_cast<std::size_t>(page));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // Its own stack where the thread has one; restarted calls, so that a patched fault never
        // makes an unrelated call fail with EINTR.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    });
}

namespace memory_guard {

int Register(void* base, std::size_t length, int descriptor, bool locked) {
    InstallMemoryGuard();
    for (std::size_t i = 0; i < kCapacity; ++i) {
        Entry& entry = entries[i];
        bool expected = false;
        if (!entry.used.compare_exchange_strong(expected, true)) continue;
        const std::uint64_t sequence = entry.sequence.load(std::memory_order_relaxed);
        entry.sequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        entry.length.store(length, std::memory_order_relaxed);
        entry.descriptor.store(descriptor, std::memory_order_relaxed);
        entry.locked.store(locked, std::memory_order_relaxed);
        entry.base.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_relaxed);
        // Taken anew, the slot starts whole: cuts of an earlier view lie before every watch of
        // this one and need no mapping again.
        entry.cutsAtMap.store(entry.cuts.load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
        entry.sequence.store(sequence + 2, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void Unregister(int entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= kCapacity) return;
    Entry& registered = entries[static_cast<std::size_t>(entry)];
    const std::uint64_t sequence = registered.sequence.load(std::memory_order_relaxed);
    registered.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    registered.base.store(0, std::memory_order_relaxed);
    registered.length.store(0, std::memory_order_relaxed);
    registered.descriptor.store(-1, std::memory_order_relaxed);
    registered.sequence.store(sequence + 2, std::memory_order_release);
    registered.used.store(false, std::memory_order_release);
}

bool CountKernelFault(const void* address) {
    View view;
    const int index = EntryHolding(address, view);
    if (index < 0) return false;
    CountCut(entries[static_cast<std::size_t>(index)], view.sequence,
             PageOf(reinterpret_cast<std::uintptr_t>(address)));
    return true;
}

}  // namespace memory_guard

MemoryWatch::MemoryWatch(const void* address) {
    // A memory a target made anew under its name is followed before anything is looked at, so no
    // pass of reads or writes can go to an object the name no longer denotes.
    FollowRecreatedMemory(address);
    View view;
    entry_ = EntryHolding(address, view);
    if (entry_ < 0) return;
    Entry& entry = entries[static_cast<std::size_t>(entry_)];
    registration_ = view.sequence;
    base_ = view.base;
    mapped_ = MapAgainIfCut(entry, view, cutsAtStart_);
    struct stat status {};
    if (::fstat(view.descriptor, &status) == 0 && status.st_size > 0) {
        objectSize_ = static_cast<std::uint64_t>(status.st_size);
    }
}

std::uint64_t MemoryWatch::Usable(const void* address, std::uint64_t size) const {
    if (entry_ < 0) return size;
    if (!mapped_) return 0;
    const std::uint64_t offset = reinterpret_cast<std::uintptr_t>(address) - base_;
    if (offset >= objectSize_) return 0;
    return objectSize_ - offset < size ? objectSize_ - offset : size;
}

bool MemoryWatch::Released() const {
    return entries[static_cast<std::size_t>(entry_)].sequence.load(std::memory_order_acquire) !=
           registration_;
}

std::uintptr_t MemoryWatch::LowestCut() const {
    const Entry& entry = entries[static_cast<std::size_t>(entry_)];
    const std::uint64_t cuts = entry.cuts.load(std::memory_order_acquire);
    // Cuts no longer in the log, or a view released meanwhile: nothing read can be vouched for.
    if (cuts - cutsAtStart_ > kCutLog || Released()) return base_;
    std::uintptr_t lowest = UINTPTR_MAX;
    for (std::uint64_t number = cutsAtStart_; number < cuts; ++number) {
        const CutRecord& record = entry.log[number % kCutLog];
        const std::uint64_t before = record.number.load(std::memory_order_acquire);
        const std::uintptr_t page = record.page.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // A record still being written, or already overwritten by a later cut.
        if (before != number || record.number.load(std::memory_order_relaxed) != number) {
            return base_;
        }
        lowest = std::min(lowest, page);
    }
    return lowest;
}

std::uint64_t MemoryWatch::Intact(const void* address, std::uint64_t size) const {
    const std::uint64_t usable = Usable(address, size);
    if (!Cut() || !mapped_) return usable;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t cut = LowestCut();
    return cut <= start ? 0 : std::min<std::uint64_t>(usable, cut - start);
}

bool MemoryWatch::Cut() const {
    if (entry_ < 0) return false;
    return !mapped_ || Released() ||
           entries[static_cast<std::size_t>(entry_)].cuts.load(std::memory_order_acquire) !=
               cutsAtStart_;
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own SIGBUS handling would report a cut view as a crash: it leaves SIGBUS to the
// guard. Options given in ASAN_OPTIONS still win.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "handle_sigbus=0:allow_user_segv_handler=1";
}
#endif
