// CP932 helpers and path conversion on any bytes: character steps always advance, cuts and
// searches stay inside the text, case folding is consistent, and a name read back from the system
// names the same file.

#include "platform/cp932.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/files.h"

namespace cp932 = platform::cp932;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::size_t cut = input.Byte();
    const std::string pattern = input.Text(24);
    const std::string_view text = input.Rest();

    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = cp932::NextChar(text, i);
        fuzz::Require(next > i && next <= text.size() && next - i == cp932::CharLength(text, i),
                      "a character step advances inside the text");
        i = next;
    }
    const std::string_view prefix = cp932::CutToBytes(text, cut);
    fuzz::Require(prefix.size() <= cut && text.starts_with(prefix), "a cut is a short prefix");

    const std::string folded = cp932::FoldAsciiCase(text);
    fuzz::Require(folded.size() == text.size() && cp932::EqualIgnoringAsciiCase(text, folded) &&
                      cp932::FoldAsciiCase(folded) == folded,
                  "folding keeps the text equal ignoring case");

    const std::size_t first = cp932::FindBackslash(text);
    const std::size_t last = cp932::FindLastBackslash(text);
    fuzz::Require(
        (first == std::string_view::npos) == (last == std::string_view::npos) &&
            (first == std::string_view::npos ||
             (first <= last && last < text.size() && text[first] == '\\' && text[last] == '\\')),
        "backslash searches agree");
    const std::string posix = cp932::WindowsPathToPosix(text);
    fuzz::Require(posix.size() == text.size() && cp932::FindBackslash(posix) == std::string::npos,
                  "a converted path keeps its length and loses its separators");

    cp932::ToUtf8(text);
    cp932::FromUtf8(text);
    // CP932 has characters with two codes (the NEC and IBM rows), so the bytes of a name may
    // come back in the other spelling; the system name, and so the file, stays the same.
    // Bytes that do not convert pass raw and can merge with their neighbours into other
    // characters, so the check holds for names that convert as a whole.
    const std::string systemName = cp932::ToSystemName(text);
    if (cp932::ToUtf8(text).find("\xEF\xBF\xBD") == std::string::npos) {
        fuzz::Require(cp932::ToSystemName(cp932::FromUtf8(systemName)) == systemName,
                      "a name read back from the system reaches the same file");
    }

    // Names resolve against the temporary folder only.
    const std::string path = fuzz::TempFolder() + "/" + posix;
    platform::files::SystemPath(path);
    platform::files::ResolveCase(path);
    platform::files::MatchesPattern(std::string(text.substr(0, 64)), pattern);
    return 0;
}
