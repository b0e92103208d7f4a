#pragma once
// A ring of short-lived text copies: the monitor copies every text cell on each
// refresh tick without touching the heap. Nobody frees a pool string; when a
// copy would not fit, the ring starts again at its beginning and later copies
// overwrite the oldest ones. So a pool pointer stays readable for the life of
// the process, but its text is only the copied one until the ring wraps.
// Values that must outlive a refresh (initial values of rows, operands of
// statements) keep their own text (TypedText) instead of a pool pointer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "service/type_code.h"

namespace service {

inline constexpr std::size_t kStringPoolCapacity = 40'960'000;

// The value of a text type: at most n = code - 100 bytes of `text`, ending at
// its first NUL. With `unquote`, a leading and a trailing double quote are
// dropped first (one each; a lone quote is dropped once). Empty for a code
// that is no text type.
std::string TypedText(std::string_view text, TypeCode code, bool unquote);

class StringPool {
  public:
    explicit StringPool(std::size_t capacity = kStringPoolCapacity);

    // Copies `text` and a NUL; nullptr when the text cannot fit even into an
    // empty ring.
    char* Copy(std::string_view text);
    // Copies the value of a text type into n + 1 bytes (the text, NULs up to n
    // bytes, a NUL). nullptr when `code` is no text type (101 to 1124) or the
    // ring is too small for it.
    char* CopyTyped(std::string_view text, TypeCode code, bool unquote);

    std::size_t Capacity() const { return capacity_; }
    // Where the next copy starts unless it has to wrap.
    std::size_t Position() const { return position_; }

  private:
    // Reserves `size` bytes, wrapping to 0 when they do not fit at the end.
    char* Reserve(std::size_t size);

    std::size_t capacity_;
    std::size_t position_ = 0;
    std::unique_ptr<char[]> buffer_;  // taken on the first copy
};

// The process-wide pool (created on first use, never released).
StringPool& ProcessStringPool();

// Copies a NUL-terminated text into the process-wide pool.
char* PoolString(const char* text);
// Copies a text-type value into the process-wide pool. Without `unquote` at
// most n bytes of `text` are read, so a fixed field of n bytes without a NUL
// is fine; with `unquote` the text must be NUL-terminated. nullptr for a code
// that is no text type.
char* PoolTypedString(const char* text, TypeCode code, bool unquote);

}  // namespace service
