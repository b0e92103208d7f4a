// Runs the definition-file writer tool and reads back what it wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fake_user_interface.h"
#include "platform/cp932.h"
#include "service/image_file.h"
#include "service/shared_memory_definitions.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace service {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempInstallation;
using testing_support::WriteFileBytes;

// Path of the tool, in the bin directory that ZORVEK_BIN_DIR names.
const std::string kTool = std::string(ZORVEK_BIN_DIR) + "/shmdef_writer";

// UTF-8 text as descriptions and the shell hand it to the tool (narrow literals here are CP932).
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Runs the tool with `arguments`, its output into outputPath, with the signals at their defaults
// and under a file-size limit of `limit` bytes when it is not 0; its exit code, or -1 when it did
// not exit by itself (a signal ended it).
int RunTool(const std::vector<std::string>& arguments, const std::string& outputPath,
            rlim_t limit = 0) {
    // argv starts with the tool's path, as its program name, and ends with the null pointer execv
    // needs; the casts only suit execv's parameter type.
    std::vector<char*> argv{const_cast<char*>(kTool.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // In the child, 126 means the output or the limit could not be set up and 127 means execv
    // itself failed; either comes back as the exit code.
    return testing_support::RunInChild([&] {
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard output and standard error both go to outputPath, so output_ holds the two
        // together.
        if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) return 126;
        // Putting SIGXFSZ back to its default means a write past the limit would end the tool by
        // that signal (RunTool's -1), unless the tool handles it.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit fileSize{};
        getrlimit(RLIMIT_FSIZE, &fileSize);
        // A limit of 0 raises the soft limit to the hard one, the largest allowed.
        fileSize.rlim_cur = limit != 0 ? limit : fileSize.rlim_max;
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 126;
        execv(kTool.c_str(), argv.data());
        return 127;
    });
}

class ShmdefWriterTest : public ::testing::Test {
  protected:
    // Runs the tool with `arguments`; its exit status, with its output in output_.
    int Run(const std::vector<std::string>& arguments, rlim_t limit = 0) {
        // Every run overwrites the same tool_output.txt, so output_ holds only the latest run.
        const std::string outputPath = install_ / "tool_output.txt";
        const int status = RunTool(arguments, outputPath, limit);
        output_ = ReadFileBytes(outputPath);
        return status;
    }

    // Writes `description` (UTF-8) and runs "definitions" on it into `out`.
    int Definitions(const std::string& description, rlim_t limit = 0) {
        // The description goes to in.txt in the root, and the tool's output goes to out_.
        WriteFileBytes(install_.Path() / "in.txt", description);
        return Run({"definitions", install_ / "in.txt", out_}, limit);
    }

    // Names of the regular files in the root, the description and the tool's output included.
    std::set<std::string> RootFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(install_.Path())) {
            if (entry.is_regular_file()) names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The output must be exactly kDefinitionFileSize bytes before it is decoded into header_ and
    // records_.
    void Decode() {
        const std::string bytes = ReadFileBytes(out_);
        ASSERT_EQ(bytes.size(), kDefinitionFileSize);
        DecodeSharedMemDefinitions(
            std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()), header_,
            records_);
    }

    TempInstallation install_;
    // out_ is built from install_, so install_ must stay declared above it.
    // UsesThePathsExactlyAsGiven points it at other files.
    std::string out_ = install_ / "SharedMem_Define.dat";
    std::string output_;
    SharedMemDefinitionHeader header_;
    SharedMemDefinitionRecords records_;
};

