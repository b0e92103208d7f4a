/*
 * Tests the site monitor state functions that load start-up images into shared memory, select the
 * current memory, build page lists, read display settings, and carry the memory lists between the
 * settings model and the running state. Each fixture test starts with cleared definition records
 * and an empty `img` folder inside a temporary folder. `AddMemory` defines records and maps their
 * memory through `table_`, and `WriteImage` writes encoded image records and their data files.
 * Checks then read the mapped views, `state_`, the model and the messages collected by `ui_`.
 * Teardown closes every view before removing the mapping and mutex names, then clears the
 * definitions so no record leaks into the next test.
 */
#include "console/engine/monitor/site_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/fake_user_interface.h"
#include "service/image_file.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace console::monitor {
namespace {

using testing_support::UniqueName;
using testing_support::WriteFileBytes;

class SiteStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        service::ClearSharedMemDefinitions();
        std::filesystem::create_directories(folder_.Path() / "img");
    }
    void TearDown() override {
        table_.CloseAll();
        // Only records 0 to 2 are ever defined here; a record with an empty mapping name was never
        // defined, so it has nothing to remove.
        for (const std::size_t record : {0u, 1u, 2u}) {
            const service::SharedMemDefinitionRecord& definition =
                service::DefinitionRecords[record];
            if (definition.MappingName.empty()) continue;
            platform::SharedMemory::Remove(definition.MappingName);
            platform::NamedMutex::Remove(definition.MutexName);
        }
        service::ClearSharedMemDefinitions();
    }

    // Defines record `record` and, when `open`, opens its memory.
    void AddMemory(int record, std::uint32_t size, bool open = true) {
        service::SharedMemDefinitionRecord& definition =
            service::DefinitionRecords[static_cast<std::size_t>(record)];
        definition.InUse = 1;
        // Fresh names per run keep leftover mappings or mutexes from another run from being opened
        // by mistake.
        definition.MappingName = UniqueName("site_shm");
        definition.MutexName = UniqueName("site_mtx");
        definition.Size = size;
        definition.DisplayName = "Memory" + std::to_string(record);
        definition.DefName = "def" + std::to_string(record);
        if (open) {
            // ASSERT in a void helper returns only from the helper, so a failed `Create` still
            // lets the calling test go on.
            ASSERT_EQ(table_.Create(0, record, definition.MappingName, size, definition.MutexName),
                      1);
        }
    }
    std::uint8_t* View(int record) const {
        return static_cast<std::uint8_t*>(table_.Views[static_cast<std::size_t>(record)]);
    }
    std::string Img(const std::string& name) const { return folder_ / ("img/" + name); }
    // A management file `name` for an image of `range` bytes at `relative`, and its data.
    void WriteImage(const std::string& name, std::uint32_t relative, std::uint32_t range,
                    const std::string& dataFileName, const std::string& dataName,
                    const std::string& data) {
        service::ImageRecord record;
        // Every image names `def0`, yet the first test expects the image in slot 1 in `View(1)`,
        // so the target follows the `ImagePath` slot.
        record.MemoryName = "def0";
        record.RelativeAddress = relative;
        record.RangeSize = range;
        record.MaskPattern = service::kImageMaskPattern;
        record.DataFileName = dataFileName;
        const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
        WriteFileBytes(Img(name),
                       std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // An empty `dataName` writes no data file, leaving the record pointing at a file that does
        // not exist.
        if (!dataName.empty()) WriteFileBytes(Img(dataName), data);
    }

    testing_support::TempFolder folder_;
    CSharedMem_Table table_;
    SiteMemoryState state_;
    testing_support::FakeUserInterface ui_;
};

TEST_F(SiteStateTest, StartUpImagesAreLoadedIntoTheirMemories) {
    AddMemory(0, 64);
    AddMemory(1, 64);
    AddMemory(2, 64, false);
    // With no data file name in the record, `abc.bin` beside it is used; range 3 at offset 4
    // copies only "XYZ" into bytes 4 to 6.
    WriteImage("abc.mng", 4, 3, "", "abc.bin", "XYZ-more");
    // Range 2 at offset 8 copies "OK" into bytes 8 and 9, so byte 10 must stay zero.
    WriteImage("named.mng", 8, 2, "other.bin", "other.bin", "OK");
    // The path has no extension, yet `abc.mng` is the file read and `abc.bin` is recorded as its
    // data.
    state_.ImagePath[0] = Img("abc");
    state_.ImagePath[1] = Img("named.mng");
    state_.ImagePath[2] = Img("abc");  // not open: skipped
    // A bare data file name is found beside its management file, not in the current folder.
    testing_support::CurrentFolderGuard back;
    // The current folder is the temporary root, not `img`, so a lookup relative to it would miss
    // `abc.bin`.
    std::filesystem::current_path(folder_.Path());

    LoadStartupImages(state_, table_);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(View(0)), 8),
              std::string("\0\0\0\0XYZ\0", 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(View(1) + 8), 3), std::string("OK\0", 3));
    EXPECT_EQ(state_.ImageDataPath[0], Img("abc.bin"));
    EXPECT_EQ(state_.ImageDataPath[1], Img("other.bin"));
    // An unopened memory keeps the "no image" text and produces no message.
    EXPECT_EQ(state_.ImageDataPath[2], kNoImageLoaded);
    EXPECT_TRUE(ui_.shown.empty());
}

