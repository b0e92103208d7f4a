// Type designators and page type columns: any text gives a code or -1, the name of a code
// parses back to it, and labels form for any code and offset.

#include "service/type_code.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

// Reads an offset, three signed bytes, a signed number and the remaining text from the input. The
// text is parsed as a type designator and as a page type column, with checks that a valid code's
// name parses back to it and that the column's name start stays within the text. A composite code
// is then built, and four codes are named and labelled in every style. Up to eight characters go
// through each one-character parser, whose results are discarded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint32_t offset = input.Uint32();
    // Each byte is cast to int8_t, so 0xFF becomes -1 and negative arguments reach
    // MakeCompositeTypeCode.
    const int prefix = static_cast<std::int8_t>(input.Byte());
    const int letter = static_cast<std::int8_t>(input.Byte());
    const int bit = static_cast<std::int8_t>(input.Byte());
    const int number = static_cast<std::int32_t>(input.Uint32());
    const std::string_view text = input.Rest();

    const service::TypeCode code = service::ParseTypeDesignator(text);
    if (code != service::kInvalidType) {
        const std::string name = service::GetTypeName(code);
        // The round trip is not required when a code other than kWordType is named "W".
        if (name != "W" || code == service::kWordType) {
            fuzz::Require(service::ParseTypeDesignator(name) == code,
                          "the name of a parsed code parses back to it");
        }
    }
    const service::PageTypeColumn column = service::ParsePageTypeColumn(text);
    fuzz::Require(column.nameStart <= text.size(), "the name column starts inside the line");

    const service::TypeCode composite = service::MakeCompositeTypeCode(prefix, letter, bit, number);
    // The raw number also serves as a code, so any 32-bit value reaches naming and labelling.
    for (service::TypeCode any :
         {code, column.code, composite, static_cast<service::TypeCode>(number)}) {
        service::GetTypeName(any);
        for (auto style : {service::LabelStyle::Decimal, service::LabelStyle::HexCell,
                           service::LabelStyle::HexDumpList}) {
            service::FormatRowLabel(any, offset, style);
        }
    }
    // substr caps the length at the text's size, so an empty text makes no calls.
    for (char c : text.substr(0, 8)) {
        service::ParseBitDigit(c);
        service::ParsePTPrefix(c);
        service::ParseSizeLetter(c);
    }
    return 0;
}
