// Runs every folder of golden/ as one case, tick by tick on a fake clock.
//
// A case folder holds (texts in UTF-8; the sequence files are stored as CP932):
//   sequence.csv (and other .csv files)  the sequences the script loads
//   memories.txt        the memories: "[DEFNAME display name]" and their bytes;
//                       each becomes a real shared memory of that size (with a
//                       unique object name); the first is the runner's memory
//                       when the run begins
//   script.txt          what happens, one command a line (see RunCommand)
//   expected.txt        the transcript: the site log lines as written, and
//                       notes "-- hh:mm:ss.mmm ..." of messages, timers, states
//   memories_after.txt  the memories at the end
// Bytes are written as hexadecimal pairs; "N*XX" repeats XX N times.
// With ZORVEK_GOLDEN_UPDATE=1 the test writes expected.txt and
// memories_after.txt from what it saw (read them before keeping them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/engine/images/defined_memories.h"
#include "console/engine/sequence/sequence_runner.h"
#include "console/engine/sequence/shared_memory_directory.h"
#include "console/engine/site_log.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "runner_fakes.h"
#include "service/image_file.h"
#include "service/ini_model.h"
#include "support/file_bytes.h"
#include "support/memory_resizer.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;
using namespace sequence_testing;

// Each subfolder of this directory, found when the suite is instantiated, is one case.
const fs::path kGoldenRoot = fs::path(ZORVEK_SOURCE_DIR) / "tests/console/engine/sequence/golden";

void Replace(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched
    // text, such as "\\n" for a line break, is not replaced again.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    // A missing file leaves the stream failed and gives no lines; getline drops the line breaks.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    // Splits on any whitespace, so runs of blanks and tabs separate words alike, and a blank line
    // gives no words.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Appends the bytes of tokens "XX" and "N*XX".
void AppendBytes(const std::vector<std::string>& tokens, std::size_t first,
                 std::vector<std::uint8_t>& bytes) {
    // Tokens are read from index first on. The count before * is decimal and the value is hex, so
    // 4*0A appends four bytes of 0x0A and 7F appends one.
    for (std::size_t i = first; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const std::size_t star = token.find('*');
        const std::size_t count = star == std::string::npos ? 1 : std::stoul(token.substr(0, star));
        const auto value = static_cast<std::uint8_t>(
            std::stoul(star == std::string::npos ? token : token.substr(star + 1), nullptr, 16));
        bytes.insert(bytes.end(), count, value);
    }
}

// A memory of a case: its names and its bytes.
struct CaseMemory {
    std::string defName, displayName;
    std::vector<std::uint8_t> bytes;
};

std::vector<CaseMemory> ReadMemories(const fs::path& path) {
    std::vector<CaseMemory> memories;
    // Empty lines and lines starting with # are skipped. A [DEF display] line opens a memory, and
    // every other line appends its bytes to the memory opened last.
    for (const std::string& line : ReadLines(path)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            const std::string inside = line.substr(1, line.find(']') - 1);
            const std::size_t blank = inside.find(' ');
            // The def name runs up to the first blank and the display name is the rest; both are
            // converted from UTF-8 to CP932.
            memories.push_back({platform::cp932::FromUtf8(inside.substr(0, blank)),
                                platform::cp932::FromUtf8(inside.substr(blank + 1)),
                                {}});
            continue;
        }
        AppendBytes(Words(line), 0, memories.back().bytes);
    }
    return memories;
}

std::string MemoriesText(const std::vector<CaseMemory>& memories) {
    std::string text;
    for (const auto& memory : memories) {
        text += "[" + platform::cp932::ToUtf8(memory.defName) + " " +
                platform::cp932::ToUtf8(memory.displayName) + "]\n";
        // Writes sixteen bytes a line as upper-case hex pairs, and the last line of each memory
        // may end early. The result is compared with memories_after.txt byte for byte, so this
        // layout must not change.
        for (std::size_t i = 0; i < memory.bytes.size(); ++i) {
            text += platform::Format("%02X", memory.bytes[i]);
            text += (i % 16 == 15 || i + 1 == memory.bytes.size()) ? "\n" : " ";
        }
    }
    return text;
}

