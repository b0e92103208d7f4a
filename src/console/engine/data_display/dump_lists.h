#pragma once
// The data display's two dump lists in the site log folder: the memory dump
// ("バイナリダンプ表示") written into the binary dump list and shown in the text
// viewer, and the csv list of the monitor's rows ("ダンプリスト表示") opened as a
// workbook.

#include <cstdint>
#include <span>
#include <string>

#include "console/engine/data_display/dump_settings.h"
#include "platform/clock.h"

namespace console {

// The ruler above and below a memory dump; it matches the dump lines' columns.
inline constexpr const char* kMemoryDumpRuler =
    "            ------------- : 00-- 02-- 04-- 06--  08-- 0A-- 0C-- 0E--  10-- 12-- 14-- 16--  "
    "18-- 1A-- 1C-- 1E--  --------------------------------\n";

// Writes the memory dump of `view` (the source memory, `sourceName` its list label) with the
// checked settings into the binary dump list of `siteFolder`/log, stamped with `now`. False,
// after telling the user, when the list cannot be opened (another program may hold it), when it
// cannot be written whole (a full disk: the list keeps its old contents), or when a target shrank
// the memory below the settings or cut it during the dump (refused as the dump dialog refuses a
// range beyond the memory; the list then keeps nothing of it).
bool WriteMemoryDumpList(const std::string& siteFolder, const std::string& sourceName,
                         std::span<const std::uint8_t> view, const MemoryDumpSettings& settings,
                         const platform::LocalDateTime& now);
// Starts the text viewer on the binary dump list when it exists.
void ShowMemoryDumpList(const std::string& textViewer);

// Opens the csv dump list of `siteFolder`/log for the monitor's rows, emptied; false, after
// telling the user, when it cannot be opened.
bool OpenRowDumpList(const std::string& siteFolder);
// Closes the csv dump list and opens it as a workbook. False, after telling the user and opening
// nothing, when the list could not be written whole (it keeps its old contents).
bool ShowRowDumpList();

}  // namespace console
