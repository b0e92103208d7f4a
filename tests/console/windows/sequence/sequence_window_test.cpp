// The sequence test window on a started console: the main window's sequence
// button hands it the selected memory and its place; a file picked through the
// file pick list runs tick by tick against the real shared memory, with the
// tree's colours, the message line, the site log and the run buttons; closing
// gives the place back while the run goes on; the close box saves and ends the
// program; the layout follows the window's size.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/accessible_toggle.h"
#include "console/answering_hook.h"
#include "console/fixture_installation.h"
#include "console/windows/dialogs/FileSelectDlg3.h"
#include "console/windows/dialogs/FileSelectDlg3Template.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "console/windows/sequence/SequenceDialogTemplate.h"
#include "platform/ini_file.h"
#include "platform/shared_memory.h"
#include "service/fake_user_interface.h"
#include "service/user_interface.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"
#include "ui/pixels.h"
#include "ui/tree_view.h"

namespace {

namespace fs = std::filesystem;
namespace id = console::sequence_id;
namespace main_id = console::main_id;
using console_test::FixtureInstallation;
using console_test::StartedConsole;

// The three colours are compared with what MessageColours returns, as a (text, back) pair: kBlue
// on kWhite while a sleep or wait holds the run, kWhite on kRed for an error.
constexpr ui::ColorRef kWhite = 0xFFFFFF;
constexpr ui::ColorRef kRed = 0x0000FF;
constexpr ui::ColorRef kBlue = 0xC00000;
// These ids are passed straight to OnTimer, so each test drives the run by hand rather than
// waiting on real timers. kStepTimer advances statements, kSleepTimer ends a sleep and kLoopTimer
// ticks a running block.
constexpr int kStepTimer = 2011;
constexpr int kSleepTimer = 2012;
constexpr int kLoopTimer = 2013;
// "yyyy/mm/dd  hh:mm:ss.mmm  " in front of every site log line.
constexpr std::size_t kTimeStampWidth = 26;

// Answers boxes with OK and runs the file pick list through the next scripted step.
class Script final : public ui::ModalHook {
  public:
    // The hook is installed for the whole life of the fixture, so any box or modal dialog that
    // goes through ui during a test reaches this object. The destructor clears it so no later code
    // calls into a destroyed hook.
    Script() { ui::SetModalHook(this); }
    ~Script() override { ui::SetModalHook(nullptr); }
    // Each box text is recorded and answered with OK, so boxes such as the site log's missing-file
    // notice never stop a test.
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        boxes.push_back(request.text);
        return ui::kIdOk;
    }
    // The cast assumes the only modal dialog run here is the file pick list. Every row whose first
    // column equals pickName is selected. If no row matches, nothing is selected, and the outcome
    // depends on how the list handles Select with no row.
    int RunDialog(ui::Dialog& dialog) override {
        auto& pick = static_cast<CDialog_FileSelectDlg3&>(dialog);
        titles.push_back(pick.Caption());
        auto* list = pick.Item<ui::ListView>(console::file_select_id::kList);
        for (int row = 0; row < list->ItemCount(); ++row) {
            if (list->ItemText(row, 0) == pickName) list->SelectRow(row);
        }
        pick.SendCommand(console::file_select_id::kSelect);
        // Any result other than OK is reported as cancel, including a pick list that did not end.
        return pick.result() == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
    }

    std::string pickName;
    std::vector<std::string> boxes;
    std::vector<std::string> titles;
};

// Each site log line is returned with its CR removed and the time stamp cut off. A line of at most
// 26 bytes is kept whole. For example, a 30-byte line keeps only its last 4 bytes.
std::vector<std::string> LinesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.size() > kTimeStampWidth ? line.substr(kTimeStampWidth) : line);
    }
    return lines;
}

class SequenceWindowTest : public ::testing::Test {
  protected:
    // The header has one switch and shows the "step実行" box. MEM_A gets the default size, which
    // later asserts give as 256, and MEM_B gets 64. site.ini lists both memories. other.ini lists
    // only MEM_A and is the target of the close box test.
    void SetUp() override {
        service::SharedMemDefinitionHeader header = console_test::HeaderWithSwitches(1, "試験題名");
        header.ShowStepExecution = 1;
        fixture_.WriteDefinitions(header, {fixture_.Memory("MEM_A"), fixture_.Memory("MEM_B", 64)});
        fixture_.WriteSystemIni({"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"});
        fixture_.WriteSiteIni("site.ini",
                              {"INITIAL_ZRV_NAME_001=MEM_A", "INITIAL_ZRV_NAME_002=MEM_B"});
        fixture_.WriteSiteIni("other.ini", {"INITIAL_ZRV_NAME_001=MEM_A"});
        fs::create_directories(fixture_.SiteFolder() / "log");
        // The console starts only after every definition and ini file exists. It must come up
        // clean with its sequence window built, because every test dereferences that window.
        console_.emplace();
        ASSERT_EQ(console_->app.StartupState, kStartupClean);
        ASSERT_NE(console_->app.SequenceDialog, nullptr);
    }

