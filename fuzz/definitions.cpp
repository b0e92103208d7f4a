// The definition file and the table loaded from it: any bytes decode, the decoded file encodes
// and decodes back to itself, and every used record is found by its names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    service::SharedMemDefinitionHeader header;
    service::SharedMemDefinitionRecords records;
    // Any bytes must decode into some header and records; nothing is checked here, because the
    // properties are judged on the re-encoded form.
    service::DecodeSharedMemDefinitions(bytes, header, records);

    std::string error;
    // The error text is collected but not judged; only the encoded size must be the fixed file
    // size.
    const auto encoded = service::EncodeSharedMemDefinitions(header, records, &error);
    fuzz::Require(encoded.size() == service::kDefinitionFileSize, "a decoded file encodes");
    service::SharedMemDefinitionHeader headerAgain;
    service::SharedMemDefinitionRecords recordsAgain;
    service::DecodeSharedMemDefinitions(encoded, headerAgain, recordsAgain);
    // This requires equality operators on both the header and the records, so any field the
    // encoder drops or changes breaks the round trip.
    fuzz::Require(headerAgain == header && recordsAgain == records,
                  "the encoded file decodes to the same header and records");

    // The same raw bytes go to disk under the definition file's name so the loader reads exactly
    // what was decoded above.
    const std::string path = fuzz::WriteTempFile(
        service::kDefinitionFileName, std::string_view(reinterpret_cast<const char*>(data), size));
    CSharedMem_Table table;
    fuzz::Require(table.LoadSharedMemDefinitions(path) == 1, "an existing file loads");
    // Loading fills the process-wide DefinitionRecords, whose used count must match the count in
    // the locally decoded records.
    const int used = service::UsedDefinitionRecordCount();
    fuzz::Require(used == service::CountUsedRecords(records), "the loaded copy is the decoded one");
    fuzz::Require(static_cast<int>(table.NumberedLabels().size()) == used, "one label per record");
    for (int i = 0; i < used; ++i) {
        for (const std::string& name :
             {service::DefinitionRecords[i].DisplayName, service::DefinitionRecords[i].DefName}) {
            const service::SharedMemMatch match = table.FindEx(name);
            // An earlier record may carry the same name and be found first, so the match only has
            // to lie at or before this record.
            fuzz::Require(match.Found() && match.RecordIndex <= i, "a used record is found");
            std::string label;
            table.GetNumberedNameByDefName(name, label);
        }
    }
    // The records are process-wide, so they are emptied to keep one input's definitions from
    // reaching the next.
    service::ClearSharedMemDefinitions();
    return 0;
}
