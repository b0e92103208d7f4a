// The image save dialog with any typed file name, start offset and range size, for either of two
// defined memories (one the site does not list), over an img folder that may hold an older data
// file of that name, with either answer to the overwrite question. OK refuses with the message
// that names the field at fault (no folder in the file name, a range size of 0, a range beyond
// the memory) or accepts the name and the numbers as typed (base 0). An accepted save of a listed
// memory writes the data file of the typed name (".bin" kept in any case, else appended) whose
// first bytes are the range and whose older bytes beyond it stay, and beside it the management
// file: a new record that names the memory by its def name, with its size and the range. A save
// declined or refused changes no file, and no save changes the memory.

#include "console/engine/images/image_save.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "console/engine/images/memory_choice.h"
#include "defined_memories.h"
#include "fuzz_support.h"
#include "guarded_memory.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "scratch_folder.h"
#include "service/image_file.h"
#include "service/ini_model.h"
#include "service/shared_memory_table.h"

namespace {

constexpr std::size_t kMaxMemory = 1024;

class AnsweringUserInterface final : public service::UserInterface {
  public:
    void ShowMessage(const std::string& text, service::MessageIcon) override {
        shown.push_back(text);
    }
    bool AskYesNo(const std::string&) override {
        ++asked;
        return yes;
    }
    bool AskOkCancel(const std::string&) override { return yes; }
    [[noreturn]] void EndProcess(int) override { std::abort(); }
    bool yes = true;
    int asked = 0;
    std::vector<std::string> shown;
};

std::string Pick(fuzz::InputReader& input, std::initializer_list<const char*> choices) {
    return *(choices.begin() + input.Byte() % choices.size());
}

// Pieces of typed names (CP932): names, extensions in any case, folders, a kanji whose second
// byte is '\', and other kanji.
std::string TypedName(fuzz::InputReader& input) {
    if (input.Byte() % 4 == 0) {
        // No widget gives a NUL: a typed name ends at the first one.
        std::string any = input.Text(24);
        return any.substr(0, any.find('\0'));
    }
    std::string name;
    for (int pieces = input.Byte() % 5; pieces > 0; --pieces) {
        name += Pick(input, {"snap", "snap.bin", ".BIN", ".Bin", ".mng", "/", "\\", "..", ".",
                             "\x95\x5C", "\x90\xA7\x8C\xE4", " ", "-00000002-BP", "a"});
    }
    if (input.Byte() % 16 == 0) name += std::string(input.Byte() + 16u, 'n');
    return name;
}

std::string TypedNumber(fuzz::InputReader& input) {
    if (input.Flag()) return input.Text(12);
    return Pick(input, {"0", "0x0", "1", "0x10", "010", "0x400", "1024", "1023", "-1", "4294967295",
                        "4294967296", "0x100000000", "", "12abc", " 8", "0x"});
}

bool Names(const std::vector<std::string>& shown, const char* field) {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& text) {
        return text.find(field) != std::string::npos;
    });
}