// The description mixes CR LF and LF endings, a comment, a blank line, spaces around keys and
// values, an empty value, and a header that comes after the first record.
TEST_F(ShmdefWriterTest, WritesHeaderAndRecordsFromTheDescription) {
    ASSERT_EQ(Definitions("# demo site\r\n"
                          "[record]\r\n"
                          "MappingName = Global\\DEMO_SHM_1\r\n"
                          "Size = 0x1000\r\n"
                          "MutexName = DEMO_MTX_1\r\n"
                          "DisplayName = " +
                          Utf8(u8"監視メモリ") +
                          "\r\n"
                          "DefName = MEM1\r\n"
                          "\r\n"
                          "[header]\n"
                          "  NameMode = 2\n"
                          "SystemTitle = " +
                          Utf8(u8"デモ システム") +
                          " \n"
                          "ShowStepExecution=1\n"
                          "SiteHistoryWorkbookName =\n"
                          "[record]\n"
                          "InUse = 0\n"
                          "Size = 4294967295\n"
                          "PreferredAddress = 0x7fff0000\n"
                          "InitialiseFlag = 1\n"),
              0)
        << output_;
    // Keys not given stay 0 (ShowSequence), except that record 0's InUse comes out as 1 without
    // being given. Size 0x1000 reads as 4096, 4294967295 is the largest 32-bit value, the title's
    // trailing blank is dropped, and the unwritten third record equals a default record.
    Decode();
    EXPECT_EQ(header_.NameMode, 2u);
    EXPECT_EQ(header_.SystemTitle, "デモ システム");  // CP932 in the file
    EXPECT_EQ(header_.ShowStepExecution, 1u);
    EXPECT_EQ(header_.ShowSequence, 0u);
    EXPECT_EQ(records_[0].InUse, 1u);
    EXPECT_EQ(records_[0].MappingName, "Global\\DEMO_SHM_1");
    EXPECT_EQ(records_[0].Size, 4096u);
    EXPECT_EQ(records_[0].MutexName, "DEMO_MTX_1");
    EXPECT_EQ(records_[0].DisplayName, "監視メモリ");
    EXPECT_EQ(records_[0].DefName, "MEM1");
    EXPECT_EQ(records_[1].InUse, 0u);
    EXPECT_EQ(records_[1].Size, 0xFFFFFFFFu);
    EXPECT_EQ(records_[1].PreferredAddress, 0x7FFF0000u);
    EXPECT_EQ(records_[1].InitialiseFlag, 1u);
    EXPECT_EQ(records_[2], SharedMemDefinitionRecord{});
}

