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

namespace platform {
namespace {

// More than the definition file can name, with room for the views tests and tools open.
constexpr std::size_t kCapacity = 1024;

// One registered view. The handler reads it at any moment, so every field is a lock-free atomic;
// `base` is published last and cleared first, so a non-zero base always comes with its length.
struct Entry {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> base{0};
    std::atomic<std::size_t> length{0};
    std::atomic<int> descriptor{-1};
    std::atomic<bool> locked{false};
    // Faults patched in this view, counted after each patch is in place.
    std::atomic<std::uint64_t> cuts{0};
    // The count when the view was last mapped from the object: any difference means zero pages
    // may stand in the view.
    std::atomic<std::uint64_t> cutsAtMap{0};
    // The lowest address zero pages stand at since the view was last mapped; none: the largest.
    std::atomic<std::uintptr_t> lowestCut{UINTPTR_MAX};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

std::array<Entry, kCapacity> entries;
std::atomic<std::size_t> pageSize{4096};

std::size_t PageRounded(std::size_t length) {
    const std::size_t page = pageSize.load(std::memory_order_relaxed);
    return (length + page - 1) / page * page;
}

// True when `address` lies in the pages of the view of `entry`; sets its base.
bool Holds(const Entry& entry, std::uintptr_t address, std::uintptr_t& base) {
    base = entry.base.load(std::memory_order_acquire);
    return base != 0 && address >= base &&
           address - base < PageRounded(entry.length.load(std::memory_order_relaxed));
}

// In the handler: zero pages from the page of `faultAddress` to the end of the view that holds
// it. Every page after the faulting one lies past the object's new end as well, and patching
// them at once spares a fault per page. False when no view holds the address or mapping fails.
bool PatchCutView(const void* faultAddress) {
    const auto address = reinterpret_cast<std::uintptr_t>(faultAddress);
    for (Entry& entry : entries) {
        std::uintptr_t base = 0;
        if (!Holds(entry, address, base)) continue;
        const std::uintptr_t page = address & ~(pageSize.load(std::memory_order_relaxed) - 1);
        const std::uintptr_t end = base + PageRounded(entry.length.load(std::memory_order_relaxed));
        void* patched = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ | PROT_WRITE,
                               MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (patched == MAP_FAILED) return false;
        std::uintptr_t lowest = entry.lowestCut.load(std::memory_order_relaxed);
        while (page < lowest && !entry.lowestCut.compare_exchange_weak(lowest, page)) {
        }
        entry.cuts.fetch_add(1, std::memory_order_release);
        return true;
    }
    return false;
}

extern "C" void OnBusError(int signalNumber, siginfo_t* info, void* /*context*/) {
    const int savedErrno = errno;
    // Only an access past the end of an object; a memory error or a SIGBUS sent by a process
    // stays what it was.
    if (info != nullptr && info->si_code == BUS_ADRERR && PatchCutView(info->si_addr)) {
        errno = savedErrno;
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    // Pending until the handler returns, then the default action ends the process; a fault would
    // also repeat on return.
    ::raise(signalNumber);
    errno = savedErrno;
}

// Maps the view of `entry` afresh from its object when it was cut since it was last mapped, and
// returns the count of cuts it is whole for (later cuts are new). False when mapping failed.
bool MapAgainIfCut(Entry& entry, std::uint64_t& cuts) {
    cuts = entry.cuts.load(std::memory_order_acquire);
    if (cuts == entry.cutsAtMap.load(std::memory_order_acquire)) return true;
    // Forgotten before the view is mapped again: a cut that comes while it is mapped counts.
    entry.lowestCut.store(UINTPTR_MAX, std::memory_order_release);
    const std::uintptr_t base = entry.base.load(std::memory_order_acquire);
    const std::size_t length = entry.length.load(std::memory_order_relaxed);
    void* view =
        ::mmap(reinterpret_cast<void*>(base), length, PROT_READ | PROT_WRITE,
               MAP_SHARED | MAP_FIXED, entry.descriptor.load(std::memory_order_relaxed), 0);
    if (view == MAP_FAILED) return false;
    if (entry.locked.load(std::memory_order_relaxed)) {
        (void)::mlock2(view, length, MLOCK_ONFAULT);
    }
    entry.cutsAtMap.store(cuts, std::memory_order_release);
    return true;
}

int EntryHolding(const void* address) {
    if (address == nullptr) return -1;
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    for (std::size_t i = 0; i < kCapacity; ++i) {
        std::uintptr_t base = 0;
        if (Holds(entries[i], wanted, base)) return static_cast<int>(i);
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
        ::sigaction(SIGBUS, &action, nullptr);
    });
}

namespace memory_guard {

int Register(void* base, std::size_t length, int descriptor, bool locked) {
    InstallMemoryGuard();
    for (std::size_t i = 0; i < kCapacity; ++i) {
        Entry& entry = entries[i];
        bool expected = false;
        if (!entry.used.compare_exchange_strong(expected, true)) continue;
        entry.length.store(length, std::memory_order_relaxed);
        entry.descriptor.store(descriptor, std::memory_order_relaxed);
        entry.locked.store(locked, std::memory_order_relaxed);
        entry.cutsAtMap.store(entry.cuts.load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
        entry.base.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void Unregister(int entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= kCapacity) return;
    Entry& registered = entries[static_cast<std::size_t>(entry)];
    registered.base.store(0, std::memory_order_release);
    registered.descriptor.store(-1, std::memory_order_relaxed);
    registered.used.store(false, std::memory_order_release);
}

}  // namespace memory_guard

MemoryWatch::MemoryWatch(const void* address) : entry_(EntryHolding(address)) {
    if (entry_ < 0) return;
    Entry& entry = entries[static_cast<std::size_t>(entry_)];
    base_ = entry.base.load(std::memory_order_acquire);
    mapped_ = MapAgainIfCut(entry, cutsAtStart_);
    struct stat status {};
    const int descriptor = entry.descriptor.load(std::memory_order_relaxed);
    if (::fstat(descriptor, &status) == 0 && status.st_size > 0) {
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

std::uint64_t MemoryWatch::Intact(const void* address, std::uint64_t size) const {
    const std::uint64_t usable = Usable(address, size);
    if (!Cut() || !mapped_) return usable;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t cut =
        entries[static_cast<std::size_t>(entry_)].lowestCut.load(std::memory_order_acquire);
    return cut <= start ? 0 : std::min<std::uint64_t>(usable, cut - start);
}

bool MemoryWatch::Cut() const {
    if (entry_ < 0) return false;
    return !mapped_ || entries[static_cast<std::size_t>(entry_)].cuts.load(
                           std::memory_order_acquire) != cutsAtStart_;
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
