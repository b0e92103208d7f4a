/*
 * Checks how the console binds its user and sys value-to-text libraries and how TypeToString
 * routes a conversion to them. The first test runs the conversion probe once per scenario in a
 * process of its own, with fixture libraries placed in a site folder and in a folder reached by
 * LD_LIBRARY_PATH, then compares the probe's "key=text" lines with the expected labels, bound
 * entries and conversions. The fixture tests load the real libraries by path, set the process-wide
 * entries through BoundEntries, and check routing by type id and that no conversion reads past a
 * guarded page.
 */
#include "console/engine/conversion_binding.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

// The parent's environment, copied entry by entry into the probe's environment by
// EnvironmentWithLibraryPath.
extern char** environ;

namespace {

using testing_support::TempFolder;

// The text expected wherever no bound library converts an id; ExpectedConversion and the routing
// cases compare against it.
constexpr char kNoType[] = "*** タイプ無 ***";
// A marker rather than a fixture name: given it, PlaceLibrary writes a plain text file where a
// library would go.
constexpr char kNotALibrary[] = "not a library";

// What the probe printed ("key=text" lines) and how it ended.
struct ProbeOutput {
    // Stays -1 when the probe could not be spawned or waited for, or ended by a signal, so the
    // test's check for 0 fails in each of those cases.
    int exitStatus = -1;
    // A key printed twice keeps only its last text.
    std::map<std::string, std::string> lines;
};

// Keeps every entry of this process except LD_LIBRARY_PATH, then adds one naming only
// libraryFolder, so the probe's plain-name loads search the folder the scenario filled.
std::vector<std::string> EnvironmentWithLibraryPath(const std::string& libraryFolder) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // 16 is the length of "LD_LIBRARY_PATH=" including the '=', so an entry such as
        // LD_LIBRARY_PATH_X=... is kept.
        if (std::strncmp(*entry, "LD_LIBRARY_PATH=", 16) != 0) environment.push_back(*entry);
    }
    environment.push_back("LD_LIBRARY_PATH=" + libraryFolder);
    return environment;
}

