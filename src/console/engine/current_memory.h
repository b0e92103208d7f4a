#pragma once
// The memory the console looks at: the view of the shared memory selected in
// the main window, its size and the byte order of its multi-byte values. One
// instance, owned by the application; the main window sets it, the monitor,
// the data display, the image dialogs and the sequence runner read it.

#include <cstdint>

#include "platform/memory_guard.h"

namespace console {

struct CurrentMemory {
    // Start of the mapped view; null while no memory is selected. The view
    // stays mapped until the main window is destroyed.
    std::uint8_t* CurrentMemoryBase = nullptr;
    // Size in bytes (the definition record's size).
    std::uint32_t CurrentMemorySize = 0;
    // 1: multi-byte values in the memory are big endian.
    int BigEndianFlag = 0;

    // Makes the view at `base` of `size` bytes the current memory (the byte order stays). A
    // view of a shared memory is watched by the memory guard; a plain buffer is never cut.
    void Select(void* base, std::uint32_t size) {
        CurrentMemoryBase = static_cast<std::uint8_t*>(base);
        CurrentMemorySize = size;
        CheckObjectSize();
    }

    // Starts a pass that reads or writes the memory. A target process may shrink a memory under
    // the console: until the object has grown again, the bytes of the view beyond its end count
    // as outside the memory. A view that a shrink cut is mapped again here, so bytes inside the
    // object show live values; a memory the target made anew under its name is followed here.
    void CheckObjectSize() {
        watch_ = platform::MemoryWatch(CurrentMemoryBase);
        usableSize_ =
            static_cast<std::uint32_t>(watch_.Usable(CurrentMemoryBase, CurrentMemorySize));
    }

    // Asked after each access of a pass: true when the memory was cut while it ran, so what it
    // read or wrote counts as outside the memory. The pass then goes on as from a fresh check.
    bool CutSinceCheck() {
        if (!watch_.Cut()) return false;
        CheckObjectSize();
        return true;
    }

    // Bytes of the view that may be touched now.
    std::uint32_t UsableSize() const { return usableSize_; }

    // True when `width` bytes at `offset` lie wholly inside the memory.
    bool Holds(std::uint64_t offset, std::uint64_t width) const {
        const std::uint64_t size = UsableSize();
        return CurrentMemoryBase != nullptr && offset <= size && width <= size - offset;
    }

  private:
    platform::MemoryWatch watch_{nullptr};
    std::uint32_t usableSize_ = 0;
};

}  // namespace console
