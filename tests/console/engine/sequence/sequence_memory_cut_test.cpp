// A sequence that waits on, copies and loads images into real shared memories
// while a target process resizes them: the statements fail with their address
// errors, the runner never dies, and the memory counts again once it has grown
// back. A memory that a target removes and makes anew is followed by the
// statements.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/engine/images/defined_memories.h"
#include "console/engine/sequence/sequence_runner.h"
#include "console/engine/sequence/shared_memory_directory.h"
#include "console/engine/site_log.h"
#include "platform/named_mutex.h"
#include "runner_fakes.h"
#include "service/image_file.h"
#include "service/ini_model.h"
#include "support/file_bytes.h"
#include "support/memory_recreator.h"
#include "support/memory_resizer.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;
using namespace sequence_testing;

constexpr int kSource = 0;
constexpr int kTarget = 1;
constexpr std::uint32_t kSize = 0x3000;
constexpr std::uint32_t kCut = 0x2000;

class SequenceMemoryCutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"seq", "img", "log"})
            fs::create_directory(site_.Path() / folder);
        CVQM_PROG_INIFile ini;
        ini.SiteLogFile = site_ / "log/zorvek_log.txt";
        ini.SiteLogBackupFile = site_ / "log/zorvek_log.bak";
        console::InitLog(ini, mutexName_);
        // Copy the runner's memory whole, then wait for a byte past the cut.
        testing_support::WriteFileBytes(site_.Path() / "seq" / "cut.csv",
                                        std::string("item,1,0,0,切られるメモリ\r\n"
                                                    "memcopy,0,DST,0,0\r\n"
                                                    "wait,8196,B,1,待ち\r\n"));
        runner_.SetInitialMemory(nullptr, 0);
        ASSERT_EQ(runner_.ExecuteDef(1, memories_.Label(kSource)), 0);
    }
    void TearDown() override {
        console::ResetLog();
        platform::NamedMutex::Remove(mutexName_);
    }

    // Loads the sequence (which starts it) and runs it for `milliseconds`.
    void RunFromTheTop(int milliseconds) {
        transcript_.clear();
        ASSERT_TRUE(runner_.LoadFromButton("cut.csv"));
        runner_.OnStart();
        Run(milliseconds);
    }
    void Run(int milliseconds) {
        timers_.Advance(milliseconds, [this](int id) { runner_.OnTimer(id); });
    }
    // The red messages the window was shown since the transcript was cleared.
    std::vector<std::string> RedMessages() const {
        std::vector<std::string> red;
        for (const std::string& line : transcript_) {
            const std::size_t at = line.find("msg[red] ");
            if (at != std::string::npos) red.push_back(line.substr(at + 9));
        }
        return red;
    }

    testing_support::TempFolder site_;
    std::string mutexName_ = testing_support::UniqueName("cutlog");
    console_test::DefinedMemories memories_{{{"元", "SRC", kSize}, {"先", "DST", kSize}}};
    console::sequence::SharedMemoryDirectory directory_{memories_.table};
    FakeTimers timers_;
    std::vector<std::string> transcript_;
    FakeHost host_{timers_, transcript_};
    TranscriptLog log_{site_ / "log/zorvek_log.txt",
                       [this](const std::string& line) { transcript_.push_back(line); }};
    SequenceRunner runner_{host_, log_, directory_,
                           RunnerSettings{site_ / "seq", site_ / "img", 0, 0}};
};

TEST_F(SequenceMemoryCutTest,
       WaitsAndCopiesFailWithTheirAddressErrorsWhileATargetResizesTheMemory) {
    const std::string addressError = "set文：アドレスエラーです。定義を見直して下さい。";
    {
        testing_support::MemoryResizer source(memories_.ObjectName(kSource), {kCut, kSize, 0});
        ASSERT_TRUE(source.Running());
        transcript_.clear();
        ASSERT_TRUE(runner_.LoadFromButton("cut.csv"));
        runner_.OnStart();
        for (int round = 0; round < 200; ++round) {
            Run(400);
            runner_.OnStart();
        }
        for (const std::string& message : RedMessages()) {
            EXPECT_TRUE(message == addressError || message.starts_with("転送元の相対アドレス("))
                << message;
        }
        source.Stop(kCut);
    }

    // Cut at the end of its second page: the copy takes what is left, the wait cannot read.
    for (std::uint32_t i = 0; i < kCut; ++i)
        memories_.View(kSource)[i] = static_cast<std::uint8_t>(i);
    RunFromTheTop(600);
    EXPECT_EQ(RedMessages(), std::vector<std::string>{addressError});
    for (std::uint32_t i = 0; i < kCut; i += 0x111) {
        ASSERT_EQ(memories_.View(kTarget)[i], static_cast<std::uint8_t>(i)) << i;
    }

    // Grown back, the byte the target writes meets the wait.
    ASSERT_TRUE(testing_support::ResizeObject(memories_.ObjectName(kSource), kSize));
    const int fd = ::shm_open(("/" + memories_.ObjectName(kSource)).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    const std::uint8_t one = 1;
    EXPECT_EQ(::pwrite(fd, &one, 1, 8196), 1);
    ::close(fd);
    RunFromTheTop(600);
    EXPECT_EQ(RedMessages(), std::vector<std::string>{});
    EXPECT_EQ(runner_.State().Waiting, 0);
}

// The system reads an image into the runner's memory: a target that cuts the memory makes that
// read fail rather than fault, and that is image_set's address error, not a failed read.
TEST_F(SequenceMemoryCutTest, ImageSetIntoAMemoryATargetResizesFailsOnlyWithItsAddressError) {
    service::ImageRecord record;
    record.MemoryName = "SRC";
    record.MemorySize = kSize;
    record.RangeSize = kSize;
    record.MaskPattern = service::kImageMaskPattern;
    const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
    testing_support::WriteFileBytes(
        site_.Path() / "img" / "snap.mng",
        std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    testing_support::WriteFileBytes(site_.Path() / "img" / "snap.bin", std::string(kSize, '\x5A'));
    testing_support::WriteFileBytes(site_.Path() / "seq" / "image.csv",
                                    std::string("item,1,0,0,イメージ\r\nimage_set,snap.bin,\r\n"));
    testing_support::MemoryResizer source(memories_.ObjectName(kSource), {kCut, kSize});
    ASSERT_TRUE(source.Running());
    transcript_.clear();
    ASSERT_TRUE(runner_.LoadFromButton("image.csv"));
    runner_.OnStart();
    for (int round = 0; round < 1000; ++round) {
        Run(400);
        runner_.OnStart();
    }
    for (const std::string& message : RedMessages()) {
        EXPECT_EQ(message, "共有メモリイメージファイルが正しくありません。(アドレス)");
    }
    source.Stop(kSize);
}

TEST_F(SequenceMemoryCutTest, StatementsFollowAMemoryTheTargetMadeAnew) {
    testing_support::MemoryRecreator target(memories_.ObjectName(kSource));
    ASSERT_TRUE(target.Recreate({kSize, 1}));
    RunFromTheTop(600);
    EXPECT_EQ(RedMessages(), std::vector<std::string>{});
    EXPECT_EQ(memories_.View(kTarget)[0], 1) << "the copy took the new object's bytes";
    EXPECT_EQ(memories_.View(kTarget)[kSize - 1], 1);
    EXPECT_EQ(runner_.State().Waiting, 0) << "the wait read the new object";
}

}  // namespace
