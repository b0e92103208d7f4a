// Number texts at the start of a value's raw bytes. The interface passes no
// length, so every text is read through a copy of at most kRawTextBound bytes
// that ends at the first zero byte: nothing beyond that bound is ever read.
#pragma once

#include <cstddef>

#include "ValueText/ValueTextApi.h"

namespace valuetext {

class BoundedRawText {
  public:
    // Copies raw up to its first zero byte, at most limit bytes (limit is
    // clamped to kRawTextBound).
    explicit BoundedRawText(const unsigned char* raw, std::size_t limit = kRawTextBound);

    const char* Text() const { return text_; }

  private:
    char text_[kRawTextBound + 1];
};

// The number a "%lf" scan reads from the start of raw, within the first limit
// bytes (clamped to kRawTextBound); 0 when there is none.
double ScanDouble(const unsigned char* raw, std::size_t limit = kRawTextBound);

// The number a "%f" scan reads from the start of raw; 0 when there is none.
float ScanFloat(const unsigned char* raw);

}  // namespace valuetext
