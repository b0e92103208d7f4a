#pragma once
// The main window's own copy of the site's per-memory state, and what the
// window does with it at start-up, on a memory choice and at the end: the page
// lists of every memory slot (by position in the memory list), the image
// configured for and loaded into every memory (by definition record), the
// display settings taken from the INI model, the start-up images, and the
// copy back into the INI model before the program ends.
//
// The window holds one SiteMemoryState and calls these functions from its
// handlers; it only puts their results into its controls.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/engine/current_memory.h"
#include "service/ini_model.h"

class CSharedMem_Table;

namespace console::monitor {

// The loaded-image text of a memory into which no image was loaded.
inline constexpr const char* kNoImageLoaded = "－－－";

struct SiteMemoryState {
    SiteMemoryState();

    // By memory slot.
    CVQM_PROG_INIFile::SlotNumbers SelectedPageIndex{};  // 0-based, -1 = none
    CVQM_PROG_INIFile::SlotNumbers PageCount{};
    std::vector<CVQM_PROG_INIFile::PageTexts> PageFileName;
    std::vector<CVQM_PROG_INIFile::PageTexts> PageTitle;
    std::vector<CVQM_PROG_INIFile::PageTexts> PagePath;
    // By definition record.
    CVQM_PROG_INIFile::SlotTexts ImagePath;      // configured image, empty = none
    CVQM_PROG_INIFile::SlotTexts ImageDataPath;  // data file last loaded, kNoImageLoaded
    CVQM_PROG_INIFile::SlotTexts ImageName;      // image last loaded by the load dialog
    // Read position of the image last loaded (mode text, decimal and hexadecimal forms).
    CVQM_PROG_INIFile::SlotTexts ImagePositionMode;
    CVQM_PROG_INIFile::SlotTexts ImagePositionDecimal;
    CVQM_PROG_INIFile::SlotTexts ImagePositionHex;
};

// Copies the model's per-memory lists of every listed memory into `state` (all pages
// unselected first). A selected page beyond the page list, or a negative one, becomes 0 in the
// model and no page (-1) in the state.
void TakeOverMemoryLists(CVQM_PROG_INIFile& model, SiteMemoryState& state);

struct DisplaySettings {
    int DisplayRadix = 10;  // 10 or 16
    int EndianType = 0;     // 0 little, 1 big
};
// The radix (16 when the model says 16, else 10) and byte order (little only for 0).
DisplaySettings DisplaySettingsFromModel(const CVQM_PROG_INIFile& model);

// What the page list of a memory shows.
struct PageListView {
    // Combo entries "【%02d】 %s", in page order.
    std::vector<std::string> Entries;
    // The page buttons of the pages that have a title.
    std::array<bool, service::kMaxPagesPerSlot> ButtonEnabled{};
    // The page to check, select and load; -1: clear the monitor.
    int PageToLoad = -1;
};
// The pages of memory slot `slot`; a memory that has titles but no selected page gets its
// first page selected.
PageListView FillDefinitionPageList(SiteMemoryState& state, int slot);

// Path and file name of a page; empty when there is no such page.
struct PageFile {
    std::string Path;
    std::string FileName;
};
PageFile PageOf(const SiteMemoryState& state, int slot, int page);

// What the memory fields show for the memory chosen in the memory list.
struct MemorySelection {
    int CurrentMemoryListIndex = 0;
    int CurrentDefinitionIndex = -1;
    std::string AddressText;        // 1560
    std::string SizeHexText;        // 1561
    std::string SizeDecimalText;    // 1562
    std::string DefNameText;        // 1656
    std::string MappingNameText;    // 1659
    std::string ImageDataPathText;  // 1660
};
// Makes the memory of slot `slot` the current memory (its view, size and object; the byte
// order stays). Nothing when the slot lists no memory of a valid definition record.
std::optional<MemorySelection> SelectMemory(const CVQM_PROG_INIFile& model,
                                            const CSharedMem_Table& table,
                                            const SiteMemoryState& state, int slot,
                                            CurrentMemory& memory);

// Loads the start-up image of every open memory that has one configured: its management file
// (".mng" appended unless the name ends in it), then its data file (the management file's name
// with ".bin", or the bare name the record gives, beside the management file) into the memory
// from the record's relative address on, never past the memory's end. An image that starts at
// or beyond the memory's end is refused with a message; the reader reports its own failures.
// Each image loaded sets the memory's ImageDataPath.
void LoadStartupImages(SiteMemoryState& state, const CSharedMem_Table& table);

// Copies the per-memory choices back into the model (page paths and titles, and for memories
// with pages the image, the page count and the selected page), stores the byte order and
// saves the site selection.
void SaveSettingsToIni(const SiteMemoryState& state, int endianType, CVQM_PROG_INIFile& model);

}  // namespace console::monitor
