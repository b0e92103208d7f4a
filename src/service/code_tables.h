#pragma once
// Code tables: small CSV files "CodeConversion%03d.csv" that give the text a
// monitor row of a code-table type (PB, PW, PL, PD) shows for a value. Each
// table is read on first use and kept for the life of the process; a missing
// table stays missing until the next start.
//
// File format (CP932): a line whose first character is c or C is a caption;
// any other line is "code,text": the code read as an unsigned 32-bit number
// with base 0, the text everything after the first comma up to the line end
// (further commas belong to it), at most 63 bytes of it. The first entry of a
// code wins. A line without a comma holds no entry.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace service {

// Shown for a table whose file could not be opened.
inline constexpr const char* kCodeTableMissingText = "*** タイプ無 ***";
// Shown for a value that the table has no entry for.
inline constexpr const char* kCodeTableNoEntryText = "*** 変換NG ***";
// Longest text of an entry in bytes.
inline constexpr std::size_t kCodeTableTextLimit = 63;
// Longest piece of a line read at once; a longer line goes on as a further line.
inline constexpr std::size_t kCodeTableLineLimit = 511;

// The path of table `table`: in the site code folder when that file exists,
// else the same name in the root code folder.
std::string CodeTablePath(int table, const std::string& siteCodeFolder,
                          const std::string& rootCodeFolder);

// An owning array of T, with the three array functions the tables use.
template <class T>
class CTemplate_Obj_Array {
  public:
    int GetCount() const { return static_cast<int>(elements_.size()); }
    // Appends a newly constructed element and returns it.
    T& AddNew() { return *elements_.emplace_back(std::make_unique<T>()); }
    // Shrinking deletes the elements beyond `count`; growing appends new ones.
    void SetSize(int count) {
        std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        while (elements_.size() > wanted) elements_.pop_back();
        while (elements_.size() < wanted) AddNew();
    }
    T& operator[](int index) { return *elements_.at(static_cast<std::size_t>(index)); }
    const T& operator[](int index) const { return *elements_.at(static_cast<std::size_t>(index)); }

  private:
    std::vector<std::unique_ptr<T>> elements_;
};

// One entry of a table.
class CodeConversionf_Data_Obj {
  public:
    void Clear();

    std::uint32_t Code = 0;
    std::string Text;  // at most kCodeTableTextLimit bytes
};

// One table.
class CodeConversionf_Obj {
  public:
    enum : std::int32_t { kNotLoaded = 0, kLoaded = 1, kUnreadable = -1 };

    // Deletes every entry; the table is then not loaded.
    void Clear();
    // Appends the entry of `codeText` (base-0 number) and `rest` (up to its
    // first CR or LF, at most kCodeTableTextLimit bytes, cut on a character
    // boundary).
    void AddEntry(std::string_view codeText, std::string_view rest);
    // The first entry of `code`, or nullptr.
    const CodeConversionf_Data_Obj* Find(std::uint32_t code) const;

    std::int32_t State = kNotLoaded;
    std::int32_t TableNumber = -1;  // -1 until the table is read
    CTemplate_Obj_Array<CodeConversionf_Data_Obj> Entries;
};

// All tables, in the order of their first use.
class CodeConversionf {
  public:
    CodeConversionf();

    // The text of `value` in table `table`, reading the table from `path` when
    // it has not been read yet.
    std::string GetText(int table, std::uint32_t value, const std::string& path);
    // Reads the file at `path` into `target` (marks it unreadable when the
    // file cannot be opened).
    void LoadTable(int table, const std::string& path, CodeConversionf_Obj& target);
    // Removes all tables.
    void Clear();

    CTemplate_Obj_Array<CodeConversionf_Obj> Tables;
};

}  // namespace service