    CZORVEKDlg& Main() { return *console_->window; }
    CDIALOG_SEQTEST_dlg& Sequence() { return *console_->app.SequenceDialog; }

    // Lines are joined with CRLF endings and written into the site's seq folder. This is the
    // folder whose path the site log's start line reports.
    void WriteSequence(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        FixtureInstallation::WriteFile(fixture_.SiteFolder() / "seq" / name, text);
    }
    void Load(const std::string& name) {
        // pickName must be set before the command, because the pick list opens inside SendCommand
        // and Script reads the name at that moment.
        script_.pickName = name;
        Sequence().SendCommand(id::kLoad);
    }
    // A memory of the site as another process sees it.
    std::uint8_t* Peer(std::size_t index = 0, std::uint32_t size = 256) {
        // Opens the same named memory a second time through a separate SharedMemory. Bytes written
        // through this view reach the runner, and the runner's writes can be read back here. The
        // view stays mapped as long as peers_ holds it. For MEM_B, the size must be given as 64.
        auto& peer = peers_.emplace_back(std::make_unique<platform::SharedMemory>());
        EXPECT_EQ(peer->Open(fixture_.MemoryNames()[index], size),
                  platform::SharedMemoryResult::Opened);
        return static_cast<std::uint8_t*>(peer->View());
    }
    // Step ticks until the run stops stepping (a sleep, a wait, a stop); false after `limit`.
    bool RunUntilHeld(int limit = 30) {
        // Fires one step tick per loop and checks Stepping after each tick. A run that is already
        // held still gets one tick first, and that tick may move it on. The function gives up
        // after `limit` ticks, which is 30 by default.
        for (int tick = 0; tick < limit; ++tick) {
            Sequence().OnTimer(kStepTimer);
            if (Sequence().Runner().State().Stepping == 0) return true;
        }
        return false;
    }
    int Current() { return Sequence().Runner().State().CurrentIndex; }
    // The listing line of statement `index` as the site log holds it.
    std::string LogText(int index) {
        // CR and LF are removed because LinesOf splits the log at line ends, so a log line can
        // never contain them.
        std::string text = Sequence().Runner().Tree().NodeText(index);
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        return text;
    }
    std::vector<std::string> SiteLog() { return LinesOf(console_->app.IniFile.SiteLogFile); }

    // How many pixels of the node of statement `index` are drawn in `colour`.
    int NodePixels(int index, const QColor& colour) {
        ui::TreeView& tree = *Sequence().Item<ui::TreeView>(id::kTree);
        const ui::TreeItem item = Sequence().StatementItem(index);
        // Only rows in view are painted, so the node is scrolled into view first. visualItemRect
        // is in viewport coordinates, so it is shifted by the viewport's position to match the
        // painted image of the whole tree.
        tree.scrollToItem(item);
        QRect row = tree.visualItemRect(item);
        row.translate(tree.viewport()->pos());
        return ui_test::CountPixels(ui_test::Paint(tree), colour, row);
    }
    // Any pure red pixel in the row counts as red, so one red character is enough.
    bool IsRed(int index) { return NodePixels(index, QColor(255, 0, 0)) > 0; }

    std::string Message() { return Sequence().ItemText(id::kMessage); }
    std::pair<ui::ColorRef, ui::ColorRef> MessageColours() {
        return {Sequence().MessageLine.TextColour(), Sequence().MessageLine.BackColour()};
    }
    std::vector<bool> RunButtonsEnabled() {
        std::vector<bool> enabled;
        // The order Start, StartTop, Skip, SkipTop, Select, SelectTop is the order of every
        // expected vector, e.g. {false, false, true, true, false, false} leaves only the skips on.
        for (const int button :
             {id::kStart, id::kStartTop, id::kSkip, id::kSkipTop, id::kSelect, id::kSelectTop}) {
            enabled.push_back(Sequence().IsItemEnabled(button));
        }
        return enabled;
    }

    // Declaration order is load-bearing. fixture_ is built first and destroyed last, so the files
    // outlive the console. script_ hooks boxes before the console starts and unhooks them only
    // after it is gone. peers_ are destroyed first, so their views close before the console's
    // memories.
    FixtureInstallation fixture_;
    Script script_;
    std::optional<StartedConsole> console_;
    std::vector<std::unique_ptr<platform::SharedMemory>> peers_;
};

