// A page whose rows show code tables and conversion types, shown in the monitor with the
// conversion display on, over a small memory that ends at a guard page: code tables of any
// content in the site and root code folders, and both conversion libraries bound. Nothing is read
// past the memory (a conversion reads a zero-padded copy of the bytes left), and every such cell
// of a row inside the memory shows what its table gives for the memory's value (the site table
// before the root one) or what its conversion entry makes of the value and the bytes from the
// row on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/local_clock.h"
#include "console/engine/conversion_binding.h"
#include "console/engine/monitor/monitor.h"
#include "fuzz_support.h"
#include "guarded_memory.h"
#include "platform/numbers.h"
#include "scratch_folder.h"
#include "service/code_tables.h"

namespace {

namespace monitor = console::monitor;
using service::TypeCode;

constexpr std::size_t kMaxMemory = 4096;
constexpr int kTables = 4;

// "Today" of the date types stays the same, so a cell and its expected text agree.
std::time_t FixedTime() { return 1700000000; }

// Type designators of every code-table and conversion family, their edges, tables that have
// no file, ids of both libraries and ids past them.
const char* const kDesignators[] = {
    "PB001", "PB002",  "PW003",  "PL001",  "PD1002", "PD7003", "PB004", "PB000", "PL999", "TB000",
    "TB001", "TW010",  "TL020",  "TD0001", "TD7499", "TB499",  "TB500", "TW501", "TL600", "TD1999",
    "TL999", "TL1500", "TL1999", "B",      "W",      "L",      "D3",    "C4",    "C1024"};

std::string StructuredRows(fuzz::InputReader& input, std::size_t memorySize) {
    std::string rows = "comment,offset,type,name,initial value,comment\r\n";
    const int count = input.Byte() % 40;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t kind = input.Byte();
        const std::uint32_t raw = input.Uint32();
        const std::uint32_t offset =
            kind & 0x80 ? raw : raw % static_cast<std::uint32_t>(memorySize + 8);
        rows += platform::Format("0x%04X,%s,r%d,0,\r\n", offset,
                                 kDesignators[kind % std::size(kDesignators)], i);
    }
    return rows;
}

std::uint32_t ReadNumber(const std::uint8_t* p, std::uint32_t width, bool bigEndian) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < width; ++i) {
        const std::uint32_t byte = p[bigEndian ? i : width - 1 - i];
        value = value << 8 | byte;
    }
    return value;
}

struct Converted {
    bool Table = false;  // a code table (else a conversion entry)
    int Number = 0;      // the table or the conversion id
    std::uint32_t Width = 0;
    int Bit = -1;  // the bit of a bit type
};

bool Classify(TypeCode code, Converted& c) {
    const auto in = [code](TypeCode first, TypeCode last) { return code >= first && code <= last; };
    if (in(service::kCodeTableByteBase, service::kCodeTableByteBase + 999)) {
        c = {true, code - service::kCodeTableByteBase, 1, -1};
    } else if (in(service::kCodeTableWordBase, service::kCodeTableWordBase + 999)) {
        c = {true, code - service::kCodeTableWordBase, 2, -1};
    } else if (in(service::kCodeTableLongBase, service::kCodeTableLongBase + 999)) {
        c = {true, code - service::kCodeTableLongBase, 4, -1};
    } else if (in(service::kCodeTableBitBase, service::kCodeTableBitBase + 7999)) {
        c = {true, (code - service::kCodeTableBitBase) % 1000, 1,
             (code - service::kCodeTableBitBase) / 1000};
    } else if (in(service::kConversionByteBase, service::kConversionByteBase + 999)) {
        c = {false, code - service::kConversionByteBase, 1, -1};
    } else if (in(service::kConversionWordBase, service::kConversionWordBase + 999)) {
        c = {false, code - service::kConversionWordBase, 2, -1};
    } else if (in(service::kConversionLongBase, service::kLastConversionLongType)) {
        c = {false, code - service::kConversionLongBase, 4, -1};
    } else if (in(service::kConversionBitBase, service::kConversionBitBase + 7999)) {
        c = {false, (code - service::kConversionBitBase) % 1000, 1,
             (code - service::kConversionBitBase) / 1000};
    } else {
        return false;
    }
    return true;
}

