#pragma once
// A small memory whose last byte sits right before a page that cannot be touched: a read or
// write past the memory's end stops the run at once (SIGSEGV), with or without a sanitizer. The
// room before the memory's first byte holds a pattern, so a write before it shows as well.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace fuzz {

class GuardedMemory {
  public:
    // Memories of up to maxBytes bytes.
    explicit GuardedMemory(std::size_t maxBytes) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        room_ = (maxBytes + page - 1) / page * page;
        void* mapped = ::mmap(nullptr, room_ + page, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            std::perror("mmap");
            std::abort();
        }
        start_ = static_cast<std::uint8_t*>(mapped);
        if (::mprotect(start_ + room_, page, PROT_NONE) != 0) {
            std::perror("mprotect");
            std::abort();
        }
    }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    std::size_t MaxBytes() const { return room_; }

    // A memory of size bytes (at most MaxBytes()) ending at the guard page, filled from bytes
    // and then with zeros.
    std::span<std::uint8_t> Make(std::size_t size, std::string_view bytes) {
        std::uint8_t* base = start_ + room_ - size;
        std::memset(start_, kSlackByte, room_ - size);
        const std::size_t copied = bytes.size() < size ? bytes.size() : size;
        if (copied > 0) std::memcpy(base, bytes.data(), copied);
        if (size > copied) std::memset(base + copied, 0, size - copied);
        slack_ = room_ - size;
        return {base, size};
    }

    // True while the room before the last memory made still holds its pattern.
    bool SlackIntact() const {
        for (std::size_t i = 0; i < slack_; ++i) {
            if (start_[i] != kSlackByte) return false;
        }
        return true;
    }

  private:
    static constexpr std::uint8_t kSlackByte = 0x5A;
    std::uint8_t* start_ = nullptr;
    std::size_t room_ = 0;
    std::size_t slack_ = 0;
};

}  // namespace fuzz