// Each bad description must end with exit code 1 and a message that names its line after a colon,
// and must leave no output file.
TEST_F(ShmdefWriterTest, RefusesBadDescriptionsWithTheLineAndWritesNothing) {
    struct Case {
        std::string description;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"[record]\nSize = 12x\n", ":2: '12x' is no unsigned 32-bit number"},
        {"[record]\nSize = 4294967296\n", ":2: '4294967296' is no unsigned"},
        {"[record]\nSize = -1\n", ":2: '-1' is no unsigned 32-bit number"},
        {"[record]\nSize = +0x10\n", ":2: '+0x10' is no unsigned 32-bit number"},
        {"[record]\nColour = red\n", ":2: unknown key 'Colour'"},
        {"Size = 1\n", ":1: a key before [header] or [record]"},
        {"[header]\n[header]\n", ":2: a second [header]"},
        {"[records]\n", ":1: unknown section"},
        {"[record]\njust text\n", ":2: expected Key = Value"},
        {"[record]\nDefName = " + std::string(64, 'n') + "\n",
         ":2: DefName holds 64 bytes; its field takes at most 63"},
        // Fields count CP932 bytes: 32 kanji are 64 of them (96 in UTF-8), one too many.
        {"[record]\nDefName = " +
             [] {
                 // 32 copies of one kanji: 96 bytes in UTF-8, 64 in CP932.
                 std::string text;
                 for (int i = 0; i < 32; ++i) text += Utf8(u8"視");
                 return text;
             }() +
             "\n",
         ":2: DefName holds 64 bytes"},
        {"[header]\nSystemTitle = " + Utf8(u8"価格 €5") + "\n",
         ":2: '" + Utf8(u8"€") + "' cannot be written in CP932"},
        // No code of CP932 at all, beside a character that is folded into one.
        {"[record]\nDefName = " + Utf8(u8"波〜線 ß") + "\n",
         ":2: '" + Utf8(u8"ß") + "' cannot be written in CP932"},
        {"[record]\nDisplayName = " + std::string("\xFF\xFE") + "\n", ":2: byte 0xFF is no UTF-8"},
        {"[record]\nMappingName = Global\\PLANT/STATUS\n",
         ":2: MappingName 'Global\\PLANT/STATUS' holds a '/': no object of that name can be "
         "opened"},
        {"[record]\nMutexName = a/b\n", ":2: MutexName 'a/b' holds a '/'"},
        // Records the console could never open.
        {"[record]\nMappingName = M\nSize = 0\n", ":3: the record's Size is 0"},
        {"[record]\nMappingName = M\n[record]\nInUse = 0\n", ":1: the record's Size is 0"},
        {"[record]\nMappingName = M\nSize = 8\n[record]\nSize = 8\nMappingName = M2\n"
         "InUse = 1\n[record]\nMappingName = M3\n",
         ":8: the record's Size is 0"},
        {"[record]\nMappingName = Global\\\n", ":2: MappingName 'Global\\' names no object"},
        {"[record]\nMappingName = .\n", ":2: MappingName '.' names no object"},
        {"[record]\nMappingName = Local\\..\n", ":2: MappingName 'Local\\..' names no object"},
        {"[record]\nMutexName = Local\\\n", ":2: MutexName 'Local\\' names no object"},
        {"[record]\nMappingName = A" + std::string(1, '\0') + "B\n",
         ":2: MappingName holds a NUL byte"},
        {"[record]\nDisplayName = " + std::string("\xED\xA0\x80") + "\n",
         ":2: byte 0xED is no UTF-8"},
        {[] {
             std::string many;
             for (int i = 0; i < 257; ++i) many += "[record]\nSize = 1\n";
             return many;
         }(),
         ":513: more than 256 records"},
    };
    // out_ is never written in this test, so its absence shows the tool wrote nothing at all.
    for (const Case& c : cases) {
        EXPECT_EQ(Definitions(c.description), 1) << c.description;
        EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
        EXPECT_FALSE(std::filesystem::exists(out_)) << c.description;
    }
}

// What Japanese input methods give for CP932's wave dash, double bar, minus, cent, pound, not
// and dash is written as those codes, which the console shows as their CP932 forms.
TEST_F(ShmdefWriterTest, WritesTheCharactersInputMethodsGiveAsTheirCp932Codes) {
    // The title holds the seven characters the comment names; the display name puts one wave dash
    // between two kanji.
    ASSERT_EQ(Definitions("[header]\nSystemTitle = " + Utf8(u8"〜‖−¢£¬—") +
                          "\n[record]\nMappingName = M\nSize = 8\nDisplayName = " +
                          Utf8(u8"温度〜圧力") + "\n"),
              0)
        << output_;
    Decode();
    // The expected bytes are the CP932 codes, two per character, 14 in all.
    EXPECT_EQ(header_.SystemTitle, "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C");
    // Converted back, those codes read as the full-width forms on the right, not as the characters
    // typed.
    EXPECT_EQ(platform::cp932::ToUtf8(header_.SystemTitle), Utf8(u8"～∥－￠￡￢―"));
    // The wave dash in the input is stored as the code of the full-width tilde in this CP932
    // literal.
    EXPECT_EQ(records_[0].DisplayName, "温度～圧力");
}

