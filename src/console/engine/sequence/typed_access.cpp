/*
 * Reads, writes and compares typed values in a byte span. FamilyOf sorts a type code into a family
 * that fixes the width and the decoding. The public entry points guard the span with a MemoryWatch
 * and trim it to its usable part. The held-value helpers then make the bounds check and do the
 * actual load or store. CompareTypedValue builds on ReadTypedValue and masks the number it reads
 * according to the family.
 */
#include "console/engine/sequence/typed_access.h"

#include <bit>
#include <cstring>

#include "platform/memory_guard.h"
#include "service/string_pool.h"

namespace console::sequence {
namespace {

using service::TypeCode;

// The decoding a type code selects; None means no access is possible, and such an access ends in
// TypeError once its first byte is in bounds.
enum class Family { None, Byte, Word, Long, Bit, Text };

bool InRange(TypeCode code, TypeCode first, TypeCode last) { return code >= first && code <= last; }

Family FamilyOf(TypeCode code) {
    if (code == service::kByteType || InRange(code, 10000, 10999) || InRange(code, 22000, 22999))
        return Family::Byte;
    if (code == service::kWordType || InRange(code, 11000, 11999) || InRange(code, 23000, 23999))
        return Family::Word;
    if (code == service::kLongType || InRange(code, 12000, 12999) || InRange(code, 24000, 25999))
        return Family::Long;
    if (InRange(code, service::kFirstBitType, service::kLastBitType) || InRange(code, 2000, 9999) ||
        InRange(code, 13000, 21999))
        return Family::Bit;
    if (service::IsTextType(code)) return Family::Text;
    return Family::None;
}

// The mask of a bit code: D0-D7, PD (bit + 2) * 1000 + t, TD (bit + 13) * 1000 + t.
std::uint8_t BitMask(TypeCode code) {
    // Worked values: code 5000 gives (5000 - 2000) / 1000 = 3, mask 0x08; code 15042 gives 2042 /
    // 1000 = 2, mask 0x04.
    int bit = 0;
    if (code <= service::kLastBitType)
        bit = code - service::kFirstBitType;
    else if (code < 10000)
        bit = (code - 2000) / 1000;
    else
        bit = (code - 13000) / 1000;
    return static_cast<std::uint8_t>(1u << bit);
}

// The offset check every access makes first: all `width` bytes inside the memory.
bool Fits(std::size_t size, std::uint32_t offset, std::uint32_t width) {
    // The test is written as width <= size - offset after offset < size, so the subtraction cannot
    // wrap; for example, size 4, offset 3 and width 2 fail because 2 > 1.
    return offset < size && width <= size - offset;
}

template <typename T>
T SwapIf(T value, bool bigEndian) {
    // Only big-endian memory read on a little-endian host is swapped; a 32-bit 0x11223344 becomes
    // 0x44332211.
    if (!bigEndian || std::endian::native == std::endian::big) return value;
    if constexpr (sizeof(T) == 2)
        return static_cast<T>((value >> 8) | (value << 8));
    else
        return static_cast<T>((value >> 24) | ((value >> 8) & 0xFF00u) |
                              ((value << 8) & 0xFF0000u) | (value << 24));
}

template <typename T>
T Load(const std::uint8_t* at, bool bigEndian) {
    T value;
    // memcpy reads the bytes without needing `at` to be aligned for T.
    std::memcpy(&value, at, sizeof value);
    return SwapIf(value, bigEndian);
}

template <typename T>
void Store(std::uint8_t* at, T value, bool bigEndian) {
    value = SwapIf(value, bigEndian);
    std::memcpy(at, &value, sizeof value);
}

// The bytes of `memory` that lie inside its object as the watch began: a target may have shrunk
// it.
template <typename Byte>
std::span<Byte> UsablePart(const platform::MemoryWatch& watch, std::span<Byte> memory) {
    // The span is cut to the count that Usable gives, so the later Fits check also rejects bytes
    // beyond that point.
    return memory.first(static_cast<std::size_t>(watch.Usable(memory.data(), memory.size())));
}

AccessResult ReadHeldValue(std::span<const std::uint8_t> memory, std::uint32_t offset,
                           TypeCode code, bool bigEndian, TypedValue& value);
AccessResult WriteHeldValue(std::span<std::uint8_t> memory, std::uint32_t offset, TypeCode code,
                            bool bigEndian, std::uint32_t number, std::string_view text);

}  // namespace

// A value read or written while a target cut the memory counts as outside it: it may be zeros
// that were never there, or lost.
AccessResult ReadTypedValue(std::span<const std::uint8_t> memory, std::uint32_t offset,
                            TypeCode code, bool bigEndian, TypedValue& value) {
    // The watch is set up before the access so that Cut can report afterwards whether the memory
    // was cut meanwhile; only a Done result is turned into AddressError, and other failures keep
    // their kind.
    const platform::MemoryWatch watch(memory.data());
    const AccessResult result =
        ReadHeldValue(UsablePart(watch, memory), offset, code, bigEndian, value);
    return result == AccessResult::Done && watch.Cut() ? AccessResult::AddressError : result;
}

AccessResult WriteTypedValue(std::span<std::uint8_t> memory, std::uint32_t offset, TypeCode code,
                             bool bigEndian, std::uint32_t number, std::string_view text) {
    // Same guard as ReadTypedValue, applied around the store.
    const platform::MemoryWatch watch(memory.data());
    const AccessResult result =
        WriteHeldValue(UsablePart(watch, memory), offset, code, bigEndian, number, text);
    return result == AccessResult::Done && watch.Cut() ? AccessResult::AddressError : result;
}

// Text width comes from TextTypeLength; a code of family None returns 0.
std::uint32_t AccessWidth(TypeCode code) {
    switch (FamilyOf(code)) {
        case Family::Byte:
        case Family::Bit:
            return 1;
        case Family::Word:
            return 2;
        case Family::Long:
            return 4;
        case Family::Text:
            return static_cast<std::uint32_t>(service::TextTypeLength(code));
        case Family::None:
            break;
    }
    return 0;
}

namespace {

AccessResult ReadHeldValue(std::span<const std::uint8_t> memory, std::uint32_t offset,
                           TypeCode code, bool bigEndian, TypedValue& value) {
    const Family family = FamilyOf(code);
    // An unknown type is an address error when its first byte lies outside, as for any type.
    if (!Fits(memory.size(), offset, family == Family::None ? 1 : AccessWidth(code)))
        return AccessResult::AddressError;
    const std::uint8_t* at = memory.data() + offset;
    switch (family) {
        case Family::Byte:
            // The byte is taken as signed and widened, so 0xFF reads as 0xFFFFFFFF.
            value.Number = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(static_cast<std::int8_t>(*at)));
            return AccessResult::Done;
        case Family::Word:
            // The word is sign-extended like a byte: 0x8000 reads as 0xFFFF8000.
            value.Number = static_cast<std::uint32_t>(static_cast<std::int32_t>(
                static_cast<std::int16_t>(Load<std::uint16_t>(at, bigEndian))));
            return AccessResult::Done;
        case Family::Long:
            value.Number = Load<std::uint32_t>(at, bigEndian);
            return AccessResult::Done;
        case Family::Bit:
            // Only the masked bit is tested; the other bits of the byte do not matter.
            value.Number = (*at & BitMask(code)) != 0 ? 1 : 0;
            return AccessResult::Done;
        case Family::Text:
            value.Text = service::TypedText(
                std::string_view(reinterpret_cast<const char*>(at), AccessWidth(code)), code,
                false);
            return AccessResult::Done;
        case Family::None:
            break;
    }
    return AccessResult::TypeError;
}

AccessResult WriteHeldValue(std::span<std::uint8_t> memory, std::uint32_t offset, TypeCode code,
                            bool bigEndian, std::uint32_t number, std::string_view text) {
    const Family family = FamilyOf(code);
    if (!Fits(memory.size(), offset, family == Family::None ? 1 : AccessWidth(code)))
        return AccessResult::AddressError;
    std::uint8_t* at = memory.data() + offset;
    switch (family) {
        case Family::Byte:
            *at = static_cast<std::uint8_t>(number);
            return AccessResult::Done;
        case Family::Word:
            Store(at, static_cast<std::uint16_t>(number), bigEndian);
            return AccessResult::Done;
        case Family::Long:
            Store(at, number, bigEndian);
            return AccessResult::Done;
        case Family::Bit:
            // Only exactly 1 sets the bit; 0, 2 or any other number clears it, and the other bits
            // of the byte are kept.
            if (number == 1)
                *at = static_cast<std::uint8_t>(*at | BitMask(code));
            else
                *at = static_cast<std::uint8_t>(*at & ~BitMask(code));
            return AccessResult::Done;
        case Family::Text: {
            const std::size_t width = AccessWidth(code);
            // A shorter text is padded with NULs to the full width, and a longer one is cut; width
            // 4 with "ABCDEF" stores "ABCD" with no terminator.
            const std::size_t copied = std::min(width, text.size());
            std::memcpy(at, text.data(), copied);
            std::memset(at + copied, 0, width - copied);
            return AccessResult::Done;
        }
        case Family::None:
            break;
    }
    return AccessResult::TypeError;
}

}  // namespace