// Nine statements, indexed 0 to 8, with items at 0 and 5. The wait needs byte 1 to become 7. The
// first check passes because byte 0 is 5. The second check fails because byte 1 is 7, not 8. The
// expected end state 5, 7, 0x12, 0x34, 9, 0 shows that the word set stores its high byte first.
const std::vector<std::string> kRunSequence = {
    "item,1,0,0,準備",       "set,0,B,5,初期値",      "sleep,100,,,待つ",
    "wait,1,B,7,相手の応答", "set,2,W,0x1234,応答後", "item,2,0,0,確認",
    "check,0,B,5,初期値",    "check,1,B,8,応答",      "set,4,B,9,終わり",
};

TEST_F(SequenceWindowTest, APickedFileRunsToItsEndAgainstTheSharedMemory) {
    WriteSequence("run.csv", kRunSequence);
    WriteSequence("other.csv", {"item,1,0,0,別"});
    EXPECT_EQ(RunButtonsEnabled(), std::vector<bool>(6, false));
    EXPECT_FALSE(Sequence().IsItemShown(id::kStartTop));
    EXPECT_TRUE(Sequence().IsItemShown(id::kStepExecution));
    // Until a memory is handed over, the statics show the main window's.
    ASSERT_EQ(console_->app.Memory.CurrentMemorySize, 256u);
    EXPECT_EQ(Sequence().ItemText(id::kSizeDecimal), "       256");

    Main().SendCommand(main_id::kSequence);
    Load("run.csv");
    EXPECT_EQ(script_.titles, std::vector<std::string>{"シーケンス定義CSVファイル選択"});
    EXPECT_EQ(Sequence().ItemText(id::kFileName), "run.csv");
    // The count node reports the nine statements of the file, padded to four digits.
    EXPECT_EQ(Sequence().Item<ui::TreeView>(id::kTree)->ItemText(Sequence().CountItem()),
              "シーケンス定義数[0009]");
    EXPECT_EQ(Sequence().StatementItem(1)->parent(), Sequence().StatementItem(0));
    EXPECT_TRUE(IsRed(0));
    // The progress text reads "0001/0009": the current statement counted from one, over the
    // statement count.
    EXPECT_EQ(Sequence().ItemText(id::kProgress), "0001/0009");
    EXPECT_EQ(RunButtonsEnabled(), std::vector<bool>(6, true));

    Sequence().SendCommand(id::kStart);
    // Starting relabels both start buttons. While the run steps, only the two skip buttons stay
    // enabled.
    EXPECT_EQ(Sequence().ItemText(id::kStart), "テスト継続");
    EXPECT_EQ(Sequence().ItemText(id::kStartTop), "ﾃｽﾄ継続");
    EXPECT_EQ(RunButtonsEnabled(), (std::vector<bool>{false, false, true, true, false, false}));

    ASSERT_TRUE(RunUntilHeld());  // the sleep
    EXPECT_EQ(Message(), "sleep文：100 ﾐﾘ秒待ちです。");
    EXPECT_EQ(MessageColours(), std::make_pair(kBlue, kWhite));
    EXPECT_TRUE(Sequence().IsTimerRunning(kSleepTimer));
    // The sleep ends only when its own timer fires, and firing it stops that timer.
    Sequence().OnTimer(kSleepTimer);
    EXPECT_FALSE(Sequence().IsTimerRunning(kSleepTimer));

    ASSERT_TRUE(RunUntilHeld());  // the wait
    EXPECT_EQ(Message(), "wait文：条件成立待ちです。");
    EXPECT_TRUE(IsRed(3));
    EXPECT_FALSE(IsRed(2));
    // With the wait's condition still unmet, three more ticks leave Current() at 4, one past the
    // red wait node.
    for (int tick = 0; tick < 3; ++tick) Sequence().OnTimer(kStepTimer);
    EXPECT_EQ(Current(), 4);
    std::uint8_t* memory = Peer();
    // The outside write of 7 to byte 1 meets the wait's condition.
    memory[1] = 7;

    // The item at index 5 holds a manual run, and its text becomes the item title.
    ASSERT_TRUE(RunUntilHeld());  // the next item stops a manual run
    EXPECT_TRUE(IsRed(5));
    EXPECT_FALSE(IsRed(3));
    EXPECT_EQ(Sequence().ItemText(id::kItemTitle), "確認");
    Sequence().SendCommand(id::kStart);

    ASSERT_TRUE(RunUntilHeld());  // the failing check
    EXPECT_EQ(Message(), "check文：判定不一致のため以降のcheck文はスキップ");
    EXPECT_EQ(MessageColours(), std::make_pair(kWhite, kRed));
    EXPECT_TRUE(IsRed(7));
    Sequence().SendCommand(id::kStart);

    // After the end, one more tick rereads the file and stops at the first item. The progress,
    // message and buttons are reset, and the step timer keeps running.
    ASSERT_TRUE(RunUntilHeld());     // the end
    Sequence().OnTimer(kStepTimer);  // read again, stopped at the first item
    EXPECT_TRUE(IsRed(0));
    EXPECT_FALSE(IsRed(8));
    EXPECT_EQ(Sequence().ItemText(id::kProgress), "0001/0009");
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(RunButtonsEnabled(), std::vector<bool>(6, true));
    EXPECT_TRUE(Sequence().IsTimerRunning(kStepTimer));
    EXPECT_EQ(std::vector<std::uint8_t>(memory, memory + 6),
              (std::vector<std::uint8_t>{5, 7, 0x12, 0x34, 9, 0}));

    const std::string path = console_->app.IniFile.SiteSeqFolder + "/run.csv";
    // The sleep, the wait and the passing statements add nothing to the log. Only the start line
    // with the file's full path, the item, the failing check's listing and its error are written,
    // in that order.
    EXPECT_EQ(SiteLog(),
              (std::vector<std::string>{
                  "ﾒｯｾｰｼﾞ内容 :[0001] >>> テスト開始 ｼｰｹﾝｽﾌｧｲﾙ【" + path + "】",
                  "ﾃｽﾄ項目    :[0008] ->" + LogText(5),
                  "ｼｰｹﾝｽﾌｧｲﾙ行:[0008]      " + LogText(7),
                  "ｴﾗｰ内容    :[0008]             check文：判定不一致のため以降のcheck文はスキップ",
              }));
}

