#pragma once
// What the monitor tests share: a site log and a dump list in a temporary
// folder (read back to see which lines the monitor wrote), a page file written
// from lines, and a byte buffer posing as the current memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/engine/current_memory.h"
#include "console/engine/dump/dump_engine.h"
#include "console/engine/site_log.h"
#include "platform/named_mutex.h"
#include "service/ini_model.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace monitor_test {

// The site log and the dump list of a test, in a folder of its own.
class LogFiles {
  public:
    LogFiles() {
        std::filesystem::create_directories(folder_.Path() / "log");
        model_.SiteLogFile = folder_ / "log/zorvek_log.txt";
        model_.SiteLogBackupFile = folder_ / "log/zorvek_log.bak";
        EXPECT_TRUE(console::InitLog(model_, mutexName_));
        console::CloseDumpOutput();
        console::SetDumpListCsvPath(folder_ / "log");
    }
    ~LogFiles() {
        console::CloseDumpOutput();
        console::ResetLog();
        platform::NamedMutex::Remove(mutexName_);
    }
    LogFiles(const LogFiles&) = delete;
    LogFiles& operator=(const LogFiles&) = delete;

    // Lines of the site log that carry `label`, and the whole dump list.
    int LogLinesWith(const std::string& label) const {
        const std::string log = testing_support::ReadFileBytes(model_.SiteLogFile);
        int count = 0;
        for (std::size_t at = log.find(label + ":"); at != std::string::npos;
             at = log.find(label + ":", at + 1)) {
            ++count;
        }
        return count;
    }
    std::string Log() const { return testing_support::ReadFileBytes(model_.SiteLogFile); }
    std::string DumpList() const {
        return testing_support::ReadFileBytes(console::GetDumpListPath());
    }
    // A path inside the test's folder.
    std::string operator/(const std::string& relative) const { return folder_ / relative; }

  private:
    testing_support::TempFolder folder_;
    std::string mutexName_ = testing_support::UniqueName("monitor_log");
    CVQM_PROG_INIFile model_;
};

// A plain buffer as the current memory.
struct BufferMemory {
    explicit BufferMemory(std::size_t size) : bytes(size, 0) {
        memory.Select(bytes.data(), static_cast<std::uint32_t>(size));
    }
    std::vector<std::uint8_t> bytes;
    console::CurrentMemory memory;
};

// Writes a page file of the given lines (each ends in CR LF).
inline std::string WritePage(const LogFiles& files, const std::string& name,
                             const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    const std::string path = files / name;
    testing_support::WriteFileBytes(path, text);
    return path;
}

}  // namespace monitor_test
