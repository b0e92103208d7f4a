#pragma once
// The writer's rule for the characters Japanese input methods give in place of CP932's own wave
// dash, double vertical line, minus, cent, pound, not and dash, kept apart from the writer's code
// so that the fuzz targets judge it by the rule: each becomes the character the console shows for
// the CP932 code (UTF-8 as bytes: the targets are compiled for CP932 literals).

#include <string>
#include <string_view>
#include <utility>

namespace fuzz {

inline std::string FoldedToCp932Forms(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> kFolds[] = {
        {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // U+301C -> U+FF5E (0x8160)
        {"\xE2\x80\x96", "\xE2\x88\xA5"},  // U+2016 -> U+2225 (0x8161)
        {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // U+2212 -> U+FF0D (0x817C)
        {"\xC2\xA2", "\xEF\xBF\xA0"},      // U+00A2 -> U+FFE0 (0x8191)
        {"\xC2\xA3", "\xEF\xBF\xA1"},      // U+00A3 -> U+FFE1 (0x8192)
        {"\xC2\xAC", "\xEF\xBF\xA2"},      // U+00AC -> U+FFE2 (0x81CA)
        {"\xE2\x80\x94", "\xE2\x80\x95"},  // U+2014 -> U+2015 (0x815C)
    };
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [from, to] : kFolds) {
            if (text.substr(at, from.size()) == from) {
                out += to;
                at += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(text[at++]);
    }
    return out;
}

}  // namespace fuzz
