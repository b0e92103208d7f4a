#pragma once
// Reads the project's own C++ sources for the checks over the tree: which files
// each file includes, and which narrow literals it holds. A small lexer, not a
// compiler: it knows comments, line splices, string and character literals with
// their prefixes, raw strings, escapes, digit separators and #include lines.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace source_scan {

struct Include {
    int line = 0;
    bool angled = false;  // <name> rather than "name"
    std::string name;
};

// A string or character literal without an encoding prefix (u8, u, U, L): the
// compiler turns its characters into the execution character set.
struct NarrowLiteral {
    int line = 0;
    std::string spelling;    // as written, quotes included
    std::string characters;  // UTF-8 of what is converted: source characters and \u, \U
                             // escapes; escapes of single bytes (\x80, \201, \n) stay out
};

struct SourceFacts {
    std::vector<Include> includes;
    std::vector<NarrowLiteral> narrowLiterals;
};

SourceFacts Scan(std::string_view source);

// The files below root/<folder> for each folder that exists whose extension is one of a C++
// source or header, as '/'-separated paths relative to root, sorted.
std::vector<std::string> CppSources(const std::filesystem::path& root,
                                    const std::vector<std::string>& folders);

std::string ReadText(const std::filesystem::path& path);

}  // namespace source_scan
