/*
 * Keeps the window's per-memory state in step with the INI model and the shared memory table.
 * TakeOverMemoryLists fills the state from the model, FillDefinitionPageList, PageOf and
 * SelectMemory read it while the window runs, LoadStartupImages fills memory views from image
 * files, and SaveSettingsToIni writes the state back. Page lists are indexed by memory slot and
 * image texts by definition record. The model's MemoryRecordIndex maps a slot to its record, so
 * both index spaces must be kept apart when reading or writing.
 */
#include "console/engine/monitor/site_state.h"

#include <algorithm>
#include <span>

#include "platform/memory_guard.h"
#include "platform/numbers.h"
#include "service/image_file.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "service/user_interface.h"

namespace console::monitor {

namespace {

constexpr std::string_view kManagementSuffix = ".mng";
constexpr std::string_view kDataSuffix = ".bin";

// Slots index the page arrays and records index the image arrays, so each public entry checks its
// own index before any subscript.
bool ValidSlot(int slot) { return slot >= 0 && slot < service::kMaxMemorySlots; }
bool ValidRecord(int record) {
    return record >= 0 && record < static_cast<int>(service::kDefinitionRecordCount);
}
std::size_t Index(int value) { return static_cast<std::size_t>(value); }

// "site/a" becomes "site/a.mng", while "site/a.mng" stays as it is.
std::string ManagementPath(const std::string& image) {
    const bool hasSuffix = image.size() >= kManagementSuffix.size() &&
                           image.compare(image.size() - kManagementSuffix.size(),
                                         kManagementSuffix.size(), kManagementSuffix) == 0;
    return hasSuffix ? image : image + std::string(kManagementSuffix);
}

// The data file of an image: beside its management file, under the record's bare name or the
// management file's own name with ".bin".
std::string DataPath(const std::string& managementPath, const service::ImageRecord& record) {
    // The path always comes from ManagementPath and so ends in ".mng": "img/a.mng" gives
    // "img/a.bin".
    if (record.DataFileName.empty()) {
        return managementPath.substr(0, managementPath.size() - kManagementSuffix.size()) +
               std::string(kDataSuffix);
    }
    // The folder keeps its trailing slash: "img/a.mng" with "d.dat" gives "img/d.dat". A bare
    // management name gives a bare data name.
    const std::size_t slash = managementPath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : managementPath.substr(0, slash + 1);
    return folder + record.DataFileName;
}

void ShowImageOutsideMemory(const std::string& managementPath) {
    service::Ui().ShowMessage(
        platform::Format("共有メモリイメージの読み込み位置が共有メモリの範囲外です。\n(%s)",
                         managementPath.c_str()),
        service::MessageIcon::Exclamation);
}

// The management file must read fully before anything else happens. The data read is then bounded
// by the bytes the object still holds, and a cut seen after the read is refused like an
// out-of-range start.
void LoadStartupImage(SiteMemoryState& state, const CSharedMem_Table& table, int record) {
    const std::string managementPath = ManagementPath(state.ImagePath[Index(record)]);
    service::ImageRecord image;
    if (service::ReadImageFile(false, managementPath, image) != service::ImageReadResult::Read) {
        return;
    }
    const std::string dataPath = DataPath(managementPath, image);
    auto* view = static_cast<std::uint8_t*>(table.Views[Index(record)]);
    // Only the bytes the object holds now: a target may have shrunk it.
    const platform::MemoryWatch watch(view);
    const std::uint64_t memorySize =
        watch.Usable(view, service::DefinitionRecords[Index(record)].Size);
    // With 0x1000 usable bytes, a relative address of 0x1000 or more is refused before any byte is
    // written.
    if (image.RelativeAddress >= memorySize) {
        ShowImageOutsideMemory(managementPath);
        return;
    }
    // The span ends at the usable end, so the reader cannot write past the object whatever
    // RangeSize says.
    const std::span<std::uint8_t> destination(view + image.RelativeAddress,
                                              memorySize - image.RelativeAddress);
    // Unlike the management read, only NotRead stops here; any other result counts as loaded.
    if (service::ReadImageFile(false, dataPath, destination, image.BytePosition, image,
                               image.RangeSize) == service::ImageReadResult::NotRead) {
        return;
    }
    if (watch.Cut()) {
        ShowImageOutsideMemory(managementPath);
        return;
    }
    // ImageDataPath is set only on this path, so every refusal keeps kNoImageLoaded or the
    // previous path.
    state.ImageDataPath[Index(record)] = dataPath;
}

}  // namespace

// The page vectors get one entry per memory slot, since the loops below index them up to
// kMaxMemorySlots.
SiteMemoryState::SiteMemoryState()
    : PageFileName(service::kMaxMemorySlots),
      PageTitle(service::kMaxMemorySlots),
      PagePath(service::kMaxMemorySlots) {
    SelectedPageIndex.fill(-1);
    ImageDataPath.fill(kNoImageLoaded);
}

void TakeOverMemoryLists(CVQM_PROG_INIFile& model, SiteMemoryState& state) {
    state.SelectedPageIndex.fill(-1);
    state.PageCount.fill(0);
    for (std::size_t slot = 0; slot < service::kMaxMemorySlots; ++slot) {
        const int record = model.MemoryRecordIndex[slot];
        // The copy stops at the first unlisted slot or invalid record, so later slots keep zero
        // counts and no selection.
        if (model.MemoryName[slot].empty() || !ValidRecord(record)) break;
        state.PageFileName[slot] = model.PageFileName[slot];
        state.PageTitle[slot] = model.PageTitle[slot];
        state.PagePath[slot] = model.PagePath[slot];
        state.PageCount[slot] = model.PageCount[slot];
        state.ImagePath[Index(record)] = model.ImagePath[slot];
        int& selectedPage = model.SelectedPage[slot];
        // The model itself is corrected. With PageCount 3, SelectedPage 5 becomes 0 and the state
        // gets -1, while SelectedPage 2 gives index 1.
        if (selectedPage > model.PageCount[slot] || selectedPage < 0) selectedPage = 0;
        state.SelectedPageIndex[slot] = selectedPage - 1;
    }
}

DisplaySettings DisplaySettingsFromModel(const CVQM_PROG_INIFile& model) {
    // Any other radix, such as 8, gives 10; any nonzero endian value, such as 2, gives 1.
    return {model.ViewRadix == 16 ? 16 : 10, model.EndianType == 0 ? 0 : 1};
}

PageListView FillDefinitionPageList(SiteMemoryState& state, int slot) {
    PageListView view;
    if (!ValidSlot(slot)) return view;
    int& selected = state.SelectedPageIndex[Index(slot)];
    const CVQM_PROG_INIFile::PageTexts& titles = state.PageTitle[Index(slot)];
    for (int page = 0; page < service::kMaxPagesPerSlot; ++page) {
        const std::string& title = titles[Index(page)];
        // Untitled pages are skipped but keep their numbers: a titled page at index 2 shows as
        // "【03】" even if page 1 is empty.
        if (title.empty()) continue;
        view.Entries.push_back(platform::Format("【%02d】 %s", page + 1, title.c_str()));
        view.ButtonEnabled[Index(page)] = true;
        // This writes into the state, so the default selection of page 0 persists for later saves.
        if (selected == -1) selected = 0;
    }
    // With titles but a page count of 0, nothing is loaded and the monitor is cleared.
    if (selected != -1 && state.PageCount[Index(slot)] != 0) view.PageToLoad = selected;
    return view;
}

PageFile PageOf(const SiteMemoryState& state, int slot, int page) {
    if (!ValidSlot(slot) || page < 0 || page >= service::kMaxPagesPerSlot) return {};
    return {state.PagePath[Index(slot)][Index(page)], state.PageFileName[Index(slot)][Index(page)]};
}

std::optional<MemorySelection> SelectMemory(const CVQM_PROG_INIFile& model,
                                            const CSharedMem_Table& table,
                                            const SiteMemoryState& state, int slot,
                                            CurrentMemory& memory) {
    if (!ValidSlot(slot) || model.MemoryName[Index(slot)].empty()) return std::nullopt;
    const int record = model.MemoryRecordIndex[Index(slot)];
    if (!ValidRecord(record)) return std::nullopt;
    const service::SharedMemDefinitionRecord& definition =
        service::DefinitionRecords[Index(record)];
    // The memory is selected first because AddressText reads the base it sets.
    memory.Select(table.Views[Index(record)], definition.Size);
    MemorySelection selection;
    selection.CurrentMemoryListIndex = slot;
    selection.CurrentDefinitionIndex = record;
    selection.AddressText =
        platform::FormatAddress(reinterpret_cast<std::uintptr_t>(memory.CurrentMemoryBase));
    // A size of 4096 gives "0x00001000" and "4096".
    selection.SizeHexText = platform::Format("0x%08X", definition.Size);
    selection.SizeDecimalText = platform::Format("%u", definition.Size);
    selection.DefNameText = definition.DefName;
    selection.MappingNameText = definition.MappingName;
    selection.ImageDataPathText = state.ImageDataPath[Index(record)];
    return selection;
}

void LoadStartupImages(SiteMemoryState& state, const CSharedMem_Table& table) {
    const int used = service::UsedDefinitionRecordCount();
    for (int record = 0; record < used; ++record) {
        // Records without a configured image, or whose object is not open, are skipped silently.
        if (state.ImagePath[Index(record)].empty() || table.Views[Index(record)] == nullptr) {
            continue;
        }
        LoadStartupImage(state, table, record);
    }
}

void SaveSettingsToIni(const SiteMemoryState& state, int endianType, CVQM_PROG_INIFile& model) {
    const int used = std::min(service::UsedDefinitionRecordCount(), service::kMaxMemorySlots);
    for (int slot = 0; slot < used; ++slot) {
        const std::size_t k = Index(slot);
        for (std::size_t page = 0; page < service::kMaxPagesPerSlot; ++page) {
            // Copying stops at the first page lacking a file name or title; file names themselves
            // are not written back.
            if (state.PageFileName[k][page].empty() || state.PageTitle[k][page].empty()) break;
            model.PagePath[k][page] = state.PagePath[k][page];
            model.PageTitle[k][page] = state.PageTitle[k][page];
        }
        // Memories without pages keep the model's image, page count and selection.
        if (state.PageCount[k] == 0) continue;
        const int record = model.MemoryRecordIndex[k];
        if (ValidRecord(record)) {
            model.ImagePath[k] = state.ImagePath[Index(record)];
            model.ImageName[k] = state.ImageName[Index(record)];
        }
        model.PageCount[k] = state.PageCount[k];
        // The model counts pages from 1 (0: none), as the site INI file does.
        model.SelectedPage[k] = state.SelectedPageIndex[k] + 1;
    }
    // The byte order is stored even when no slot was copied, and SaveSiteSelection runs after
    // every copy.
    model.EndianType = endianType;
    model.SaveSiteSelection();
}

}  // namespace console::monitor