// Paths name files of the system: they reach it byte for byte, whatever CP932 would make of them.
TEST_F(ShmdefWriterTest, UsesThePathsExactlyAsGiven) {
    // Two inputs whose names differ only in wave dash against full-width tilde, which CP932
    // conversion would merge. Only the wave-dash file has a record the tool accepts.
    const std::filesystem::path root = install_.Path();
    const std::string wave = Utf8(u8"〜");
    const std::string fullWidthTilde = Utf8(u8"～");
    WriteFileBytes(root / ("in" + wave + ".txt"), "[record]\nMappingName = EXACT\nSize = 8\n");
    WriteFileBytes(root / ("in" + fullWidthTilde + ".txt"), "[record]\nMappingName = NO\n");
    // The output names hold a euro sign that CP932 lacks, a wave dash, a double bar, and a byte
    // 0xFF that is no UTF-8; each file must be made under exactly that name.
    const std::vector<std::string> outputs = {"out" + Utf8(u8"€") + ".dat", Utf8(u8"テスト〜.dat"),
                                              Utf8(u8"a‖b.dat"), "raw\xFF.dat"};
    for (const std::string& name : outputs) {
        // Every run names the wave-dash input, and MappingName EXACT shows that file was the one
        // read.
        ASSERT_EQ(Run({"definitions", root / ("in" + wave + ".txt"), root / name}), 0) << output_;
        out_ = root / name;
        Decode();
        EXPECT_EQ(records_[0].MappingName, "EXACT") << name;
    }
    std::set<std::string> expected = {"in" + wave + ".txt", "in" + fullWidthTilde + ".txt",
                                      "tool_output.txt"};
    expected.insert(outputs.begin(), outputs.end());
    // No file appears under a converted name: the root holds the two inputs, the tool output and
    // the four outputs.
    EXPECT_EQ(RootFiles(), expected);
    // A name that is missing stays missing, although CP932 would read a file that exists.
    std::filesystem::rename(root / ("in" + wave + ".txt"), root / ("x" + fullWidthTilde + ".txt"));
    EXPECT_EQ(Run({"definitions", root / ("x" + wave + ".txt"), out_}), 1);
    EXPECT_NE(output_.find("cannot read " + (root / ("x" + wave + ".txt")).string()),
              std::string::npos)
        << output_;
}

