// The image load dialog and the load itself with any management record, data files, typed
// position, memory choice and answers, into two defined memories that end at guard pages: the
// dialog's OK refuses with its message or accepts, and a load changes exactly the range the
// record names (from its relative address, the range size or up to the memory's end, as far as
// the data file reaches from the record's position) with the data file's bytes, or the start of
// the chosen memory for a data file without management file; no other byte of either memory
// changes, and a load that fails or is declined changes nothing.

#include "console/engine/images/image_load.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/engine/images/image_naming.h"
#include "defined_memories.h"
#include "fuzz_support.h"
#include "guarded_memory.h"
#include "scratch_folder.h"
#include "service/image_file.h"
#include "service/shared_memory_table.h"

namespace {

constexpr std::size_t kMaxMemory = 1024;

// Answers every question the same way; messages are dropped.
class AnsweringUserInterface final : public service::UserInterface {
  public:
    void ShowMessage(const std::string&, service::MessageIcon) override {}
    bool AskYesNo(const std::string&) override { return yes; }
    bool AskOkCancel(const std::string&) override { return yes; }
    [[noreturn]] void EndProcess(int) override { std::abort(); }
    bool yes = true;
};

std::string Pick(fuzz::InputReader& input, std::initializer_list<const char*> choices) {
    const std::uint8_t choice = input.Byte();
    return *(choices.begin() + choice % choices.size());
}

std::string ManagementBytes(fuzz::InputReader& input, std::uint32_t sizeOfFirst) {
    if (input.Flag()) return input.Text(255) + input.Text(255);
    service::ImageRecord record;
    record.MaskPattern = input.Byte() % 8 == 0 ? "ZORVEKImage_pt" : service::kImageMaskPattern;
    record.MemoryName = Pick(input, {"M1", "mem2", "M3", "", "mem1"});
    record.MemorySize = input.Flag() ? sizeOfFirst : input.Uint32();
    record.RelativeAddress = input.Flag() ? input.Uint32() : input.Byte() * 5u;
    record.RangeSize = input.Flag() ? input.Uint32() : input.Byte();
    record.PositionKind = input.Byte() % 4;
    record.BytePosition = input.Flag() ? input.Uint64() : input.Byte();
    record.HeaderSize = input.Byte();
    record.RecordSize = input.Byte();
    record.RecordNumber = input.Byte() % 8;
    record.DataFileName = Pick(input, {"", "d.bin", "../d.bin", "a.bin", "none.bin"});
    const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
    return std::string(bytes.begin(), bytes.end());
}

// A pattern that differs from byte to byte and from memory to memory.
void FillPattern(std::span<std::uint8_t> bytes, unsigned memory) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + memory * 3 + 1);
}

using Memories = std::vector<std::vector<std::uint8_t>>;

// Copies `file` from `position` into `memory` at `address`, at most `count` bytes: false when the
// file holds nothing there.
bool Place(std::vector<std::uint8_t>& memory, std::uint32_t address, std::uint64_t count,
           const std::string& file, std::uint64_t position) {
    if (position >= file.size()) return false;
    const std::uint64_t n = std::min<std::uint64_t>(count, file.size() - position);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(position), n, memory.begin() + address);
    return true;
}

