/*
 * Finds and caches the code tables that turn a monitored value into display text. CodeTablePath
 * prefers the site folder's file over the root folder's. GetText finds a table by number in
 * Tables, appending an empty one on first use, and loads it once through LoadTable. It then
 * returns the text of the first entry matching the value. Only a table still kNotLoaded is read,
 * so a table that failed to open stays kUnreadable.
 */
#include "service/code_tables.h"

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text_file.h"

namespace service {
namespace {

bool IsCaptionLine(std::string_view line) {
    return !line.empty() && (line.front() == 'c' || line.front() == 'C');
}

// Table 7, for example, gives "CodeConversion007.csv".
std::string TableFileName(int table) { return platform::Format("CodeConversion%03d.csv", table); }

}  // namespace

std::string CodeTablePath(int table, const std::string& siteCodeFolder,
                          const std::string& rootCodeFolder) {
    std::string sitePath = siteCodeFolder + "/" + TableFileName(table);
    if (platform::files::Exists(sitePath)) return sitePath;
    return rootCodeFolder + "/" + TableFileName(table);
}

void CodeConversionf_Data_Obj::Clear() {
    Code = 0;
    Text.clear();
}

void CodeConversionf_Obj::Clear() {
    Entries.SetSize(0);
    State = kNotLoaded;
    TableNumber = -1;
}

void CodeConversionf_Obj::AddEntry(std::string_view codeText, std::string_view rest) {
    CodeConversionf_Data_Obj& entry = Entries.AddNew();
    entry.Code = platform::ParseUnsigned32(codeText).value;
    // The reader keeps each line's LF, and a lone CR stays in the line, so the text is cut at
    // whichever comes first.
    std::string_view text = rest.substr(0, rest.find_first_of("\r\n"));
    entry.Text = std::string(platform::cp932::CutToBytes(text, kCodeTableTextLimit));
}

const CodeConversionf_Data_Obj* CodeConversionf_Obj::Find(std::uint32_t code) const {
    // This is a linear scan that returns the first match, so a later entry with the same code is
    // never found.
    for (int i = 0; i < Entries.GetCount(); ++i) {
        if (Entries[i].Code == code) return &Entries[i];
    }
    return nullptr;
}

CodeConversionf::CodeConversionf() { Clear(); }

void CodeConversionf::Clear() { Tables.SetSize(0); }

std::string CodeConversionf::GetText(int table, std::uint32_t value, const std::string& path) {
    CodeConversionf_Obj* target = nullptr;
    for (int i = 0; i < Tables.GetCount() && target == nullptr; ++i) {
        if (Tables[i].TableNumber == table) target = &Tables[i];
    }
    // A new table has State kNotLoaded, so the next line loads it at once.
    if (target == nullptr) target = &Tables.AddNew();
    if (target->State == CodeConversionf_Obj::kNotLoaded) LoadTable(table, path, *target);
    if (target->State != CodeConversionf_Obj::kLoaded) return kCodeTableMissingText;
    const CodeConversionf_Data_Obj* entry = target->Find(value);
    return entry != nullptr ? entry->Text : kCodeTableNoEntryText;
}

void CodeConversionf::LoadTable(int table, const std::string& path, CodeConversionf_Obj& target) {
    target.TableNumber = table;
    platform::TextFileReader reader;
    if (!reader.Open(path)) {
        target.State = CodeConversionf_Obj::kUnreadable;
        return;
    }
    std::string line;
    // A line longer than 511 bytes arrives in pieces, and each piece is parsed as a line of its
    // own. A read error ends the loop just as the end of the file does.
    while (reader.ReadLine(line, kCodeTableLineLimit)) {
        if (IsCaptionLine(line)) continue;
        std::size_t comma = line.find(',');
        // A line without a comma (an empty line, say) names no text: no entry,
        // so it cannot hide a later entry of code 0.
        if (comma == std::string::npos) continue;
        target.AddEntry(std::string_view(line).substr(0, comma),
                        std::string_view(line).substr(comma + 1));
    }
    // An empty file still counts as loaded; every value then gives kCodeTableNoEntryText.
    target.State = CodeConversionf_Obj::kLoaded;
}

}  // namespace service
