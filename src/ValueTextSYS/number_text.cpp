/*
 * Copies a bounded prefix of raw bytes into a terminated buffer and scans a floating-point number
 * from that copy with sscanf.
 */
#include "ValueTextSYS/number_text.h"

#include <cstdio>

namespace valuetext {

BoundedRawText::BoundedRawText(const unsigned char* raw, std::size_t limit) {
    const std::size_t bound = limit < kRawTextBound ? limit : kRawTextBound;
    std::size_t length = 0;
    for (; length < bound && raw[length] != 0; ++length) {
        text_[length] = static_cast<char>(raw[length]);
    }
    // text_ holds kRawTextBound + 1 chars, so the terminator at index bound always fits, even when
    // no zero byte came first.
    text_[length] = '\0';
}

double ScanDouble(const unsigned char* raw, std::size_t limit) {
    const BoundedRawText text(raw, limit);
    double number = 0.0;
    // When sscanf reads nothing, number keeps its initial 0.
    std::sscanf(text.Text(), "%lf", &number);
    return number;
}

float ScanFloat(const unsigned char* raw) {
    const BoundedRawText text(raw);
    float number = 0.0f;
    std::sscanf(text.Text(), "%f", &number);
    return number;
}

}  // namespace valuetext