// The data and management names the typed name gives: ".bin" at its end in any case is kept.
std::pair<std::string, std::string> ExpectedNames(const std::string& typed) {
    std::string tail = typed.size() >= 4 ? typed.substr(typed.size() - 4) : std::string();
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    if (tail == ".bin") return {typed, typed.substr(0, typed.size() - 4) + ".mng"};
    return {typed + ".bin", typed + ".mng"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory firstRoom(kMaxMemory);
    static fuzz::GuardedMemory secondRoom(kMaxMemory);
    static AnsweringUserInterface ui;
    service::SetUserInterface(&ui);
    ui.shown.clear();
    ui.asked = 0;
    fuzz::InputReader input(data, size);

    const std::size_t firstSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const std::size_t secondSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const std::span<std::uint8_t> first = firstRoom.Make(firstSize, {});
    const std::span<std::uint8_t> second = secondRoom.Make(secondSize, {});
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::uint8_t>(i * 5 + 2);
    int chosen = input.Byte() % 3 - 1;  // -1: the memory the dialog starts with
    const std::string typedName = TypedName(input);
    const std::string typedAddress = TypedNumber(input);
    const std::string typedSize = TypedNumber(input);
    bool olderData = input.Flag();
    const std::string olderBytes = input.Text(255);
    ui.yes = input.Flag();

    const std::string folder = fuzz::FreshFolder("img");
    CSharedMem_Table table;
    fuzz::DefineMemories(table, {{"mem1", "M1", first}, {"mem2", "M2", second}});
    // A memory chosen in the list is named by its list label, whose CP932 brackets the fuzzing
    // build (UTF-8 literals) cannot tell: there the dialog keeps the memory it starts with.
    if (console::WithoutNumberedLabel(console::MemoryByRecord(table, 0).Label()) != "mem1") {
        chosen = -1;
    }
    CVQM_PROG_INIFile ini;
    ini.MemoryName[0] = "mem1";  // the site lists only the first memory
    ini.MemoryRecordIndex[0] = 0;
    const std::vector<std::uint8_t> firstBefore(first.begin(), first.end());
    const std::vector<std::uint8_t> secondBefore(second.begin(), second.end());

    console::ImageSaveDialogModel dialog(table, folder, "mem1", first.data(),
                                         static_cast<std::uint32_t>(firstSize));
    if (chosen >= 0) dialog.ChooseMemory(chosen);
    const std::span<std::uint8_t> source = chosen == 1 ? second : first;
    dialog.Fields.FileName = typedName;
    dialog.Fields.RelativeAddress = typedAddress;
    dialog.Fields.RangeSize = typedSize;
    const console::Checked<console::ImageSaveChoice> choice = dialog.Confirm();

    const std::uint32_t address = platform::ParseUnsigned32(typedAddress, 0).value;
    const std::uint32_t range = platform::ParseUnsigned32(typedSize, 0).value;
    const bool bare = typedName.find('/') == std::string::npos &&
                      platform::cp932::FindBackslash(typedName) == std::string::npos &&
                      typedName.find("..") == std::string::npos;
    if (typedName.empty()) {
        fuzz::Require(!choice.Value && choice.Message.empty(), "an empty name: nothing happens");
        return 0;
    }
    if (!bare) {
        fuzz::Require(!choice.Value && choice.Message.find("保存ファイル名称") != std::string::npos,
                      "a name with a folder is refused, naming the file name");
        return 0;
    }
    if (range == 0) {
        fuzz::Require(!choice.Value && choice.Message.find("書き込みサイズ") != std::string::npos,
                      "a range size of 0 is refused, naming the size");
        return 0;
    }
    if (std::uint64_t{address} + range > source.size()) {
        fuzz::Require(!choice.Value && choice.Message.find("相対アドレス") != std::string::npos &&
                          choice.Message.find(std::to_string(address)) != std::string::npos,
                      "a range beyond the memory is refused, naming the offset and size");
        return 0;
    }
    fuzz::Require(choice.Value && choice.Message.empty(), "a range within the memory is taken");
    fuzz::Require(choice.Value->FileName == typedName && choice.Value->RelativeAddress == address &&
                      choice.Value->RangeSize == range,
                  "the choice is what was typed");

    const auto [dataName, managementName] = ExpectedNames(typedName);
    const std::string dataPath = folder + "/" + dataName;
    olderData = olderData && dataName.size() < 200;  // a longer name is no file of the system
    if (olderData) fuzz::WriteFile(platform::files::SystemPath(dataPath), olderBytes);
    const auto other = [&](const std::string& name) {
        return name.rfind("img", 0) != 0;  // only the img folder may change
    };
    const fuzz::FolderRecord filesBefore =
        fuzz::RecordTempFolder([&](const std::string& name) { return other(name); });

    const console::ImageSaveResult result = console::SaveImage(table, ini, folder, *choice.Value);
    fuzz::Require(firstRoom.SlackIntact() && secondRoom.SlackIntact() &&
                      std::equal(first.begin(), first.end(), firstBefore.begin()) &&
                      std::equal(second.begin(), second.end(), secondBefore.begin()),
                  "a save changes no memory");
    const fuzz::FolderRecord filesAfter =
        fuzz::RecordTempFolder([&](const std::string& name) { return other(name); });
    if (chosen == 1) {
        fuzz::Require(result == console::ImageSaveResult::NotSaved && Names(ui.shown, "mem2"),
                      "a memory the site does not list is refused, by its name");
    }
    if (result == console::ImageSaveResult::NotSaved) {
        fuzz::Require(filesAfter == filesBefore, "a save not made changes no file");
        fuzz::Require(chosen == 1 || (olderData && !ui.yes) || !ui.shown.empty(),
                      "a save not made was declined or says why");
        return 0;
    }
    fuzz::Require(chosen != 1 && (!olderData || (ui.yes && ui.asked > 0)),
                  "an older data file is overwritten only when the user agrees");
    const std::string written = fuzz::ReadWholeFile(platform::files::SystemPath(dataPath));
    std::string expected(reinterpret_cast<const char*>(source.data()) + address, range);
    if (olderData && olderBytes.size() > range) expected += olderBytes.substr(range);
    fuzz::Require(written == expected, "the data file holds the range, older bytes beyond it stay");
    const std::string recordBytes =
        fuzz::ReadWholeFile(platform::files::SystemPath(folder + "/" + managementName));
    fuzz::Require(recordBytes.size() == service::kImageRecordSize, "a whole management record");
    const service::ImageRecord record = service::DecodeImageRecord(
        std::span(reinterpret_cast<const std::uint8_t*>(recordBytes.data()), recordBytes.size()));
    service::ImageRecord wanted;
    wanted.MemoryName = "M1";
    wanted.MemorySize = static_cast<std::uint32_t>(source.size());
    wanted.RelativeAddress = address;
    wanted.RangeSize = range;
    wanted.MaskPattern = service::kImageMaskPattern;
    fuzz::Require(record == wanted, "a new record names the memory and the range");
    service::ClearSharedMemDefinitions();
    return 0;
}
