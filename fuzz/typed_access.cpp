// The typed values of sequence statements on a small memory that ends at a guard page, with any
// offsets, type codes, numbers and texts: an access succeeds exactly when all of the value's
// bytes lie inside the memory and its type is accessible; a write changes only the value's bytes;
// a text read is never longer than its type; and a value of a type a statement can name reads and
// compares back as written.

#include "console/engine/sequence/typed_access.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "guarded_memory.h"

namespace {

using console::sequence::AccessResult;
using service::TypeCode;

constexpr std::size_t kMaxMemory = 8192;

// Codes of every family, their edges and their neighbours, and now and then any code.
TypeCode CodeFrom(fuzz::InputReader& input) {
    static constexpr TypeCode kCodes[] = {
        0,     1,     2,     3,     9,     10,    17,    18,    100,   101,   108,   1124,
        1125,  1999,  2000,  2005,  9999,  10000, 10999, 11000, 11999, 12000, 12999, 13000,
        20999, 21000, 21999, 22000, 22999, 23000, 23999, 24000, 25999, 26000, -1};
    const std::uint8_t choice = input.Byte();
    if (choice < 200) return kCodes[choice % std::size(kCodes)];
    if (choice < 240) return 101 + static_cast<TypeCode>(input.Uint32() % 1024);
    return static_cast<TypeCode>(input.Uint32());
}

std::uint32_t OffsetFrom(fuzz::InputReader& input, std::size_t memorySize) {
    const std::uint8_t choice = input.Byte();
    const std::uint32_t raw = input.Uint32();
    if (choice < 128) return raw % static_cast<std::uint32_t>(memorySize + 1);
    // Close to the end, where a value starts to stick out.
    if (choice < 240) return static_cast<std::uint32_t>(memorySize) - raw % 1100;
    return raw;
}

bool Fits(std::size_t size, std::uint32_t offset, std::uint32_t width) {
    return offset <= size && width <= size - offset;
}

// The number a read gives back after `number` was written with the code.
std::uint32_t ReadBack(TypeCode code, std::uint32_t width, std::uint32_t number) {
    if (code >= service::kFirstBitType && code <= service::kLastBitType) return number == 1;
    if ((code >= 2000 && code <= 9999) || (code >= 13000 && code <= 21999)) return number == 1;
    if (width == 1) return static_cast<std::uint32_t>(static_cast<std::int8_t>(number));
    if (width == 2) return static_cast<std::uint32_t>(static_cast<std::int16_t>(number));
    return number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory guarded(kMaxMemory);
    fuzz::InputReader input(data, size);
    const std::size_t memorySize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const bool bigEndian = input.Flag();
    const std::span<std::uint8_t> memory = guarded.Make(memorySize, input.Text(255));

    for (int step = 0; step < 64 && input.Byte() != 0; ++step) {
        const std::uint32_t offset = OffsetFrom(input, memorySize);
        const TypeCode code = CodeFrom(input);
        const std::uint32_t number = input.Uint32();
        const std::string text = input.Text(40);
        const std::uint32_t width = console::sequence::AccessWidth(code);
        const bool accessible = width != 0;
        const bool fits = Fits(memorySize, offset, accessible ? width : 1);
        const AccessResult expected = !fits         ? AccessResult::AddressError
                                      : !accessible ? AccessResult::TypeError
                                                    : AccessResult::Done;

        console::sequence::TypedValue before;
        const AccessResult read =
            console::sequence::ReadTypedValue(memory, offset, code, bigEndian, before);
        fuzz::Require(read == expected, "a read succeeds exactly for a value inside the memory");
        if (read == AccessResult::Done && service::IsTextType(code)) {
            fuzz::Require(
                before.Text.size() <= width && before.Text.find('\0') == std::string::npos,
                "a text read stays within its type's length");
        }

        const std::vector<std::uint8_t> snapshot(memory.begin(), memory.end());
        const AccessResult written =
            console::sequence::WriteTypedValue(memory, offset, code, bigEndian, number, text);
        fuzz::Require(written == expected,
                      "a write succeeds exactly for a value inside the memory");
        for (std::size_t i = 0; i < memorySize; ++i) {
            const bool inside = written == AccessResult::Done && i >= offset && i - offset < width;
            if (!inside) fuzz::Require(memory[i] == snapshot[i], "a write changes only its value");
        }
        // Beyond the bounds only codes a statement can carry (those its type column names).
        if (written != AccessResult::Done ||
            service::ParseTypeDesignator(service::GetTypeName(code)) != code) {
            continue;
        }

        // A statement's text operand is cut to its type's length when it is read.
        const std::string_view sentText = std::string_view(text).substr(0, width);
        console::sequence::TypedValue after;
        console::sequence::ReadTypedValue(memory, offset, code, bigEndian, after);
        if (service::IsTextType(code)) {
            fuzz::Require(after.Text == sentText.substr(0, sentText.find('\0')),
                          "a text reads back as written");
        } else {
            fuzz::Require(after.Number == ReadBack(code, width, number),
                          "a number reads back as written");
        }
        const std::uint32_t compared = width == 1 && after.Number > 1 ? after.Number & 0xFFu
                                       : width == 2                   ? after.Number & 0xFFFFu
                                                                      : after.Number;
        fuzz::Require(console::sequence::CompareTypedValue(memory, offset, code, bigEndian,
                                                           compared, sentText) == 1,
                      "the value written compares equal");
    }
    return 0;
}
