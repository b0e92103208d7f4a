#pragma once
// Test helpers for the service tests that touch files, the current folder and
// named shared memories: a temporary installation with bin/ and log/ folders
// that is the current folder while it lives, and names no other run uses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

// A fresh folder "<tmp>/<prefix>_<pid>_<n>" with bin/ and log/ below it; bin/ is the current
// folder until the object is destroyed, then everything is removed.
class ScratchInstallation {
  public:
    explicit ScratchInstallation(const std::string& prefix) {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                (prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "bin");
        std::filesystem::create_directories(root_ / "log");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "bin");
    }
    ~ScratchInstallation() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
    }
    ScratchInstallation(const ScratchInstallation&) = delete;
    ScratchInstallation& operator=(const ScratchInstallation&) = delete;

    std::filesystem::path Root() const { return root_; }
    std::filesystem::path LogFolder() const { return root_ / "log"; }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// Whole contents of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An object name that no other test or run uses: "zorvek_test_<tag>_<pid>_<n>".
inline std::string UniqueObjectName(const std::string& tag) {
    static int counter = 0;
    return "zorvek_test_" + tag + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(++counter);
}

}  // namespace testing_support
