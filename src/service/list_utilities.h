#pragma once
// Path and listing helpers of the console's dialogs: classifying a path,
// listing a folder's files or sub-folders, the rows of a file list (name, size,
// time of last change), creating the folders of a relative path and splitting
// a path into folder and name. Paths are CP932 with '/' separators; a '\' that
// is not the trail byte of a double-byte character is read as a separator too,
// since relative paths in definition files may have been written on Windows.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace service {

// What CheckPath reports about a path.
enum PathCheck : int {
    kPathOtherKind = 0,  // exists, but is not of the kind asked for
    kPathIsFolder = 1,   // a folder was asked for and the path is one
    kPathIsFile = 2,     // a file was asked for and the path is a regular file
    kPathMissing = 3,    // the path's status cannot be read
};

// The kinds CheckPath can be asked for.
inline constexpr int kCheckFolder = 0;
inline constexpr int kCheckFile = 1;  // any value but 0

// Classifies `path`: kind 0 asks for a folder, any other kind for a regular file.
int CheckPath(int kind, const std::string& path);
// As CheckPath, leaving the path's status in `status` (kind Missing when unreadable).
int CheckPathStat(int kind, const std::string& path, platform::files::Info& status);

// Names of the entries of `folder` matching `pattern` (ASCII case ignored) that are not
// folders, sorted by name; empty when the folder cannot be read.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern);
// Names of the sub-folders of `folder` matching `pattern`, sorted, without "." and "..".
std::vector<std::string> FindFolders(const std::string& folder, const std::string& pattern);

// "%Y/%m/%d %H:%M:%S (曜)" of a time given in seconds since 1970, in local time.
std::string FormatFileTime(std::int64_t secondsSinceEpoch);

// One row of a file list: the name, the size as "%d" of its low 32 bits taken
// signed, the time of last change, and whether the row is the one to select.
struct FileListRow {
    std::string Name;
    std::string SizeText;
    std::string TimeText;
    bool Selected = false;
};
// The rows of the files of `folder` matching `pattern`, in name order; a file
// whose status cannot be read gets no row. The row whose name equals
// `nameToSelect` exactly is marked selected (none for an empty name).
std::vector<FileListRow> FileListRows(const std::string& folder, const std::string& pattern,
                                      const std::string& nameToSelect);

// A path cut at its last separator.
struct SplitPathResult {
    std::string Folder;  // everything before the separator; empty when there is none
    std::string Name;    // everything after it; the whole path when there is none
};
SplitPathResult SplitPath(const std::string& path);

// Creates, under `root`, the folders of the folder part of `relativePath`
// ("x/y/z.txt" makes root/x and root/x/y). Nothing happens when the folder
// part is empty or already names a folder; failures are not reported.
void MakeFolders(const std::string& root, const std::string& relativePath);

}  // namespace service
