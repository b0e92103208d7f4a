// The numbers typed into the two dump dialogs and the data display, as any text, over memories
// that end at guard pages. Each dialog's OK refuses with its message or accepts a range inside
// the memory or file (the memory dump of an accepted range reads nothing outside, and the file
// dump engine makes the dump the dialog accepted); the data display's page always lies inside
// its memory, what the simulated user typed into its fields stays shown through ticks and
// refreshes until a command uses it (the paging commands go to the page of the offset typed, a
// byte value is written as typed into the selected byte only) or the user moves elsewhere, and a
// transfer is refused with its message or copies a range inside both memories, changing nothing
// else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/engine/data_display/data_display_model.h"
#include "console/engine/data_display/dump_settings.h"
#include "console/engine/dump/dump_engine.h"
#include "defined_memories.h"
#include "fuzz_support.h"
#include "guarded_memory.h"
#include "platform/numbers.h"
#include "service/shared_memory_table.h"

namespace {

constexpr std::size_t kMaxMemory = 2048;

// A typed number: any text, a number in one of the forms the fields show, or an edge.
std::string TypedNumber(fuzz::InputReader& input, std::uint32_t near) {
    const std::uint8_t form = input.Byte();
    const std::uint32_t raw = input.Uint32();
    const std::uint32_t small = near == 0 ? raw % 16 : raw % (near + 16);
    switch (form % 8) {
        case 0:
            return input.Text(20);
        case 1:
            return platform::Format("0x%08x", small);
        case 2:
            return platform::Format("%u", small);
        case 3:
            return platform::Format("0x%x", raw);
        case 4:
            return platform::Format("%u", raw);
        case 5:
            return "";
        case 6:
            return platform::Format("0%o", small);
        default:
            return platform::Format("%llu", static_cast<unsigned long long>(raw) << 32 | small);
    }
}

// ---- the memory dump dialog --------------------------------------------------------------

void CheckMemoryDumpDialog(fuzz::InputReader& input, std::span<const std::uint8_t> memory) {
    const auto size = static_cast<std::uint32_t>(memory.size());
    console::MemoryDumpSettings settings =
        console::InitialMemoryDumpSettings(input.Uint32() % (size + 1), size);
    settings.RecordMode = input.Flag();
    console::MemoryDumpFields fields = console::FormatMemoryDumpFields(settings);
    if (input.Flag()) fields.StartOffset = TypedNumber(input, size);
    if (input.Flag()) fields.RecordSize = TypedNumber(input, size);
    if (input.Flag()) fields.DumpSize = TypedNumber(input, size);

    const std::string refusal = console::CheckMemoryDump(fields, settings);
    if (!refusal.empty()) return;
    fuzz::Require(std::uint64_t{settings.StartOffset} + settings.DumpSize <= size,
                  "an accepted memory dump lies inside the memory");
    if (settings.RecordMode) {
        fuzz::Require(settings.RecordSize <= settings.DumpSize &&
                          settings.RecordSize <= size - settings.StartOffset &&
                          settings.RecordSize <= console::kLargestDumpRecord,
                      "an accepted record lies inside the dump");
    }
    fuzz::Require(console::OpenDumpListFile(), "the dump list opens");
    console::DumpMemory(settings.RecordMode, memory, settings.StartOffset, settings.RecordSize,
                        settings.DumpSize);
    console::CloseDumpOutput();
}

// ---- the file dump dialog ----------------------------------------------------------------

void CheckFileDumpDialog(fuzz::InputReader& input) {
    const std::uint64_t fileSize = input.Flag() ? input.Uint64() : input.Uint32() % 4096;
    console::FileDumpSettings settings = console::InitialFileDumpSettings(fileSize);
    settings.DumpMode = input.Byte() % 3;
    settings.HexDisplay = input.Flag();
    console::FileDumpFields fields = console::FormatFileDumpFields(settings);
    const auto near = static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize, 1u << 20));
    for (std::string* field :
         {&fields.StartPosition, &fields.FileDumpSize, &fields.StartRecord, &fields.RecordSize,
          &fields.RecordDumpStart, &fields.RecordDumpSize}) {
        if (input.Flag()) *field = TypedNumber(input, near);
    }
    if (input.Byte() % 8 == 0) fields.FileSize = TypedNumber(input, near);

    const std::string refusal = console::CheckFileDump(fields, settings);
    if (!refusal.empty()) return;
    const std::uint64_t size = settings.FileSize;
    fuzz::Require(settings.StartPosition < size, "an accepted dump starts inside the file");
    const std::uint64_t rest = size - settings.StartPosition;
    fuzz::Require(settings.FileDumpSize <= rest, "an accepted dump ends inside the file");
    if (settings.DumpMode != console::kDumpWithinFile) {
        fuzz::Require(settings.RecordSize <= rest && settings.RecordSize <= settings.FileDumpSize,
                      "an accepted record lies inside the dump");
    }
    if (settings.DumpMode == console::kDumpWithinRecords) {
        fuzz::Require(std::uint64_t{settings.RecordDumpStart} + settings.RecordDumpSize <=
                          settings.RecordSize,
                      "an accepted part lies inside its record");
    }
    // The dump engine takes what the dialog accepted, over a file of the size the dialog shows.
    if (size > 4096) return;
    const std::string dumped = fuzz::WriteTempFile("dumped.bin", std::string(size, '\x5A'));
    const std::string output = fuzz::TempFolder() + "/dumped_bin.txt";
    fuzz::Require(console::DumpFile(console::FileDumpParametersOf(settings, dumped, output)) ==
                      console::DumpFileResult::Done,
                  "an accepted file dump is made");
}

