/*
 * Path helpers built on platform::files and the CP932 character stepper. CheckPath and
 * CheckPathStat read a status once through files::GetInfo and map it with Classify. FileListRows
 * lists names with FindFiles, then stats each one for its size and time. SplitPath and MakeFolders
 * rely on FindLastSeparator, which walks the path one character at a time.
 */
#include "service/list_utilities.h"

#include <string_view>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/numbers.h"

namespace service {
namespace {

namespace files = platform::files;
namespace cp932 = platform::cp932;

// Missing is tested first, so a missing path gives 3 whatever kind was asked. Otherwise a mismatch
// gives 0, e.g. asking for a folder on a regular file.
int Classify(int kind, const files::Info& status) {
    if (status.kind == files::Kind::Missing) return kPathMissing;
    if (kind == kCheckFolder) return status.kind == files::Kind::Folder ? kPathIsFolder : 0;
    return status.kind == files::Kind::File ? kPathIsFile : kPathOtherKind;
}

// Position of the last separator ('/' or a '\' that is no trail byte), or npos.
std::size_t FindLastSeparator(std::string_view path) {
    std::size_t found = std::string_view::npos;
    // NextChar steps over a whole double-byte character, so its trail byte is never tested, even
    // when it equals '\'.
    for (std::size_t pos = 0; pos < path.size(); pos = cp932::NextChar(path, pos)) {
        if (path[pos] == '/' || path[pos] == '\\') found = pos;
    }
    return found;
}

}  // namespace

int CheckPath(int kind, const std::string& path) {
    files::Info status;
    return CheckPathStat(kind, path, status);
}

int CheckPathStat(int kind, const std::string& path, files::Info& status) {
    status = files::GetInfo(path);
    return Classify(kind, status);
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern) {
    return files::List(folder, pattern, files::Entries::Files);
}

std::vector<std::string> FindFolders(const std::string& folder, const std::string& pattern) {
    return files::List(folder, pattern, files::Entries::Folders);
}

std::string FormatFileTime(std::int64_t secondsSinceEpoch) {
    return platform::FormatLocalTime("%Y/%m/%d %H:%M:%S (%a)", secondsSinceEpoch);
}

std::vector<FileListRow> FileListRows(const std::string& folder, const std::string& pattern,
                                      const std::string& nameToSelect) {
    std::vector<FileListRow> rows;
    for (const std::string& name : FindFiles(folder, pattern)) {
        files::Info status;
        // A name that was listed but whose status then cannot be read is skipped, not shown with a
        // zero size and time.
        if (CheckPathStat(kCheckFile, folder + "/" + name, status) == kPathMissing) continue;
        FileListRow row;
        row.Name = name;
        row.SizeText = platform::Format("%llu", static_cast<unsigned long long>(status.size));
        row.TimeText = FormatFileTime(status.modifiedSeconds);
        row.Selected = !nameToSelect.empty() && name == nameToSelect;
        rows.push_back(std::move(row));
    }
    return rows;
}

SplitPathResult SplitPath(const std::string& path) {
    const std::size_t separator = FindLastSeparator(path);
    // "z.txt" gives {"", "z.txt"}; "x/y/z.txt" gives {"x/y", "z.txt"}.
    if (separator == std::string::npos) return {"", path};
    return {path.substr(0, separator), path.substr(separator + 1)};
}

void MakeFolders(const std::string& root, const std::string& relativePath) {
    const std::string folderPart = cp932::WindowsPathToPosix(SplitPath(relativePath).Folder);
    if (folderPart.empty()) return;
    const std::string whole = root + "/" + folderPart;
    // Returns when the whole folder part exists and is not a regular file.
    if (CheckPath(kCheckFile, whole) == kPathOtherKind) return;  // already a folder
    // Each folder on the way, then the whole folder part; existing ones stay as they are.
    for (std::size_t pos = 0; pos < folderPart.size(); pos = cp932::NextChar(folderPart, pos)) {
        // Only '/' is tested, so the separators are those WindowsPathToPosix leaves, and pos > 0
        // skips a leading slash. For "x/y" this makes root/x here, then root/x/y below.
        if (folderPart[pos] == '/' && pos > 0)
            files::MakeFolder(root + "/" + folderPart.substr(0, pos));
    }
    files::MakeFolder(whole);
}

}  // namespace service