// Images that cannot or must not be loaded leave the memory and its loaded-image text alone,
// with a message.
TEST_F(SiteStateTest, ImagesOutsideTheirMemoryOrFolderAreRefused) {
    struct Case {
        const char* what;
        std::uint32_t relative;
        std::string dataFileName;
        bool managementFile;
    } cases[] = {
        {"starts at the end", 64, "", true},
        {"starts beyond the end", 100, "", true},
        {"data file leads out of the folder", 0, "../x.bin", true},
        {"data file in a subfolder", 0, "sub/x.bin", true},
        {"no management file", 0, "", false},
    };
    AddMemory(0, 64);
    // `x.bin` sits one level above `img`, exactly where `../x.bin` would lead.
    WriteFileBytes(folder_ / "x.bin", "OUTSIDE");
    for (const Case& c : cases) {
        std::memset(View(0), 0, 64);
        ui_.shown.clear();
        // The file is removed each round so the case without a management file really finds none.
        std::filesystem::remove(Img("img.mng"));
        if (c.managementFile)
            WriteImage("img.mng", c.relative, 4, c.dataFileName, "img.bin", "DATA");
        state_.ImagePath[0] = Img("img.mng");
        state_.ImageDataPath[0] = kNoImageLoaded;
        LoadStartupImages(state_, table_);
        EXPECT_EQ(ui_.shown.size(), 1u) << c.what;
        EXPECT_EQ(state_.ImageDataPath[0], kNoImageLoaded) << c.what;
        // All 64 bytes must still be zero, so a refused image writes no part of itself.
        EXPECT_EQ(std::count(View(0), View(0) + 64, 0), 64) << c.what;
    }
}

TEST_F(SiteStateTest, AnImageNeverWritesPastTheEndOfItsMemory) {
    // A whole page, so a byte written past the end would fault at once.
    AddMemory(0, 4096);
    const std::string data(100, 'D');
    // Range 0 from offset 4090 fills the last 6 bytes of the page.
    WriteImage("whole.mng", 4090, 0, "", "whole.bin", data);  // range 0: up to the end
    // Range 50 from offset 4093 must be cut to the 3 bytes left before the end.
    WriteImage("range.mng", 4093, 50, "", "range.bin", data);
    for (const char* image : {"whole", "range"}) {
        std::memset(View(0), 0, 4096);
        state_.ImagePath[0] = Img(image);
        LoadStartupImages(state_, table_);
        EXPECT_EQ(state_.ImageDataPath[0], Img(std::string(image) + ".bin"));
        EXPECT_EQ(View(0)[4095], 'D') << image;
    }
    // Only the second image remains after the last clear, so exactly bytes 4093 to 4095 hold 'D'.
    EXPECT_EQ(std::count(View(0), View(0) + 4096, 'D'), 3);
}

TEST_F(SiteStateTest, SelectingAMemoryMakesItCurrent) {
    AddMemory(0, 64);
    AddMemory(1, 0x20);
    CVQM_PROG_INIFile model;
    CurrentMemory memory;
    // No memory listed: nothing is selected, and no record -1 is read.
    model.MemoryRecordIndex[0] = -1;
    EXPECT_FALSE(SelectMemory(model, table_, state_, 0, memory).has_value());
    EXPECT_EQ(memory.CurrentMemoryBase, nullptr);

    model.MemoryName[0] = "Memory1";
    // Record 1 has size 0x20, giving eight hex digits "0x00000020" and decimal "32".
    model.MemoryRecordIndex[0] = 1;
    state_.ImageDataPath[1] = "/img/x.bin";
    // A byte-order flag set before selection must survive it.
    memory.BigEndianFlag = 1;
    const std::optional<MemorySelection> selection = SelectMemory(model, table_, state_, 0, memory);
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->CurrentDefinitionIndex, 1);
    EXPECT_EQ(memory.CurrentMemoryBase, View(1));
    EXPECT_EQ(memory.CurrentMemorySize, 0x20u);
    EXPECT_EQ(memory.BigEndianFlag, 1);
    EXPECT_EQ(selection->SizeHexText, "0x00000020");
    EXPECT_EQ(selection->SizeDecimalText, "32");
    EXPECT_EQ(selection->DefNameText, "def1");
    EXPECT_EQ(selection->ImageDataPathText, "/img/x.bin");
    // The address depends on where the mapping lands, so only its prefix and minimum length are
    // checked.
    EXPECT_EQ(selection->AddressText.substr(0, 2), "0x");
    EXPECT_GE(selection->AddressText.size(), 10u);
}

