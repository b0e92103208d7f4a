/*
 * Resolves a defined memory into a MemoryRef from a definition record index, a name or a numbered
 * list label, and finds memories in the site INI's memory list. Name and label look-ups both end
 * in MemoryByRecord, so they share its range check against the used definition records. They also
 * take the view this process holds for that slot. Scans of the site list stop at the first empty
 * name, so names after a gap are never seen.
 */
#include "console/engine/images/memory_choice.h"

#include <cstddef>
#include <string_view>

#include "service/ini_model.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"

namespace console {
namespace {

constexpr std::string_view kLabelOpen = "【";
constexpr std::string_view kLabelClose = "】";
constexpr std::size_t kLabelPrefixSize = 7;  // "【", three digits, "】"

}  // namespace

// Numbers count from one: record 0 is labelled with 1.
std::string MemoryRef::Label() const {
    return service::MakeNumberedLabel(RecordIndex + 1, DisplayName);
}

std::string WithoutNumberedLabel(const std::string& text) {
    const std::string_view view(text);
    // Only the bracket positions are compared; bytes 2-4 are not checked as digits. A text shorter
    // than seven bytes comes back unchanged.
    if (view.size() >= kLabelPrefixSize && view.substr(0, 2) == kLabelOpen &&
        view.substr(5, 2) == kLabelClose) {
        return text.substr(kLabelPrefixSize);
    }
    return text;
}

MemoryRef MemoryByRecord(const CSharedMem_Table& table, int recordIndex) {
    MemoryRef memory;
    // An out-of-range index, including a negative one from a failed name look-up, returns the
    // default MemoryRef: not defined, null view, size 0.
    if (recordIndex < 0 || recordIndex >= service::UsedDefinitionRecordCount()) return memory;
    const auto slot = static_cast<std::size_t>(recordIndex);
    const service::SharedMemDefinitionRecord& record = service::DefinitionRecords[slot];
    memory.RecordIndex = recordIndex;
    memory.DisplayName = record.DisplayName;
    memory.DefName = record.DefName;
    // The view can be null when this process has not mapped the slot; Usable is then false and
    // Bytes is empty.
    memory.View = static_cast<std::uint8_t*>(table.Views[slot]);
    memory.Size = record.Size;
    return memory;
}

MemoryRef MemoryByName(const CSharedMem_Table& table, const std::string& name) {
    return MemoryByRecord(table, table.FindEx(name).RecordIndex);
}

MemoryRef MemoryByLabel(const CSharedMem_Table& table, const std::string& labelOrName) {
    // Stripping a label first lets a "【…】name" list entry and a bare name reach the same record.
    return MemoryByName(table, WithoutNumberedLabel(labelOrName));
}

int SlotOfRecord(const CVQM_PROG_INIFile& iniFile, int recordIndex) {
    if (recordIndex < 0) return -1;
    for (int slot = 0; slot < service::kMaxMemorySlots; ++slot) {
        const auto k = static_cast<std::size_t>(slot);
        // The list ends at its first empty name, even when later slots hold names.
        if (iniFile.MemoryName[k].empty()) break;
        if (iniFile.MemoryRecordIndex[k] == recordIndex) return slot;
    }
    return -1;
}

bool SiteListsMemory(const CVQM_PROG_INIFile& iniFile, const std::string& name) {
    for (const std::string& listed : iniFile.MemoryName) {
        if (listed.empty()) break;
        if (listed == name) return true;
    }
    return false;
}

}  // namespace console