// The block's loop timer enables the start button again while a sleep holds
// the run; continuing there moves on to the key, which the sleep's end must
// not pass by itself.
TEST_F(SequenceWindowTest, ContinuingDuringASleepEndsTheSleep) {
    // The for/endfor block spans indices 1 to 3, the sleep is at 4, the key at 5 and the set at 6.
    // Four ticks set BlockRunning to 1.
    WriteSequence("sleep.csv", {"item,1,0,0,眠り", "for", "set,0,B,5,", "endfor",
                                "sleep,4000,,,長い待ち", "key,確認", "set,1,B,1,"});
    Main().SendCommand(main_id::kSequence);
    Load("sleep.csv");
    Sequence().SendCommand(id::kStart);
    for (int tick = 0; tick < 4; ++tick) Sequence().OnTimer(kStepTimer);
    ASSERT_EQ(Sequence().Runner().State().BlockRunning, 1);
    Sequence().OnTimer(kLoopTimer);
    ASSERT_TRUE(RunUntilHeld());  // the sleep
    EXPECT_FALSE(Sequence().IsItemEnabled(id::kStart));
    // While the sleep holds, start is disabled. It is the block's next loop tick that enables it
    // again.
    Sequence().OnTimer(kLoopTimer);
    ASSERT_TRUE(Sequence().IsItemEnabled(id::kStart));

    // A real click exercises the button's signal path rather than SendCommand. Clicking stops the
    // sleep timer.
    Sequence().Item<QAbstractButton>(id::kStart)->click();
    EXPECT_FALSE(Sequence().IsTimerRunning(kSleepTimer));
    ASSERT_TRUE(RunUntilHeld());  // the key
    EXPECT_EQ(Current(), 5);
    // If the sleep timer was started again, firing it must still leave the run on the key. The set
    // at index 6 never runs, so byte 1 stays 0.
    if (Sequence().IsTimerRunning(kSleepTimer)) Sequence().OnTimer(kSleepTimer);
    for (int tick = 0; tick < 3; ++tick) Sequence().OnTimer(kStepTimer);
    EXPECT_EQ(Current(), 5);
    EXPECT_TRUE(IsRed(5));
    EXPECT_EQ(Peer()[1], 0);
}

