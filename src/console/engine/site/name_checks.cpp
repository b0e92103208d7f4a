/*
 * Checks the names typed for sites and definition workbooks. Names are walked by CP932 characters,
 * so a trail byte that equals a separator or a forbidden ASCII character is not mistaken for one.
 * Each Decide function returns whether the name is accepted, the name to use, and otherwise a
 * message to show.
 */
#include "console/engine/site/name_checks.h"

#include "platform/cp932.h"
#include "service/launchers.h"

namespace console::site {
namespace {

namespace cp932 = platform::cp932;

constexpr std::string_view kForbiddenCharacters = "\\/:*?\"<>|";
constexpr const char* kForbiddenList = "\\ / : * ? \" < > |";

std::string ProblemMessage(NameProblem problem, const std::string& what) {
    switch (problem) {
        case NameProblem::ForbiddenCharacter:
            return what + "に次の文字は使用できません。\n" + kForbiddenList;
        case NameProblem::DotName:
            return what + "に「.」「..」は使用できません。";
        default:
            return {};
    }
}

// Position just after the last folder or drive separator of a path, 0 when it has none.
std::size_t NameStart(std::string_view path) {
    std::size_t start = 0;
    // NextChar steps over a whole double-byte character, and only single-byte characters are
    // tested; "a\\b.xls" gives 2.
    for (std::size_t pos = 0; pos < path.size(); pos = cp932::NextChar(path, pos)) {
        const char c = path[pos];
        if (cp932::CharLength(path, pos) == 1 && (c == '\\' || c == '/' || c == ':')) {
            start = pos + 1;
        }
    }
    return start;
}

// The name less its extension: the text before its last '.' ('.' is never a trail byte).
std::string_view WithoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

NameProblem CheckEntryName(std::string_view name) {
    if (name.empty()) return NameProblem::Empty;
    // These are checked before the character scan, because '.' is not a forbidden character.
    if (name == "." || name == "..") return NameProblem::DotName;
    for (std::size_t pos = 0; pos < name.size(); pos = cp932::NextChar(name, pos)) {
        if (cp932::CharLength(name, pos) == 1 &&
            kForbiddenCharacters.find(name[pos]) != std::string_view::npos) {
            return NameProblem::ForbiddenCharacter;
        }
    }
    return NameProblem::None;
}

PromptDecision DecideSiteName(const std::string& typed) {
    // size() counts bytes, so a double-byte character counts twice toward the limit.
    if (typed.size() > kSiteNameLimit) {
        return {false, {}, std::to_string(kSiteNameLimit) + " 文字以内で入力してください。"};
    }
    const NameProblem problem = CheckEntryName(typed);
    if (problem == NameProblem::None) return {true, typed, {}};
    return {false, {}, ProblemMessage(problem, "サイト名称")};
}

std::string DefinitionPresetBaseName(const std::string& preset) {
    // For example, "dir/seq.csv" gives "seq".
    const std::string_view name = std::string_view(preset).substr(NameStart(preset));
    return std::string(WithoutExtension(name));
}

PromptDecision DecideDefinitionFileName(const std::string& folder, const std::string& typed) {
    // A typed folder or drive names no place: the workbook goes to `folder` under the last part.
    const std::string_view entry = std::string_view(typed).substr(NameStart(typed));
    const NameProblem problem = CheckEntryName(entry);
    // An empty last part, as in a typed "dir/", gives an empty decision with no message.
    if (problem == NameProblem::Empty) return {};
    if (problem != NameProblem::None) {
        return {false, {}, ProblemMessage(problem, "定義CSVファイル名称")};
    }
    const std::string_view base = WithoutExtension(entry);
    if (base.empty()) return {};  // ".xls" alone names nothing
    // Any typed extension is replaced, so "seq.csv" becomes "seq.xls".
    const std::string name = std::string(base) + ".xls";
    // The length is measured after conversion to the system encoding, and that length decides
    // against the limit.
    if (cp932::ToSystemName(name).size() > kFileNameLimit) {
        return {false, {}, "定義CSVファイル名称が長すぎます。"};
    }
    if (service::FileExists(folder + "/" + name)) {
        return {
            false, {}, "ファイル【" + name + "】は既に存在します。\nもう一度入力してください。"};
    }
    return {true, name, {}};
}

}  // namespace console::site