// Returns the permission and set-id bits of path, or 0 when stat fails.
mode_t Permissions(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The file is replaced whole or not at all: a write that fails (a file-size limit, a full file
// system) says so and leaves the old file byte for byte, with nothing beside it.
TEST_F(ShmdefWriterTest, ReplacesTheOldFileWholeOrNotAtAll) {
    // The first run makes the file that the later runs must replace.
    ASSERT_EQ(Definitions("[record]\nMappingName = OLD\nSize = 8\n"), 0) << output_;
    // The owner's permissions stay; the set-id bits do not go with the new bytes.
    ASSERT_EQ(::chmod(out_.c_str(), 06750), 0);
    ASSERT_EQ(Definitions("[record]\nMappingName = NEW\nSize = 16\n"), 0) << output_;
    Decode();
    EXPECT_EQ(records_[0].MappingName, "NEW");
    EXPECT_EQ(Permissions(out_), 0750u);
    const std::string old = ReadFileBytes(out_);
    const std::set<std::string> files = {"SharedMem_Define.dat", "in.txt", "tool_output.txt"};
    // No temporary file is left beside the new one.
    EXPECT_EQ(RootFiles(), files);

    // A limit below the file's 70,536 bytes: the tool fails, it is not ended by the limit.
    EXPECT_EQ(Definitions("[record]\nMappingName = LIMITED\nSize = 8\n", 40000), 1);
    EXPECT_NE(output_.find("cannot write " + out_), std::string::npos) << output_;
    EXPECT_EQ(ReadFileBytes(out_), old);
    EXPECT_EQ(RootFiles(), files);

    // A file system with room for the old file only.
    const std::string site = install_ / "site";
    std::filesystem::create_directory(site);
    const std::string outputPath = install_ / "tool_output.txt";
    // The child mounts a 128 KiB file system over site. Two copies of the 70,536-byte file
    // (141,072 bytes) exceed its 131,072 bytes, so the new copy cannot be written next to the old
    // one. The child's exit codes: 0 passed, 1 the tool did not fail, 2 the old file changed, 3
    // extra files appeared, 4 the old file could not be placed.
    const int result = testing_support::RunInChild([&] {
        if (!testing_support::MountSmallFileSystem(site, 128 * 1024))
            return testing_support::kNoSmallFileSystem;
        WriteFileBytes(site + "/SharedMem_Define.dat", old);
        if (ReadFileBytes(site + "/SharedMem_Define.dat") != old) return 4;
        if (RunTool({"definitions", install_ / "in.txt", site + "/SharedMem_Define.dat"},
                    outputPath) != 1)
            return 1;
        if (ReadFileBytes(site + "/SharedMem_Define.dat") != old) return 2;
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(site))
            names.insert(entry.path().filename().string());
        return names == std::set<std::string>{"SharedMem_Define.dat"} ? 0 : 3;
    });
    // kNoSmallFileSystem means no such mount could be made here, so the test is skipped rather
    // than failed.
    if (result == testing_support::kNoSmallFileSystem)
        GTEST_SKIP() << "no small file system of a mount namespace of our own here";
    EXPECT_EQ(result, 0);
    // The child's tool run wrote outputPath, and the parent reads it here.
    EXPECT_NE(ReadFileBytes(outputPath).find("cannot write"), std::string::npos);
}

// --help exits with 0, no arguments or an unknown command with 2, and an unreadable input with 1.
TEST_F(ShmdefWriterTest, HelpSaysWhatEachKeyMeansAndBadUsageFails) {
    EXPECT_EQ(Run({"--help"}), 0);
    for (const char* word : {"definitions", "[header]", "[record]"}) {
        EXPECT_NE(output_.find(word), std::string::npos) << word;
    }
    // Each key has a line of its own that goes on to say what it means.
    for (const char* key : {"NameMode",
                            "SystemTitle",
                            "ManualDocumentName",
                            "ShowSystemManagement",
                            "ShowSequence",
                            "ShowUpdate",
                            "ShowImageData",
                            "ShowRadixSelect",
                            "ShowEndian",
                            "ShowSiteName",
                            "ShowMemorySelect",
                            "ShowAllocationFile",
                            "ShowDefinitionSelect",
                            "ShowDefinitionName",
                            "ShowPageButtons",
                            "ShowCsvXlsButtons",
                            "ShowStepExecution",
                            "SiteHistoryWorkbookName",
                            "SiteSysFileName",
                            "SiteIniFileName",
                            "InUse",
                            "MappingName",
                            "PreferredAddress",
                            "Size",
                            "MutexName",
                            "InitialiseFlag",
                            "DisplayName",
                            "DefName"}) {
        // Each key must begin a line indented four spaces and be followed by a blank.
        const std::size_t at = output_.find("\n    " + std::string(key) + " ");
        ASSERT_NE(at, std::string::npos) << key;
        const std::size_t end = output_.find('\n', at + 1);
        const std::string line = output_.substr(at + 1, end - at - 1);
        EXPECT_GT(line.find_first_not_of(' ', 4 + std::string(key).size()), 0u) << line;
        // The line must run more than 30 bytes past the key, so some explanation follows it.
        EXPECT_GT(line.size(), 30u + std::string(key).size()) << line;
    }
    // The Japanese names of the groups reach the terminal as UTF-8.
    EXPECT_NE(output_.find(Utf8(u8"シーケンス操作")), std::string::npos);
    // With no arguments, and with the unknown command "images", the tool reports bad usage as 2.
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"images", "a", "b"}), 2);
    EXPECT_EQ(Run({"definitions", install_ / "missing.txt", out_}), 1);
    EXPECT_NE(output_.find("cannot read"), std::string::npos);
}

