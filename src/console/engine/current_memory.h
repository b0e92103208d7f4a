#pragma once
// The memory the console looks at: the view of the shared memory selected in
// the main window, its size and the byte order of its multi-byte values. One
// instance, owned by the application; the main window sets it, the monitor,
// the data display, the image dialogs and the sequence runner read it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "service/shared_memory_object.h"

namespace console {

struct CurrentMemory {
    // Start of the mapped view; null while no memory is selected. The view
    // stays mapped until the main window is destroyed.
    std::uint8_t* CurrentMemoryBase = nullptr;
    // Size in bytes (the definition record's size).
    std::uint32_t CurrentMemorySize = 0;
    // 1: multi-byte values in the memory are big endian.
    int BigEndianFlag = 0;
    // The shared-memory object behind the view, asked for its present size by CheckObjectSize;
    // null for memory that cannot shrink (a plain buffer).
    const CSharedMem_Class* Object = nullptr;

    // Makes the view at `base` of `size` bytes the current memory (the byte order stays).
    void Select(void* base, std::uint32_t size, const CSharedMem_Class* object) {
        CurrentMemoryBase = static_cast<std::uint8_t*>(base);
        CurrentMemorySize = size;
        Object = object;
        CheckObjectSize();
    }

    // Asks the object how big it is now. A target process may shrink a memory under the
    // console, and touching the view beyond the object's end would end the console (SIGBUS):
    // until the object has grown again, those bytes count as outside the memory. Call it
    // before each pass that reads or writes the memory.
    void CheckObjectSize() {
        objectSize_ =
            Object != nullptr ? Object->ObjectSize() : std::numeric_limits<std::uint64_t>::max();
    }

    // Bytes of the view that may be touched now.
    std::uint32_t UsableSize() const {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(CurrentMemorySize, objectSize_));
    }

    // True when `width` bytes at `offset` lie wholly inside the memory.
    bool Holds(std::uint64_t offset, std::uint64_t width) const {
        const std::uint64_t size = UsableSize();
        return CurrentMemoryBase != nullptr && offset <= size && width <= size - offset;
    }

  private:
    std::uint64_t objectSize_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace console
