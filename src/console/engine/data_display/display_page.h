#pragma once
// The page the data display shows and the byte selected on it, as one value.
// Its rule: the selected byte lies on the page shown and inside the memory, or
// no byte is selected. A page starts inside its memory (at 0 for a memory of
// size 0); its rows may run past the end. Nothing else can make a page, so no
// caller can leave a selection behind on a page or a memory it does not fit.

#include <cstdint>
#include <optional>

namespace console {

inline constexpr std::uint32_t kDisplayPageSize = 400;
inline constexpr int kDataRows = 25;
inline constexpr int kDataColumns = 16;

// The page that ends with the memory's last byte, or 0 when the memory fits on one page.
std::uint32_t LastPageStart(std::uint32_t size);

class DisplayPage {
  public:
    // Page 0 of a memory of size 0: nothing selected.
    DisplayPage() = default;

    // The page from `start` of a memory of `size` bytes, its first byte selected. A start at or
    // past the end shows the memory's last page instead, also selecting its first byte.
    static DisplayPage From(std::uint32_t start, std::uint32_t size);

    std::uint32_t Start() const { return start_; }
    std::uint32_t MemorySize() const { return size_; }
    // The selected byte's offset in the memory, if any.
    std::optional<std::uint32_t> Selected() const { return selected_; }
    // The selected byte's data row (0-24) and column (0-15); -1 when nothing is selected.
    int SelectedRow() const;
    int SelectedColumn() const;

    // Selects the byte of data row `row` (0-24), column `column` (0-15). False, and the
    // selection stays, for a cell outside the data or past the memory's end.
    bool Select(int row, int column);

  private:
    std::uint32_t start_ = 0;
    std::uint32_t size_ = 0;
    std::optional<std::uint32_t> selected_;
};

}  // namespace console