// The "image" command: a management file and its data file from a description.
class ShmdefWriterImageTest : public ShmdefWriterTest {
  protected:
    // Writes `description` (UTF-8) and runs "image" on it into `managementName` in the root.
    int Image(const std::string& description, const std::string& managementName) {
        // The management file goes in the root, and by default its data file is written beside it.
        WriteFileBytes(install_.Path() / "in.txt", description);
        return Run({"image", install_ / "in.txt", install_ / managementName});
    }
};

TEST_F(ShmdefWriterImageTest, WritesTheRecordAndTheRangeThatTheImageReaderReadsBack) {
    ASSERT_EQ(Image("# control image\r\n"
                    "[image]\r\n"
                    "MemoryName = " +
                        Utf8(u8"制御") +
                        "\r\n"
                        "MemorySize = 4096\r\n"
                        "RelativeAddress = 0x10\r\n"
                        "RangeSize = 8\r\n"
                        "BytePosition = 0x123456789A\n"
                        "HeaderSize = 3\n"
                        "RecordSize = 5\n"
                        "RecordNumber = 7\n"
                        "Data = 01 0a FF\n"
                        "Data =\n"
                        "Data = 7\n"
                        "Fill = 0xEE\n",
                    "ctrl.mng"),
              0)
        << output_;
    // MaskPattern is not in the description, so kImageMaskPattern is what the tool writes.
    ImageRecord expected;
    expected.MemoryName = "制御";  // CP932 in the file
    expected.MemorySize = 4096;
    expected.RelativeAddress = 0x10;
    expected.RangeSize = 8;
    expected.BytePosition = 0x123456789A;
    expected.HeaderSize = 3;
    expected.RecordSize = 5;
    expected.RecordNumber = 7;
    expected.MaskPattern = kImageMaskPattern;

    const std::string bytes = ReadFileBytes(install_.Path() / "ctrl.mng");
    // The management file is one record of kImageRecordSize bytes, which DecodeImageRecord reads.
    ASSERT_EQ(bytes.size(), kImageRecordSize);
    EXPECT_EQ(DecodeImageRecord(
                  std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
              expected);
    // Data lines add bytes in order, an empty Data adds none, "7" is one hex byte, and Fill pads
    // to RangeSize: 3 + 0 + 1 = 4 data bytes, then 4 of 0xEE. Without a PositionKind, BytePosition
    // does not lengthen the file.
    EXPECT_EQ(ReadFileBytes(install_.Path() / "ctrl.bin"),
              std::string("\x01\x0A\xFF\x07\xEE\xEE\xEE\xEE", 8));

    testing_support::FakeUserInterface ui;
    ImageRecord record;
    // The console's own reader must take both files back: the first call decodes the record, and
    // the second reads RangeSize bytes of data into the first 8 of 16 zeroed bytes.
    ASSERT_EQ(ReadImageFile(false, install_ / "ctrl.mng", record), ImageReadResult::Read);
    EXPECT_EQ(record, expected);
    std::vector<std::uint8_t> memory(16, 0);
    ASSERT_EQ(ReadImageFile(false, install_ / "ctrl.bin", memory, record.BytePosition, record,
                            record.RangeSize),
              ImageReadResult::Read);
    EXPECT_EQ(memory, (std::vector<std::uint8_t>{1, 0x0A, 0xFF, 7, 0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 0,
                                                 0, 0, 0, 0, 0}));
    // No message was shown while reading.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ShmdefWriterImageTest, PlacesTheDataFileAndFillsUpToTheRangeAtItsPosition) {
    std::filesystem::create_directories(install_.Path() / "src");
    WriteFileBytes(install_.Path() / "src" / "from.bin", "abc");
    WriteFileBytes(install_.Path() / "src" / Utf8(u8"d〜.bin"), "ok");
    WriteFileBytes(install_.Path() / "src" / Utf8(u8"d～.bin"), "no");
    struct Case {
        std::string description;
        std::string managementName;  // UTF-8
        std::string dataName;        // UTF-8
        std::string data;
    };
    // The data file takes the management name with .bin unless DataFileName gives one. Data longer
    // than RangeSize is written whole. For kinds 1 and 2 the file runs from 0 to position +
    // RangeSize, with Data at offset 0 and Fill (0 by default) elsewhere: 4 + 2 = 6 bytes, or 1 +
    // 1 = 2. A kind-2 name's record number overrides the record's own, giving 2 + 2 × 4 + 4 = 14
    // bytes. A DataFileName with a wave dash is written under the full-width-tilde name.
    const std::vector<Case> cases = {
        {"[image]\nRangeSize = 3\n", Utf8(u8"制御初期値.mng"), Utf8(u8"制御初期値.bin"),
         std::string(3, '\0')},
        {"[image]\nRangeSize = 2\nData = 01 02 03\n", "long.mng", "long.bin", "\x01\x02\x03"},
        {"[image]\n", "empty.mng", "empty.bin", ""},
        {"[image]\nPositionKind = 1\nBytePosition = 4\nRangeSize = 2\nFill = 238\n"
         "DataFileName = block.dat\n",
         "b.mng", "block.dat", std::string(6, '\xEE')},
        // Record 3 of the name wins over the record's own number 1: 2 + 2 * 4 + 4 bytes.
        {"[image]\nPositionKind = 2\nHeaderSize = 2\nRecordSize = 4\nRecordNumber = 1\n"
         "RangeSize = 4\nData = 48 48\n",
         "r-00000003-RP.mng", "r-00000003-RP.bin", "HH" + std::string(12, '\0')},
        // The name's suffix does not match kind 1: the record's own position counts.
        {"[image]\nPositionKind = 1\nBytePosition = 1\nRangeSize = 1\nFill = 1\n",
         "p-00000009-RP.mng", "p-00000009-RP.bin", "\x01\x01"},
        {"[image]\nDataFromFile = src/from.bin\nRangeSize = 5\nFill = 0x2E\n", "f.mng", "f.bin",
         "abc.."},
        // Paths are the system's bytes; the data file's name in the record is CP932, and the file
        // bears the name the console opens for it.
        {"[image]\nDataFromFile = src/" + Utf8(u8"d〜.bin") + "\nRangeSize = 2\n",
         Utf8(u8"テスト〜.mng"), Utf8(u8"テスト〜.bin"), "ok"},
        {"[image]\nPositionKind = 1\nDataFileName = " + Utf8(u8"波〜.dat") + "\nRangeSize = 1\n",
         Utf8(u8"a‖b.mng"), Utf8(u8"波～.dat"), std::string(1, '\0')},
    };
    // For each case, the management file must be exactly one record and the data file must hold
    // exactly the expected bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(Image(c.description, c.managementName), 0) << c.description << output_;
        EXPECT_EQ(std::filesystem::file_size(install_.Path() / c.managementName), kImageRecordSize)
            << c.description;
        EXPECT_EQ(ReadFileBytes(install_.Path() / c.dataName), c.data) << c.description;
    }
}

