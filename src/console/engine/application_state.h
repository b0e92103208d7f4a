#pragma once
// What the whole console shares, owned by the application object and handed to
// every window that reads it: the configuration, the shared-memory table, the
// code tables, the memory the console looks at and the outcome of the start.
// Windows reach it through the pointer they are given, never through another
// window's members.

#include <string>

#include "console/engine/current_memory.h"
#include "service/code_tables.h"
#include "service/ini_model.h"
#include "service/shared_memory_table.h"

// Outcomes of the main window's initialisation.
enum StartupOutcome : int {
    kStartupClean = 0,
    kStartupIniFailed = 1,
    kStartupSharedMemoryFailed = 2,
};

namespace console {

struct ApplicationState {
    service::CodeConversionf CodeTables;
    CSharedMem_Table MemoryTable;
    CVQM_PROG_INIFile IniFile;

    // Label of the ValueTextSYS binding; "---" until the binding replaces it.
    std::string SysLibraryLabel;
    int StartupState = kStartupClean;

    // The memory selected in the main window.
    CurrentMemory Memory;
};

}  // namespace console
