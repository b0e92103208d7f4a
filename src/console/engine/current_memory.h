#pragma once
// The memory the console looks at: the view of the shared memory selected in
// the main window, its size and the byte order of its multi-byte values. One
// instance, owned by the application; the main window sets it, the monitor,
// the data display, the image dialogs and the sequence runner read it.

#include <cstddef>
#include <cstdint>

namespace console {

struct CurrentMemory {
    // Start of the mapped view; null while no memory is selected. The view
    // stays mapped until the main window is destroyed.
    std::uint8_t* CurrentMemoryBase = nullptr;
    // Size in bytes (the definition record's size).
    std::uint32_t CurrentMemorySize = 0;
    // 1: multi-byte values in the memory are big endian.
    int BigEndianFlag = 0;

    // True when `width` bytes at `offset` lie wholly inside the memory.
    bool Holds(std::uint64_t offset, std::uint64_t width) const {
        return CurrentMemoryBase != nullptr && offset <= CurrentMemorySize &&
               width <= CurrentMemorySize - offset;
    }
};

}  // namespace console