// What a cell of a converted row inside the memory is to show.
std::string ExpectedText(const monitor::MonitorRow& row, std::span<const std::uint8_t> memory,
                         bool bigEndian, service::CodeConversionf& tables,
                         const std::string& siteCodes, const std::string& rootCodes) {
    Converted c;
    fuzz::Require(Classify(row.Type, c), "a converted type has a family");
    const std::uint8_t* p = memory.data() + row.Offset;
    const std::uint32_t value = c.Bit >= 0 ? (*p >> c.Bit) & 1u : ReadNumber(p, c.Width, bigEndian);
    if (c.Table) {
        return tables.GetText(c.Number, value,
                              service::CodeTablePath(c.Number, siteCodes, rootCodes));
    }
    unsigned char raw[valuetext::kRawTextBound] = {};
    std::memcpy(raw, p, std::min<std::size_t>(memory.size() - row.Offset, sizeof raw));
    char text[valuetext::kOutputSize] = {};
    (c.Number >= valuetext::kUserFirstTypeId ? ValueToTextUSER : ValueToTextSYS)(c.Number, value,
                                                                                 raw, text);
    text[sizeof text - 1] = '\0';
    return text;
}

void CheckConvertedCells(const monitor::Monitor& shown, const console::CurrentMemory& memory,
                         std::span<const std::uint8_t> bytes, const std::string& siteCodes,
                         const std::string& rootCodes) {
    service::CodeConversionf tables;
    for (int cell = 0; cell < monitor::kCellCount; ++cell) {
        const monitor::CellView& view = shown.Cell(cell);
        const monitor::MonitorRow* row = shown.Rows.Row(shown.RowOfCell(cell));
        if (row == nullptr || row->IsBlank() || !view.ValueEnabled ||
            !monitor::IsConvertedType(row->Type)) {
            continue;
        }
        // A row shown in both halves is read once per tick, for the cell of the upper half.
        if (cell >= monitor::kCellsPerHalf && shown.LinkedCell[static_cast<std::size_t>(cell)] >= 0)
            continue;
        if (!memory.Holds(row->Offset,
                          std::max<std::uint32_t>(monitor::ValueWidth(row->Type), 1))) {
            fuzz::Require(view.Value == monitor::kAddressErrorText,
                          "a row past the memory's end shows the address error");
            continue;
        }
        fuzz::Require(view.Value == ExpectedText(*row, bytes, memory.BigEndianFlag == 1, tables,
                                                 siteCodes, rootCodes),
                      "a converted cell shows its table's or its conversion's text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory guarded(kMaxMemory);
    static const bool bound = [] {
        valuetext::SetTimeSourceForTesting(FixedTime);
        console::SysValueToTextEntry = ValueToTextSYS;
        console::UserValueToTextEntry = ValueToTextUSER;
        return true;
    }();
    fuzz::Require(bound, "the conversion entries are bound");
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);

    const std::size_t memorySize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    console::CurrentMemory memory;
    memory.BigEndianFlag = input.Flag() ? 1 : 0;
    const std::span<std::uint8_t> bytes = guarded.Make(memorySize, input.Text(255));
    memory.Select(bytes.data(), static_cast<std::uint32_t>(memorySize));

    const std::string siteCodes = fuzz::FreshFolder("site_code");
    const std::string rootCodes = fuzz::FreshFolder("root_code");
    for (int table = 1; table <= kTables; ++table) {
        const std::uint8_t where = input.Byte() % 4;
        const std::string name = platform::Format("/CodeConversion%03d.csv", table);
        if (where & 1) fuzz::WriteFile(siteCodes + name, input.Text(255));
        if (where & 2) fuzz::WriteFile(rootCodes + name, input.Text(255));
    }
    const bool sameScroll = input.Flag();
    const std::string rows =
        input.Flag() ? StructuredRows(input, memorySize) : std::string(input.Rest());
    const std::string path = fuzz::WriteTempFile("rows.csv", rows);

    service::CodeConversionf tables;
    monitor::Monitor shown(memory, {&tables, siteCodes, rootCodes});
    shown.LoadDefinitionPage(path, sameScroll);
    shown.OnBnClickedConversionDisplay();
    shown.ForceRefresh = 1;
    shown.OnTimer();
    CheckConvertedCells(shown, memory, bytes, siteCodes, rootCodes);

    // The other byte order, and the lower half scrolled on.
    shown.SetEndianType(memory.BigEndianFlag == 1 ? 0 : 1);
    shown.OnVScroll(monitor::Half::Lower, monitor::ScrollCode::PageDown, 0, false);
    shown.ForceRefresh = 1;
    shown.OnTimer();
    CheckConvertedCells(shown, memory, bytes, siteCodes, rootCodes);
    return 0;
}