// A wait beyond the memory's end fails on its own line: the run stops there,
// and continuing runs the statement after it.
TEST_F(SequenceWindowTest, AWaitThatCannotBeReadStopsOnItsOwnLine) {
    // The memory has 256 bytes, numbered 0 to 255, so address 256 lies just past its end.
    WriteSequence("wait.csv",
                  {"item,1,0,0,読めない待ち", "wait,256,B,1,範囲外", "set,0,B,3,", "key,確認"});
    Main().SendCommand(main_id::kSequence);
    Load("wait.csv");
    Sequence().SendCommand(id::kStart);
    ASSERT_TRUE(RunUntilHeld());  // the wait
    Sequence().OnTimer(kStepTimer);
    const std::string error = "set文：アドレスエラーです。定義を見直して下さい。";
    // The error comes on the tick after the hold. The wait's node turns red, and all six buttons
    // are enabled again.
    EXPECT_EQ(Message(), error);
    EXPECT_EQ(MessageColours(), std::make_pair(kWhite, kRed));
    EXPECT_TRUE(IsRed(1));
    EXPECT_EQ(RunButtonsEnabled(), std::vector<bool>(6, true));
    Sequence().OnTimer(kStepTimer);
    EXPECT_EQ(Current(), 1);  // stopped

    // Continuing runs the set at index 2, which writes 3 to byte 0, and holds on the key at index
    // 3.
    Sequence().SendCommand(id::kStart);
    ASSERT_TRUE(RunUntilHeld());  // the key
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(Peer()[0], 3);
    const std::vector<std::string> log = SiteLog();
    ASSERT_EQ(log.size(), 4u);
    // The log has four lines: start, interruption marker lines are absent, then the failing line's
    // listing and its error, both tagged with the same statement number.
    EXPECT_EQ(log[2], "ｼｰｹﾝｽﾌｧｲﾙ行:[0002]      " + LogText(1));
    EXPECT_EQ(log[3], "ｴﾗｰ内容    :[0002]             " + error);
}

// A block that names its own memory and byte order hands them to the main run
// once, when it stops holding it; its later ticks write on there while the
// main run keeps what it chose after the block, its statics and the error of
// its failed check.
TEST_F(SequenceWindowTest, ABlockHandsItsMemoryToTheMainRunOnce) {
    // The block at indices 1 to 5 chooses MEM_B and little-endian and writes the word 0x1234 at
    // address 0. After the block, the main run has a check at 6, then a word set at 4, a def of
    // MEM_A, big-endian and a word set at 2.
    WriteSequence("block.csv",
                  {"item,1,0,0,ブロック", "for", "def,def_MEM_B,ブロックの先", "lendian",
                   "set,0,W,0x1234,", "endfor", "check,0,B,1,合わない", "set,4,W,0x1234,",
                   "def,def_MEM_A,本体の先", "bendian", "set,2,W,0x1234,"});
    Main().SendCommand(main_id::kSequence);
    Load("block.csv");
    Sequence().SendCommand(id::kStart);
    for (int tick = 0; tick < 6; ++tick) Sequence().OnTimer(kStepTimer);
    ASSERT_EQ(Sequence().Runner().State().BlockRunning, 1);
    // The first loop tick copies the block's def and byte order into the statics.
    Sequence().OnTimer(kLoopTimer);
    EXPECT_EQ(Sequence().ItemText(id::kEndian), "Little");
    EXPECT_EQ(Sequence().ItemText(id::kDefName), "def_MEM_B");
    // The check reads byte 0 of MEM_B, which holds 0x34, the low byte of 0x1234 stored
    // little-endian. It does not hold 1, so the check fails.
    ASSERT_TRUE(RunUntilHeld());  // the failing check, read in the block's memory
    const std::string error = "check文：判定不一致のため以降のcheck文はスキップ";
    std::uint8_t* main = Peer(0);
    std::uint8_t* block = Peer(1, 64);
    // Clearing bytes 0 and 1 and firing two loop ticks shows that the block keeps writing into its
    // own memory, still little-endian.
    block[0] = block[1] = 0;
    Sequence().OnTimer(kLoopTimer);
    Sequence().OnTimer(kLoopTimer);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 4),
              (std::vector<std::uint8_t>{0x34, 0x12, 0, 0}));
    EXPECT_EQ(Message(), error);
    EXPECT_EQ(MessageColours(), std::make_pair(kWhite, kRed));

    // Continued: past the check, the set into the block's memory, def and bendian; a tick after.
    Sequence().SendCommand(id::kStart);
    // After this loop tick the statics show the main run's own choice, Big and MEM_A. The block's
    // values are not copied back a second time.
    for (int tick = 0; tick < 4; ++tick) Sequence().OnTimer(kStepTimer);
    Sequence().OnTimer(kLoopTimer);
    EXPECT_EQ(Sequence().ItemText(id::kEndian), "Big");
    EXPECT_EQ(Sequence().ItemText(id::kMemoryLabel), "【001】MEM_A");
    EXPECT_EQ(Sequence().ItemText(id::kDefName), "def_MEM_A");
    ASSERT_TRUE(RunUntilHeld());  // the end
    // The set at 2, after bendian, writes 0x1234 high byte first into MEM_A.
    EXPECT_EQ(std::vector<std::uint8_t>(main, main + 4),
              (std::vector<std::uint8_t>{0, 0, 0x12, 0x34}));
    // The word set at 4 ran before the def switched, so it landed in MEM_B low byte first.
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 6),
              (std::vector<std::uint8_t>{0x34, 0x12, 0, 0, 0x34, 0x12}));
    const std::vector<std::string> log = SiteLog();
    ASSERT_EQ(log.size(), 4u);
    // The error line carries the failing check's number, so it is the same whether the check was
    // read inside or outside the block.
    EXPECT_EQ(log[3], "ｴﾗｰ内容    :[0007]             " + error);
}

