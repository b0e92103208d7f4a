/*
 * Builds DisplayPage values and maps between the selected offset and its data cell. From clamps
 * the start and selects the page's first byte, and Select turns a row and column back into an
 * offset, refusing cells past the end.
 */
#include "console/engine/data_display/display_page.h"

namespace console {

std::uint32_t LastPageStart(std::uint32_t size) {
    return size > kDisplayPageSize ? size - kDisplayPageSize : 0;
}

DisplayPage DisplayPage::From(std::uint32_t start, std::uint32_t size) {
    DisplayPage page;
    page.size_ = size;
    // A start at or past the end falls back to the last page: size 1000 with start 1200 gives 600,
    // and size 0 gives start 0 with nothing selected.
    page.start_ = start < size ? start : LastPageStart(size);
    if (size > 0) page.selected_ = page.start_;
    return page;
}

int DisplayPage::SelectedRow() const {
    return selected_ ? static_cast<int>((*selected_ - start_) / kDataColumns) : -1;
}

int DisplayPage::SelectedColumn() const {
    return selected_ ? static_cast<int>((*selected_ - start_) % kDataColumns) : -1;
}

bool DisplayPage::Select(int row, int column) {
    if (row < 0 || row >= kDataRows || column < 0 || column >= kDataColumns) return false;
    const std::uint64_t offset =
        std::uint64_t{start_} + static_cast<std::uint64_t>(row * kDataColumns + column);
    if (offset >= size_) return false;
    selected_ = static_cast<std::uint32_t>(offset);
    return true;
}

}  // namespace console
