// The INI model on a system INI file and an operation allocation file of any content, in an
// installation of its own (a site "ZRV" with three memories):
//  - start-up load: the display settings stay within their values, the memory slots follow one
//    another and each names a memory of the definition file, pages and images lie in the site's
//    folders and the selected page of every slot is handed back;
//  - load, save the site selection, load again: the same model, whenever the INI format can
//    hold the names written;
//  - the allocation change's scratch load (system management): a file that does not load leaves
//    the model and the system INI file exactly as they were; one that loads gives the model a
//    restart reads from the files.

#include "service/ini_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/engine/site/site_management.h"
#include "fuzz_support.h"
#include "platform/ini_file.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"

namespace {

constexpr const char* kSection = "ZORVEK_SYS";
constexpr const char* kSite = "ZRV";

// Questions are answered Yes: the change goes ahead.
class YesUserInterface final : public service::UserInterface {
  public:
    void ShowMessage(const std::string&, service::MessageIcon) override {}
    bool AskYesNo(const std::string&) override { return true; }
    bool AskOkCancel(const std::string&) override { return true; }
    [[noreturn]] void EndProcess(int) override { std::abort(); }
};

class NoHost final : public console::site::SiteManagementHost {
  public:
    std::optional<std::string> AskSiteName() override { return std::nullopt; }
    std::optional<std::string> AskDefinitionFileName(const std::string&,
                                                     const std::string&) override {
        return std::nullopt;
    }
    void WaitForWorker(const std::function<bool()>& isDone) override {
        while (!isDone()) {
        }
    }
    int MainWindowEndianType() const override { return 0; }
};

void WriteDefinitionFile(const std::string& path) {
    service::SharedMemDefinitionHeader header;
    service::SharedMemDefinitionRecords records;
    const char* names[] = {"MEM_A", "MEM_B", "ﾒﾓﾘC"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        records[i].InUse = 1;
        records[i].MappingName = "zorvek_fuzz_" + std::to_string(i);
        records[i].Size = 4096;
        records[i].DisplayName = names[i];
        records[i].DefName = "DEF" + std::to_string(i);
    }
    const auto image = service::EncodeSharedMemDefinitions(header, records);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
}

// The installation's root; made once.
const std::string& Root() {
    static const std::string root = [] {
        const std::string made = fuzz::TempFolder() + "/root";
        const std::string site = made + "/site/" + kSite;
        for (const char* folder : {"/bin", "/ini"})
            std::filesystem::create_directories(made + folder);
        for (const char* folder : {"/ini", "/map", "/set", "/img", "/sys", "/log"}) {
            std::filesystem::create_directories(site + folder);
        }
        WriteDefinitionFile(site + "/map/" + service::kDefinitionFileName);
        std::ofstream(site + "/set/page1.csv") << "0x0000,L,value,0,\n";
        return made;
    }();
    return root;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// True when writing the value and reading it back gives it: no blank at either end and no pair
// of enclosing quotes (the reader drops both).
bool Holdable(std::string_view value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    if (!value.empty() && (blank(value.front()) || blank(value.back()))) return false;
    return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
             value.back() == value.front());
}

using Model = CVQM_PROG_INIFile;
using Selected = std::array<int, service::kMaxMemorySlots>;

// What a model says about one memory slot that names a memory.
struct SlotSummary {
    std::size_t Slot = 0;
    std::string Name;
    int Record = 0;
    int PageCount = 0;
    int SelectedPage = 0;
    std::vector<std::string> Pages;  // file, title and path of each page
    std::string ImageName;
    std::string ImagePath;
    bool operator==(const SlotSummary&) const = default;
};

// What a model says about its memory slots and the site's allocation file: small enough to copy
// where the model itself (some 38,000 texts) is not.
struct AllocationSummary {
    std::string SiteIniPath;
    std::string InitialFileName;
    std::string SiteName;
    std::string SiteFolder;
    std::vector<SlotSummary> Slots;
    bool operator==(const AllocationSummary&) const = default;
};

// And everything else a start-up load sets.
struct ModelSummary {
    AllocationSummary Allocation;
    std::vector<std::string> Texts;
    std::vector<int> Numbers;
    bool operator==(const ModelSummary&) const = default;
};

AllocationSummary SummaryOfAllocation(const Model& model) {
    AllocationSummary summary{
        model.SiteIniPath, model.InitialFileName, model.SiteName, model.SiteFolder, {}};
    for (std::size_t slot = 0; slot < service::kMaxMemorySlots; ++slot) {
        if (model.MemoryName[slot].empty()) continue;
        SlotSummary& added = summary.Slots.emplace_back();
        added = {slot,
                 model.MemoryName[slot],
                 model.MemoryRecordIndex[slot],
                 model.PageCount[slot],
                 model.SelectedPage[slot],
                 {},
                 model.ImageName[slot],
                 model.ImagePath[slot]};
        for (std::size_t page = 0; page < service::kMaxPagesPerSlot; ++page) {
            for (const auto* texts : {&model.PageFileName, &model.PageTitle, &model.PagePath}) {
                added.Pages.push_back((*texts)[slot][page]);
            }
        }
    }
    return summary;
}

ModelSummary SummaryOf(const Model& m) {
    return {
        SummaryOfAllocation(m),
        {m.LoadedSiteIniPath, m.SiteIniFileName, m.TextViewer, m.SiteRootFolder, m.InitialComment},
        {m.HasInitialFileName, m.SystemManagementOperation, m.SequenceExecExpand,
         m.ConversionDisplay, m.DisplayUpCommandButton, m.KeyAutoSleepTime, m.ViewRadix,
         m.EndianType, m.SameScroll, m.ExtReadPosition, m.ExtMemoryCopy}};
}

// A start-up load, made in the installation's bin folder as the console is started; the process
// works in its own folder again afterwards (the fuzzing engine keeps relative paths).
int LoadAtStartUp(Model& model, const std::string& systemIniName, Selected& selected) {
    model.SystemIniSection = kSection;
    CSharedMem_Table table;
    selected.fill(-1);
    const int workingFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (workingFolder < 0 || ::chdir((Root() + "/bin").c_str()) != 0) std::abort();
    const int result = model.Load(0, systemIniName, &table, selected);
    if (::fchdir(workingFolder) != 0) std::abort();
    ::close(workingFolder);
    return result;
}

void CheckLoaded(const Model& model, const Selected& selected) {
    fuzz::Require(model.ViewRadix == 10 || model.ViewRadix == 16, "the radix is 10 or 16");
    fuzz::Require(model.EndianType == 0 || model.EndianType == 1, "the byte order is 0 or 1");
    fuzz::Require(model.SameScroll == 0 || model.SameScroll == 1, "the link is 0 or 1");
    fuzz::Require(model.RootFolder == Root(), "the root is the one started in");
    fuzz::Require(model.SiteFolder == model.SiteRootFolder + "/" + model.SiteName,
                  "the site folder is the site's");
    bool ended = false;
    for (std::size_t slot = 0; slot < service::kMaxMemorySlots; ++slot) {
        const std::string& name = model.MemoryName[slot];
        if (name.empty()) {
            ended = true;
            continue;
        }
        fuzz::Require(!ended, "the memory slots follow one another");
        const int record = model.MemoryRecordIndex[slot];
        fuzz::Require(
            record >= 0 && record < service::UsedDefinitionRecordCount() &&
                service::DefinitionRecords[static_cast<std::size_t>(record)].DisplayName == name,
            "a slot names a memory of the definition file");
        const int pages = model.PageCount[slot];
        fuzz::Require(pages >= 0 && pages <= service::kMaxPagesPerSlot, "pages within the limit");
        for (int page = 0; page < service::kMaxPagesPerSlot; ++page) {
            const auto index = static_cast<std::size_t>(page);
            const std::string& file = model.PageFileName[slot][index];
            fuzz::Require((page < pages) == !file.empty(), "one file per page, no more");
            if (page < pages) {
                fuzz::Require(!model.PageTitle[slot][index].empty() &&
                                  model.PagePath[slot][index] == model.SiteSetFolder + "/" + file,
                              "a page has its title and lies in the site's set folder");
            }
        }
        fuzz::Require(selected[slot] == model.SelectedPage[slot] - 1,
                      "the selected page is handed back");
        fuzz::Require(
            model.ImagePath[slot] == (model.ImageName[slot].empty()
                                          ? std::string()
                                          : model.SiteImgFolder + "/" + model.ImageName[slot]),
            "an image lies in the site's image folder");
    }
}

// Load, save the site selection, load again: the model (left as it was) and the one loaded again.
void CheckSaveRoundTrip(Model& loaded, const std::string& systemIniName) {
    if (loaded.HasInitialFileName != 1 || !Holdable(loaded.InitialFileName) ||
        !Holdable(loaded.SiteName)) {
        return;
    }
    const ModelSummary before = SummaryOf(loaded);
    const std::string siteIniPath = loaded.SiteIniPath;
    const std::string comment = loaded.InitialComment;
    loaded.SiteIniPath += ".other";  // a selection that differs from the one read is written
    loaded.SaveSiteSelection();
    loaded.SiteIniPath = siteIniPath;
    loaded.InitialComment = comment;
    Model again;
    Selected selected;
    fuzz::Require(LoadAtStartUp(again, systemIniName, selected) == Model::kLoaded,
                  "a saved model loads");
    fuzz::Require(SummaryOf(again) == before, "a saved model loads the same");
}

// The allocation change to the file `name` of the site's ini folder.
void CheckAllocationChange(Model& model, const std::string& name,
                           const std::string& systemIniName) {
    static YesUserInterface yes;
    service::SetUserInterface(&yes);
    CSharedMem_Table table;
    NoHost host;
    console::site::SiteManagement management(model, table, host);
    management.Initialise();
    int row = -1;
    for (std::size_t i = 0; i < management.LargeList.Rows.size(); ++i) {
        if (management.LargeList.Text(static_cast<int>(i), 0) == name) row = static_cast<int>(i);
    }
    fuzz::Require(row >= 0, "the allocation file is listed");

    const ModelSummary before = SummaryOf(model);
    const std::string systemIni = ReadWhole(model.SystemIniPath);
    const console::site::CommandResult result = management.ChangeAllocationFile({row, -1, -1});
    fuzz::InstallSilentUserInterface();
    if (result.What != console::site::CommandResult::Kind::ReloadMainWindow) {
        fuzz::Require(SummaryOf(model) == before && ReadWhole(model.SystemIniPath) == systemIni,
                      "a file that does not load changes nothing");
        return;
    }
    if (!Holdable(name) || !Holdable(model.SiteName)) return;
    Model restarted;
    Selected selected;
    fuzz::Require(LoadAtStartUp(restarted, systemIniName, selected) == Model::kLoaded,
                  "the changed installation loads");
    fuzz::Require(SummaryOfAllocation(restarted) == SummaryOfAllocation(model),
                  "a restart reads the model the change made");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSilentUserInterface();
    const std::string& root = Root();
    fuzz::InputReader input(data, size);
    const bool namesAllocation = input.Flag();
    const std::size_t systemBytes = std::size_t{input.Byte()} << 8 | input.Byte();
    const std::string_view rest = input.Rest();
    const std::string_view system = rest.substr(0, std::min(systemBytes, rest.size()));
    const std::string_view allocation = rest.substr(system.size());

    // New names per input: the reader caches a file by its size and time.
    static unsigned counter = 0;
    const std::string number = std::to_string(++counter);
    const std::string systemIniName = "sys" + number + ".ini";
    const std::string systemIniPath = root + "/ini/" + systemIniName;
    const std::string allocationName = "alloc" + number + ".ini";
    const std::string allocationPath = root + "/site/" + kSite + "/ini/" + allocationName;
    {
        std::ofstream(systemIniPath, std::ios::binary)
            .write(system.data(), static_cast<std::streamsize>(system.size()));
        std::ofstream(allocationPath, std::ios::binary)
            .write(allocation.data(), static_cast<std::streamsize>(allocation.size()));
    }
    if (namesAllocation) {
        platform::WriteProfileString(kSection, "INITIAL_FILENAME", allocationName, systemIniPath);
    }

    Model model;
    Selected selected;
    if (LoadAtStartUp(model, systemIniName, selected) == Model::kLoaded) {
        CheckLoaded(model, selected);
        CheckSaveRoundTrip(model, systemIniName);
        if (model.SiteFolder == root + "/site/" + kSite) {
            CheckAllocationChange(model, allocationName, systemIniName);
        }
    }
    std::remove(systemIniPath.c_str());
    std::remove(allocationPath.c_str());
    service::ClearSharedMemDefinitions();
    return 0;
}
