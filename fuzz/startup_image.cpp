// The start-up image a site INI file names: any INITIAL_IMAGE_NAME value (with and without
// ".mng", in another case, in a sub-folder, in CP932), any management record (any data file
// name, range and position) and data files, loaded into a defined memory that ends at a guard
// page, as the console's start does (INI model load, then the start-up images). The memory
// changes exactly as the rules say: the management file is the img folder's file of that name
// (".mng" appended unless given), its data file the record's name beside it (a name without
// folder) or the management file's name with ".bin"; from the record's relative address on, the
// data file's bytes from the position the record and the name give, RangeSize of them (the rest of
// the file for 0), never past the memory's end; then the memory shows that data file as loaded. An
// image that cannot be loaded changes no byte, leaves the memory without a loaded image and shows a
// message that names its file.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "console/engine/monitor/site_state.h"
#include "fuzz_support.h"
#include "guarded_memory.h"
#include "image_position.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "service/image_file.h"
#include "service/ini_model.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"

namespace {

constexpr std::size_t kMaxMemory = 1024;
// 制御 in CP932, and the same name as the system holds it (UTF-8).
constexpr const char* kCp932Name = "\x90\xA7\x8C\xE4";
constexpr const char* kSystemName = "\xE5\x88\xB6\xE5\xBE\xA1";

// Keeps every message shown.
class RecordingUserInterface final : public service::UserInterface {
  public:
    void ShowMessage(const std::string& text, service::MessageIcon) override {
        shown.push_back(text);
    }
    bool AskYesNo(const std::string&) override { return false; }
    bool AskOkCancel(const std::string&) override { return false; }
    [[noreturn]] void EndProcess(int) override { std::abort(); }
    std::vector<std::string> shown;
};

std::string Pick(fuzz::InputReader& input, std::initializer_list<std::string> choices) {
    return *(choices.begin() + input.Byte() % choices.size());
}

// The installation: a root with bin and ini folders and the site ZRV with one memory MEM_A.
const std::string& Root() {
    static const std::string root = [] {
        const std::string made = fuzz::TempFolder() + "/root";
        const std::string site = made + "/site/ZRV";
        std::filesystem::create_directories(made + "/bin");
        std::filesystem::create_directories(made + "/ini");
        for (const char* folder : {"/ini", "/map", "/set", "/img"})
            std::filesystem::create_directories(site + folder);
        service::SharedMemDefinitionHeader header;
        service::SharedMemDefinitionRecords records;
        records[0].InUse = 1;
        records[0].MappingName = "zorvek_fuzz_startup";
        records[0].Size = 4096;
        records[0].DisplayName = "MEM_A";
        records[0].DefName = "DEF_A";
        const auto bytes = service::EncodeSharedMemDefinitions(header, records);
        std::ofstream(site + "/map/" + service::kDefinitionFileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return made;
    }();
    return root;
}

std::string ManagementBytes(fuzz::InputReader& input) {
    if (input.Byte() % 8 == 0) return input.Text(255);
    service::ImageRecord record;
    record.MaskPattern = input.Byte() % 8 == 0 ? "other" : service::kImageMaskPattern;
    record.MemoryName = Pick(input, {"MEM_A", "DEF_A", "MEM_B", ""});
    record.MemorySize = input.Uint32();
    record.RelativeAddress = input.Flag() ? input.Uint32() : input.Byte() * 5u;
    record.RangeSize = input.Flag() ? input.Uint32() : input.Byte();
    record.PositionKind = input.Byte() % 4;
    record.BytePosition = input.Flag() ? input.Uint64() : input.Byte();
    record.HeaderSize = input.Byte();
    record.RecordSize = input.Byte();
    record.RecordNumber = input.Byte() % 8;
    record.DataFileName = Pick(input, {"", "d.bin", "D.BIN", "../d.bin", "none.bin",
                                       std::string(kCp932Name) + ".bin", "sub"});
    const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
    return std::string(bytes.begin(), bytes.end());
}

// A start-up load of the model, made in the bin folder as the console starts.
bool LoadModel(CVQM_PROG_INIFile& model, const std::string& systemIniName,
               CSharedMem_Table& table) {
    model.SystemIniSection = "ZORVEK_SYS";
    std::array<int, service::kMaxMemorySlots> selected{};
    const int workingFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (workingFolder < 0 || ::chdir((Root() + "/bin").c_str()) != 0) std::abort();
    const int result = model.Load(0, systemIniName, &table, selected);
    if (::fchdir(workingFolder) != 0) std::abort();
    ::close(workingFolder);
    return result == CVQM_PROG_INIFile::kLoaded;
}

bool IsRegularFile(const std::string& cp932Path) {
    return std::filesystem::is_regular_file(platform::files::SystemPath(cp932Path));
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool Names(const std::vector<std::string>& shown, const std::string& path) {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& text) {
        return text.find(path) != std::string::npos;
    });
}

// What the start-up load is to do with the memory: its bytes afterwards and the data file shown
// as loaded, or none (nothing loaded) with the file a message must name.
struct Expected {
    std::vector<std::uint8_t> memory;
    std::string loadedDataPath;  // empty: none loaded
    std::string named;           // a file a message names; empty: some message is shown
};

Expected ExpectedLoad(const std::string& imagePath, std::vector<std::uint8_t> memory) {
    std::string management = imagePath;
    if (!management.ends_with(".mng")) management += ".mng";
    if (!IsRegularFile(management)) return {memory, "", management};
    std::string recordBytes =
        fuzz::ReadWholeFile(platform::files::SystemPath(management)).substr(0, 256);
    recordBytes.resize(256, '\0');
    const service::ImageRecord record = service::DecodeImageRecord(
        std::span(reinterpret_cast<const std::uint8_t*>(recordBytes.data()), 256));
    // A data file name is joined to the img folder: one that would lead out of it is refused as
    // a file error (whose message names no file; the debug log does).
    if (!service::IsBareDataFileName(record.DataFileName)) return {memory, "", ""};
    const std::string data = record.DataFileName.empty()
                                 ? management.substr(0, management.size() - 4) + ".bin"
                                 : FolderOf(management) + record.DataFileName;
    if (record.RelativeAddress >= memory.size()) return {memory, "", management};
    // A missing data file is named; anything else in its place is a file error.
    if (!std::filesystem::exists(platform::files::SystemPath(data))) return {memory, "", data};
    if (!IsRegularFile(data)) return {memory, "", ""};
    const std::string file = fuzz::ReadWholeFile(platform::files::SystemPath(data));
    const std::uint64_t position = fuzz::ExpectedImagePosition(management, record);
    // The message of a data file with nothing at the position names sizes, not the file.
    if (position >= file.size()) return {memory, "", ""};
    const std::uint64_t rest = file.size() - position;
    std::uint64_t count =
        record.RangeSize == 0 ? rest : std::min<std::uint64_t>(record.RangeSize, rest);
    count = std::min<std::uint64_t>(count, memory.size() - record.RelativeAddress);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(position), count,
                memory.begin() + record.RelativeAddress);
    return {memory, data, ""};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory room(kMaxMemory);
    static RecordingUserInterface ui;
    service::SetUserInterface(&ui);
    ui.shown.clear();
    const std::string& root = Root();
    fuzz::InputReader input(data, size);

