#pragma once
// Names that the system-management window turns into a folder or a file: a new
// site and a new definition workbook. What each name prompt does with the text
// typed when its OK button is pressed.

#include <cstddef>
#include <string>
#include <string_view>

namespace console::site {

// Longest site name, in CP932 bytes (16 single-byte or 8 double-byte characters).
inline constexpr std::size_t kSiteNameLimit = 16;
// Longest file name the file system takes, in bytes of its name on disk (UTF-8).
inline constexpr std::size_t kFileNameLimit = 255;

enum class NameProblem {
    None,
    Empty,
    ForbiddenCharacter,  // a separator or one of \ / : * ? " < > | (double-byte characters pass)
    DotName,             // "." or ".."
};

// Whether `name` can be one entry of a folder. The scan steps over double-byte characters, so
// a trail byte 0x5C ('\') never counts as a separator.
NameProblem CheckEntryName(std::string_view name);

// What a name prompt does when OK is pressed.
struct PromptDecision {
    bool Accept = false;  // end the prompt with OK and `Name`
    std::string Name;
    std::string Message;  // when not accepted: a box to show; empty stays open silently
};

// The site prompt: refuses a text over kSiteNameLimit bytes (never cut), stays open silently on
// an empty one and refuses what CheckEntryName refuses.
PromptDecision DecideSiteName(const std::string& typed);

// The base name of the workbook prompt's preset: folder, drive and extension dropped.
std::string DefinitionPresetBaseName(const std::string& preset);

// The workbook prompt: the typed text less its folder or drive part (up to its last separator)
// and its extension (after its last '.'), followed by ".xls". Stays open silently on an empty
// text or an empty base name; refuses what
// CheckEntryName refuses, a name too long for the file system and a name that exists in `folder`.
PromptDecision DecideDefinitionFileName(const std::string& folder, const std::string& typed);

}  // namespace console::site