// Each case must exit with 1, give its message, and leave only in.txt and tool_output.txt in the
// root. The last case names a management file that does not end in .mng.
TEST_F(ShmdefWriterImageTest, RefusesBadDescriptionsAndWritesNeitherFile) {
    struct Case {
        std::string description;
        std::string message;
        std::string managementName = "i.mng";
    };
    const std::vector<Case> cases = {
        {"[image]\nData = 01 0g\n", ":2: '0g' is no hex byte"},
        {"[image]\nData = 123\n", ":2: '123' is no hex byte"},
        {"[image]\nFill = 256\n", ":2: '256' is no byte (0 to 255)"},
        {"[image]\nBytePosition = 18446744073709551616\n", "is no unsigned 64-bit number"},
        {"[image]\nRangeSize = 0x\n", "'0x' is no unsigned 32-bit number"},
        {"[image]\nColour = red\n", ":2: unknown key 'Colour'"},
        {"MemoryName = A\n", ":1: a key before [image]"},
        {"[image]\n[image]\n", ":2: a second [image]"},
        {"[record]\n", ":1: unknown section [record]"},
        {"# nothing here\n", "no [image]"},
        {"[image]\nMemoryName = " + std::string(64, 'm') + "\n", "MemoryName holds 64 bytes"},
        {"[image]\nMaskPattern = " + std::string(16, 'p') + "\n", "MaskPattern holds 16 bytes"},
        {"[image]\nDataFileName = ../i.bin\n", "DataFileName must be a file name without folder"},
        {"[image]\nDataFileName = sub/i.bin\n", "without folder"},
        {"[image]\nDataFileName = i.mng\n", "names the management file itself"},
        {"[image]\nData = 01\nDataFromFile = in.txt\n", "Data and DataFromFile together"},
        {"[image]\nDataFromFile = missing.bin\n", "cannot read"},
        {"[image]\nRangeSize = 0xFFFFFFFF\n", "the data file would exceed"},
        {"[image]\nPositionKind = 1\nBytePosition = 0xFFFFFFFFFFFFFFFF\nRangeSize = 2\n",
         "the data file would exceed"},
        {"[image]\n", "must end in .mng", "i.bin"},
    };
    const std::set<std::string> before = {"in.txt", "tool_output.txt"};
    for (const Case& c : cases) {
        EXPECT_EQ(Image(c.description, c.managementName), 1) << c.description;
        EXPECT_NE(output_.find(c.message), std::string::npos) << c.description << output_;
        EXPECT_EQ(RootFiles(), before) << c.description;
    }
    // An unreadable description for "image" fails the same way as for "definitions".
    EXPECT_EQ(Run({"image", install_ / "missing.txt", install_ / "i.mng"}), 1);
    EXPECT_NE(output_.find("cannot read"), std::string::npos);

    // The help text must also describe the image command and its keys.
    EXPECT_EQ(Run({"--help"}), 0);
    for (const char* key : {"image", "[image]", "MemoryName", "RangeSize", "BytePosition",
                            "MaskPattern", "DataFileName", "Data", "DataFromFile", "Fill"}) {
        EXPECT_NE(output_.find(key), std::string::npos) << key;
    }
}

