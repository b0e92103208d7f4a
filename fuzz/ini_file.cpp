// The INI functions on a file of any content: reads never fail, and a value written reads back
// the same without changing what another key reads.

#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/cp932.h"

namespace {

// Bytes a name or value cannot hold in this format (line ends, brackets, '=', blanks, quotes,
// comment marks, zero) become 'x'; a lone lead byte at the end would swallow the closing ']'.
std::string Usable(std::string text) {
    for (char& c : text) {
        if (std::string_view("\r\n[]=; \t\"'", 11).find(c) != std::string_view::npos) c = 'x';
    }
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i = platform::cp932::NextChar(text, i)) last = i;
    if (!text.empty() && platform::cp932::CharLength(text, last) == 1 &&
        platform::cp932::IsLeadByte(static_cast<unsigned char>(text[last]))) {
        text.pop_back();
    }
    return text.empty() ? "n" : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::string section = Usable(input.Text(16));
    const std::string key = Usable(input.Text(16));
    const std::string otherKey = Usable(input.Text(16));
    const std::string value = Usable(input.Text(64));
    // A new name per input: the reader caches a file by its size and time.
    static unsigned counter = 0;
    const std::string path =
        fuzz::WriteTempFile("f" + std::to_string(++counter) + ".ini", input.Rest());

    platform::ReadProfileString(section, key, "-", path);
    platform::ReadProfileInt(section, key, 7, path);
    const std::string otherBefore = platform::ReadProfileString(section, otherKey, "-", path);

    fuzz::Require(platform::WriteProfileString(section, key, value, path), "write succeeds");
    fuzz::Require(platform::ReadProfileString(section, key, "-", path) == value,
                  "a written value reads back the same");
    if (platform::cp932::FoldAsciiCase(otherKey) != platform::cp932::FoldAsciiCase(key)) {
        fuzz::Require(platform::ReadProfileString(section, otherKey, "-", path) == otherBefore,
                      "a write leaves other keys alone");
    }
    std::remove(path.c_str());
    return 0;
}
