/*
 * Tests name lookup of shared memories over a CSharedMem_Table loaded from a definition file
 * written into a temporary installation. SetUp writes two in-use records of 8192 bytes with
 * generated mapping and mutex names and loads them. It then creates the second mapping at only
 * 4096 bytes so that CreateAll maps just the first. TearDown closes the table and that mapping and
 * removes every name written. The tests check that Find answers for either the display or the
 * definition name only when a view exists, and that the numbered name carries the record's
 * position.
 */
#include "console/engine/sequence/shared_memory_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "service/shared_memory_table.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace {

using console::sequence::SharedMemoryDirectory;

class SharedMemoryDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Logs and definitions are cleared first so nothing left by another test in the same
        // process reaches this table.
        service::CloseDebugLogs();
        service::ClearSharedMemDefinitions();
        service::SharedMemDefinitionHeader header;
        service::SharedMemDefinitionRecords records;
        const char* names[2][2] = {{"表示A", "defA"}, {"表示B", "defB"}};
        for (std::size_t i = 0; i < 2; ++i) {
            records[i].InUse = 1;
            records[i].MappingName = testing_support::UniqueName("dir_shm");
            records[i].MutexName = testing_support::UniqueName("dir_mtx");
            records[i].Size = 8192;
            records[i].DisplayName = names[i][0];
            records[i].DefName = names[i][1];
            // Copies are kept so TearDown can remove each generated mapping and mutex name.
            written_.push_back(records[i]);
        }
        const std::vector<std::byte> image = service::EncodeSharedMemDefinitions(header, records);
        const std::string path = install_ / service::kDefinitionFileName;
        testing_support::WriteFileBytes(
            path, std::string(reinterpret_cast<const char*>(image.data()), image.size()));
        ASSERT_EQ(table_.LoadSharedMemDefinitions(path), 1);
        // The second memory exists too small, so it stays defined but unmapped.
        ASSERT_EQ(tooSmall_.Open(written_[1].MappingName, 4096),
                  platform::SharedMemoryResult::Created);
        // CreateAll still returns 0 although the second memory could not be mapped at its defined
        // size.
        ASSERT_EQ(table_.CreateAll(), 0);
    }
    void TearDown() override {
        // The table's views are closed before their mapping and mutex names are removed.
        table_.CloseAll();
        tooSmall_.Close();
        for (const auto& record : written_) {
            platform::SharedMemory::Remove(record.MappingName);
            platform::NamedMutex::Remove(record.MutexName);
        }
        service::ClearSharedMemDefinitions();
        service::CloseDebugLogs();
    }

    testing_support::TempInstallation install_;
    CSharedMem_Table table_;
    platform::SharedMemory tooSmall_;
    std::vector<service::SharedMemDefinitionRecord> written_;
};

TEST_F(SharedMemoryDirectoryTest, FindsMappedMemoriesByEitherName) {
    // Record 0 is the first position, so its numbered name is padded to three digits: 【001】表示A; an
    // unknown definition name gives an empty string.
    const SharedMemoryDirectory directory(table_);
    const auto byDisplayName = directory.Find("表示A");
    ASSERT_TRUE(byDisplayName.Found());
    EXPECT_EQ(byDisplayName.View, table_.Views[0]);
    EXPECT_EQ(byDisplayName.Size, 8192u);
    EXPECT_EQ(byDisplayName.OtherName, "defA");
    EXPECT_EQ(directory.Find("defA").OtherName, "表示A");
    EXPECT_EQ(directory.NumberedNameByDefName("defA"), "【001】表示A");
    EXPECT_EQ(directory.NumberedNameByDefName("none"), "");
}

TEST_F(SharedMemoryDirectoryTest, AMemoryWithoutAViewIsNotFound) {
    const SharedMemoryDirectory directory(table_);
    // The table itself still finds defB; only the directory, which needs a view, reports it
    // missing, with a size of 0.
    ASSERT_TRUE(table_.FindEx("defB").Found());
    const auto unmapped = directory.Find("defB");
    EXPECT_FALSE(unmapped.Found());
    EXPECT_EQ(unmapped.Size, 0u) << "no size without a view to use it with";
    EXPECT_FALSE(directory.Find("none").Found());
}

}  // namespace
