// The system conversion library with any type id, value and value bytes.

#include <cstddef>
#include <cstdint>

#include "value_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CheckConversion(ValueToTextSYS, 0, data, size);
    return 0;
}
