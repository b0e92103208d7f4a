#pragma once
// What the fuzz targets share: a reader that takes typed values from the front of an input, a
// temporary folder made once per process, and a user interface that shows nothing.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "service/user_interface.h"

// The entry every target defines and the fuzzing engine or the replay program calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Takes values from the front of the input; past its end every value reads as zero.
class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    std::uint32_t Uint32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return value;
    }
    std::uint64_t Uint64() { return std::uint64_t{Uint32()} << 32 | Uint32(); }
    bool Flag() { return (Byte() & 1) != 0; }
    // A text of at most maxBytes bytes, its length taken from one byte.
    std::string Text(std::size_t maxBytes) {
        const std::size_t wanted = Byte() % (maxBytes + 1);
        const std::size_t length = std::min(wanted, size_ - position_);
        std::string text(reinterpret_cast<const char*>(data_ + position_), length);
        position_ += length;
        return text;
    }
    // How many bytes are not taken yet.
    std::size_t Left() const { return size_ - position_; }
    // Everything not taken yet.
    std::string_view Rest() {
        std::string_view rest(reinterpret_cast<const char*>(data_ + position_), size_ - position_);
        position_ = size_;
        return rest;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A folder made at the first call and removed when the process ends normally.
inline const std::string& TempFolder() {
    static const std::string folder = [] {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zorvek_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removed;
        removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern;
    }();
    return folder;
}

// Writes bytes as the file `name` inside TempFolder() and returns its path.
inline std::string WriteTempFile(const std::string& name, std::string_view bytes) {
    const std::string path = TempFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

// Stops the run when a property does not hold, naming it.
inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// Messages are dropped and every question is answered No.
class SilentUserInterface final : public service::UserInterface {
  public:
    void ShowMessage(const std::string&, service::MessageIcon) override {}
    bool AskYesNo(const std::string&) override { return false; }
    bool AskOkCancel(const std::string&) override { return false; }
    [[noreturn]] void EndProcess(int) override { std::abort(); }
};

inline void InstallSilentUserInterface() {
    static SilentUserInterface ui;
    service::SetUserInterface(&ui);
}

}  // namespace fuzz
