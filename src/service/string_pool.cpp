/*
 * Copies texts into one ring buffer that is allocated on the first copy, and cuts text-type values
 * to their declared length. Copy and CopyTyped both take space through Reserve, which moves
 * position_ back to 0 when a request would run past the end, so later copies overwrite the oldest.
 * PoolString and PoolTypedString copy into one function-local static pool.
 */
#include "service/string_pool.h"

#include <cstring>

namespace service {
namespace {

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view Unquote(std::string_view text) {
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

std::string_view TypedView(std::string_view text, TypeCode code, bool unquote) {
    text = UpToNul(text);
    if (unquote) text = Unquote(text);
    // The cut comes after the NUL and quote handling: code 104 with "\"abcdef\"" and unquote gives
    // abcd, and a code that is no text type has length 0 and gives an empty view.
    return text.substr(0, static_cast<std::size_t>(TextTypeLength(code)));
}

}  // namespace

std::string TypedText(std::string_view text, TypeCode code, bool unquote) {
    return std::string(TypedView(text, code, unquote));
}

StringPool::StringPool(std::size_t capacity) : capacity_(capacity) {}

char* StringPool::Reserve(std::size_t size) {
    if (size > capacity_) return nullptr;
    // Left uninitialised: pages of the large ring are touched only as it fills.
    if (!buffer_) buffer_.reset(new char[capacity_]);
    // A request that ends exactly at the end does not wrap: with capacity 10, position 6 and size
    // 4 the entry is at 6 and position becomes 10, so the next request restarts at 0.
    if (position_ + size > capacity_) position_ = 0;
    char* entry = buffer_.get() + position_;
    position_ += size;
    return entry;
}

char* StringPool::Copy(std::string_view text) {
    char* entry = Reserve(text.size() + 1);
    if (entry == nullptr) return nullptr;
    std::memmove(entry, text.data(), text.size());
    entry[text.size()] = '\0';
    return entry;
}

char* StringPool::CopyTyped(std::string_view text, TypeCode code, bool unquote) {
    if (!IsTextType(code)) return nullptr;
    const std::size_t length = static_cast<std::size_t>(TextTypeLength(code));
    std::string_view value = TypedView(text, code, unquote);
    char* entry = Reserve(length + 1);
    if (entry == nullptr) return nullptr;
    // The source may be an earlier pool entry that the wrapped ring now overlaps.
    std::memmove(entry, value.data(), value.size());
    // Fills all n + 1 bytes: with code 105 and value "ab", the entry holds ab followed by four
    // NULs.
    std::memset(entry + value.size(), 0, length + 1 - value.size());
    return entry;
}

StringPool& ProcessStringPool() {
    static StringPool pool;
    return pool;
}

char* PoolString(const char* text) { return ProcessStringPool().Copy(text); }

char* PoolTypedString(const char* text, TypeCode code, bool unquote) {
    if (!IsTextType(code)) return nullptr;
    const std::size_t length = static_cast<std::size_t>(TextTypeLength(code));
    std::string_view source =
        unquote ? std::string_view(text) : std::string_view(text, strnlen(text, length));
    return ProcessStringPool().CopyTyped(source, code, unquote);
}

}  // namespace service