// Sets up one case in a temporary site folder, with real shared memories and a clock and site log
// driven by the fake timers. Run plays the script, and Transcript and Memories read what it left.
class GoldenRun {
  public:
    explicit GoldenRun(const fs::path& caseFolder) : case_(caseFolder) {
        for (const char* folder : {"seq", "img", "log"})
            fs::create_directory(site_.Path() / folder);
        cases_ = ReadMemories(case_ / "memories.txt");
        std::vector<console_test::MemoryDefinition> definitions;
        for (const CaseMemory& memory : cases_) {
            definitions.push_back({memory.displayName, memory.defName,
                                   static_cast<std::uint32_t>(memory.bytes.size())});
        }
        // The memory set is built only once the definitions are known, hence the optional; the
        // case bytes are then copied into each view.
        memories_.emplace(definitions);
        for (std::size_t i = 0; i < cases_.size(); ++i)
            std::ranges::copy(cases_[i].bytes, memories_->View(static_cast<int>(i)));
        // The clock reads the fake timers. It gives a fixed date and uses the milliseconds since
        // the start as the time of day, so 3723004 ms shows as 01:02:03.004.
        platform::SetClockForTesting([this] {
            platform::LocalDateTime t;
            t.year = 2024, t.month = 4, t.day = 1;
            const std::int64_t ms = timers_.Now();
            t.hour = static_cast<int>(ms / 3600000), t.minute = static_cast<int>(ms / 60000 % 60);
            t.second = static_cast<int>(ms / 1000 % 60),
            t.millisecond = static_cast<int>(ms % 1000);
            return t;
        });
        CVQM_PROG_INIFile ini;
        ini.SiteLogFile = site_ / "log/zorvek_log.txt";
        ini.SiteLogBackupFile = site_ / "log/zorvek_log.bak";
        console::InitLog(ini, mutexName_);
    }
    ~GoldenRun() {
        // Undoes the constructor's global settings: the log, the test clock and the named mutex
        // the log was given.
        console::ResetLog();
        platform::SetClockForTesting(nullptr);
        platform::NamedMutex::Remove(mutexName_);
    }

    void Run() {
        std::vector<std::string> script = ReadLines(case_ / "script.txt");
        RunnerSettings settings{site_ / "seq", site_ / "img", 0, 0};
        // A first pass picks out autosleep and expand, because the runner takes its settings when
        // it is constructed. They apply wherever they stand in the script, and the later value
        // wins.
        for (const std::string& line : script) {
            const std::vector<std::string> w = Words(line);
            if (w.size() == 2 && w[0] == "autosleep") settings.AutoSleepTime = std::stoi(w[1]);
            if (w.size() == 2 && w[0] == "expand") settings.SequenceExecExpand = std::stoi(w[1]);
        }
        TranscriptLog log(site_ / "log/zorvek_log.txt",
                          [this](const std::string& line) { transcript_.push_back(line); });
        const SharedMemoryDirectory directory(memories_->table);
        SequenceRunner runner(host_, log, directory, settings);
        runner.SetInitialMemory(nullptr, 0);
        // The first memory becomes the runner's memory before any command runs; a case with no
        // memories starts without one.
        if (!cases_.empty()) runner.ExecuteDef(1, memories_->Label(0));
        for (const std::string& line : script) {
            const std::vector<std::string> words = Words(line);
            // Blank lines give no words, and lines whose first word starts with # are comments.
            // Words are never empty, so words[0][0] exists.
            if (!words.empty() && words[0][0] != '#') RunCommand(runner, words);
        }
    }

    // The transcript in UTF-8, the temporary site folder shown as <site> and a
    // line break inside an entry (the message line keeps them) as "\n".
    std::vector<std::string> Transcript() const {
        std::vector<std::string> lines;
        for (const std::string& entry : transcript_) {
            std::string line = platform::cp932::ToUtf8(entry);
            Replace(line, site_.String(), "<site>");
            Replace(line, "\n", "\\n");
            lines.push_back(line);
        }
        return lines;
    }
    // The memories as they are now.
    std::vector<CaseMemory> Memories() const {
        // Starts from the case memories to keep their names, then replaces each byte list with
        // what the view holds now.
        std::vector<CaseMemory> memories = cases_;
        for (std::size_t i = 0; i < memories.size(); ++i) {
            const std::span<std::uint8_t> bytes = Bytes(static_cast<int>(i));
            memories[i].bytes.assign(bytes.begin(), bytes.end());
        }
        return memories;
    }

  private:
    std::span<std::uint8_t> Bytes(int record) const {
        return {memories_->View(record), memories_->Size(record)};
    }
    int MemoryIndex(const std::string& defName) const {
        for (std::size_t i = 0; i < cases_.size(); ++i) {
            if (cases_[i].defName == defName) return static_cast<int>(i);
        }
        // An unknown def name throws, which fails the case with the name in the message.
        throw std::runtime_error("no memory " + defName);
    }
    std::span<std::uint8_t> MemoryNamed(const std::string& defName) {
        return Bytes(MemoryIndex(defName));
    }

