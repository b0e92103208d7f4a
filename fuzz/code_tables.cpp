// Code tables on any file: entries keep their text within the limit and without line ends, and
// each code's first entry is the one found.

#include "service/code_tables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    // Four bytes for the code to look up are taken first, reading as zero past the end; everything
    // after them becomes the file's contents.
    const std::uint32_t probe = input.Uint32();
    const std::string path = fuzz::WriteTempFile("CodeConversion001.csv", input.Rest());

    service::CodeConversionf tables;
    service::CodeConversionf_Obj& table = tables.Tables.AddNew();
    tables.LoadTable(1, path, table);
    // Any contents must still leave the table loaded; only the shape of the entries is judged
    // afterwards.
    fuzz::Require(table.State == service::CodeConversionf_Obj::kLoaded, "an existing file loads");
    for (int i = 0; i < table.Entries.GetCount(); ++i) {
        const service::CodeConversionf_Data_Obj& entry = table.Entries[i];
        fuzz::Require(entry.Text.size() <= service::kCodeTableTextLimit, "texts keep their limit");
        fuzz::Require(entry.Text.find_first_of("\r\n") == std::string::npos,
                      "texts end before the line end");
        // With duplicate codes, Find may return an earlier entry than this one, so only its code
        // is compared, not its address.
        const service::CodeConversionf_Data_Obj* found = table.Find(entry.Code);
        fuzz::Require(found != nullptr && found->Code == entry.Code, "every code is found");
    }
    service::CodeConversionf fresh;
    // A fresh object is asked twice, so both a first lookup and a repeated one on the same object
    // run; only crashes count here.
    fresh.GetText(1, probe, path);
    fresh.GetText(1, probe, path);
    return 0;
}
