/*
 * Checks the exported entry points. ValueToTextSYS must map ids 0 to 111, except 103 to 106, to
 * formatters and every other id to the no-type text, and it must forward both value and raw field.
 * GetDLLVersionFunctionSYS must write its text and return its answer. The LoadedLibrary fixture
 * opens the built shared object with dlopen to check which symbols it exports by name.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ValueText/ValueTextApi.h"

namespace {

constexpr char kUntouched[] = "untouched";

std::string Convert(int typeId, unsigned int value, const std::vector<unsigned char>& raw) {
    char out[valuetext::kOutputSize];
    std::strcpy(out, kUntouched);
    ValueToTextSYS(typeId, value, raw.data(), out);
    return out;
}

// The leap day 2024-02-29 in a zeroed field of kRawTextBound bytes, shared by every test here.
const std::vector<unsigned char> kDateField = [] {
    std::vector<unsigned char> raw(valuetext::kRawTextBound, 0);
    std::memcpy(raw.data(), "20240229", 8);
    return raw;
}();

// Covers ids far outside the table as well as the gap from 103 to 106. The second check compares
// the exact bytes of the no-type text.
TEST(ValueToTextSYS, UnusedAndForeignIdsHaveNoType) {
    std::vector<int> ids = {-1, INT_MIN, 500, 999, 1000, INT_MAX, 103, 104, 105, 106};
    for (int id = 112; id < 500; ++id) {
        ids.push_back(id);
    }
    for (int id : ids) {
        EXPECT_EQ(Convert(id, 0, kDateField), "*** タイプ無 ***") << id;
    }
    EXPECT_EQ(Convert(-1, 0, kDateField),
              "\x2a\x2a\x2a\x20\x83\x5e\x83\x43\x83\x76\x96\xb3\x20\x2a\x2a\x2a");
}

TEST(ValueToTextSYS, UsedIdsHaveAFormatter) {
    for (int id = 0; id <= 111; ++id) {
        if (id < 103 || id > 106) {
            EXPECT_NE(Convert(id, 1, kDateField), "*** タイプ無 ***") << id;
        }
    }
}

// 3661 s is 1 h 1 min 1 s, 2024-02-29 is a Thursday, and 4294967295 read as signed is -1.
TEST(ValueToTextSYS, PassesValueAndRawToTheFormatter) {
    EXPECT_EQ(Convert(0, 3661, kDateField), "01:01:01");
    EXPECT_EQ(Convert(25, 0, kDateField), "木曜日");
    EXPECT_EQ(Convert(34, 4294967295u, kDateField), "-1");
}

// A zero must not read as a cell that was never converted.
TEST(ValueToTextSYS, BinaryAndOctalOfZeroAreOneDigit) {
    EXPECT_EQ(Convert(1, 0, kDateField), "0");
    EXPECT_EQ(Convert(2, 0, kDateField), "0");
    EXPECT_EQ(Convert(1, 6, kDateField), "110");
    EXPECT_EQ(Convert(2, 64, kDateField), "100");
}

TEST(ValueToTextSYS, Ids16And17RepeatIds5And6) {
    // Three bytes give hour, minute and second: 23*3600 + 59*60 + 58 = 86398.
    const std::vector<unsigned char> packedTime = {23, 59, 58};
    EXPECT_EQ(Convert(16, 0, packedTime), Convert(5, 0, packedTime));
    EXPECT_EQ(Convert(17, 0, packedTime), Convert(6, 0, packedTime));
    EXPECT_EQ(Convert(16, 0, packedTime), "23:59:58");
    EXPECT_EQ(Convert(17, 0, packedTime), "86398");
}

TEST(GetDLLVersionFunctionSYS, WritesTheVersionTextAndReturnsTheAnswer) {
    char buffer[valuetext::kOutputSize];
    EXPECT_EQ(GetDLLVersionFunctionSYS(buffer), valuetext::VersionAnswer);
    EXPECT_STREQ(buffer, "sys  DLL Version 1.04");
}

// The built library as the console loads it.
class LoadedLibrary : public testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load time, so an unresolved reference fails SetUp
        // rather than a later call.
        handle = dlopen(ZORVEK_BIN_DIR "/ValueTextSYS.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    void* handle = nullptr;
};

TEST_F(LoadedLibrary, ExportsTheEntriesByName) {
    auto version =
        reinterpret_cast<GetDLLVersionFunction>(dlsym(handle, "GetDLLVersionFunctionSYS"));
    auto convert = reinterpret_cast<ValueToTextFunction>(dlsym(handle, "ValueToTextSYS"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(convert, nullptr);
    char buffer[valuetext::kOutputSize];
    EXPECT_EQ(version(buffer), valuetext::VersionAnswer);
    EXPECT_STREQ(buffer, "sys  DLL Version 1.04");
    // Id 37 shows the day number of 2024-02-29, reached through the symbol found by name.
    convert(37, 0, kDateField.data(), buffer);
    EXPECT_STREQ(buffer, "739310 日");
}

TEST_F(LoadedLibrary, HidesTheInternalRoutines) {
    // Neither a mangled internal routine nor DllMain may be exported.
    EXPECT_EQ(dlsym(handle, "_ZN9valuetext10IsLeapYearEi"), nullptr);
    EXPECT_EQ(dlsym(handle, "DllMain"), nullptr);
}

}  // namespace
