// The two dump dialogs with their real widgets: what they show at first, how
// the radios convert and restore the fields, that a bad field is refused with
// the engine's message while the dialog stays open, and that the file dump runs
// and its output is opened.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/engine/data_display/dump_settings.h"
#include "console/windows/dialogs/BDumpDlg.h"
#include "console/windows/dialogs/BDumpDlgTemplate.h"
#include "console/windows/dialogs/BinaryDumpDlg.h"
#include "console/windows/dialogs/BinaryDumpDlgTemplate.h"
#include "console/windows/dialogs/DialogSupport.h"
#include "support/file_bytes.h"
#include "support/write_limit.h"
#include "window_fixture.h"

namespace {

namespace fdump = console::file_dump_id;
namespace mdump = console::memory_dump_id;
using console_test::WindowFixture;

// A field typed into before OK.
struct Typed {
    int id;
    const char* text;
};

// ---- The file dump ----------------------------------------------------------------------------

class FileDumpDialogTest : public ::testing::Test, public WindowFixture {
  protected:
    // Writes a 1000-byte data.bin into the image folder before each test, so the dialog's initial
    // dump size is 0x3E8 and the refusal cases below are measured against 1000 bytes.
    FileDumpDialogTest() {
        testing_support::WriteFileBytes(site.Path() / "img/data.bin", std::string(1000, 'x'));
    }
    // Builds the request the dialog is opened with, from PrepareFileDump's Checked result; the
    // EXPECT reports a refused preparation before the value is read.
    console::FileDumpRequest Request() {
        console::Checked<console::FileDumpRequest> request =
            console::PrepareFileDump(ImgFolder(), "data.bin");
        EXPECT_TRUE(request.Value.has_value());
        return *request.Value;
    }
};

// Tab enters each radio group at its checked button: the only tab stop of the group.
TEST_F(FileDumpDialogTest, EachRadioGroupIsEnteredAtItsCheckedButton) {
    CDIALOG_BDUMPDlg fileDump(Request());
    fileDump.Create();
    CDIALOG_BINARYDUMPDlg memoryDump("【002】DST", "0x7F0000000000", "0x00000400",
                                     console::InitialMemoryDumpSettings(0x100, 0x400));
    memoryDump.Create();
    struct Case {
        ui::Dialog* dialog;
        std::vector<int> group;
        int checked;
    };
    // Each case lists one radio group and the button expected to be checked at creation:
    // hexadecimal radix and whole-file mode for the file dump, dump-size mode for the memory dump.
    const Case cases[] = {
        {&fileDump, {fdump::kDecimal, fdump::kHexadecimal}, fdump::kHexadecimal},
        {&fileDump, {fdump::kModeFile, fdump::kModeRecord, fdump::kModeInRecord}, fdump::kModeFile},
        {&memoryDump, {mdump::kDumpSizeMode, mdump::kRecordSizeMode}, mdump::kDumpSizeMode},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the checked button's id, because both groups of a dialog
        // share one loop.
        SCOPED_TRACE(c.checked);
        for (const int radio : c.group) {
            // The button takes Tab focus only if its Qt focus policy includes the TabFocus bit, so
            // the two expectations together require checked and tab stop to coincide.
            const bool tabStop = (c.dialog->Item(radio)->focusPolicy() & Qt::TabFocus) != 0;
            EXPECT_EQ(c.dialog->IsItemChecked(radio), radio == c.checked) << radio;
            EXPECT_EQ(tabStop, radio == c.checked) << radio;
        }
    }
}

TEST_F(FileDumpDialogTest, OpensOnTheWholeFileAndTheRadixRadiosConvertWhatIsTyped) {
    CDIALOG_BDUMPDlg dialog(Request());
    dialog.Create();
    EXPECT_EQ(dialog.Caption(), "バイナリダンプ指定表示");
    EXPECT_EQ(dialog.ItemText(fdump::kFileName), "data.bin");
    // 0x3E8 is the 1000 bytes written by the fixture: the dump starts covering the whole file.
    EXPECT_EQ(dialog.ItemText(fdump::kDumpSize), "0x3E8");
    // In whole-file mode the record size shows 0x7FFFFFFF and is disabled, since no record layout
    // applies.
    EXPECT_EQ(dialog.ItemText(fdump::kRecordSize), "0x7FFFFFFF");
    EXPECT_FALSE(dialog.IsItemEnabled(fdump::kRecordSize));

    // Typing alone converts nothing: the radio must be checked and its command sent before the
    // field reads 16, which is 0x10 in decimal.
    dialog.SetItemText(fdump::kStartPosition, "0x10");
    dialog.CheckItem(fdump::kDecimal);
    dialog.SendCommand(fdump::kDecimal);
    EXPECT_EQ(dialog.ItemText(fdump::kStartPosition), "16");

    dialog.CheckItem(fdump::kModeInRecord);
    dialog.SendCommand(fdump::kModeInRecord);
    // Switching to in-record mode is what enables the fields for the part of each record to dump.
    EXPECT_TRUE(dialog.IsItemEnabled(fdump::kRecordDumpSize));
}

struct FileDumpRefusal {
    const char* name;
    int modeRadio;
    std::vector<Typed> typed;
    const char* message;
};

// gtest prints a parameter through this overload, so a failing case is shown by its name rather
// than its raw bytes.
void PrintTo(const FileDumpRefusal& c, std::ostream* out) { *out << c.name; }

class FileDumpRefusalTest : public FileDumpDialogTest,
                            public ::testing::WithParamInterface<FileDumpRefusal> {};

TEST_P(FileDumpRefusalTest, ShowsTheFirstFailingCheckAndStaysOpenWithoutDumping) {
    const FileDumpRefusal& c = GetParam();
    const console::FileDumpRequest request = Request();
    CDIALOG_BDUMPDlg dialog(request);
    dialog.Create();
    // The mode radio is checked and its command sent before typing, so the fields it enables or
    // refills are in place when the typed values overwrite them.
    dialog.CheckItem(c.modeRadio);
    dialog.SendCommand(c.modeRadio);
    for (const Typed& typed : c.typed) dialog.SetItemText(typed.id, typed.text);

    dialog.SendCommand(fdump::kOk);

    // Exactly one message is expected even where several checks could fail, so only the first
    // failing check is reported.
    EXPECT_EQ(modal.texts, std::vector<std::string>{c.message});
    EXPECT_EQ(dialog.result(), 0);
    // A refused OK must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(request.OutputPath));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FileDumpRefusalTest,
    ::testing::Values(
        FileDumpRefusal{"StartAtTheFileSize",
                        fdump::kModeFile,
                        {{fdump::kStartPosition, "1000"}},
                        "ファイルダンプ開始位置指定に誤りがあります。"},
        FileDumpRefusal{"InitialRecordSizeBeyondTheFile",
                        fdump::kModeRecord,
                        {},
                        "ファイルダンプ開始位置＋レコードサイズがファイルサイズを超えています。"},
        FileDumpRefusal{"RecordSizeZero",
                        fdump::kModeRecord,
                        {{fdump::kRecordSize, "0"}},
                        "レコードサイズは1～10485760 (byte)の範囲で指定してください。"},
        FileDumpRefusal{
            "PartBeyondTheRecord",
            fdump::kModeInRecord,
            {{fdump::kRecordSize, "16"},
             {fdump::kRecordDumpStart, "12"},
             {fdump::kRecordDumpSize, "8"}},
            "レコード内ダンプ開始位置＋レコードダンプサイズがレコードサイズを超えています。"}),
    [](const auto& test) { return std::string(test.param.name); });

// The image dialogs' dump button: the dialog runs, the dump is written and opened.
TEST_F(FileDumpDialogTest, RunFileDumpWritesTheDumpAndOpensIt) {
    // The queued callback plays the user when RunFileDump shows its dialog; its return value
    // stands in for the dialog's result.
    modal.dialogs.push_back([](ui::Dialog& dialog) {
        dialog.SetItemText(fdump::kDumpSize, "0x20");
        dialog.SendCommand(fdump::kOk);
        return dialog.result();
    });
    console::RunFileDump(ImgFolder(), "data.bin");
    const std::string output = ImgFolder() + "/data.bin_bin.txt";
    // A 0x20-byte dump covers offsets 0 to 0x1F, so its first line is headed by that range.
    EXPECT_NE(testing_support::ReadFileBytes(output).find("000000-00001F :"), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{output});
    EXPECT_TRUE(modal.texts.empty());
}

TEST_F(FileDumpDialogTest, ADumpThatCannotBeWrittenOpensNoEarlierDump) {
    const std::string output = ImgFolder() + "/data.bin_bin.txt";
    // The earlier dump at the output path must stay byte for byte after the failed write, and must
    // not be opened in place of the new one.
    testing_support::WriteFileBytes(output, "an earlier dump");
    modal.dialogs.push_back([](ui::Dialog& dialog) {
        testing_support::WriteLimit disk(64);  // the disk fills up during the dump
        dialog.SendCommand(fdump::kOk);
        return dialog.result();
    });
    console::RunFileDump(ImgFolder(), "data.bin");
    EXPECT_EQ(modal.texts,
              std::vector<std::string>{"ダンプファイル(" + output + ")の書き込みができません。"});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(testing_support::ReadFileBytes(output), "an earlier dump");
}

TEST_F(FileDumpDialogTest, RunFileDumpWithoutASelectionAsksForOne) {
    // An empty selection is refused with a message before any dialog is shown.
    console::RunFileDump(ImgFolder(), "");
    EXPECT_EQ(modal.texts, std::vector<std::string>{"ファイルを選択してください。"});
    EXPECT_TRUE(modal.dialogs.empty());
}

// ---- The memory dump --------------------------------------------------------------------------

struct MemoryDumpRefusal {
    const char* name;
    bool recordMode;
    std::vector<Typed> typed;
    const char* messageStart;
};

void PrintTo(const MemoryDumpRefusal& c, std::ostream* out) { *out << c.name; }

class MemoryDumpRefusalTest : public ::testing::TestWithParam<MemoryDumpRefusal> {
  protected:
    // Without the window fixture, this suite keeps its own ScriptedModal so the messages the
    // dialog shows are captured.
    console_test::ScriptedModal modal;
};

// Opened at 0x100 of a 0x400-byte memory.
TEST_P(MemoryDumpRefusalTest, ShowsTheEnginesMessageAndStaysOpen) {
    const MemoryDumpRefusal& c = GetParam();
    CDIALOG_BINARYDUMPDlg dialog("【002】DST", "0x7F0000000000", "0x00000400",
                                 console::InitialMemoryDumpSettings(0x100, 0x400));
    dialog.Create();
    const int radio = c.recordMode ? mdump::kRecordSizeMode : mdump::kDumpSizeMode;
    dialog.CheckItem(radio);
    dialog.SendCommand(radio);
    for (const Typed& typed : c.typed) dialog.SetItemText(typed.id, typed.text);

    dialog.SendCommand(mdump::kOk);

    ASSERT_EQ(modal.texts.size(), 1u);
    // rfind at position 0 is a prefix test: the message has to start with the expected text, and
    // anything after it is ignored.
    EXPECT_EQ(modal.texts[0].rfind(c.messageStart, 0), 0u) << modal.texts[0];
    EXPECT_EQ(dialog.result(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MemoryDumpRefusalTest,
    ::testing::Values(
        MemoryDumpRefusal{"InitialDumpSizeFromThePageStart",
                          false,
                          {},
                          "ダンプ開始位置＋ダンプサイズが共有メモリサイズを超えています。\n"
                          "共有メモリサイズ：1024 (byte)\nダンプ開始位置：256 (byte)"},
        MemoryDumpRefusal{
            "EmptyStart", false, {{mdump::kStartOffset, ""}}, "相対アドレスを指定してください。"},
        MemoryDumpRefusal{"RecordSizeZero",
                          true,
                          {{mdump::kRecordSize, "0"}, {mdump::kDumpSize, "0x300"}},
                          "レコードサイズは1～10485760 (byte)の範囲で指定してください。"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MemoryDumpDialogTest, ARadioRestoresTheStoredNumbersAndOkTakesAFittingRange) {
    console_test::ScriptedModal modal;
    CDIALOG_BINARYDUMPDlg dialog("【002】DST", "0x7F0000000000", "0x00000400",
                                 console::InitialMemoryDumpSettings(0x100, 0x400));
    dialog.Create();
    // The initial dump size is the whole memory even though the start is 0x100, which is why OK is
    // refused in the first refusal case.
    EXPECT_EQ(dialog.ItemText(mdump::kDumpSize), "0x00000400");
    EXPECT_FALSE(dialog.IsItemEnabled(mdump::kRecordSize));

    dialog.SetItemText(mdump::kDumpSize, "0x20");
    dialog.CheckItem(mdump::kRecordSizeMode);
    dialog.SendCommand(mdump::kRecordSizeMode);
    // Changing the radio throws away the typed 0x20 and restores the number stored for the mode.
    EXPECT_EQ(dialog.ItemText(mdump::kDumpSize), "0x00000400");
    EXPECT_TRUE(dialog.IsItemEnabled(mdump::kRecordSize));

    dialog.SetItemText(mdump::kRecordSize, "0x10");
    // The range 0x100 plus 0x300 ends exactly at 0x400, so it fits the memory and OK is accepted.
    dialog.SetItemText(mdump::kDumpSize, "0x300");
    dialog.SendCommand(mdump::kOk);
    EXPECT_TRUE(modal.texts.empty()) << modal.texts.front();
    EXPECT_EQ(dialog.result(), ui::kIdOk);
    // Settings reports what OK accepted: record mode, with the record size and dump size as typed.
    EXPECT_TRUE(dialog.Settings().RecordMode);
    EXPECT_EQ(dialog.Settings().RecordSize, 0x10u);
    EXPECT_EQ(dialog.Settings().DumpSize, 0x300u);
}

}  // namespace