    const std::size_t memorySize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    std::string value =
        input.Flag()
            ? input.Text(16)
            : Pick(input, {"abc", "abc.mng", "ABC", "abc.MNG", "sub/abc", " abc ", kCp932Name,
                           "none", "abc.bin", "../img/abc", "x-00000002-BP", "x-00000003-RP"});
    // One line of the INI file, without NUL bytes: the INI reader keeps a NUL in the value, and
    // a path that holds one ends there at the system (noted, not judged here).
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; },
        ' ');
    const std::string managementName =
        Pick(input, {"abc.mng", "ABC.mng", "sub/abc.mng", std::string(kSystemName) + ".mng",
                     "x-00000002-BP.mng", "x-00000003-RP.mng"});
    const std::string management = ManagementBytes(input);
    const std::string ownData = input.Text(255);
    const std::string otherData = input.Text(255);

    const std::string site = root + "/site/ZRV";
    const std::string img = fuzz::FreshFolder("root/site/ZRV/img");
    std::filesystem::create_directories(img + "/sub");
    fuzz::WriteFile(img + "/" + managementName, management);
    fuzz::WriteFile(img + "/" + managementName.substr(0, managementName.size() - 4) + ".bin",
                    ownData);
    fuzz::WriteFile(img + "/d.bin", otherData);
    fuzz::WriteFile(img + "/" + kSystemName + ".bin", ownData + otherData);
    fuzz::WriteFile(site + "/d.bin", ownData);

    // New names per input: the INI reader keeps a file by its size and time.
    static unsigned counter = 0;
    const std::string number = std::to_string(++counter);
    const std::string systemIni = root + "/ini/sys" + number + ".ini";
    const std::string siteIni = site + "/ini/alloc" + number + ".ini";
    fuzz::WriteFile(systemIni, "[ZORVEK_SYS]\r\nZRV_SITENAME=ZRV\r\nINITIAL_FILENAME=alloc" +
                                   number + ".ini\r\n");
    fuzz::WriteFile(siteIni,
                    "[ZORVEK_SYS]\r\nINITIAL_ZRV_NAME_001=MEM_A\r\n"
                    "INITIAL_IMAGE_NAME_001=" +
                        value + "\r\n");

    CVQM_PROG_INIFile model;
    CSharedMem_Table table;
    const bool loaded = LoadModel(model, "sys" + number + ".ini", table);
    std::filesystem::remove(systemIni);
    std::filesystem::remove(siteIni);
    fuzz::Require(loaded, "the installation loads");

    const std::span<std::uint8_t> memory = room.Make(memorySize, {});
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(i * 7 + 1);
    service::DefinitionRecords[0].Size = static_cast<std::uint32_t>(memorySize);
    table.Views.fill(nullptr);
    table.Views[0] = memory.data();
    const std::vector<std::uint8_t> before(memory.begin(), memory.end());

    console::monitor::SiteMemoryState state;
    console::monitor::TakeOverMemoryLists(model, state);
    const std::string imagePath = state.ImagePath[0];
    fuzz::Require(
        imagePath == (model.ImageName[0].empty() ? std::string()
                                                 : model.SiteImgFolder + "/" + model.ImageName[0]),
        "the image named lies in the site's img folder");
    ui.shown.clear();
    console::monitor::LoadStartupImages(state, table);
    const std::vector<std::uint8_t> after(memory.begin(), memory.end());
    fuzz::Require(room.SlackIntact(), "nothing is written before the memory");
    fuzz::Require(state.ImageDataPath[0] == console::monitor::kNoImageLoaded || !imagePath.empty(),
                  "only a named image is loaded");

    if (imagePath.empty()) {
        fuzz::Require(after == before && ui.shown.empty(), "no image named, nothing loaded");
    } else {
        const Expected expected = ExpectedLoad(imagePath, before);
        fuzz::Require(after == expected.memory, "the load places exactly what the rules say");
        if (expected.loadedDataPath.empty()) {
            fuzz::Require(state.ImageDataPath[0] == console::monitor::kNoImageLoaded,
                          "an image not loaded is not shown as loaded");
            fuzz::Require(
                expected.named.empty() ? !ui.shown.empty() : Names(ui.shown, expected.named),
                "a refused image is reported, naming its file");
        } else {
            fuzz::Require(state.ImageDataPath[0] == expected.loadedDataPath,
                          "the data file loaded is shown");
        }
    }
    service::ClearSharedMemDefinitions();
    return 0;
}