// ---- a byte value as typed ---------------------------------------------------------------

// The number of a text in one of the plain forms a user types ("0x" and hexadecimal digits,
// octal after a leading 0, decimal otherwise), with nothing but blanks after it.
std::optional<std::uint64_t> PlainNumber(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view digits = text.substr(0, end + 1);
    std::string_view body = digits;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        body = digits.substr(2);
    } else if (digits[0] == '0') {
        base = 8;
    }
    if (body.empty() || body.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : body) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

void CheckByteValue(const std::string& text) {
    const console::Checked<std::uint8_t> value = console::ReadByteValue(text);
    fuzz::Require(value.Value.has_value() == value.Message.empty(),
                  "a byte value is taken, or refused with its message");
    if (const std::optional<std::uint64_t> plain = PlainNumber(text)) {
        fuzz::Require(value.Value == static_cast<std::uint8_t>(*plain),
                      "a plain number is taken as typed, its low 8 bits");
    }
}

// ---- the data display --------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// After every action the page shows bytes of the memory, and the selected byte, the one
// "指定データ設定" writes, lies on that page and inside the memory; only an empty memory has
// none.
void RequireSelectionOnPage(const console::DataDisplayModel& display) {
    const console::DisplayPage& page = display.Page();
    const std::uint32_t size = display.SourceSize();
    fuzz::Require(size == 0 ? page.Start() == 0 : page.Start() < size,
                  "a page starts inside its memory");
    const std::optional<std::uint32_t> selected = page.Selected();
    fuzz::Require(selected
                      ? *selected >= page.Start() &&
                            *selected - page.Start() < console::kDisplayPageSize && *selected < size
                      : size == 0,
                  "the selected byte lies on the page shown and inside the memory");
}

// A paging command that moved the page selects the page's first byte.
void RequirePageShown(const console::DataDisplayModel& display) {
    RequireSelectionOnPage(display);
    fuzz::Require(display.Page().Selected() == display.Page().Start() || display.SourceSize() == 0,
                  "a paging command selects its page's first byte");
}

// What the simulated user typed into each field and no command has used yet: the text the field
// keeps showing, and the one its command then uses, however many ticks come in between.
struct Typed {
    std::optional<std::string> Address;
    std::optional<std::string> Value;
};

// At most one of the two fields has the focus; the grid, a list or a button takes it from both.
enum class Focus { None, Address, Value };

void FocusOn(console::DataDisplayModel& display, Focus focus) {
    display.Address.Focus(focus == Focus::Address);
    display.Value.Focus(focus == Focus::Value);
}

