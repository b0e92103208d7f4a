#pragma once

// Code page 932 text: every text inside the program is CP932 bytes, converted
// to and from UTF-8 only at the edges (widgets, system calls, object names).
//
// Character structure: a lead byte (0x81-0x9F, 0xE0-0xFC) followed by a trail
// byte (0x40-0x7E, 0x80-0xFC) is one double-byte character; every other byte,
// half-width katakana included, is a character of its own. A lead byte that is
// not followed by a trail byte (the text ends, or a byte such as '/' or LF
// follows) counts as a single byte, so a broken text never swallows the
// separator after it.
//
// Invalid bytes: ToUtf8 shows them as U+FFFD (for display). The names of files
// keep their bytes instead: ToSystemName and FromUtf8 pass every byte that does
// not convert through unchanged, so a file name that is not valid UTF-8 on disk
// comes back as the same bytes and reaches the same file. (Where such raw bytes
// happen to form valid CP932, the file layer still finds the entry through its
// folder listing.)

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::cp932 {

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool IsLeadByte(unsigned char byte);
// True for a byte that can end a double-byte character (0x40-0x7E, 0x80-0xFC).
bool IsTrailByte(unsigned char byte);

// Length (1 or 2) of the character starting at pos; 0 when pos is at or past the end.
std::size_t CharLength(std::string_view text, std::size_t pos);
// Position of the character after the one at pos (text.size() at most).
std::size_t NextChar(std::string_view text, std::size_t pos);

// UTF-8 of a CP932 text; each byte that does not convert shows as U+FFFD (a well-formed but
// unmapped double-byte pair as one U+FFFD).
std::string ToUtf8(std::string_view cp932);
// UTF-8 of a CP932 name for the system: like ToUtf8, but bytes that do not convert pass unchanged.
std::string ToSystemName(std::string_view cp932);
// CP932 of a UTF-8 text (names from the system, texts from widgets); invalid UTF-8 bytes and
// characters CP932 lacks pass through as their original bytes.
std::string FromUtf8(std::string_view utf8);

// Outcome of a strict conversion: the CP932 text, or where and why it failed.
struct StrictConversion {
    enum class Failure { None, NotUtf8, NotInCp932 };
    std::string text;  // the CP932 bytes (complete only without a failure)
    Failure failure = Failure::None;
    std::size_t at = 0;      // byte offset of the first character that failed
    std::size_t length = 0;  // its length in bytes (1 for a byte that is no UTF-8)
};
// CP932 of a UTF-8 text for files that must hold exactly that text: fails on the first byte that
// is no well-formed UTF-8 (an overlong form or a surrogate included) or the first character CP932
// lacks, instead of passing it through as FromUtf8 does.
StrictConversion FromUtf8Strict(std::string_view utf8);

// True when a and b are the same text apart from the case of ASCII letters; a letter that is the
// trail byte of a double-byte character keeps its case (names as Windows compares them).
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
// The text with every single-byte ASCII letter in upper case: two names are equal ignoring
// ASCII case exactly when their folded texts are equal (a key for look-up tables).
std::string FoldAsciiCase(std::string_view text);

// The longest prefix of at most maxBytes bytes that does not end inside a double-byte character.
std::string_view CutToBytes(std::string_view text, std::size_t maxBytes);

// Position of the first '\' at or after from that is not a trail byte, or npos.
std::size_t FindBackslash(std::string_view text, std::size_t from = 0);
// Position of the last '\' that is not a trail byte, or npos.
std::size_t FindLastBackslash(std::string_view text);

// A path written on Windows made a POSIX path: every '\' that is not a trail byte becomes '/'.
std::string WindowsPathToPosix(std::string_view path);

}  // namespace platform::cp932
