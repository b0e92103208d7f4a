// Names and positions of images, list labels, and the site slot of a
// definition record.

#include "console/engine/images/image_naming.h"

#include <gtest/gtest.h>

#include "console/engine/images/memory_choice.h"
#include "service/ini_model.h"

namespace console {
namespace {

// ManagementNameOf replaces a final .bin, in any letter case, with .mng, and gives nothing when no
// stem comes before the .bin. DataNameOf does the reverse. SaveFileNames keeps a typed name that
// already ends in .bin as the data name and otherwise appends .bin. So "snap.bin.old" gets both
// suffixes added to the whole name, and names outside ASCII pass through unchanged.
TEST(ImageNaming, ListedDataFilesAndTypedNamesGiveTheirFilePairs) {
    EXPECT_EQ(ManagementNameOf("a.bin"), "a.mng");
    EXPECT_EQ(ManagementNameOf("Pump.BIN"), "Pump.mng");
    EXPECT_EQ(ManagementNameOf(".bin"), std::nullopt) << "fewer than five characters";
    EXPECT_EQ(DataNameOf("x-00000003-RP.mng"), "x-00000003-RP.bin");

    struct Case {
        const char* typed;
        const char* data;
        const char* management;
    };
    for (const Case& c :
         {Case{"snap", "snap.bin", "snap.mng"}, Case{"snap.BIN", "snap.BIN", "snap.mng"},
          Case{"snap.bin.old", "snap.bin.old.bin", "snap.bin.old.mng"},
          Case{"ポンプ", "ポンプ.bin", "ポンプ.mng"}}) {
        const ImageFileNames names = SaveFileNames(c.typed);
        EXPECT_EQ(names.DataName, c.data) << c.typed;
        EXPECT_EQ(names.ManagementName, c.management) << c.typed;
    }
}

// Kind 1 takes a byte position in decimal or 0x hex, up to the largest signed 64-bit value. Kind 2
// takes a record number that must fit in 32 bits. Kind 0 accepts any text and stores nothing.
TEST(ImageNaming, TypedPositionsGoIntoTheRecordByKindOrAreRefused) {
    struct Case {
        std::uint32_t kind;
        const char* text;
        bool accepted;
        std::uint64_t bytePosition;
        std::uint32_t recordNumber;
    };
    for (const Case& c : {
             Case{1, "4096", true, 4096, 7}, Case{1, "0x1000", true, 4096, 7},
             Case{1, "－－", true, 0, 7},  // no digits: 0
             Case{1, "0x7FFFFFFFFFFFFFFF", true, 0x7FFFFFFFFFFFFFFF, 7},
             Case{1, "-1", false, 99, 7}, Case{2, "4294967295", true, 99, 0xFFFFFFFF},
             Case{2, "4294967296", false, 99, 7},                      // would address record 0
             Case{2, "-5", false, 99, 7}, Case{0, "12", true, 99, 7},  // offset 0: nothing to store
         }) {
        // The record is seeded with byte position 99 and record number 7. A field still holding
        // its seed shows that the kind did not use that field or that the text was refused.
        service::ImageRecord record;
        record.PositionKind = c.kind;
        record.BytePosition = 99;
        record.RecordNumber = 7;
        const std::string refusal = ApplyPosition(ReadTypedPosition(c.text), record);
        EXPECT_EQ(refusal.empty(), c.accepted) << c.kind << " " << c.text;
        EXPECT_EQ(record.BytePosition, c.bytePosition) << c.text;
        EXPECT_EQ(record.RecordNumber, c.recordNumber) << c.text;
    }
    // A negative value passed straight to ApplyPosition gets the refusal for a byte position that
    // is not a positive integer.
    service::ImageRecord record;
    record.PositionKind = 1;
    EXPECT_EQ(ApplyPosition(-1, record),
              "指定した【共有メモリイメージファイル相対位置】は正の整数ではありません。");
}

// Kind 0 has no position label and shows the dash placeholder, kind 1 blanks the header size, and
// kind 2 fills in the header and record sizes. In radix 16 the loaded position is padded to
// sixteen hex digits, so 4096 becomes 0x0000000000001000.
TEST(ImageNaming, PositionTextsFollowTheKind) {
    service::ImageRecord record;
    record.BytePosition = 4096;
    record.RecordNumber = 3;
    record.HeaderSize = 16;
    record.RecordSize = 128;

    record.PositionKind = 0;
    PositionModeTexts mode = DescribePositionMode(record);
    EXPECT_EQ(mode.PositionLabel, std::nullopt);
    EXPECT_EQ(mode.Mode, "ファイルの先頭位置指定");
    EXPECT_EQ(mode.Position, "－－");
    LoadedPositionTexts loaded = DescribeLoadedPosition(record);
    EXPECT_EQ(loaded.Mode, "ファイルの先頭位置");
    EXPECT_EQ(loaded.ForRadix(16), "－－");

    record.PositionKind = 1;
    mode = DescribePositionMode(record);
    EXPECT_EQ(mode.PositionLabel, "バイト相対位置");
    EXPECT_EQ(mode.HeaderSize, "－－");
    EXPECT_EQ(mode.Position, "4096");
    loaded = DescribeLoadedPosition(record);
    EXPECT_EQ(loaded.ForRadix(10), "4096");
    EXPECT_EQ(loaded.ForRadix(16), "0x0000000000001000");

    record.PositionKind = 2;
    mode = DescribePositionMode(record);
    EXPECT_EQ(mode.Mode, "レコード番号指定");
    EXPECT_EQ(mode.HeaderSize, "16");
    EXPECT_EQ(mode.RecordSize, "128");
    EXPECT_EQ(mode.Position, "3");
    EXPECT_EQ(DescribeLoadedPosition(record).Mode, "レコード番号");
}

// Only a bracketed prefix of exactly three digits is removed, so the two-digit "【03】" stays part
// of the name.
TEST(MemoryChoice, LabelPrefixesAreDroppedOnlyWhenPresent) {
    EXPECT_EQ(WithoutNumberedLabel("【003】ポンプ"), "ポンプ");
    EXPECT_EQ(WithoutNumberedLabel("ポンプ"), "ポンプ");
    EXPECT_EQ(WithoutNumberedLabel("【03】x"), "【03】x");
}

TEST(MemoryChoice, ADefinitionRecordFindsItsSlotWhateverTheSiteOrder) {
    // The site lists records 2 and 0, in that order, and leaves record 1 out.
    CVQM_PROG_INIFile ini;
    ini.MemoryName[0] = "C";
    ini.MemoryRecordIndex[0] = 2;
    ini.MemoryName[1] = "A";
    ini.MemoryRecordIndex[1] = 0;
    // SlotOfRecord searches the site's record indices, not its names, so record 2 is found in slot
    // 0 and record 0 in slot 1. An unlisted or negative record gives -1. SiteListsMemory instead
    // matches by memory name.
    EXPECT_EQ(SlotOfRecord(ini, 2), 0);
    EXPECT_EQ(SlotOfRecord(ini, 0), 1);
    EXPECT_EQ(SlotOfRecord(ini, 1), -1);
    EXPECT_EQ(SlotOfRecord(ini, -1), -1);
    EXPECT_TRUE(SiteListsMemory(ini, "A"));
    EXPECT_FALSE(SiteListsMemory(ini, "B"));
}

}  // namespace
}  // namespace console