// The user selects the field's text and types over it, key by key: the field's text changes with
// every key, as the window hands it to the model. Only a field whose text never changed (nothing
// to delete, nothing typed) holds nothing typed.
void TypeInto(console::TypedField& field, const std::string& text,
              std::optional<std::string>& typed) {
    const bool changed = !field.Text().empty() || !text.empty();
    field.Take("");
    for (std::size_t length = 1; length <= text.size(); ++length)
        field.Take(text.substr(0, length));
    if (changed) typed = text;
}

// What was typed stays shown until used or dropped.
void RequireTypedShown(const console::DataDisplayModel& display, const Typed& typed) {
    fuzz::Require(!typed.Address || display.Address.Text() == *typed.Address,
                  "an offset typed and not used yet stays shown");
    fuzz::Require(!typed.Value || display.Value.Text() == *typed.Value,
                  "a value typed and not used yet stays shown");
}

// A paging command goes to the page of the offset typed (or, with nothing typed, shown).
void Page(console::DataDisplayModel& display, Typed& typed, int command) {
    const std::string offset = typed.Address.value_or(display.Address.Text());
    const std::uint32_t size = display.SourceSize();
    const std::uint32_t pageBefore = display.Page().Start();
    std::optional<std::uint32_t> target;
    if (command == 0) {
        target = console::PageAt(offset, size);
        display.GoToAddress();
    } else if (command == 1) {
        target = console::PageBefore(offset, size);
        display.PageBack();
    } else {
        target = console::PageAfter(offset, size);
        display.PageForward();
    }
    typed.Address.reset();
    // "指定アドレス表示" on an offset at or past the end leaves the page, and the selection, as
    // they were.
    if (!target) {
        fuzz::Require(display.Page().Start() == pageBefore, "an offset past the end shows nothing");
        return;
    }
    fuzz::Require(display.Page().Start() == console::DisplayPage::From(*target, size).Start(),
                  "a paging command shows the page of the offset typed");
    typed.Value.reset();
    RequirePageShown(display);
}

// "指定データ設定" writes what was typed into 値 (or, with nothing typed, what it shows) into the
// selected byte, and nothing else.
void SetValue(console::DataDisplayModel& display, Typed& typed, std::span<std::uint8_t> first,
              const std::pair<Bytes, Bytes>& before,
              const std::function<std::pair<Bytes, Bytes>()>& snapshot) {
    const std::string text = typed.Value.value_or(display.Value.Text());
    const console::Checked<std::uint8_t> value = console::ReadByteValue(text);
    const std::optional<std::uint32_t> selected = display.Page().Selected();
    const std::string refusal = display.SetSelectedByte();
    typed.Value.reset();
    fuzz::Require(refusal.empty() == (value.Value && selected),
                  "the value typed is written into the selected byte, or refused with a message");
    auto expected = before;
    Bytes& source = display.SourceBase == first.data() ? expected.first : expected.second;
    if (refusal.empty()) source[*selected] = *value.Value;
    fuzz::Require(snapshot() == expected, "the value typed goes into the selected byte only");
}