int CompareTypedValue(std::span<const std::uint8_t> memory, std::uint32_t offset, TypeCode code,
                      bool bigEndian, std::uint32_t expectedNumber, std::string_view expectedText,
                      AccessResult* failure) {
    TypedValue value;
    const AccessResult result = ReadTypedValue(memory, offset, code, bigEndian, value);
    // `failure` receives the read result even on success, so a caller sees Done alongside a result
    // of 0.
    if (failure != nullptr) *failure = result;
    if (result != AccessResult::Done) return -1;
    switch (FamilyOf(code)) {
        case Family::Byte:
            // Reads are sign-extended, so the value is masked back before the comparison; a word
            // 0xFFFF reads as 0xFFFFFFFF, masks to 65535 and matches an expected 65535.
            return expectedNumber == (value.Number & 0xFFu) ? 1 : 0;
        case Family::Word:
            return expectedNumber == (value.Number & 0xFFFFu) ? 1 : 0;
        case Family::Text:
            // The expected text is cut at its first NUL, so an expected "AB\0CD" matches a field
            // that reads as "AB".
            return expectedText.substr(0, expectedText.find('\0')) == value.Text ? 1 : 0;
        default:
            // Long and bit values compare all 32 bits, so a bit matches only an expected 0 or 1.
            return expectedNumber == value.Number ? 1 : 0;
    }
}

}  // namespace console::sequence
