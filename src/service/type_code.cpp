#include "service/type_code.h"

#include <cstdio>

namespace service {
namespace {

constexpr int kPrefixCodeTable = 0;
constexpr int kSizeBit = 4;
constexpr int kMaxTableNumber = 999;
constexpr int kMaxTextDigits = 4;
constexpr int kMaxNumberDigits = 3;
// What a length or number with a non-digit in it counts as.
constexpr int kNonDigitValue = 2;

bool IsDesignatorStart(char c) {
    switch (c) {
        case 'B':
        case 'W':
        case 'L':
        case ',':
        case 'C':
        case 'D':
        case 'P':
        case 'T':
            return true;
        default:
            return false;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads all of `digits` as a decimal number; a non-digit anywhere gives
// kNonDigitValue.
int ReadDigits(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return kNonDigitValue;
        value = value * 10 + (c - '0');
    }
    return value;
}

char CharAt(std::string_view text, std::size_t index) {
    return index < text.size() ? text[index] : '\0';
}

// The text type for a C followed by `digits`: a bare C or more than four
// characters give the bare code 100; a length outside 1 to 1024 gives -1, so it
// can never turn into a code of another family.
TypeCode TextTypeFromDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxTextDigits) return kTextTypeBase;
    int length = ReadDigits(digits);
    if (length < 1 || length > kMaxTextLength) return kInvalidType;
    return kTextTypeBase + length;
}

int TableNumberFromDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxNumberDigits) return 0;
    return ReadDigits(digits);
}

// A P or T designator that starts at `text[0]`; `numberEnd` is where its
// number ends (the end of the text or the next comma).
TypeCode ParseComposite(std::string_view text, std::size_t numberEnd) {
    int prefix = ParsePTPrefix(CharAt(text, 0));
    int size = ParseSizeLetter(CharAt(text, 1));
    int bit = 0;
    std::size_t numberStart = 2;
    if (size == kSizeBit) {
        bit = ParseBitDigit(CharAt(text, 2));
        numberStart = 3;
    }
    if (size < 0 || bit < 0) return kInvalidType;
    std::size_t start = numberStart < numberEnd ? numberStart : numberEnd;
    int number = TableNumberFromDigits(text.substr(start, numberEnd - start));
    return MakeCompositeTypeCode(prefix, size, bit, number);
}

TypeCode SimpleLetterType(char c) {
    if (c == 'B') return kByteType;
    if (c == 'L') return kLongType;
    return kWordType;  // 'W' and the comma
}

// letters followed by the number in decimal, zero-padded to `width` digits (0: no padding).
std::string Digits(const char* letters, int number, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%0*d", letters, width, number);
    return buffer;
}

// A composite family: its designator letters, its code range (a code is the
// first code plus its number) and whether its number starts with a bit digit.
struct Family {
    const char* letters;
    TypeCode first;
    TypeCode last;
    bool bitForm;
};

constexpr Family kCompositeFamilies[] = {
    {"PB", kCodeTableByteBase, kCodeTableByteBase + kMaxTableNumber, false},
    {"PW", kCodeTableWordBase, kCodeTableWordBase + kMaxTableNumber, false},
    {"PL", kCodeTableLongBase, kCodeTableLongBase + kMaxTableNumber, false},
    {"PD", kCodeTableBitBase, kCodeTableBitBase + 7999, true},
    {"TB", kConversionByteBase, kConversionByteBase + kMaxTableNumber, false},
    {"TW", kConversionWordBase, kConversionWordBase + kMaxTableNumber, false},
    {"TL", kConversionLongBase, kLastConversionLongType, false},
    {"TD", kConversionBitBase, kConversionBitBase + 7999, true},
};

const Family* FindFamily(TypeCode code) {
    for (const Family& family : kCompositeFamilies) {
        if (code >= family.first && code <= family.last) return &family;
    }
    return nullptr;
}

// The designator part of a label or name: "W", "C16", "D3", "PB005",
// "PD0005" (or "PD5" in the short bit form); empty when the code has none.
std::string DesignatorText(TypeCode code, bool shortBitForm) {
    if (code == kByteType) return "B";
    if (code == kWordType) return "W";
    if (code == kLongType) return "L";
    if (code >= kFirstBitType && code <= kLastBitType) return Digits("D", code - kFirstBitType, 0);
    if (IsTextType(code)) return Digits("C", code - kTextTypeBase, 0);
    const Family* family = FindFamily(code);
    if (family == nullptr) return {};
    const int width = !family->bitForm ? 3 : (shortBitForm ? 0 : 4);
    return Digits(family->letters, code - family->first, width);
}

}  // namespace

int ParseBitDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

int ParsePTPrefix(char c) {
    if (c == 'P') return 0;
    if (c == 'T') return 1;
    return -1;
}

int ParseSizeLetter(char c) {
    switch (c) {
        case 'B':
            return 0;
        case 'W':
            return 1;
        case 'L':
            return 2;
        case 'D':
            return kSizeBit;
        default:
            return -1;
    }
}

TypeCode MakeCompositeTypeCode(int prefix, int size, int bit, int number) {
    if (number < 0 || number > kMaxTableNumber) return kInvalidType;
    bool codeTable = prefix == kPrefixCodeTable;
    switch (size) {
        case 0:
            return (codeTable ? kCodeTableByteBase : kConversionByteBase) + number;
        case 1:
            return (codeTable ? kCodeTableWordBase : kConversionWordBase) + number;
        case 2:
            return (codeTable ? kCodeTableLongBase : kConversionLongBase) + number;
        case kSizeBit:
            if (bit < 0 || bit > 7) return kInvalidType;
            return (codeTable ? kCodeTableBitBase : kConversionBitBase) + bit * 1000 + number;
        default:
            return kInvalidType;
    }
}

TypeCode ParseTypeDesignator(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && !IsDesignatorStart(text[start])) ++start;
    if (start == text.size()) return kInvalidType;
    std::string_view designator = text.substr(start);
    switch (designator[0]) {
        case 'D': {
            int bit = ParseBitDigit(CharAt(designator, 1));
            return bit < 0 ? kInvalidType : kFirstBitType + bit;
        }
        case 'C':
            return TextTypeFromDigits(designator.substr(1));
        case 'P':
        case 'T':
            return ParseComposite(designator, designator.size());
        default:
            return SimpleLetterType(designator[0]);
    }
}

PageTypeColumn ParsePageTypeColumn(std::string_view restOfLine) {
    std::size_t start = 0;
    while (start < restOfLine.size() && !IsDesignatorStart(restOfLine[start])) ++start;
    if (start == restOfLine.size()) return {kByteType, restOfLine.size()};

    std::string_view designator = restOfLine.substr(start);
    std::size_t comma = designator.find(',');
    std::size_t columnEnd = comma == std::string_view::npos ? designator.size() : comma;
    PageTypeColumn column;
    column.nameStart = comma == std::string_view::npos ? restOfLine.size() : start + comma + 1;
    switch (designator[0]) {
        case 'D': {
            int bit = ParseBitDigit(CharAt(designator, 1));
            column.code = kFirstBitType + (bit < 0 ? 0 : bit);
            break;
        }
        case 'C':
            column.code = TextTypeFromDigits(designator.substr(1, columnEnd - 1));
            break;
        case 'P':
        case 'T':
            column.code = ParseComposite(designator, columnEnd);
            break;
        default:
            column.code = SimpleLetterType(designator[0]);
            break;
    }
    return column;
}

std::string GetTypeName(TypeCode code) {
    std::string name = DesignatorText(code, false);
    return name.empty() ? "W" : name;
}

std::string FormatRowLabel(TypeCode code, std::uint32_t offset, LabelStyle style) {
    const bool dumpList = style == LabelStyle::DecimalDumpList || style == LabelStyle::HexDumpList;
    std::string designator = DesignatorText(code, dumpList);
    if (designator.empty()) return {};
    char buffer[64];
    const char* name = designator.c_str();
    switch (style) {
        case LabelStyle::Decimal:
        case LabelStyle::DecimalDumpList:
            std::snprintf(buffer, sizeof buffer, "%s - %d", name,
                          static_cast<std::int32_t>(offset));
            break;
        case LabelStyle::HexCell:
            std::snprintf(buffer, sizeof buffer, "%s - %08X", name, offset);
            break;
        case LabelStyle::HexDumpList:
            std::snprintf(buffer, sizeof buffer, "%s - %08x", name, offset);
            break;
    }
    return buffer;
}

}  // namespace service