TEST_F(SequenceWindowTest, TheMainWindowHandsOverItsMemoryUntilAFileWasLoaded) {
    WriteSequence("run.csv", kRunSequence);
    auto* memoryList = Main().Item<ui::ComboBox>(main_id::kMemoryList);
    // With no memory selected, the sequence button leaves the window hidden and the main window
    // shown.
    memoryList->SetCurSel(-1);
    Main().SendCommand(main_id::kSequence);
    EXPECT_FALSE(Sequence().isVisible());
    EXPECT_TRUE(Main().isVisible());

    memoryList->SetCurSel(1);
    Main().move(40, 30);
    Main().SendCommand(main_id::kSequence);
    EXPECT_TRUE(Sequence().isVisible());
    EXPECT_FALSE(Main().isVisible());
    // The sequence window opens where the main window stood, and the main window hides. The
    // statics show MEM_B's size of 64: 0x00000040 in hex, and right-aligned to ten characters in
    // decimal.
    EXPECT_EQ(Sequence().pos(), QPoint(40, 30));
    EXPECT_EQ(Sequence().ItemText(id::kMemoryLabel), "【002】MEM_B");
    EXPECT_EQ(Sequence().ItemText(id::kDefName), "def_MEM_B");
    EXPECT_EQ(Sequence().ItemText(id::kSizeHex), "0x00000040");
    EXPECT_EQ(Sequence().ItemText(id::kSizeDecimal), "        64");

    Load("run.csv");
    // Once a file is loaded, reopening with another selection keeps MEM_B, and the runner's size
    // stays 64.
    Sequence().SendCommand(id::kClose);
    memoryList->SetCurSel(0);
    Main().SendCommand(main_id::kSequence);
    EXPECT_EQ(Sequence().ItemText(id::kMemoryLabel), "【002】MEM_B");
    EXPECT_EQ(Sequence().Runner().Memory().RunnerSize, 64u);
}

// The name is printed by PrintTo and becomes the test name. take closes the window one way.
struct CloseWay {
    const char* name;
    std::function<void(CDIALOG_SEQTEST_dlg&)> take;
};

void PrintTo(const CloseWay& way, std::ostream* out) { *out << way.name; }

class CloseWayTest : public SequenceWindowTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(CloseWayTest, GivesThePlaceBackAndTheRunGoesOnWhileHidden) {
    WriteSequence("run.csv", kRunSequence);
    Main().SendCommand(main_id::kSequence);
    Load("run.csv");
    Sequence().SendCommand(id::kStart);
    Sequence().OnTimer(kStepTimer);
    // The move gives the window a place that differs from the main window's, so the hand-back of
    // the position can be seen.
    Sequence().move(70, 50);

    GetParam().take(Sequence());
    EXPECT_FALSE(Sequence().isVisible());
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(Main().pos(), QPoint(70, 50));
    // A tick while the window is hidden still advances the run.
    Sequence().OnTimer(kStepTimer);
    EXPECT_EQ(Current(), 2);

