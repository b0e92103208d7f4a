#include "console/engine/sequence/shared_memory_directory.h"

#include "service/shared_memory_table.h"

namespace console::sequence {

MemoryMatch SharedMemoryDirectory::Find(const std::string& name) const {
    const service::SharedMemMatch match = table_.FindEx(name);
    MemoryMatch result;
    // A defined memory whose view is not mapped cannot be used: it counts as not found.
    if (!match.IsOpen()) return result;
    result.View = static_cast<std::uint8_t*>(match.View);
    result.Size = match.Size;
    result.OtherName = match.OtherName;
    return result;
}

std::string SharedMemoryDirectory::NumberedNameByDefName(const std::string& defName) const {
    std::string label;
    table_.GetNumberedNameByDefName(defName, label);
    return label;
}

}  // namespace console::sequence
