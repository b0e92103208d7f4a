// Runs the definition-file writer tool and reads back what it wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "scratch_folder.h"
#include "service/shared_memory_definitions.h"

extern char** environ;

namespace service {
namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchInstallation;
using testing_support::WriteFileBytes;

const std::string kTool = std::string(ZORVEK_BIN_DIR) + "/shmdef_writer";

class ShmdefWriterTest : public ::testing::Test {
  protected:
    // Runs the tool with `arguments`; its exit status, with its output in output_.
    int Run(const std::vector<std::string>& arguments) {
        const std::string outputPath = install_.Path("tool_output.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv{const_cast<char*>(kTool.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        const int spawned =
            posix_spawn(&child, kTool.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << kTool;
            return -1;
        }
        int status = 0;
        waitpid(child, &status, 0);
        output_ = ReadFileBytes(outputPath);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Writes `description` (UTF-8) and runs "definitions" on it into `out`.
    int Definitions(const std::string& description) {
        WriteFileBytes(install_.Root() / "in.txt", description);
        return Run({"definitions", install_.Path("in.txt"), out_});
    }

    void Decode() {
        const std::string bytes = ReadFileBytes(out_);
        ASSERT_EQ(bytes.size(), kDefinitionFileSize);
        DecodeSharedMemDefinitions(
            std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()), header_,
            records_);
    }

    ScratchInstallation install_{"shmdef_writer_test"};
    std::string out_ = install_.Path("SharedMem_Define.dat");
    std::string output_;
    SharedMemDefinitionHeader header_;
    SharedMemDefinitionRecords records_;
};

TEST_F(ShmdefWriterTest, WritesHeaderAndRecordsFromTheDescription) {
    ASSERT_EQ(Definitions("# demo site\r\n"
                          "[record]\r\n"
                          "MappingName = Global\\DEMO_SHM_1\r\n"
                          "Size = 0x1000\r\n"
                          "MutexName = DEMO_MTX_1\r\n"
                          "DisplayName = 監視メモリ\r\n"
                          "DefName = MEM1\r\n"
                          "\r\n"
                          "[header]\n"
                          "  NameMode = 2\n"
                          "SystemTitle = デモ システム \n"
                          "ShowStepExecution=1\n"
                          "SiteHistoryWorkbookName =\n"
                          "[record]\n"
                          "InUse = 0\n"
                          "Size = 4294967295\n"
                          "PreferredAddress = 0x7fff0000\n"
                          "InitialiseFlag = 1\n"),
              0)
        << output_;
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

TEST_F(ShmdefWriterTest, RefusesBadDescriptionsWithTheLineAndWritesNothing) {
    struct Case {
        std::string description;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"[record]\nSize = 12x\n", ":2: '12x' is no unsigned 32-bit number"},
        {"[record]\nSize = 4294967296\n", ":2: '4294967296' is no unsigned"},
        {"[record]\nColour = red\n", ":2: unknown key 'Colour'"},
        {"Size = 1\n", ":1: a key before [header] or [record]"},
        {"[header]\n[header]\n", ":2: a second [header]"},
        {"[records]\n", ":1: unknown section"},
        {"[record]\njust text\n", ":2: expected Key = Value"},
        {"[record]\nDefName = " + std::string(64, 'n') + "\n", "record 1: DefName holds 64 bytes"},
        {[] {
             std::string many;
             for (int i = 0; i < 257; ++i) many += "[record]\n";
             return many;
         }(),
         ":257: more than 256 records"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Definitions(c.description), 1) << c.description;
        EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
        EXPECT_FALSE(std::filesystem::exists(out_)) << c.description;
    }
}

TEST_F(ShmdefWriterTest, HelpDocumentsTheInputAndBadUsageFails) {
    EXPECT_EQ(Run({"--help"}), 0);
    for (const char* key : {"definitions", "[header]", "[record]", "MappingName",
                            "ShowStepExecution", "SiteIniFileName", "InUse"}) {
        EXPECT_NE(output_.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"images", "a", "b"}), 2);
    EXPECT_EQ(Run({"definitions", install_.Path("missing.txt"), out_}), 1);
    EXPECT_NE(output_.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace service