// The array points into texts, so texts must outlive it and must not grow while it is used; the
// trailing null ends the list as posix_spawn requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Splits each line at its first '=', so a text may itself hold '='; lines with no '=' are dropped.
ProbeOutput ParseLines(const std::string& text, int exitStatus) {
    ProbeOutput output;
    output.exitStatus = exitStatus;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            output.lines[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return output;
}

// Runs the probe in a process of its own whose plain-name library search
// starts at libraryFolder.
ProbeOutput RunProbe(std::vector<std::string> arguments, const std::string& libraryFolder) {
    // O_CLOEXEC keeps both pipe ends out of the probe; only the dup2 copy on its standard output
    // survives the exec, so end of file comes once the probe exits.
    int pipeEnds[2];
    // An empty ProbeOutput carries exitStatus -1.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The probe's own path becomes argv[0].
    arguments.insert(arguments.begin(), ZORVEK_CONVERSION_PROBE);
    std::vector<std::string> environment = EnvironmentWithLibraryPath(libraryFolder);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, ZORVEK_CONVERSION_PROBE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    // Reads until end of file or an error (count -1). When the spawn failed, the write end is
    // already closed, so the first read returns 0 at once.
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // A failed spawn leaves child at -1; the short-circuit keeps waitpid from being called with
    // it.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child) return {};
    // An exit by signal is reported as -1, like a run that never happened.
    return ParseLines(text, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Puts a fixture library (or a file that is no library) at destination.
void PlaceLibrary(const char* fixture, const std::string& destination) {
    // Null means the scenario puts no file at that place.
    if (fixture == nullptr) return;
    if (std::strcmp(fixture, kNotALibrary) == 0) {
        testing_support::WriteFileBytes(destination, "this is no shared object\n");
        return;
    }
    // A fixture name such as "user_site" selects conversion_fixture_user_site.so in the fixture
    // folder.
    const std::string source =
        std::string(ZORVEK_CONVERSION_FIXTURE_DIR) + "/conversion_fixture_" + fixture + ".so";
    // copy_file throws if the destination exists; each scenario gets a fresh TempFolder, so it
    // never does.
    std::filesystem::copy_file(source, destination);
}

// How the probe names the site folder of a scenario.
enum class SiteArgument { Absolute, AbsoluteWithSlash, Empty, Relative };

// One binding case: where the fixtures go, how the site folder is named, and what the probe should
// print.
struct Scenario {
    const char* name;
    // Fixture libraries: in the site folder, and in the plain-name folder.
    const char* siteUser;
    const char* siteSys;
    const char* plainUser;
    const char* plainSys;
    // Chooses the probe's arguments in the switch of the test below.
    SiteArgument site;
    // The texts expected on the probe's "user" and "sys" lines.
    const char* userLabel;
    const char* sysLabel;
    // The four entries: user conversion, user version, sys conversion, sys version.
    const char* bound;
    // The fixture that converts ids 500 and above, and the one for the others (null: none).
    const char* userServes;
    const char* sysServes;
};

// Builds the fixture's answer: its name, the id and the fixed " 42 7", so ("sys fixture", 499)
// gives "sys fixture 499 42 7"; a null fixture gives the no-type text.
std::string ExpectedConversion(const char* servedBy, int id) {
    return servedBy != nullptr ? std::string(servedBy) + " " + std::to_string(id) + " 42 7"
                               : std::string(kNoType);
}

// Ids -1 and 499 are expected from the sys side and ids 500 and 999 from the user side, so each
// scenario also checks the split at 500 on both of its edges.
TEST(BindConversionLibraries, LabelsAndEntriesOfEachInstallation) {
    const Scenario scenarios[] = {
        {"site copy preferred to the plain name", "user_site", nullptr, "user_plain", "sys_plain",
         SiteArgument::Absolute, "組み込みタイプ　：　site  [ user site fixture ]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "1111", "user site fixture", "sys fixture"},
        {"site folder ending in a slash", "user_site", nullptr, "user_plain", "sys_plain",
         SiteArgument::AbsoluteWithSlash, "組み込みタイプ　：　site  [ user site fixture ]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "1111", "user site fixture", "sys fixture"},
        {"plain name only", nullptr, nullptr, "user_plain", "sys_plain", SiteArgument::Absolute,
         "組み込みタイプ　：　sys  [ user plain fixture ]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "1111", "user plain fixture", "sys fixture"},
        {"no library at all", nullptr, nullptr, nullptr, nullptr, SiteArgument::Absolute,
         "組み込みタイプ　：　---", "---", "0000", nullptr, nullptr},
        {"user library with a wrong version answer", nullptr, nullptr, "user_wrong_answer",
         "sys_plain", SiteArgument::Absolute, "組み込みタイプ　：　sys  [-- Version 不明 --]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "0111", nullptr, "sys fixture"},
        {"site copy with a wrong version answer", "user_wrong_answer", nullptr, "user_plain",
         "sys_plain", SiteArgument::Absolute, "組み込みタイプ　：　site  [-- Version 不明 --]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "0111", nullptr, "sys fixture"},
        {"sys library with a wrong version answer", nullptr, nullptr, "user_plain",
         "sys_wrong_answer", SiteArgument::Absolute,
         "組み込みタイプ　：　sys  [ user plain fixture ]",
         "組み込みタイプ　：　sys  [-- Version 不明 --]", "1101", "user plain fixture", nullptr},
        {"version entry without a conversion entry", nullptr, nullptr, "user_version_only",
         "sys_plain", SiteArgument::Absolute, "組み込みタイプ　：　sys  [ user version only ]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "0111", nullptr, "sys fixture"},
        {"conversion entry without a version entry", nullptr, nullptr, "user_no_version",
         "sys_plain", SiteArgument::Absolute, "組み込みタイプ　：　sys  [-- Version 不明 --]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "0011", nullptr, "sys fixture"},
        {"site copy that is no library", kNotALibrary, nullptr, "user_plain", "sys_plain",
         SiteArgument::Absolute, "組み込みタイプ　：　---",
         "組み込みタイプ　：　sys  [ sys fixture ]", "0011", nullptr, "sys fixture"},
        {"sys library never taken from the site folder", "user_site", "sys_plain", "user_plain",
         nullptr, SiteArgument::Absolute, "組み込みタイプ　：　site  [ user site fixture ]", "---",
         "1100", "user site fixture", nullptr},
        {"empty site folder", nullptr, nullptr, "user_plain", "sys_plain", SiteArgument::Empty,
         "組み込みタイプ　：　sys  [ user plain fixture ]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "1111", "user plain fixture", "sys fixture"},
        {"relative site folder", "user_site", nullptr, "user_plain", "sys_plain",
         SiteArgument::Relative, "組み込みタイプ　：　sys  [ user plain fixture ]",
         "組み込みタイプ　：　sys  [ sys fixture ]", "1111", "user plain fixture", "sys fixture"},
    };
    for (const Scenario& scenario : scenarios) {
        // Names the scenario in every failure message raised inside this iteration.
        SCOPED_TRACE(scenario.name);
        TempFolder root;
        // An empty path means no temporary folder could be made, and the scenario cannot run.
        ASSERT_FALSE(root.String().empty());
        const std::string siteFolder = root / "site";
        const std::string plainFolder = root / "bin";
        std::filesystem::create_directory(siteFolder);
        std::filesystem::create_directory(plainFolder);
        // Both names can go in both folders; in "sys library never taken from the site folder" a
        // sys copy exists only in the site folder and the sys label is expected to be "---".
        PlaceLibrary(scenario.siteUser, siteFolder + "/ValueTextUSER.so");
        PlaceLibrary(scenario.siteSys, siteFolder + "/ValueTextSYS.so");
        PlaceLibrary(scenario.plainUser, plainFolder + "/ValueTextUSER.so");
        PlaceLibrary(scenario.plainSys, plainFolder + "/ValueTextSYS.so");

        std::vector<std::string> arguments;
        switch (scenario.site) {
            case SiteArgument::Absolute:
                arguments = {siteFolder};
                break;
            case SiteArgument::AbsoluteWithSlash:
                arguments = {siteFolder + "/"};
                break;
            case SiteArgument::Empty:
                // One argument that is the empty string, not an argument list with nothing in it.
                arguments = {""};
                break;
            case SiteArgument::Relative:
                // A relative "site" plus the root as a second argument; the table expects the user
                // label to come from the plain-name folder in this case.
                arguments = {"site", root.String()};
                break;
        }
        // plainFolder becomes the probe's only LD_LIBRARY_PATH entry.
        const ProbeOutput output = RunProbe(arguments, plainFolder);
        ASSERT_EQ(output.exitStatus, 0);
        // The map must match exactly, so any extra key the probe prints also fails the scenario;
        // "globals" is expected to be "same" in every scenario.
        const std::map<std::string, std::string> expected = {
            {"user", scenario.userLabel},
            {"sys", scenario.sysLabel},
            {"bound", scenario.bound},
            {"globals", "same"},
            {"-1", ExpectedConversion(scenario.sysServes, -1)},
            {"499", ExpectedConversion(scenario.sysServes, 499)},
            {"500", ExpectedConversion(scenario.userServes, 500)},
            {"999", ExpectedConversion(scenario.userServes, 999)},
        };
        EXPECT_EQ(output.lines, expected);
    }
}

// Sets the process-wide conversion entries for one test and clears them after.
class BoundEntries {
  public:
    // The destructor sets both entries to null rather than restoring earlier values, so after each
    // scope nothing is bound; the last check of the routing test relies on this.
    BoundEntries(ValueToTextFunction user, ValueToTextFunction sys) {
        console::UserValueToTextEntry = user;
        console::SysValueToTextEntry = sys;
    }
    ~BoundEntries() {
        console::UserValueToTextEntry = nullptr;
        console::SysValueToTextEntry = nullptr;
    }
};

// The real libraries, loaded by path for the call-front tests.
class TypeToStringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ASSERT failing in SetUp ends the test before its body runs.
        ASSERT_TRUE(sysLibrary_.Load(ZORVEK_VALUETEXT_SYS)) << sysLibrary_.Error();
        ASSERT_TRUE(userLibrary_.Load(ZORVEK_VALUETEXT_USER)) << userLibrary_.Error();
        sys_ = reinterpret_cast<ValueToTextFunction>(sysLibrary_.Symbol("ValueToTextSYS"));
        user_ = reinterpret_cast<ValueToTextFunction>(userLibrary_.Symbol("ValueToTextUSER"));
        ASSERT_NE(sys_, nullptr);
        ASSERT_NE(user_, nullptr);
    }
    // Each test's BoundEntries has gone out of scope by now, so no entry is left pointing into a
    // library being unloaded.
    void TearDown() override {
        sysLibrary_.Unload();
        userLibrary_.Unload();
    }

    static std::string Convert(int id, unsigned int value, const unsigned char* raw,
                               std::size_t bytesLeft) {
        // The buffer starts zeroed, so a conversion that writes nothing returns an empty string.
        char text[valuetext::kOutputSize] = {};
        console::TypeToString(id, value, raw, bytesLeft, text);
        return text;
    }

    platform::DynamicLibrary sysLibrary_;
    platform::DynamicLibrary userLibrary_;
    ValueToTextFunction sys_ = nullptr;
    ValueToTextFunction user_ = nullptr;
};

TEST_F(TypeToStringTest, RoutesByTypeIdAndAnswersForAnUnboundLibrary) {
    // A packed date, 2024/12/31.
    const unsigned char date[] = {0xE8, 0x07, 0x0C, 0x1F};
    struct Case {
        int id;
        unsigned int value;
        const char* bothBound;
        const char* sysOnly;
    };
    // Only ids 34 and 501 convert; -1, 499 and 999 give the no-type text in every binding. Value
    // 0xFFFFFFFF under id 34 gives "-1", so that type reads the value as signed.
    const Case cases[] = {
        {34, 0xFFFFFFFFu, "-1", "-1"},   {-1, 0, kNoType, kNoType},  {499, 0, kNoType, kNoType},
        {501, 0, "2024/12/31", kNoType}, {999, 0, kNoType, kNoType},
    };
    {
        BoundEntries bound(user_, sys_);
        for (const Case& c : cases) {
            EXPECT_EQ(Convert(c.id, c.value, date, sizeof date), c.bothBound) << c.id;
        }
    }
    {
        // With the user entry unbound, id 501 is not passed to the sys library; it gives the
        // no-type text.
        BoundEntries bound(nullptr, sys_);
        for (const Case& c : cases) {
            EXPECT_EQ(Convert(c.id, c.value, date, sizeof date), c.sysOnly) << c.id;
        }
    }
    {
        // The sys entry unbound turns id 34 into the no-type text while id 501 still converts
        // through the user library.
        BoundEntries bound(user_, nullptr);
        EXPECT_EQ(Convert(34, 1, date, sizeof date), kNoType);
        EXPECT_EQ(Convert(501, 0, date, sizeof date), "2024/12/31");
    }
    // Both BoundEntries scopes have ended, so both entries are null here.
    EXPECT_EQ(Convert(501, 0, date, sizeof date), kNoType) << "before any binding";
}

// Two pages of which the second may not be touched: a value written at the end
// of the first lies at the very end of readable memory.
class GuardedPage {
  public:
    // Maps two pages read-write and then makes the second unreadable, so any read past the first
    // page's end faults and ends the test run. If mmap or mprotect fails, base_ stays null and the
    // test's check on Base() stops it.
    GuardedPage() : size_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        void* mapping =
            ::mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return;
        base_ = static_cast<unsigned char*>(mapping);
        if (::mprotect(base_ + size_, size_, PROT_NONE) != 0) {
            ::munmap(base_, 2 * size_);
            base_ = nullptr;
        }
    }
    ~GuardedPage() {
        if (base_ != nullptr) ::munmap(base_, 2 * size_);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    unsigned char* Base() const { return base_; }
    std::size_t Size() const { return size_; }
    // Writes bytes so that they end where the readable page ends.
    unsigned char* PlaceAtEnd(const std::vector<unsigned char>& bytes) const {
        // For empty bytes, start is one past the readable page; that is only usable with a byte
        // count of 0, as in the "no byte left" case.
        unsigned char* start = base_ + size_ - bytes.size();
        if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

  private:
    std::size_t size_;
    unsigned char* base_ = nullptr;
};

// The vector holds no terminating zero, so a conversion reading it must stop at the count it is
// given.
std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST_F(TypeToStringTest, AValueAtTheEndOfAMemoryIsNeverReadPast) {
    GuardedPage page;
    ASSERT_NE(page.Base(), nullptr);
    const std::int32_t five = 5;
    std::vector<unsigned char> fiveBytes(sizeof five);
    // The vector holds the four bytes of 5 in the machine's own byte order.
    std::memcpy(fiveBytes.data(), &five, sizeof five);
    struct Case {
        const char* what;
        int id;
        std::vector<unsigned char> bytes;
        const char* expected;
    };
    const Case cases[] = {
        // A number text without a terminating zero reads up to the memory's end.
        {"number text", 12, Bytes("100"), "160.900000 (km)"},
        // Thirty-two 32-bit integers, of which only the first is inside the memory.
        {"binary array", 7, fiveBytes, "5"},
        {"user library", 505, {0x01}, "Q&Z"},
        {"no byte left", 12, {}, "0.000000 (km)"},
    };
    BoundEntries bound(user_, sys_);
    for (const Case& c : cases) {
        const unsigned char* raw = page.PlaceAtEnd(c.bytes);
        // The count passed equals the bytes placed, so the last byte given is the last readable
        // one.
        EXPECT_EQ(Convert(c.id, 0, raw, c.bytes.size()), c.expected) << c.what;
    }
    // A memory larger than the copy: the copy still holds the whole text.
    std::memcpy(page.Base(), "100", 4);
    EXPECT_EQ(Convert(12, 0, page.Base(), page.Size()), "160.900000 (km)");
}

}  // namespace