// Both files are written whole before either is put in place: a data file that cannot be written
// leaves the old pair as it was.
TEST_F(ShmdefWriterImageTest, AFailedWriteKeepsTheOldPair) {
    // The first run makes the pair that must survive.
    ASSERT_EQ(Image("[image]\nRangeSize = 4\nData = 01 02 03 04\n", "ctrl.mng"), 0) << output_;
    const std::string oldRecord = ReadFileBytes(install_.Path() / "ctrl.mng");
    const std::string oldData = ReadFileBytes(install_.Path() / "ctrl.bin");
    // RangeSize 100000 makes a data file larger than the 40000-byte limit of this run, so the data
    // file's write fails. The management record, though small, must not replace the old one
    // either.
    WriteFileBytes(install_.Path() / "in.txt", "[image]\nMemoryName = NEW\nRangeSize = 100000\n");
    EXPECT_EQ(Run({"image", install_ / "in.txt", install_ / "ctrl.mng"}, 40000), 1);
    EXPECT_NE(output_.find("cannot write " + (install_ / "ctrl.bin")), std::string::npos)
        << output_;
    EXPECT_EQ(ReadFileBytes(install_.Path() / "ctrl.mng"), oldRecord);
    EXPECT_EQ(ReadFileBytes(install_.Path() / "ctrl.bin"), oldData);
    // Nothing but the old pair and the two working files is left in the root.
    EXPECT_EQ(RootFiles(),
              (std::set<std::string>{"ctrl.mng", "ctrl.bin", "in.txt", "tool_output.txt"}));
}

}  // namespace
}  // namespace service
