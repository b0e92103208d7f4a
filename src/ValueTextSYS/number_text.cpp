#include "ValueTextSYS/number_text.h"

#include <cstdio>

namespace valuetext {

BoundedRawText::BoundedRawText(const unsigned char* raw, std::size_t limit) : text_{} {
    const std::size_t bound = limit < kRawTextBound ? limit : kRawTextBound;
    for (std::size_t i = 0; i < bound && raw[i] != 0; ++i) {
        text_[i] = static_cast<char>(raw[i]);
    }
}

double ScanDouble(const unsigned char* raw) {
    const BoundedRawText text(raw);
    double number = 0.0;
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
