// The site conversion library with any type id, value and value bytes.

#include <cstddef>
#include <cstdint>

#include "value_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CheckConversion(ValueToTextUSER, valuetext::kUserFirstTypeId, data, size);
    return 0;
}
