#pragma once
// A folder inside TempFolder() that a target empties and fills for each input, and the record of
// every entry below TempFolder() with its bytes: comparing two records shows each file a run
// created, changed or removed.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace fuzz {

// Relative path of every entry below TempFolder(): a file's bytes, a folder as "<folder>".
using FolderRecord = std::map<std::string, std::string>;

// The record without the entries leftOut names (those a run may change).
inline FolderRecord RecordTempFolder(const std::function<bool(const std::string&)>& leftOut) {
    namespace fs = std::filesystem;
    FolderRecord record;
    const fs::path root(TempFolder());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (leftOut(name)) continue;
        if (entry.is_directory()) {
            record[name] = "<folder>";
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        record[name] = std::string(std::istreambuf_iterator<char>(file), {});
    }
    return record;
}

// TempFolder()/name, made empty.
inline std::string FreshFolder(const std::string& name) {
    const std::string path = TempFolder() + "/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path);
    return path;
}

// The bytes of the file at path; empty when there is none.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Writes bytes as the file at path (inside TempFolder()).
inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(file.good(), "a scratch file is written");
}

}  // namespace fuzz
