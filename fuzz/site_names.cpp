// The site and workbook name prompts with any typed text (none holds a NUL: an edit cannot): a
// name is refused with its message, left silently only when nothing usable was typed, or
// accepted; an accepted name keeps its limit and, made in a scratch folder, becomes exactly one
// new entry right inside it, which the workbook prompt then refuses as existing. The workbook
// prompt takes only the last part of a typed path ("sub\" or "/" leave nothing usable). The
// preset's base name keeps no folder or drive.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "console/engine/site/name_checks.h"
#include "fuzz_support.h"
#include "platform/cp932.h"
#include "scratch_folder.h"

namespace {

namespace site = console::site;
namespace fs = std::filesystem;

std::size_t EntryCount(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

// Makes the accepted name in `folder` (a folder or a file) and checks it is one new entry there.
void RequireOneNewEntry(const std::string& folder, const std::string& name, bool asFolder) {
    const std::size_t before = EntryCount(folder);
    const fs::path path = fs::path(folder) / platform::cp932::ToSystemName(name);
    fuzz::Require(path.parent_path() == fs::path(folder) &&
                      path.filename() == platform::cp932::ToSystemName(name),
                  "an accepted name is one entry of its folder");
    std::error_code error;
    if (asFolder) {
        fuzz::Require(fs::create_directory(path, error) && !error, "an accepted site is made");
    } else {
        fuzz::WriteFile(path.string(), "");
    }
    fuzz::Require(EntryCount(folder) == before + 1, "an accepted name makes one new entry");
}

void CheckSiteName(const std::string& typed) {
    const site::PromptDecision decision = site::DecideSiteName(typed);
    if (!decision.Accept) {
        fuzz::Require(decision.Name.empty(), "a refused site has no name");
        fuzz::Require(!decision.Message.empty() || typed.empty(),
                      "a site is refused with its message unless nothing was typed");
        return;
    }
    fuzz::Require(decision.Name == typed && !typed.empty() && typed.size() <= site::kSiteNameLimit,
                  "an accepted site is the name typed, within its limit");
    RequireOneNewEntry(fuzz::FreshFolder("sites"), decision.Name, true);
}

// What the workbook prompt keeps of a typed path: the part after its last folder or drive
// separator ('\\', '/' or ':' as a character of its own, never a trail byte).
std::string_view LastPart(std::string_view typed) {
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < typed.size(); pos = platform::cp932::NextChar(typed, pos)) {
        const char c = typed[pos];
        if (platform::cp932::CharLength(typed, pos) == 1 && (c == '\\' || c == '/' || c == ':'))
            start = pos + 1;
    }
    return typed.substr(start);
}

void CheckWorkbookName(const std::string& typed, bool existing) {
    const std::string folder = fuzz::FreshFolder("books");
    if (existing) fuzz::WriteFile(folder + "/book.xls", "");
    const site::PromptDecision decision = site::DecideDefinitionFileName(folder, typed);
    // A typed folder or drive names no place: only the last part is the name, less its extension.
    const std::string_view part = LastPart(typed);
    const std::string_view base = part.substr(0, part.rfind('.'));
    if (!decision.Accept) {
        fuzz::Require(decision.Name.empty(), "a refused workbook has no name");
        fuzz::Require(!decision.Message.empty() || base.empty(),
                      "a workbook is refused with its message unless nothing usable was typed");
        return;
    }
    fuzz::Require(decision.Name == std::string(base) + ".xls" && !base.empty() &&
                      platform::cp932::ToSystemName(decision.Name).size() <= site::kFileNameLimit,
                  "an accepted workbook is the typed name with its extension, within the limit");
    fuzz::Require(site::CheckEntryName(decision.Name) == site::NameProblem::None,
                  "an accepted workbook is a valid entry name");
    RequireOneNewEntry(folder, decision.Name, false);
    const site::PromptDecision again = site::DecideDefinitionFileName(folder, typed);
    fuzz::Require(!again.Accept && !again.Message.empty(), "an existing workbook is refused");
}

void CheckPresetBaseName(const std::string& preset) {
    const std::string base = site::DefinitionPresetBaseName(preset);
    fuzz::Require(base.size() <= preset.size() &&
                      std::string_view(preset).find(base) != std::string_view::npos,
                  "the base name is part of the preset");
    for (std::size_t pos = 0; pos < base.size(); pos = platform::cp932::NextChar(base, pos)) {
        const char c = base[pos];
        fuzz::Require(
            platform::cp932::CharLength(base, pos) != 1 || (c != '\\' && c != '/' && c != ':'),
            "the base name keeps no folder or drive");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);
    const std::uint8_t mode = input.Byte();
    std::string typed(input.Rest());
    std::erase(typed, '\0');
    site::CheckEntryName(typed);
    switch (mode % 3) {
        case 0:
            CheckSiteName(typed);
            break;
        case 1:
            CheckWorkbookName(typed, (mode & 0x80) != 0);
            break;
        default:
            CheckPresetBaseName(typed);
            break;
    }
    return 0;
}