    // Runs one script command; w holds the line's words, with the command first.
    void RunCommand(SequenceRunner& runner, const std::vector<std::string>& w) {
        const std::string& command = w[0];
        if (command == "load") {
            const fs::path source = case_ / w[1];
            // The case's file is copied into the seq folder in CP932 when it exists. The load is
            // requested either way, so a script can load a name that has no file.
            if (fs::exists(source)) {
                const std::string bytes =
                    platform::cp932::FromUtf8(testing_support::ReadFileBytes(source));
                testing_support::WriteFileBytes(site_.Path() / "seq" / w[1], bytes);
            }
            runner.LoadFromButton(w[1]);
        } else if (command == "run") {
            // run N advances the fake clock by N milliseconds, handing the ids of timers that come
            // due to OnTimer.
            timers_.Advance(std::stoll(w[1]), [&runner](int id) { runner.OnTimer(id); });
        } else if (command == "start") {
            runner.OnStart();
        } else if (command == "skip") {
            runner.OnSkip();
        } else if (command == "select") {
            // The script numbers lines from 1; the runner takes them from 0.
            runner.OnSelect(std::stoi(w[1]) - 1);
        } else if (command == "close") {
            runner.OnClose();
        } else if (command == "show") {
            runner.OnShow();
        } else if (command == "step") {
            runner.SetStepExecution(w[1] == "1");
        } else if (command == "auto") {
            runner.SetAutoExecution(w[1] == "1");
        } else if (command == "poke") {
            // poke DEF OFFSET BYTES...: the offset takes any C base, so 0x10 is sixteen, and bytes
            // that would run past the memory throw instead of being written.
            std::vector<std::uint8_t> bytes;
            AppendBytes(w, 3, bytes);
            const std::span<std::uint8_t> memory =
                MemoryNamed(w[1]).subspan(std::stoul(w[2], nullptr, 0));
            if (bytes.size() > memory.size()) throw std::runtime_error("poke past the end");
            std::ranges::copy(bytes, memory.begin());
        } else if (command == "resize") {
            // A target sets the memory object's size: shrunk, the bytes past the new end
            // cannot be reached; grown back, they can.
            if (!testing_support::ResizeObject(memories_->ObjectName(MemoryIndex(w[1])),
                                               std::stol(w[2], nullptr, 0)))
                throw std::runtime_error("cannot resize " + w[1]);
        } else if (command == "dump") {
            // dump DEF OFFSET COUNT: the offset takes any C base but the count is decimal; the
            // bytes go into the transcript as a note.
            const std::span<std::uint8_t> memory =
                MemoryNamed(w[1]).subspan(std::stoul(w[2], nullptr, 0), std::stoul(w[3]));
            std::string text = "dump " + w[1] + " " + w[2] + ":";
            for (std::uint8_t byte : memory) text += platform::Format(" %02X", byte);
            host_.Note(text);
        } else if (command == "file") {
            // file PATH BYTES...: writes raw bytes under img, creating any folders the path names.
            std::vector<std::uint8_t> bytes;
            AppendBytes(w, 2, bytes);
            const fs::path path = site_.Path() / "img" / w[1];
            fs::create_directories(path.parent_path());
            testing_support::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
        } else if (command == "showfile") {
            // showfile notes the bytes of a file under img, or the word missing when the file is
            // absent.
            const fs::path path = site_.Path() / "img" / w[1];
            std::string text = "file " + w[1] + ":";
            if (!fs::exists(path)) text += " missing";
            for (unsigned char c : testing_support::ReadFileBytes(path))
                text += platform::Format(" %02X", c);
            host_.Note(text);
        } else if (command == "image") {
            WriteImageRecord(w);
        } else if (command == "state") {
            host_.Note(StateText(runner));
        } else if (command == "statics") {
            host_.Note("statics memory=" + host_.memoryTexts.Label +
                       " def=" + host_.memoryTexts.DefName + " order=" + host_.byteOrder);
        } else if (command == "message") {
            host_.Note("message " +
                       (host_.message.empty()
                            ? std::string("(empty)")
                            : (host_.messageIsError ? "[red] " : "[blue] ") + host_.message));
        } else if (command != "autosleep" && command != "expand") {
            throw std::runtime_error("unknown command " + command);
        }
    }

