#pragma once
// The defined memories as the image dialogs and the data display choose them:
// by definition record (the position in their memory lists, which show every
// defined memory in definition order), by name, or by a list label
// "【%03d】name". The main window's memory list follows the site INI order and
// may list only some memories, so its positions never stand for records.

#include <cstdint>
#include <span>
#include <string>

class CSharedMem_Table;
class CVQM_PROG_INIFile;

namespace console {

// One defined memory and its view in this process.
struct MemoryRef {
    int RecordIndex = -1;  // definition record; -1 when not defined
    std::string DisplayName;
    std::string DefName;
    std::uint8_t* View = nullptr;  // null when not defined or not open
    std::uint32_t Size = 0;        // the definition's size; 0 when not defined

    bool Defined() const { return RecordIndex >= 0; }
    // Defined and mapped: the only memories whose bytes are read or written.
    bool Usable() const { return View != nullptr; }
    // "【%03d】" and the display name, as the memory lists show it.
    std::string Label() const;
    std::span<std::uint8_t> Bytes() const { return {View, View != nullptr ? Size : 0}; }
};

// `text` without a leading list label prefix: a text whose bytes 0-1 are "【"
// and bytes 5-6 are "】" loses its first seven bytes.
std::string WithoutNumberedLabel(const std::string& text);

// The memory of definition record `recordIndex` (not defined when out of range).
MemoryRef MemoryByRecord(const CSharedMem_Table& table, int recordIndex);
// The first used record whose display name or def name is `name`.
MemoryRef MemoryByName(const CSharedMem_Table& table, const std::string& name);
// As MemoryByName, for a list label or a bare name.
MemoryRef MemoryByLabel(const CSharedMem_Table& table, const std::string& labelOrName);

// The slot of the site's memory list that names definition record
// `recordIndex`; -1 when the site does not list that memory.
int SlotOfRecord(const CVQM_PROG_INIFile& iniFile, int recordIndex);
// True when the site's memory list (up to its first empty name) holds `name`.
bool SiteListsMemory(const CVQM_PROG_INIFile& iniFile, const std::string& name);

}  // namespace console
