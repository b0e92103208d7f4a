/*
 * Tests the decisions behind two prompts: one for a site name and one for a definition workbook
 * file name. It also tests the base name shown as the workbook prompt's preset. Check compares
 * each PromptDecision with a case: accepted with the given name, staying silently with no message,
 * or staying with a message that contains the given part. Typed texts are CP932 bytes and are
 * converted to UTF-8 only for failure output. The cases also check that a double-byte character
 * whose trail byte is 0x5C is not taken for a separator.
 */
#include "console/engine/site/name_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp932.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using console::site::DecideDefinitionFileName;
using console::site::DecideSiteName;
using console::site::DefinitionPresetBaseName;

// How a prompt ends for one typed text.
enum class Ends { Accepted, StaysSilently, StaysWithMessage };

struct NameCase {
    std::string typed;
    Ends ends;
    std::string nameOrMessagePart;  // the accepted name, or a part of the message
};

// Acceptance is tested first; a refused decision with an empty message counts as silent.
Ends EndOf(const console::site::PromptDecision& decision) {
    if (decision.Accept) return Ends::Accepted;
    return decision.Message.empty() ? Ends::StaysSilently : Ends::StaysWithMessage;
}

// Only an accepted name is compared whole; a message is only searched for the case's part, so its
// wording around that part may change.
void Check(const NameCase& c, const console::site::PromptDecision& decision) {
    EXPECT_EQ(EndOf(decision), c.ends) << platform::cp932::ToUtf8(c.typed);
    if (c.ends == Ends::Accepted) {
        EXPECT_EQ(decision.Name, c.nameOrMessagePart) << platform::cp932::ToUtf8(c.typed);
    } else if (c.ends == Ends::StaysWithMessage) {
        EXPECT_NE(decision.Message.find(c.nameOrMessagePart), std::string::npos)
            << platform::cp932::ToUtf8(c.typed) << ": "
            << platform::cp932::ToUtf8(decision.Message);
    }
}

TEST(SiteNamePrompt, DecidesEachTypedName) {
    const std::string forbidden = "次の文字は使用できません";
    // The limit is 16 bytes counted in CP932: sixteen ASCII or eight double-byte characters fit,
    // while fifteen ASCII plus one double-byte character make 17 and are refused whole. "." and
    // ".." are refused but "..." is accepted, and empty input stays silently.
    const std::vector<NameCase> cases = {
        {"SITE1", Ends::Accepted, "SITE1"},
        {"ABCDEFGHIJKLMNOP", Ends::Accepted, "ABCDEFGHIJKLMNOP"},      // 16 bytes
        {"ABCDEFGHIJKLMNOPQ", Ends::StaysWithMessage, "16 文字以内"},  // 17 bytes
        {"一二三四五六七八", Ends::Accepted, "一二三四五六七八"},      // 8 double-byte = 16
        {"ABCDEFGHIJKLMNO一", Ends::StaysWithMessage, "16 文字以内"},  // 17: never cut
        {"ｻｲﾄ名", Ends::Accepted, "ｻｲﾄ名"},                            // half-width katakana
        {"ソ表", Ends::Accepted, "ソ表"},  // trail bytes 0x5C are no separators
        {"", Ends::StaysSilently, ""},
        {".", Ends::StaysWithMessage, "「.」「..」"},
        {"..", Ends::StaysWithMessage, "「.」「..」"},
        {"...", Ends::Accepted, "..."},
        {"a\\b", Ends::StaysWithMessage, forbidden},
        {"a/b", Ends::StaysWithMessage, forbidden},
        {"\x83/", Ends::StaysWithMessage, forbidden},  // a lead byte cannot hide a '/'
        {"a:b", Ends::StaysWithMessage, forbidden},
        {"a*b", Ends::StaysWithMessage, forbidden},
        {"a?b", Ends::StaysWithMessage, forbidden},
        {"a\"b", Ends::StaysWithMessage, forbidden},
        {"a<b", Ends::StaysWithMessage, forbidden},
        {"a>b", Ends::StaysWithMessage, forbidden},
        {"a|b", Ends::StaysWithMessage, forbidden},
    };
    for (const NameCase& c : cases) Check(c, DecideSiteName(c.typed));
}

TEST(DefinitionNamePrompt, MakesAnXlsNameThatDoesNotExistYet) {
    testing_support::TempFolder folder;
    testing_support::WriteFileBytes(folder / "taken.xls", "");
    std::string ninetyKanji;
    for (int i = 0; i < 90; ++i) ninetyKanji += "漢";  // 180 bytes here, 270 on disk

    // An accepted name always ends in .xls, replacing only the last extension. A name matching the
    // existing taken.xls in any ASCII case is refused. Input that leaves no base name, such as
    // ".xls" or "sub\\", stays silently as if nothing were typed.
    const std::vector<NameCase> cases = {
        {"new", Ends::Accepted, "new.xls"},
        {"new.csv", Ends::Accepted, "new.xls"},
        {"a.b.c", Ends::Accepted, "a.b.xls"},  // only the last extension goes
        {"name.", Ends::Accepted, "name.xls"},
        {"表", Ends::Accepted, "表.xls"},
        {"", Ends::StaysSilently, ""},
        {".xls", Ends::StaysSilently, ""},  // no base name: like an empty entry
        {"taken", Ends::StaysWithMessage, "ファイル【taken.xls】は既に存在します。"},
        {"TAKEN.csv", Ends::StaysWithMessage, "【TAKEN.xls】"},  // names ignore ASCII case
        // A typed folder or drive part is dropped; a 0x5C trail byte is no separator.
        {"sub\\NEW", Ends::Accepted, "NEW.xls"},
        {"sub/name.csv", Ends::Accepted, "name.xls"},
        {"C:name", Ends::Accepted, "name.xls"},
        {"ソ\\表", Ends::Accepted, "表.xls"},
        {"ソ", Ends::Accepted, "ソ.xls"},
        {"sub\\", Ends::StaysSilently, ""},
        {"sub\\taken", Ends::StaysWithMessage, "【taken.xls】"},
        {"a*b", Ends::StaysWithMessage, "次の文字は使用できません"},
        {"..", Ends::StaysWithMessage, "「.」「..」"},
        {"sub/..", Ends::StaysWithMessage, "「.」「..」"},
        {ninetyKanji, Ends::StaysWithMessage, "長すぎます"},
    };
    // The folder is passed so the decision can look for an existing file of the resulting name.
    for (const NameCase& c : cases) Check(c, DecideDefinitionFileName(folder.String(), c.typed));
}

TEST(DefinitionNamePrompt, ShowsTheBaseNameOfItsPreset) {
    // Either separator ends the folder part, and only the last extension is dropped, so
    // name.ext.csv gives name.ext.
    EXPECT_EQ(DefinitionPresetBaseName("C:\\dir\\sub\\name.ext.csv"), "name.ext");
    EXPECT_EQ(DefinitionPresetBaseName("/site/set/_ZORVEK-BIT.csv"), "_ZORVEK-BIT");
    EXPECT_EQ(DefinitionPresetBaseName("ソ.csv"), "ソ");  // not split at its 0x5C
    EXPECT_EQ(DefinitionPresetBaseName("plain"), "plain");
    EXPECT_EQ(DefinitionPresetBaseName(""), "");
}

}  // namespace
