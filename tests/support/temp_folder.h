#pragma once
// Temporary folders for tests: a fresh folder removed with everything in it at
// the end, a guard that brings the process back to its current folder, and a
// small installation (bin/ and log/) whose bin/ is the current folder while it
// lives, as the programs expect when they start.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

// A folder "zorvek_test_XXXXXX" made fresh under $TMPDIR (or /tmp) and removed
// with its contents when the object ends. Under an ASCII $TMPDIR the path reads
// the same in CP932 and UTF-8.
class TempFolder {
  public:
    TempFolder() {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zorvek_test_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        text_ = pattern;
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    const std::string& String() const { return text_; }
    // A path inside the folder, as text: folder / "sub/name".
    std::string operator/(const std::string& relative) const { return text_ + "/" + relative; }

  private:
    std::string text_;
    std::filesystem::path path_;
};

// Remembers the current folder and goes back to it when the object ends, so a
// test may change folders freely.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard() : saved_(std::filesystem::current_path()) {}
    ~CurrentFolderGuard() {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
    }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

  private:
    std::filesystem::path saved_;
};

// A temporary folder with bin/ and log/ below it; bin/ is the current folder
// until the object ends, then the previous one is current again and all is removed.
class TempInstallation : public TempFolder {
  public:
    TempInstallation() {
        std::filesystem::create_directory(BinFolder());
        std::filesystem::create_directory(LogFolder());
        std::filesystem::current_path(BinFolder());
    }

    std::filesystem::path BinFolder() const { return Path() / "bin"; }
    std::filesystem::path LogFolder() const { return Path() / "log"; }

  private:
    CurrentFolderGuard previous_;
};

}  // namespace testing_support
