// The page loader on any file: no line is rejected, nothing is read past a line's end and the
// table never grows beyond its limit.

#include "console/engine/monitor/definition_page.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    console::monitor::MonitorRowTable single;
    // The input as one line of exactly its own length (no terminator behind it).
    console::monitor::AddDefinitionPageLine(bytes, single);
    fuzz::Require(single.Count() <= console::monitor::kMaxRows, "one line adds a bounded count");

    const std::string path = fuzz::WriteTempFile("page.csv", bytes);
    console::monitor::MonitorRowTable table;
    fuzz::Require(console::monitor::ReadDefinitionPage(path, table), "an existing page opens");
    fuzz::Require(table.Count() <= console::monitor::kMaxRows, "the table stays within its rows");
    return 0;
}
