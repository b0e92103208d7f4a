#pragma once
// Defined memories whose views are guarded memories of the target: the process-wide definition
// records name them and a memory table holds their views, without any shared memory object.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"

namespace fuzz {

struct DefinedMemory {
    std::string DisplayName;
    std::string DefName;
    std::span<std::uint8_t> Bytes;
};

// Defines the memories in record order and puts their views into `table`.
inline void DefineMemories(CSharedMem_Table& table, const std::vector<DefinedMemory>& memories) {
    service::ClearSharedMemDefinitions();
    table.Views.fill(nullptr);
    for (std::size_t i = 0; i < memories.size(); ++i) {
        service::SharedMemDefinitionRecord& record = service::DefinitionRecords[i];
        record.InUse = 1;
        record.Size = static_cast<std::uint32_t>(memories[i].Bytes.size());
        record.DisplayName = memories[i].DisplayName;
        record.DefName = memories[i].DefName;
        table.Views[i] = memories[i].Bytes.data();
    }
}

}  // namespace fuzz
