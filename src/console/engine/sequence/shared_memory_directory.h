#pragma once
// The runner's view of the application's shared-memory table.

#include "console/engine/sequence/sequence_host.h"

class CSharedMem_Table;

namespace console::sequence {

class SharedMemoryDirectory : public MemoryDirectory {
  public:
    explicit SharedMemoryDirectory(const CSharedMem_Table& table) : table_(table) {}
    MemoryMatch Find(const std::string& name) const override;
    std::string NumberedNameByDefName(const std::string& defName) const override;

  private:
    const CSharedMem_Table& table_;
};

}  // namespace console::sequence
