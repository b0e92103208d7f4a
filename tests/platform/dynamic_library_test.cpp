/*
 * Exercises DynamicLibrary's load, symbol lookup, error reporting and unload by full path, by
 * plain name and with names that must fail. Each test builds its own object, so nothing is shared
 * between tests. Symbol only resolves between a successful Load and Unload, and Error describes
 * the last failure.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::DynamicLibrary;

using AnswerFunction = int (*)();
using VersionFunction = unsigned (*)(char*, int);

TEST(DynamicLibraryTest, LoadsByPathAndCallsExportedFunctions) {
    DynamicLibrary library;
    // The streamed Error text appears only when the assertion fails, so a failed load shows the
    // loader's own message.
    ASSERT_TRUE(library.Load(ZORVEK_TEST_LIBRARY)) << library.Error();
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.Error(), "");

    auto answer = reinterpret_cast<AnswerFunction>(library.Symbol("ZorvekTestLibraryAnswer"));
    ASSERT_NE(answer, nullptr) << library.Error();
    EXPECT_EQ(answer(), 4217);

    auto version = reinterpret_cast<VersionFunction>(library.Symbol("ZorvekTestLibraryVersion"));
    ASSERT_NE(version, nullptr);
    char buffer[1024] = {};
    EXPECT_EQ(version(buffer, sizeof buffer), 0x5A4F5256u);
    EXPECT_STREQ(buffer, "test library 1.0");

    EXPECT_EQ(library.Symbol("NoSuchFunction"), nullptr);
    // A failed lookup must also leave an error message that names the missing symbol.
    EXPECT_NE(library.Error().find("NoSuchFunction"), std::string::npos) << library.Error();
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    // After Unload, even a symbol that resolved before must come back null.
    EXPECT_EQ(library.Symbol("ZorvekTestLibraryAnswer"), nullptr);
}

TEST(DynamicLibraryTest, LoadsAPlainNameFromTheProgramsFolderFirst) {
    DynamicLibrary library;
    ASSERT_TRUE(library.Load(ZORVEK_TEST_LIBRARY_NAME)) << library.Error();
    EXPECT_NE(library.Symbol("ZorvekTestLibraryAnswer"), nullptr);
    library.Unload();
}

TEST(DynamicLibraryTest, ReportsWhatCouldNotBeLoaded) {
    const std::string missingPath = std::string(ZORVEK_TEST_BIN_DIR) + "/no_such_library.so";
    // A file that is no library.
    const std::string notALibrary = std::string(ZORVEK_SOURCE_DIR) + "/CMakeLists.txt";
    for (const std::string& name : {missingPath, std::string("no_such_library.so"), notALibrary}) {
        DynamicLibrary library;
        EXPECT_FALSE(library.Load(name)) << name;
        EXPECT_FALSE(library.IsLoaded()) << name;
        // Only the last path component must appear in the message. For a name without '/', rfind
        // gives npos, which plus one wraps to 0, so the whole name is searched for.
        EXPECT_NE(library.Error().find(name.substr(name.rfind('/') + 1)), std::string::npos)
            << name << ": " << library.Error();
    }
    DynamicLibrary empty;
    EXPECT_FALSE(empty.Load("")) << "an empty name must not give the program itself";
    EXPECT_NE(empty.Error(), "");
}

}  // namespace