    Main().SendCommand(main_id::kSequence);
    EXPECT_TRUE(Sequence().isVisible());
    const std::vector<std::string> log = SiteLog();
    // Closing and reopening each add one log line after the start line.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "ﾒｯｾｰｼﾞ内容 :[0002] <<- テスト中断    【0002】");
    EXPECT_EQ(log[2], "ﾒｯｾｰｼﾞ内容 :[0003] ->> テスト再開    【0003】");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseWayTest,
    ::testing::Values(CloseWay{"CloseButton",
                               [](CDIALOG_SEQTEST_dlg& window) {
                                   window.Item<QAbstractButton>(id::kClose)->click();
                               }},
                      CloseWay{"Escape",
                               [](CDIALOG_SEQTEST_dlg& window) {
                                   QTest::keyClick(&window, Qt::Key_Escape);
                               }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SequenceWindowTest, SkipAndSelectFollowTheTree) {
    WriteSequence("run.csv", kRunSequence);
    Main().SendCommand(main_id::kSequence);
    Load("run.csv");
    ui::TreeView& tree = *Sequence().Item<ui::TreeView>(id::kTree);

    // From the item at 0, SkipTop jumps to the next item, at 5.
    Sequence().SendCommand(id::kSkipTop);
    EXPECT_EQ(Current(), 5);
    EXPECT_TRUE(IsRed(5));
    EXPECT_FALSE(IsRed(0));

    // Selecting the count node changes nothing. Selecting the set at index 4 without "step実行"
    // leaves both the run and byte 2 untouched.
    tree.setCurrentItem(Sequence().CountItem());
    Sequence().SendCommand(id::kSelect);
    tree.setCurrentItem(Sequence().StatementItem(4));
    Sequence().SendCommand(id::kSelectTop);
    EXPECT_EQ(Current(), 5);  // a set node needs "step実行"
    EXPECT_EQ(Peer()[2], 0);

    Sequence().CheckItem(id::kStepExecution);
    // The box is checked and then its command is sent, so the runner learns of the change.
    Sequence().SendCommand(id::kStepExecution);
    Sequence().SendCommand(id::kSelect);
    // The set writes its high byte, 0x12, to byte 2. Stepping then stops, and Current() still
    // reads 5.
    EXPECT_EQ(Peer()[2], 0x12);  // the set ran, and the step stopped after it
    EXPECT_EQ(Current(), 5);
    EXPECT_EQ(Sequence().Runner().State().Stepping, 0);

    const std::vector<std::string> log = SiteLog();
    ASSERT_EQ(log.size(), 6u);
    // The skip line names the move from 0001 to 0006. The select line names the move from 0006 to
    // 0005.
    EXPECT_EQ(log[1], "ﾒｯｾｰｼﾞ内容 :[0006] --> テストスキップ【0001】から【0006】へスキップ");
    EXPECT_EQ(log[4], "ﾒｯｾｰｼﾞ内容 :[0005] --> テスト選択    【0006】から【0005】へスキップ");
}

// "step実行" and "自動実行" turned by a screen reader set the runner as a click does, once per
// turn.
TEST_F(SequenceWindowTest, AScreenReadersToggleOfEachCheckBoxReachesTheRunner) {
    Main().SendCommand(main_id::kSequence);
    const auto step = [&] { return Sequence().Runner().State().StepExecution; };
    const auto automatic = [&] { return Sequence().Runner().State().AutoExecution; };
    struct Case {
        int box;
        int step;
        int automatic;
    };
    // The cases are cumulative: each toggle must flip only its own flag, exactly once.
    for (const Case& c : {Case{id::kAutoExecution, 0, 1}, Case{id::kStepExecution, 1, 1},
                          Case{id::kAutoExecution, 1, 0}, Case{id::kStepExecution, 0, 0}}) {
        SCOPED_TRACE(c.box);
        console_test::AccessibleToggle(Sequence().Item(c.box));
        EXPECT_EQ(step(), c.step);
        EXPECT_EQ(automatic(), c.automatic);
    }
}

TEST_F(SequenceWindowTest, TheCloseBoxSavesTheSiteSelectionAndEndsTheProcess) {
    // The fake interface turns the program's end into a thrown ProcessEnded, which lets the test
    // continue after OnClose.
    testing_support::FakeUserInterface userInterface;
    // As after a switch to another site.
    CVQM_PROG_INIFile& model = console_->app.IniFile;
    model.SiteIniPath = (fixture_.SiteFolder() / "ini" / "other.ini").string();
    model.SiteIniFileName = "other.ini";
    model.SiteName = "SITE2";
    // ended stays false if OnClose returns without ending the process.
    bool ended = false;
    try {
        Sequence().OnClose();
    } catch (const testing_support::ProcessEnded& end) {
        ended = true;
        EXPECT_EQ(end.exitCode, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(platform::ReadProfileString(console_test::kSystemSection, "ZRV_SITENAME", "",
                                          fixture_.SystemIniPath().string()),
              "SITE2");
    EXPECT_FALSE(Main().IsDestroyed());
    EXPECT_FALSE(Sequence().IsDestroyed());
}

// Real boxes in the running event loop: a box that opens just after the pick list closed belongs
// to this window; answering it neither hides the window nor reaches its close box, which would
// end the program.
TEST_F(SequenceWindowTest, ABoxAfterThePickListKeepsTheWindowAndTheProgram) {
    WriteSequence("run.csv", kRunSequence);
    int endings = 0;
    // A counter replaces EndProgram, so reaching the close box is counted instead of ending the
    // test run.
    Sequence().EndProgram = [&endings] { ++endings; };
    Main().SendCommand(main_id::kSequence);
    console_test::AnsweringHook user;
    user.steps.push_back([](ui::Dialog& pick) {
        ui::ListView& list = *pick.Item<ui::ListView>(console::file_select_id::kList);
        for (int row = 0; row < list.ItemCount(); ++row) {
            if (list.ItemText(row, 0) == "run.csv") list.SelectRow(row);
        }
        pick.SendCommand(console::file_select_id::kSelect);
    });

    // Both the pick list and the box run inside a live event loop, as a user would meet them.
    console_test::RunInEventLoop([&] {
        Sequence().SendCommand(id::kLoad);  // the pick list: the user picks "run.csv"
        service::Ui().ShowMessage("ファイルを開けません。", service::MessageIcon::Exclamation);
    });

    EXPECT_EQ(Sequence().ItemText(id::kFileName), "run.csv");
    // The pick list and the box are both owned by the sequence window, not the hidden main window.
    EXPECT_EQ(user.owners, std::vector<QWidget*>{&Sequence()});
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].owner, &Sequence());
    EXPECT_TRUE(Sequence().isVisible());
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(endings, 0);
}

TEST_F(SequenceWindowTest, TheDataDisplayOpensOnTheRunnersMemoryBesideTheWindow) {
    std::optional<SequenceDataDisplayRequest> request;
    int hidden = 0;
    // Both callbacks are replaced, so the request can be inspected without opening a display.
    Sequence().ShowDataDisplay = [&request](const SequenceDataDisplayRequest& r) { request = r; };
    Sequence().HideDataDisplay = [&hidden] { ++hidden; };
    Main().SendCommand(main_id::kSequence);
    Sequence().TopOffset = 48;
    Sequence().move(100, 20);

    Sequence().SendCommand(id::kDataDisplay);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->SourceName, "【001】MEM_A");
    EXPECT_EQ(request->SourceBase, Sequence().Runner().Memory().RunnerBase);
    EXPECT_NE(request->SourceBase, nullptr);
    EXPECT_EQ(request->SourceSize, 256u);
    // PageStart equals the TopOffset set above.
    EXPECT_EQ(request->PageStart, 48u);
    EXPECT_EQ(request->TopLeft, QPoint(472, 120));
    Sequence().SendCommand(id::kClose);
    // Closing the window hides the display once.
    EXPECT_EQ(hidden, 1);
}

TEST_F(SequenceWindowTest, TheSiteLogButtons) {
    const fs::path log = console_->app.IniFile.SiteLogFile;
    Sequence().SendCommand(id::kLogDelete);
    Sequence().SendCommand(id::kLogDisplay);
    // Without a log file, both delete and display show the same box.
    EXPECT_EQ(script_.boxes, std::vector<std::string>(2, "ログファイルは存在しません。"));
    FixtureInstallation::WriteFile(log, "line\r\n");
    Sequence().SendCommand(id::kLogDelete);
    EXPECT_FALSE(fs::exists(log));
    // Deleting an existing log removes it and shows no further box.
    EXPECT_EQ(script_.boxes.size(), 2u);
}

struct LayoutCase {
    double scale;
    QPoint start;  // at outer height H: (x, H - y)
    QRect tree;    // x, y and what width and height leave of the outer size
};

class LayoutTest : public SequenceWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, FollowsTheWindowsSizeAndStopsAtTheMinimum) {
    const LayoutCase& layout = GetParam();
    // The scale is set before the window opens, since the layout is laid out when it opens.
    Sequence().DpiScaleX = Sequence().DpiScaleY = layout.scale;
    Main().SendCommand(main_id::kSequence);
    Sequence().resize(1300, 1000);
    // Events are processed so the layout reacts to the resize before positions are read. Positions
    // are measured against the frame's outer size.
    QApplication::processEvents();
    const QSize outer = Sequence().frameGeometry().size();
    EXPECT_EQ(Sequence().Item(id::kStart)->pos(),
              QPoint(layout.start.x(), outer.height() - layout.start.y()));
    EXPECT_EQ(Sequence().Item(id::kTree)->geometry(),
              QRect(layout.tree.x(), layout.tree.y(), outer.width() - layout.tree.width(),
                    outer.height() - layout.tree.height()));

    Sequence().resize(400, 300);
    QApplication::processEvents();
    // A resize below the minimum must leave the frame at least kMinimumWidth by kMinimumHeight.
    EXPECT_GE(Sequence().frameGeometry().width(), CDIALOG_SEQTEST_dlg::kMinimumWidth);
    EXPECT_GE(Sequence().frameGeometry().height(), CDIALOG_SEQTEST_dlg::kMinimumHeight);
}

INSTANTIATE_TEST_SUITE_P(Scales, LayoutTest,
                         ::testing::Values(LayoutCase{1.0, {180, 82}, {7, 60, 30, 216}},
                                           LayoutCase{1.5, {270, 123}, {11, 90, 45, 324}}));

}  // namespace