void Act(fuzz::InputReader& input, console::DataDisplayModel& display, Typed& typed,
         std::span<std::uint8_t> first, std::span<std::uint8_t> second) {
    const std::function<std::pair<Bytes, Bytes>()> snapshot = [&] {
        return std::pair<Bytes, Bytes>{{first.begin(), first.end()},
                                       {second.begin(), second.end()}};
    };
    const auto before = snapshot();
    const std::uint8_t action = input.Byte();
    const char* const labels[] = {"【001】mem1", "【002】mem2", "【003】none", "mem2"};
    switch (action % 12) {
        case 0:
            FocusOn(display, Focus::Address);
            TypeInto(display.Address, TypedNumber(input, display.SourceSize()), typed.Address);
            if (input.Flag()) FocusOn(display, Focus::None);  // Tab, or a press on a button
            break;
        case 1:
            FocusOn(display, Focus::Value);
            TypeInto(display.Value, TypedNumber(input, 256), typed.Value);
            if (input.Flag()) FocusOn(display, Focus::None);
            break;
        case 2:
        case 3:
        case 4:
            Page(display, typed, action % 12 - 2);
            break;
        case 5: {
            // The grid takes the focus; a byte picked is a move to something else.
            FocusOn(display, Focus::None);
            const std::uint8_t cell = input.Byte();
            if (display.PickCell(cell % console::kGridRows, input.Byte() % console::kGridColumns)) {
                typed = {};
            }
            break;
        }
        case 6:
            // A single click or a key in the grid: it takes the focus and moves only its current
            // cell, which the model never hears of; typed text stays.
            FocusOn(display, Focus::None);
            break;
        case 7:
            SetValue(display, typed, first, before, snapshot);
            RequireTypedShown(display, typed);
            return;
        case 8:
            FocusOn(display, Focus::None);
            if (display.SelectSourceMemory(labels[input.Byte() % 4])) typed = {};
            break;
        case 9:
            FocusOn(display, Focus::None);
            display.SelectTargetMemory(labels[input.Byte() % 4]);
            break;
        case 10: {
            display.TargetOffsetText = TypedNumber(input, display.TargetSize);
            const console::Checked<console::TransferPlan> plan =
                display.PlanTransfer(labels[input.Byte() % 4]);
            fuzz::Require(plan.Value.has_value() == plan.Message.empty(),
                          "a transfer is planned, or refused with its message");
            RequireTypedShown(display, typed);
            if (!plan.Value) break;
            const console::TransferPlan& p = *plan.Value;
            fuzz::Require(std::uint64_t{p.SourceOffset} + p.Length <= display.SourceSize() &&
                              std::uint64_t{p.TargetOffset} + p.Length <= display.TargetSize,
                          "a planned transfer lies inside both memories");
            const auto planned = snapshot();
            auto expected = planned;
            const Bytes& source =
                display.SourceBase == first.data() ? planned.first : planned.second;
            Bytes& target = display.TargetBase == first.data() ? expected.first : expected.second;
            std::copy_n(source.begin() + p.SourceOffset, p.Length, target.begin() + p.TargetOffset);
            fuzz::Require(display.Transfer(p).empty(), "a planned transfer is made");
            fuzz::Require(snapshot() == expected, "a transfer copies the planned range only");
            return;
        }
        default:
            display.FullRefresh(labels[input.Byte() % 4]);
            break;
    }
    RequireTypedShown(display, typed);
    display.Tick();
    RequireTypedShown(display, typed);
    fuzz::Require(snapshot() == before, "typing, paging and choosing change no memory");
}

void CheckDataDisplay(fuzz::InputReader& input, std::span<std::uint8_t> first,
                      std::span<std::uint8_t> second) {
    CSharedMem_Table table;
    fuzz::DefineMemories(table, {{"mem1", "M1", first}, {"mem2", "M2", second}});
    console::DataDisplayModel display(table);
    display.Initialise("【001】mem1", first.data(), static_cast<std::uint32_t>(first.size()));
    if (display.Open("【001】mem1", first.data(), static_cast<std::uint32_t>(first.size()),
                     input.Uint32() % (static_cast<std::uint32_t>(first.size()) + 512))) {
        display.OpenedRefresh("【002】mem2");
    }
    Typed typed;
    for (int step = 0; step < 32 && input.Left() > 0; ++step) {
        Act(input, display, typed, first, second);
        RequireSelectionOnPage(display);
    }
    service::ClearSharedMemDefinitions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory firstRoom(kMaxMemory);
    static fuzz::GuardedMemory secondRoom(kMaxMemory);
    static bool listSet = false;
    if (!listSet) {
        console::SetBinaryDumpListPath(fuzz::TempFolder());
        listSet = true;
    }
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);
    const std::size_t firstSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const std::size_t secondSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const std::span<std::uint8_t> first = firstRoom.Make(firstSize, input.Text(64));
    const std::span<std::uint8_t> second = secondRoom.Make(secondSize, input.Text(16));

    switch (input.Byte() % 4) {
        case 0:
            CheckMemoryDumpDialog(input, first);
            break;
        case 1:
            CheckFileDumpDialog(input);
            break;
        case 2:
            CheckByteValue(input.Text(24));
            break;
        default:
            CheckDataDisplay(input, first, second);
            break;
    }
    fuzz::Require(firstRoom.SlackIntact() && secondRoom.SlackIntact(),
                  "nothing is written before a memory");
    return 0;
}