    // image <name.mng> Key=value...: a management record in the img folder.
    void WriteImageRecord(const std::vector<std::string>& w) {
        // image NAME KEY=VALUE...: the words from the third on set fields of a record that starts
        // with the image mask pattern. DataFileName is text, every other key is a number in any C
        // base, and an unknown key throws.
        service::ImageRecord record;
        record.MaskPattern = service::kImageMaskPattern;
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::string key = w[i].substr(0, w[i].find('='));
            const std::string value = w[i].substr(w[i].find('=') + 1);
            if (key == "DataFileName") {
                record.DataFileName = value;
                continue;
            }
            const auto number = static_cast<std::uint32_t>(std::stoul(value, nullptr, 0));
            if (key == "MemorySize")
                record.MemorySize = number;
            else if (key == "RelativeAddress")
                record.RelativeAddress = number;
            else if (key == "RangeSize")
                record.RangeSize = number;
            else if (key == "PositionKind")
                record.PositionKind = number;
            else if (key == "BytePosition")
                record.BytePosition = number;
            else
                throw std::runtime_error("unknown image key " + key);
        }
        const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
        testing_support::WriteFileBytes(site_.Path() / "img" / w[1],
                                        std::string(bytes.begin(), bytes.end()));
    }

    std::string StateText(const SequenceRunner& runner) const {
        // Builds one note line. Line numbers and the red and expanded indices are shown from 1.
        // Each button is a letter, upper-case when enabled and lower-case when not. The caption
        // depends on continuing.
        const RunState& s = runner.State();
        std::string red, expanded;
        // Every index in the host's red and expanded maps is listed, whatever its flag; the
        // leading blank is skipped when the list is printed.
        for (const auto& [index, on] : host_.red) red += platform::Format(" %d", index + 1);
        for (const auto& [index, on] : host_.expanded)
            expanded += platform::Format(" %d", index + 1);
        std::string title = host_.title;
        // Line breaks are removed from the title so the note stays on one line.
        std::erase(title, '\n');
        return platform::Format(
            "state line=%d/%d stepping=%d waiting=%d block=%d status=%d buttons=%c%c%c "
            "caption=%s red=[%s] expanded=[%s] title=%s file=%s",
            s.CurrentIndex + 1, runner.StatementCount(), s.Stepping, s.Waiting, s.BlockRunning,
            s.SequenceStatus, host_.enabledButtons[0] ? 'S' : 's',
            host_.enabledButtons[1] ? 'K' : 'k', host_.enabledButtons[2] ? 'L' : 'l',
            host_.continuing ? "継続" : "開始", red.c_str() + (red.empty() ? 0 : 1),
            expanded.c_str() + (expanded.empty() ? 0 : 1), title.c_str(), host_.fileName.c_str());
    }

    // Members are built in this order; host_ is constructed with references to timers_ and
    // transcript_, so both must come before it.
    fs::path case_;
    testing_support::TempFolder site_;
    std::string mutexName_ = testing_support::UniqueName("seqlog");
    FakeTimers timers_;
    std::vector<std::string> transcript_;
    FakeHost host_{timers_, transcript_};
    std::vector<CaseMemory> cases_;
    std::optional<console_test::DefinedMemories> memories_;
};

// Collects subfolder names only and sorts them, so cases run in a fixed order; plain files in the
// root are ignored.
std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kGoldenRoot)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SequenceGoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SequenceGoldenTest, RunsAsRecorded) {
    const fs::path folder = kGoldenRoot / GetParam();
    GoldenRun run(folder);
    run.Run();
    const std::vector<std::string> transcript = run.Transcript();
    const std::string memories = MemoriesText(run.Memories());
    // When ZORVEK_GOLDEN_UPDATE starts with 1, the files are rewritten before the checks below,
    // which then compare against what was just written.
    if (const char* update = std::getenv("ZORVEK_GOLDEN_UPDATE"); update && *update == '1') {
        std::ofstream out(folder / "expected.txt");
        for (const std::string& line : transcript) out << line << "\n";
        std::ofstream(folder / "memories_after.txt") << memories;
    }
    // The transcript is compared line by line with expected.txt, and the memories as one whole
    // text with memories_after.txt.
    EXPECT_EQ(transcript, ReadLines(folder / "expected.txt"));
    EXPECT_EQ(memories, testing_support::ReadFileBytes(folder / "memories_after.txt"));
}

// Each case is named after its folder. googletest accepts only letters, digits and underscores in
// such names, so folder names must keep to them.
INSTANTIATE_TEST_SUITE_P(Golden, SequenceGoldenTest, ::testing::ValuesIn(CaseNames()),
                         [](const auto& param) { return param.param; });

}  // namespace
