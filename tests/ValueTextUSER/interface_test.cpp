/*
 * Tests the user library's public surface: ValueToTextUSER dispatches on the type id, ignores the
 * value argument, and returns "*** タイプ無 ***" for ids it has no formatter for. Every case uses the
 * same packed date, 2024/12/31 padded to kRawTextBound. The version entry's text and return value
 * are checked both in-process and through a dlopen of the built shared object, which must export
 * the two entries and neither ValueToTextSYS nor DllMain.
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
    ValueToTextUSER(typeId, value, raw.data(), out);
    return out;
}

// Year 0x07E8 little-endian (2024), then month 12 and day 31. The rest stays zero up to
// kRawTextBound.
const std::vector<unsigned char> kPackedDate = [] {
    std::vector<unsigned char> raw(valuetext::kRawTextBound, 0);
    const unsigned char date[] = {0xE8, 0x07, 0x0C, 0x1F};
    std::memcpy(raw.data(), date, sizeof date);
    return raw;
}();

TEST(ValueToTextUSER, UnusedAndForeignIdsHaveNoType) {
    // Covers ids just outside the used ranges (499 and 1000), zero, negative ids and both int
    // extremes.
    std::vector<int> ids = {499, 1000, 0, -1, INT_MIN, INT_MAX};
    // 508 to 599 is the gap between the 500 block and the 600 block. 603 to 999 follows the 600
    // block.
    for (int id = 508; id < 600; ++id) {
        ids.push_back(id);
    }
    for (int id = 603; id < 1000; ++id) {
        ids.push_back(id);
    }
    for (int id : ids) {
        EXPECT_EQ(Convert(id, 0, kPackedDate), "*** タイプ無 ***") << id;
    }
}

TEST(ValueToTextUSER, UsedIdsHaveAFormatter) {
    for (int id : {500, 501, 502, 503, 504, 505, 506, 507, 600, 601, 602}) {
        EXPECT_NE(Convert(id, 0, kPackedDate), "*** タイプ無 ***") << id;
    }
}

// Id 501 gives the same date for value 0, the largest unsigned value and an arbitrary one.
TEST(ValueToTextUSER, IgnoresTheValue) {
    EXPECT_EQ(Convert(501, 0, kPackedDate), "2024/12/31");
    EXPECT_EQ(Convert(501, 0xFFFFFFFFu, kPackedDate), "2024/12/31");
    EXPECT_EQ(Convert(501, 12345, kPackedDate), "2024/12/31");
}

TEST(GetDLLVersionFunctionUSER, WritesTheVersionTextAndReturnsTheSharedAnswer) {
    char buffer[valuetext::kOutputSize];
    EXPECT_EQ(GetDLLVersionFunctionUSER(buffer), valuetext::VersionAnswer);
    EXPECT_STREQ(buffer, "user DLL Version 1.00");
}

TEST(LoadedLibrary, ExportsTheEntriesAndHidesTheRest) {
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so dlsym on this handle
    // sees only what the object itself exports.
    void* handle = dlopen(ZORVEK_BIN_DIR "/ValueTextUSER.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto version =
        reinterpret_cast<GetDLLVersionFunction>(dlsym(handle, "GetDLLVersionFunctionUSER"));
    auto convert = reinterpret_cast<ValueToTextFunction>(dlsym(handle, "ValueToTextUSER"));
    EXPECT_EQ(dlsym(handle, "ValueToTextSYS"), nullptr);
    EXPECT_EQ(dlsym(handle, "DllMain"), nullptr);
    // The entries are only called when both were found. Otherwise a single failure is recorded
    // instead of calling a null pointer.
    if (version != nullptr && convert != nullptr) {
        char buffer[valuetext::kOutputSize];
        EXPECT_EQ(version(buffer), valuetext::VersionAnswer);
        EXPECT_STREQ(buffer, "user DLL Version 1.00");
        convert(1000, 0, kPackedDate.data(), buffer);
        EXPECT_STREQ(buffer, "*** タイプ無 ***");
    } else {
        ADD_FAILURE() << "an entry is not exported";
    }
    dlclose(handle);
}

}  // namespace