// What the load is to leave in the memories; none when it reads nothing.
std::optional<Memories> ExpectedLoad(const CSharedMem_Table& table, const std::string& folder,
                                     const console::ImageLoadChoice& choice, Memories memories) {
    const std::string managementPath = console::ImagePath(folder, choice.ManagementFileName);
    const std::string dataName = console::DataNameOf(choice.ManagementFileName);
    if (!choice.HasManagementFile) {
        const console::MemoryRef memory = console::MemoryByRecord(table, choice.ChosenRecord);
        if (!memory.Usable() || memory.Size == 0) return std::nullopt;
        const std::string file = fuzz::ReadWholeFile(console::ImagePath(folder, dataName));
        if (!Place(memories[static_cast<std::size_t>(memory.RecordIndex)], 0, memory.Size, file, 0))
            return std::nullopt;
        return memories;
    }
    service::ImageRecord record;
    if (service::ReadImageFile(true, managementPath, record) != service::ImageReadResult::Read)
        return std::nullopt;
    fuzz::Require(console::ApplyPosition(choice.TypedPosition, record).empty(),
                  "an accepted position applies");
    const console::MemoryRef memory = console::MemoryByName(table, record.MemoryName);
    if (!memory.Usable() || record.RelativeAddress >= memory.Size) return std::nullopt;
    const std::uint32_t room = memory.Size - record.RelativeAddress;
    const std::uint32_t count = record.RangeSize == 0 ? room : std::min(record.RangeSize, room);
    const std::string dataPath = console::ImagePath(
        folder, record.PositionKind != service::kImageOffsetZero && !record.DataFileName.empty()
                    ? record.DataFileName
                    : dataName);
    if (!std::filesystem::is_regular_file(dataPath)) return std::nullopt;
    const std::uint64_t position = service::ImageDataOffset(record, record.BytePosition);
    if (!Place(memories[static_cast<std::size_t>(memory.RecordIndex)], record.RelativeAddress,
               count, fuzz::ReadWholeFile(dataPath), position))
        return std::nullopt;
    return memories;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory firstRoom(kMaxMemory);
    static fuzz::GuardedMemory secondRoom(kMaxMemory);
    static AnsweringUserInterface ui;
    service::SetUserInterface(&ui);
    fuzz::InputReader input(data, size);

    const std::size_t firstSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const std::size_t secondSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const std::span<std::uint8_t> first = firstRoom.Make(firstSize, {});
    const std::span<std::uint8_t> second = secondRoom.Make(secondSize, {});
    FillPattern(first, 0);
    FillPattern(second, 1);
    const int currentRecord = input.Byte() % 4 - 1;
    const std::string listed =
        Pick(input, {"a.bin", "a-00000002-BP.bin", "a-00000003-RP.bin", "a.b", "none.bin"});
    const bool hasManagementFile = input.Byte() % 4 != 0;
    const std::string management = ManagementBytes(input, static_cast<std::uint32_t>(firstSize));
    const std::string dataBytes = input.Text(255);
    const std::string otherDataBytes = input.Text(255);
    const std::string position =
        input.Flag() ? input.Text(12)
                     : Pick(input, {"", "0", "5", "0x10", "-1", "4294967296", "－－"});
    const bool inspect = input.Flag();
    const int chosen = input.Flag() ? input.Byte() % 4 - 1 : -2;
    ui.yes = input.Byte() % 4 != 0;

    const std::string folder = fuzz::FreshFolder("img");
    if (const auto managementName = console::ManagementNameOf(listed)) {
        if (hasManagementFile) fuzz::WriteFile(folder + "/" + *managementName, management);
        fuzz::WriteFile(folder + "/" + console::DataNameOf(*managementName), dataBytes);
    }
    fuzz::WriteFile(folder + "/d.bin", otherDataBytes);

    CSharedMem_Table table;
    fuzz::DefineMemories(table, {{"mem1", "M1", first}, {"mem2", "M2", second}});
    const Memories before = {{first.begin(), first.end()}, {second.begin(), second.end()}};
    const auto now = [&] {
        return Memories{{first.begin(), first.end()}, {second.begin(), second.end()}};
    };

    console::ImageLoadDialogModel dialog(table, folder, currentRecord);
    if (inspect) dialog.Inspect(listed);
    if (chosen >= -1) dialog.ChooseMemory(chosen);
    const console::Checked<console::ImageLoadChoice> choice = dialog.Confirm(listed, position);
    fuzz::Require(now() == before, "the dialog changes no memory");
    if (!choice.Value) {
        service::ClearSharedMemDefinitions();
        return 0;
    }
    fuzz::Require(choice.Message.empty(), "an accepted choice shows no refusal");

    const std::optional<Memories> expected = ExpectedLoad(table, folder, *choice.Value, before);
    const std::optional<console::ImageLoadOutcome> outcome =
        console::LoadImage(table, folder, *choice.Value, currentRecord);
    fuzz::Require(firstRoom.SlackIntact() && secondRoom.SlackIntact(),
                  "nothing is written before a memory");
    if (!outcome) {
        fuzz::Require(now() == before, "a load that reads nothing changes nothing");
        fuzz::Require(!expected || !ui.yes, "a load that can read, reads when the user agrees");
    } else {
        fuzz::Require(expected.has_value(), "a load reads only what the record names");
        fuzz::Require(now() == *expected, "a load places exactly the range the record names");
    }
    service::ClearSharedMemDefinitions();
    return 0;
}
