#include "console/engine/data_display/data_display_model.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "console/engine/images/memory_choice.h"
#include "platform/memory_guard.h"
#include "platform/numbers.h"

namespace console {
namespace {

constexpr int kBytesPerRow = kDataColumns;

std::uint64_t ReadOffset(const std::string& text) {
    return platform::ParseUnsigned64(text, 0).value;
}

// "%02X" without the cost of a formatted print: the grid shows 400 of them per tick.
std::string ByteText(std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string Hex8(std::uint32_t value) { return platform::Format("0x%08X", value); }

std::uintptr_t AddressOf(const std::uint8_t* base, std::uint64_t offset) {
    return reinterpret_cast<std::uintptr_t>(base) + static_cast<std::uintptr_t>(offset);
}

// How many of the `size` bytes at `base` may be touched as the watch began: fewer when a target
// shrank the memory, none without a view.
std::uint32_t UsableBytes(const platform::MemoryWatch& watch, const std::uint8_t* base,
                          std::uint32_t size) {
    return base == nullptr ? 0 : static_cast<std::uint32_t>(watch.Usable(base, size));
}

// The same, asked afresh.
std::uint32_t UsableNow(const std::uint8_t* base, std::uint32_t size) {
    return UsableBytes(platform::MemoryWatch(base), base, size);
}

std::string TargetOffsetRefusal(std::uint64_t targetOffset, std::uint32_t targetSize) {
    return platform::Format("転送先の相対アドレス(%" PRIu64
                            ")は\n"
                            "転送先の共有メモリサイズ(%u)より小さい値を指定してください。",
                            targetOffset, targetSize);
}

// "指定データ設定" where the selected byte is not in the memory (any more), in the words of the
// window's "設定データ" group and the transfer's refusals.
std::string SelectedOffsetRefusal(std::uint32_t offset, std::uint32_t size) {
    return platform::Format(
        "設定データの相対アドレス(%u)は\n"
        "共有メモリサイズ(%u)より小さい値を指定してください。",
        offset, size);
}

std::string SourceOffsetRefusal(std::uint32_t sourceOffset, std::uint32_t sourceSize) {
    return platform::Format(
        "転送元の相対アドレス(%u)は\n"
        "転送元の共有メモリサイズ(%u)より小さい値を指定してください。",
        sourceOffset, sourceSize);
}

}  // namespace

std::optional<std::uint32_t> PageAt(const std::string& typedOffset, std::uint32_t size) {
    const std::uint64_t offset = ReadOffset(typedOffset);
    if (offset >= size) return std::nullopt;
    return static_cast<std::uint32_t>(offset);
}

std::uint32_t PageBefore(const std::string& typedOffset, std::uint32_t size) {
    const std::uint64_t offset = ReadOffset(typedOffset);
    const std::uint64_t page = offset >= kPageStep ? offset - kPageStep : 0;
    // An offset typed far past the end would give a page with no byte of the memory on it.
    return page < size ? static_cast<std::uint32_t>(page) : LastPageStart(size);
}

std::uint32_t PageAfter(const std::string& typedOffset, std::uint32_t size) {
    const std::uint64_t offset = ReadOffset(typedOffset);
    if (offset >= size || size - offset < kPageStep + kDisplayPageSize) {
        return LastPageStart(size);
    }
    return static_cast<std::uint32_t>(offset + kPageStep);
}

bool CanPageBack(std::uint32_t pageStart) { return pageStart > 0; }

bool CanPageForward(std::uint32_t pageStart, std::uint32_t size) {
    return std::uint64_t{pageStart} + kDisplayPageSize < size;
}

Checked<std::uint8_t> ReadByteValue(const std::string& text) {
    const std::optional<std::uint32_t> value = platform::ParseStrictUnsigned32(text, 0);
    if (!value) {
        return {platform::Format("設定データの値（%s）が正しくありません。\n"
                                 "16進数は先頭に0xを付けて指定してください。",
                                 text.c_str()),
                std::nullopt};
    }
    return {{}, static_cast<std::uint8_t>(*value & 0xFF)};
}

DataDisplayModel::DataDisplayModel(const CSharedMem_Table& table) : MemoryTable(table) {}

void DataDisplayModel::Initialise(const std::string& sourceName, std::uint8_t* base,
                                  std::uint32_t size) {
    static constexpr const char* kHeaders[kDataColumns] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                           "8", "9", "a", "b", "c", "d", "e", "f"};
    for (int column = 1; column < kGridColumns; ++column) Cells[0][column] = kHeaders[column - 1];
    SourceName = sourceName;
    SourceBase = base;
    page_ = DisplayPage::From(0, base != nullptr ? size : 0);
    TargetName = SourceName;
    TargetBase = SourceBase;
    TargetSize = SourceSize();
    Expanded = false;
}

bool DataDisplayModel::Open(const std::string& sourceName, std::uint8_t* base, std::uint32_t size,
                            std::uint32_t pageStart) {
    if (base == nullptr) return false;
    SourceName = sourceName;
    SourceBase = base;
    page_ = DisplayPage::From(pageStart, size);
    Address.Drop();
    Value.Drop();
    const MemoryRef memory = MemoryByLabel(MemoryTable, sourceName);
    if (memory.Defined()) SourceDefName = memory.DefName;
    return true;
}

void DataDisplayModel::FollowMemories(const std::string& targetChoice) {
    SelectTargetMemory(targetChoice);
    const MemoryRef source = MemoryByLabel(MemoryTable, SourceName);
    if (source.Defined()) SourceDefName = source.DefName;
}

void DataDisplayModel::Tick() {
    RefreshFields();
    RefreshGrid();
}

void DataDisplayModel::FullRefresh(const std::string& targetChoice) {
    FollowMemories(targetChoice);
    Tick();
}

void DataDisplayModel::OpenedRefresh(const std::string& targetChoice) {
    FollowMemories(targetChoice);
    ReadSelection();
    Address.Show(PageStartText());
    Value.Show(SelectedValueText());
    RefreshGrid();
}

void DataDisplayModel::ReadSelection() {
    ValueText.clear();
    const std::optional<std::uint32_t> selected = page_.Selected();
    if (!selected) return;
    const platform::MemoryWatch watch(SourceBase);
    if (*selected < UsableBytes(watch, SourceBase, SourceSize())) {
        ValueText = ByteText(SourceBase[*selected]);
    }
    // A byte read from a page a target took away meanwhile counts as outside the memory.
    if (watch.Cut() && *selected >= watch.Intact(SourceBase, SourceSize())) ValueText.clear();
}

std::string DataDisplayModel::PageStartText() const { return Hex8(page_.Start()); }

std::string DataDisplayModel::SelectedValueText() const {
    return page_.Selected() ? "0x" + ValueText : std::string();
}

void DataDisplayModel::RefreshFields() {
    ReadSelection();
    Address.Refresh(PageStartText());
    Value.Refresh(SelectedValueText());
}

void DataDisplayModel::DropTypedTexts() {
    Address.Drop();
    Value.Drop();
    RefreshFields();
}

void DataDisplayModel::RefreshGrid() {
    // The page's bytes are copied out at once. A target may shrink the memory meanwhile: bytes
    // read from pages it took away may be zeros that were never in it, and show as past the end.
    PageBytes page{};
    const platform::MemoryWatch watch(SourceBase);
    const std::uint32_t usable = UsableBytes(watch, SourceBase, SourceSize());
    const std::uint32_t start = page_.Start();
    if (start < usable) {
        std::memcpy(page.data(), SourceBase + start, std::min(kDisplayPageSize, usable - start));
    }
    FillGrid(page, watch.Cut() ? watch.Intact(SourceBase, SourceSize()) : usable);
}

void DataDisplayModel::FillGrid(const PageBytes& page, std::uint64_t readable) {
    const std::uint32_t start = page_.Start();
    for (int row = 1; row < kGridRows; ++row) {
        const std::uint64_t rowOffset = std::uint64_t{start} + (row - 1) * kBytesPerRow;
        Cells[row][0] = platform::Format("%08" PRIXPTR, AddressOf(SourceBase, rowOffset));
        for (int column = 1; column < kGridColumns; ++column) {
            const std::uint64_t offset = rowOffset + static_cast<std::uint64_t>(column - 1);
            std::string& cell = Cells[row][column];
            if (offset < readable) {
                cell = ByteText(page[static_cast<std::size_t>(offset - start)]);
            } else {
                cell.clear();
            }
        }
    }
}

// The value field shows the new byte's value at once, also over a value typed for the byte the
// page before had selected: until the next tick, too, a press writes that byte's own value into
// it. The address field keeps the offset the command used until the next refresh.
void DataDisplayModel::ShowPage(std::uint32_t pageStart) {
    page_ = DisplayPage::From(pageStart, SourceSize());
    ReadSelection();
    Value.Show(SelectedValueText());
    RefreshGrid();
}

// An offset at or past the end moves nothing: the value typed for the selected byte still counts.
void DataDisplayModel::GoToAddress() {
    if (auto page = PageAt(Address.Use(), SourceSize())) ShowPage(*page);
}

void DataDisplayModel::PageBack() { ShowPage(PageBefore(Address.Use(), SourceSize())); }

void DataDisplayModel::PageForward() { ShowPage(PageAfter(Address.Use(), SourceSize())); }

// What the value field shows when the button is pressed is what is written: the window hands the
// field's text to Value first.
std::string DataDisplayModel::SetSelectedByte() {
    const std::string& text = Value.Use();
    const platform::MemoryWatch watch(SourceBase);
    const std::uint32_t usable = UsableBytes(watch, SourceBase, SourceSize());
    if (std::string refusal = WriteRefusal(usable); !refusal.empty()) return refusal;
    const Checked<std::uint8_t> value = ReadByteValue(text);
    if (!value.Value) return value.Message;
    const std::uint32_t selected = *page_.Selected();
    SourceBase[selected] = *value.Value;
    // A byte written while a target cut the memory may be lost.
    if (watch.Cut() && selected >= watch.Intact(SourceBase, SourceSize())) {
        return SelectedOffsetRefusal(selected, UsableNow(SourceBase, SourceSize()));
    }
    return {};
}

std::string DataDisplayModel::WriteRefusal(std::uint64_t usable) const {
    const std::uint32_t offset = page_.Selected().value_or(page_.Start());
    if (page_.Selected() && offset < usable) return {};
    return SelectedOffsetRefusal(offset, static_cast<std::uint32_t>(usable));
}

bool DataDisplayModel::PickCell(int gridRow, int gridColumn) {
    if (gridRow < 1 || gridRow >= kGridRows || gridColumn < 1 || gridColumn >= kGridColumns) {
        return false;
    }
    // A cell that shows no byte picks nothing, also one inside the memory that a target cut.
    if (Cells[gridRow][gridColumn].empty()) return false;
    if (!page_.Select(gridRow - 1, gridColumn - 1)) return false;
    DropTypedTexts();
    return true;
}

bool DataDisplayModel::SelectSourceMemory(const std::string& label) {
    const MemoryRef memory = MemoryByLabel(MemoryTable, label);
    if (!memory.Usable()) return false;
    SourceName = label;
    SourceDefName = memory.DefName;
    SourceBase = memory.View;
    page_ = DisplayPage::From(page_.Start(), memory.Size);
    DropTypedTexts();
    RefreshGrid();
    return true;
}

void DataDisplayModel::SelectTargetMemory(const std::string& label) {
    TargetName = label;
    const MemoryRef memory = MemoryByLabel(MemoryTable, label);
    if (!memory.Defined()) return;
    TargetDefName = memory.DefName;
    TargetBase = memory.View;
    TargetSize = memory.Usable() ? memory.Size : 0;
}

Checked<TransferPlan> DataDisplayModel::PlanTransfer(const std::string& targetChoice) {
    FullRefresh(targetChoice);
    // The memories as large as their objects are now: a target may have shrunk them.
    const std::uint32_t targetSize = UsableNow(TargetBase, TargetSize);
    const std::uint32_t sourceSize = UsableNow(SourceBase, SourceSize());
    const std::uint32_t pageStart = page_.Start();
    const std::uint64_t targetOffset = ReadOffset(TargetOffsetText);
    if (targetOffset >= targetSize) {
        return {TargetOffsetRefusal(targetOffset, targetSize), std::nullopt};
    }
    if (pageStart >= sourceSize) return {SourceOffsetRefusal(pageStart, sourceSize), std::nullopt};
    TransferPlan plan;
    plan.SourceOffset = pageStart;
    plan.TargetOffset = static_cast<std::uint32_t>(targetOffset);
    // From the first shown byte to the end of whichever memory ends first.
    plan.Length = std::min(targetSize - plan.TargetOffset, sourceSize - pageStart);
    plan.Question = platform::Format(
        "転送元共有メモリ=%s  (%s)\n転送元相対アドレス=%u\n転送先共有メモリ=%s  (%s)\n"
        "転送先相対アドレス=%u\n転送サイズ=%u\n\nメモリ転写を実行しますがいいですか？",
        SourceDefName.c_str(), platform::FormatAddress(AddressOf(SourceBase, 0)).c_str(),
        plan.SourceOffset, TargetDefName.c_str(),
        platform::FormatAddress(AddressOf(TargetBase, 0)).c_str(), plan.TargetOffset, plan.Length);
    return {{}, std::move(plan)};
}

std::string DataDisplayModel::Transfer(const TransferPlan& plan) {
    const platform::MemoryWatch targetWatch(TargetBase);
    const platform::MemoryWatch sourceWatch(SourceBase);
    bool targetInside = std::uint64_t{plan.TargetOffset} + plan.Length <=
                        UsableBytes(targetWatch, TargetBase, TargetSize);
    bool sourceInside = std::uint64_t{plan.SourceOffset} + plan.Length <=
                        UsableBytes(sourceWatch, SourceBase, SourceSize());
    if (targetInside && sourceInside) {
        std::memmove(TargetBase + plan.TargetOffset, SourceBase + plan.SourceOffset, plan.Length);
        // Bytes copied while a target cut either memory may be zeros or lost.
        targetInside = !targetWatch.Cut();
        sourceInside = !sourceWatch.Cut();
    }
    if (!targetInside)
        return TargetOffsetRefusal(plan.TargetOffset, UsableNow(TargetBase, TargetSize));
    if (!sourceInside)
        return SourceOffsetRefusal(plan.SourceOffset, UsableNow(SourceBase, SourceSize()));
    return {};
}

void DataDisplayModel::Close() {
    KeepPlacement = false;
    Placed = false;
}

DataDisplayTexts DataDisplayModel::Texts() const {
    DataDisplayTexts texts;
    texts.SourceAddress = platform::FormatAddress(AddressOf(SourceBase, 0));
    texts.SourceSizeHex = Hex8(SourceSize());
    texts.SourceSizeDecimal = platform::Format("%10u", SourceSize());
    texts.TargetAddress = platform::FormatAddress(AddressOf(TargetBase, 0));
    texts.TargetSizeHex = Hex8(TargetSize);
    texts.TargetSizeDecimal = platform::Format("%10u", TargetSize);
    const std::optional<std::uint32_t> selected = page_.Selected();
    if (!selected) return texts;
    texts.SelectedOffset = platform::Format("0x%08X  ( %u )", *selected, *selected);
    texts.SelectedRowAddress = platform::FormatAddress(
        AddressOf(SourceBase, std::uint64_t{page_.Start()} +
                                  static_cast<std::uint64_t>(page_.SelectedRow()) * kBytesPerRow));
    texts.SelectedColumn =
        platform::Format("0x%02X", static_cast<unsigned>(page_.SelectedColumn()));
    return texts;
}

const char* DataDisplayModel::ExpandButtonText() const {
    return Expanded ? "<<転写機能　縮小(&E)" : "転写機能　拡張(&E)>>";
}

}  // namespace console
