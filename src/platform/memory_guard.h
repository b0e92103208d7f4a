#pragma once

// The guard over the shared memories this process maps. A target process may
// shrink or truncate a memory at any time; touching a page of a view beyond
// the object's new end raises SIGBUS, whose default ends the process. One
// process-wide handler covers every registered view: a fault inside one maps
// zero pages over the rest of that view (an object shrinks from its end), counts
// a cut of that view and returns, so the read sees zeros and a write lands in a
// page nobody reads. Callers watch the count around an access and turn a cut
// into their own address error; the next watch maps the view again, so bytes
// within the object show live values once it has grown back. A fault anywhere
// else goes on to the handler installed before the guard, or ends the process
// as before.
//
// The system itself reading into or writing from a view past the object's end
// (pread, write) raises no signal but fails with EFAULT: the caller counts that
// as a cut too (CountKernelFault).

#include <cstddef>
#include <cstdint>

namespace platform {

// Installs the SIGBUS handler, keeping the one it replaces for the faults outside every view;
// later calls do nothing.
void InstallMemoryGuard();

// The registry of guarded views (SharedMemory registers the views it maps).
namespace memory_guard {

// Registers the view [base, base + length) of the object open on `descriptor`, mapped from its
// start, shared and writable; `locked` views are locked again (as their pages are touched)
// whenever they are mapped again. Installs the guard. Returns the view's entry, or -1 when the
// registry is full.
int Register(void* base, std::size_t length, int descriptor, bool locked);
// Forgets the entry (before its view is unmapped). Does nothing for -1. A slot taken again
// starts without cuts: no watch of the new view sees those of the old one.
void Unregister(int entry);

// A read or write that the system made for this process at `address`, inside a guarded view,
// failed with EFAULT: the object ended before it. Counts a cut of that view from the page of
// `address` on, as a fault there would have (nothing is patched: the system wrote nothing past
// the object's end). False when no guarded view holds the address.
bool CountKernelFault(const void* address);

}  // namespace memory_guard

// One access, or one pass of accesses, to memory that may be a guarded view: made before the
// access, asked after it. A view whose name a target gave to a new object follows it first (see
// SharedMemory::Follow), a view cut earlier is mapped again, and the object's present size is
// taken. Memory the guard does not know (a plain buffer, a null pointer) is never cut and has
// no size limit.
class MemoryWatch {
  public:
    explicit MemoryWatch(const void* address);

    // How many of the `size` bytes from `address` (inside the watched view) lie inside the object
    // as the watch began: `size`, or fewer when the object is smaller; 0 when a cut view could not
    // be mapped again.
    std::uint64_t Usable(const void* address, std::uint64_t size) const;
    // True when the view was cut since the watch began, whoever watched it meanwhile (or it was
    // released): bytes read since may be zeros that were never in the memory, and bytes written
    // may be lost.
    bool Cut() const;
    // After a cut, how many of the `size` bytes from `address` still lay in pages of the object
    // (those before the lowest cut since the watch began): what was read of them since was in
    // the memory. Without a cut, as Usable.
    std::uint64_t Intact(const void* address, std::uint64_t size) const;

  private:
    bool Released() const;
    // The lowest page cut since the watch began; the view's base when that is no longer known.
    std::uintptr_t LowestCut() const;

    int entry_ = -1;
    std::uint64_t registration_ = 0;
    std::uintptr_t base_ = 0;
    std::uint64_t cutsAtStart_ = 0;
    std::uint64_t objectSize_ = 0;
    bool mapped_ = true;
};

}  // namespace platform
