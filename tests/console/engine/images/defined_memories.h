#pragma once
// Real shared memories defined for a test: a definition file with one record
// per memory (unique object names) is loaded into a table that opens them all;
// everything is closed and removed at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace console_test {

struct MemoryDefinition {
    std::string displayName;
    std::string defName;
    std::uint32_t size = 4096;
};

class DefinedMemories {
  public:
    explicit DefinedMemories(const std::vector<MemoryDefinition>& memories) {
        service::CloseDebugLogs();
        service::ClearSharedMemDefinitions();
        service::SharedMemDefinitionHeader header;
        service::SharedMemDefinitionRecords records;
        for (std::size_t i = 0; i < memories.size(); ++i) {
            service::SharedMemDefinitionRecord& record = records[i];
            record.InUse = 1;
            record.MappingName = testing_support::UniqueName("image_shm");
            record.MutexName = testing_support::UniqueName("image_mtx");
            record.Size = memories[i].size;
            record.DisplayName = memories[i].displayName;
            record.DefName = memories[i].defName;
            written_.push_back(record);
        }
        const std::vector<std::byte> image = service::EncodeSharedMemDefinitions(header, records);
        const std::string path = folder_ / service::kDefinitionFileName;
        testing_support::WriteFileBytes(
            path, std::string(reinterpret_cast<const char*>(image.data()), image.size()));
        EXPECT_EQ(table.LoadSharedMemDefinitions(path), 1);
        EXPECT_EQ(table.CreateAll(), 1);
    }
    ~DefinedMemories() {
        table.CloseAll();
        for (const service::SharedMemDefinitionRecord& record : written_) {
            platform::SharedMemory::Remove(record.MappingName);
            platform::NamedMutex::Remove(record.MutexName);
        }
        service::ClearSharedMemDefinitions();
        service::CloseDebugLogs();
    }
    DefinedMemories(const DefinedMemories&) = delete;
    DefinedMemories& operator=(const DefinedMemories&) = delete;

    std::uint8_t* View(int record) const {
        return static_cast<std::uint8_t*>(table.Views[static_cast<std::size_t>(record)]);
    }
    std::uint32_t Size(int record) const { return written_[static_cast<std::size_t>(record)].Size; }
    // The bytes of a memory as text, for comparisons.
    std::string Bytes(int record) const {
        return std::string(reinterpret_cast<const char*>(View(record)), Size(record));
    }
    // Fills a memory with a pattern that differs from byte to byte and from memory to memory.
    void FillPattern(int record) const {
        for (std::uint32_t i = 0; i < Size(record); ++i) {
            View(record)[i] = static_cast<std::uint8_t>(i * 7 + static_cast<unsigned>(record) + 1);
        }
    }
    std::string Label(int record) const {
        return service::MakeNumberedLabel(record + 1,
                                          written_[static_cast<std::size_t>(record)].DisplayName);
    }
    // The system name of a memory's object, for a target process that resizes it.
    std::string ObjectName(int record) const {
        return platform::KernelObjectName(written_[static_cast<std::size_t>(record)].MappingName);
    }
    // The table as it stands when a memory could not be opened: defined, without a view.
    void LoseView(int record) { table.Views[static_cast<std::size_t>(record)] = nullptr; }

    CSharedMem_Table table;

  private:
    testing_support::TempFolder folder_;
    std::vector<service::SharedMemDefinitionRecord> written_;
};

}  // namespace console_test