TEST_F(SiteStateTest, ThePageListShowsTheTitledPages) {
    // A memory without pages: nothing listed, nothing to load.
    PageListView none = FillDefinitionPageList(state_, 0);
    EXPECT_TRUE(none.Entries.empty());
    EXPECT_EQ(none.PageToLoad, -1);
    EXPECT_EQ(std::count(none.ButtonEnabled.begin(), none.ButtonEnabled.end(), true), 0);

    // Titles but no page selected: the first page is.
    state_.PageTitle[1][0] = "First";
    state_.PageTitle[1][1] = "Second";
    state_.PageCount[1] = 2;
    PageListView titled = FillDefinitionPageList(state_, 1);
    // Entries are numbered from 01 in the order of the titles.
    EXPECT_EQ(titled.Entries, (std::vector<std::string>{"【01】 First", "【02】 Second"}));
    EXPECT_TRUE(titled.ButtonEnabled[1]);
    EXPECT_FALSE(titled.ButtonEnabled[2]);
    EXPECT_EQ(titled.PageToLoad, 0);
    // Filling the list also writes the chosen first page back into the state.
    EXPECT_EQ(state_.SelectedPageIndex[1], 0);
    state_.SelectedPageIndex[1] = 1;
    EXPECT_EQ(FillDefinitionPageList(state_, 1).PageToLoad, 1);
    // Index -1 selects no memory, so there is no page to load.
    EXPECT_EQ(FillDefinitionPageList(state_, -1).PageToLoad, -1);
    // A page number past the titled pages yields an empty path rather than failing.
    EXPECT_TRUE(PageOf(state_, 1, 50).Path.empty());
}

// Radix 8 falls back to 10 and byte order 2 reads as 1; 16 and the values 0 and 1 pass unchanged.
TEST(DisplaySettingsFromModel, RadixAndByteOrder) {
    CVQM_PROG_INIFile model;
    for (const auto& [radix, endian, expectedRadix, expectedEndian] :
         {std::array{8, 0, 10, 0}, std::array{16, 1, 16, 1}, std::array{10, 2, 10, 1}}) {
        model.ViewRadix = radix;
        model.EndianType = endian;
        const DisplaySettings settings = DisplaySettingsFromModel(model);
        EXPECT_EQ(settings.DisplayRadix, expectedRadix);
        EXPECT_EQ(settings.EndianType, expectedEndian);
    }
}

TEST_F(SiteStateTest, TheMemoryListsGoOverAndComeBack) {
    AddMemory(0, 64, false);
    AddMemory(1, 64, false);
    CVQM_PROG_INIFile model;
    model.MemoryName[0] = "Memory1";
    model.MemoryRecordIndex[0] = 1;
    model.PageFileName[0][0] = "a.csv";
    model.PageTitle[0][0] = "A";
    model.PagePath[0][0] = "/set/a.csv";
    model.PageCount[0] = 1;
    model.SelectedPage[0] = 1;
    model.ImagePath[0] = "/img/start";
    model.MemoryName[1] = "Memory0";
    model.MemoryRecordIndex[1] = 0;
    model.SelectedPage[1] = 3;  // beyond its pages: none
    // Slot 0 of the model names record 1: page data stays by slot while the image path moves to
    // record 1.
    TakeOverMemoryLists(model, state_);
    // The model stores the selected page counting from 1, so 1 becomes index 0.
    EXPECT_EQ(state_.SelectedPageIndex[0], 0);
    EXPECT_EQ(state_.SelectedPageIndex[1], -1);
    // Slot 1 has no pages, so its selection 3 is out of range and is reset to 0 in the model as
    // well.
    EXPECT_EQ(model.SelectedPage[1], 0);
    EXPECT_EQ(state_.ImagePath[1], "/img/start");
    EXPECT_EQ(state_.PagePath[0][0], "/set/a.csv");

    // The window changes the page list and loads an image, then the program ends.
    state_.PageFileName[0][1] = "b.csv";
    state_.PageTitle[0][1] = "B";
    state_.PagePath[0][1] = "/set/b.csv";
    state_.PageTitle[0][2] = "no file";  // ends the list
    state_.PagePath[0][2] = "/set/c.csv";
    state_.PageCount[0] = 2;
    state_.SelectedPageIndex[0] = 1;
    state_.ImageName[1] = "loaded";
    state_.PageTitle[1][0] = "not counted";
    state_.PageFileName[1][0] = "x.csv";
    SaveSettingsToIni(state_, 1, model);
    EXPECT_EQ(model.PagePath[0][1], "/set/b.csv");
    EXPECT_EQ(model.PageTitle[0][1], "B");
    // The "no file" title stops the list at slot 2, so the model's path there is empty even though
    // the state holds one.
    EXPECT_EQ(model.PagePath[0][2], "");
    EXPECT_EQ(model.PageCount[0], 2);
    // Index 1 is written back counting from 1, giving 2.
    EXPECT_EQ(model.SelectedPage[0], 2);
    // The image loaded into record 1 is saved under slot 0, the slot that names record 1.
    EXPECT_EQ(model.ImageName[0], "loaded");
    // The start-up image path is left as the model had it.
    EXPECT_EQ(model.ImagePath[0], "/img/start");
    // A memory without pages gives back its page texts only.
    EXPECT_EQ(model.PageTitle[1][0], "not counted");
    EXPECT_EQ(model.PageCount[1], 0);
    EXPECT_EQ(model.EndianType, 1);
}

}  // namespace
}  // namespace console::monitor
