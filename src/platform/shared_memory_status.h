#pragma once

// What the system holds under a memory's name, for reports: a memory that cannot be attached is
// described with the size its object really has.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Present size in bytes of the named memory `name` (CP932, as SharedMemory::Open takes it);
// nothing when no object of that name exists or it cannot be inspected.
std::optional<std::uint64_t> SharedMemoryObjectSize(const std::string& name);

}  // namespace platform
