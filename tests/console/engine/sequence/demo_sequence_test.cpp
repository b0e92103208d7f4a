// The demo site's sequence, as demo/install installs it, run against the demo's
// process-control memory: what it writes reads right in the demo's monitor.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/engine/current_memory.h"
#include "console/engine/monitor/memory_value.h"
#include "console/engine/sequence/sequence_runner.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "runner_fakes.h"
#include "service/type_code.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace sequence_testing;
using platform::cp932::FromUtf8;
using platform::cp932::ToUtf8;

const fs::path kDemoRoot = fs::path(ZORVEK_SOURCE_DIR) / "demo/root";

// demo/install turns the repository's UTF-8 text with LF into CP932 with CR LF.
std::string AsInstalled(const fs::path& source) {
    std::string text;
    for (char c : FromUtf8(testing_support::ReadFileBytes(source))) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

class NoLog : public TestLog {
  public:
    void Write(int, const char*, const std::string&) override {}
};

TEST(DemoSequenceTest, TheRunModeItWritesReadsOneInTheDemosMonitor) {
    testing_support::TempFolder site;
    fs::create_directory(site.Path() / "seq");
    const std::string fileName = "デモシーケンス.csv";  // CP932, as every literal
    testing_support::WriteFileBytes(site.Path() / "seq" / ToUtf8(fileName),
                                    AsInstalled(kDemoRoot / "site/DEMO/seq" / ToUtf8(fileName)));

    // The demo's memory プロセス制御 (CTRL, 4096 bytes) with the switches its
    // start-up image sets: pump 1 running (D0 of 0x30), as the sequence checks.
    FakeMemories memories;
    memories.memories.push_back({"CTRL", "プロセス制御", std::vector<std::uint8_t>(4096)});
    std::vector<std::uint8_t>& bytes = memories.memories[0].bytes;
    bytes[0x30] = 0x45;

    FakeTimers timers;
    std::vector<std::string> transcript;
    FakeHost host(timers, transcript);
    NoLog log;
    SequenceRunner runner(host, log, memories, {site / "seq", site / "img", 0, 0});
    runner.ExecuteDef(1, memories.Label(0));
    const auto tick = [&runner](int id) { runner.OnTimer(id); };
    ASSERT_TRUE(runner.LoadFromButton(fileName));
    timers.Advance(1000, tick);  // a manual run stops at the first item
    runner.OnStart();
    timers.Advance(2000, tick);  // and at the second, with the run mode set to 運転
    for (const std::string& line : transcript) EXPECT_EQ(line.find("msg[red]"), std::string::npos);
    ASSERT_EQ(host.title, "停止の確認\n");  // the last field keeps its line end

    // The monitor shows the memory in the byte order of the system INI file.
    console::CurrentMemory monitor;
    monitor.Select(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    monitor.BigEndianFlag = platform::ReadProfileInt(
        "ZORVEK_SYS", "SET_ENDIAN_TYPE", 0, FromUtf8((kDemoRoot / "ini/ZORVEK_SYS.ini").string()));
    std::string text;
    std::uint32_t value = 0;
    ASSERT_EQ(console::monitor::FormatMemoryValue(
                  10, 0, monitor, 0x0000, service::ParseTypeDesignator("L"), {}, text, value),
              console::monitor::ReadResult::Value);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(text, "1");
}

}  // namespace
