// Dependencies point one way: platform <- service <- engine <- windows <- app,
// and ui <- windows. Each file of src/ and tools/ may include only the folders
// its layer names below; the headless layers include no Qt header. Tests are free.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "source_scan.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// One rule: a folder, whether its files may use Qt, and the folders its files may include.
struct Layer {
    // Given with '/' separators, the form IsInside and the resolved paths use.
    std::string_view folder;                   // relative to the source root
    bool qt;                                   // may include Qt headers
    std::vector<std::string_view> mayInclude;  // folders whose files its files may include
};

// The conversion libraries are loaded at run time: nothing else includes their own headers,
// only the interface in src/ValueText.
const std::vector<Layer> kLayers = {
    {"src/platform", false, {"src/platform"}},
    {"src/service", false, {"src/platform", "src/service"}},
    {"src/console/engine",
     false,
     {"src/platform", "src/service", "src/ValueText", "src/console/engine"}},
    {"src/ui", true, {"src/platform", "src/ui"}},
    {"src/console/windows",
     true,
     {"src/platform", "src/service", "src/ValueText", "src/console/engine", "src/ui",
      "src/console/windows"}},
    {"src/console/app",
     true,
     {"src/platform", "src/service", "src/ValueText", "src/console/engine", "src/ui",
      "src/console/windows", "src/console/app"}},
    {"src/ValueText", false, {"src/ValueText"}},
    {"src/ValueTextSYS", false, {"src/ValueText", "src/ValueTextSYS"}},
    {"src/ValueTextUSER", false, {"src/ValueText", "src/ValueTextUSER"}},
    {"tools", true, {"src/platform", "src/service", "tools"}},
};

// The character after the prefix must be '/', so "src/ValueText" does not hold
// "src/ValueTextSYS/s.h", and a path equal to the folder is not inside it.
bool IsInside(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The innermost layer holding a file given relative to the root, or nullptr.
const Layer* LayerOf(std::string_view path) {
    // The longest matching folder wins, so a folder nested in another layer's folder, once given
    // its own rule, overrides the outer one.
    const Layer* found = nullptr;
    for (const Layer& layer : kLayers) {
        if (IsInside(path, layer.folder) &&
            (found == nullptr || layer.folder.size() > found->folder.size())) {
            found = &layer;
        }
    }
    return found;
}

// <QWidget>, <QtCore/QString>, <qdrawutil.h>; not <queue>.
bool IsQtHeader(std::string_view name) {
    // Any name starting with 'Q' counts as Qt. A lowercase 'q' counts only with ".h", which keeps
    // out <queue>.
    return name.starts_with('Q') || (name.starts_with('q') && name.ends_with(".h"));
}

// The project file an include names, relative to the root: a quoted name beside the including
// file first, then any name below src/. "" for a file outside the project (system, Qt).
std::string Resolve(const fs::path& root, const std::string& file,
                    const source_scan::Include& include) {
    std::vector<fs::path> candidates;
    // Only quoted names are tried beside the including file; both forms are then tried below src/.
    // For example "../ui/c.h" from src/service/b.h gives src/ui/c.h, and <platform/a.h> gives
    // src/platform/a.h.
    if (!include.angled) candidates.push_back(fs::path(file).parent_path() / include.name);
    candidates.push_back(fs::path("src") / include.name);
    for (const fs::path& candidate : candidates) {
        // lexically_normal removes ".." so the result can match layer folders.
        const fs::path relative = candidate.lexically_normal();
        // generic_string keeps '/' separators whatever the platform.
        if (fs::is_regular_file(root / relative)) return relative.generic_string();
    }
    // No candidate exists: a system or Qt header, which only the Qt check below handles.
    return "";
}

std::string Spelled(const source_scan::Include& include) {
    // The include as written, with its brackets or quotes.
    return include.angled ? "<" + include.name + ">" : "\"" + include.name + "\"";
}

std::string Joined(const std::vector<std::string_view>& folders) {
    std::string text;
    for (std::string_view folder : folders)
        text += (text.empty() ? "" : ", ") + std::string(folder);
    return text;
}

// One message per broken rule: "file:line: what it includes, and the rule".
std::vector<std::string> LayerFaults(const fs::path& root) {
    // Files come only from src and tools, so tests stay free of every rule.
    std::vector<std::string> faults;
    for (const std::string& file : source_scan::CppSources(root, {"src", "tools"})) {
        const Layer* layer = LayerOf(file);
        // A file in no layer is reported once, without a line, and its own includes are not
        // checked.
        if (layer == nullptr) {
            faults.push_back(file + ": lies in no layer (give its folder a rule)");
            continue;
        }
        const auto includes = source_scan::Scan(source_scan::ReadText(root / file)).includes;
        for (const source_scan::Include& include : includes) {
            // The scanned include carries its source line, which forms the "file:line" part of the
            // message.
            const std::string where =
                file + ":" + std::to_string(include.line) + ": includes " + Spelled(include);
            const std::string target = Resolve(root, file, include);
            // LayerOf("") is nullptr, because IsInside needs a path longer than the folder.
            const Layer* targetLayer = LayerOf(target);
            // Only names that resolve to no project file are tested as Qt, so a project header
            // starting with 'Q' is judged by its layer.
            if (target.empty() && !layer->qt && IsQtHeader(include.name)) {
                faults.push_back(where + ", but " + std::string(layer->folder) +
                                 " must not include Qt");
            } else if (!target.empty() && targetLayer == nullptr) {
                faults.push_back(where + ", which lies in no layer");
            } else if (targetLayer != nullptr &&
                       std::find(layer->mayInclude.begin(), layer->mayInclude.end(),
                                 targetLayer->folder) == layer->mayInclude.end()) {
                faults.push_back(where + " of " + std::string(targetLayer->folder) + ", but " +
                                 std::string(layer->folder) + " may include only " +
                                 Joined(layer->mayInclude));
            }
        }
    }
    return faults;
}

std::vector<std::string> Locations(const std::vector<std::string>& faults) {
    std::vector<std::string> locations;
    // Cuts at the first ": ", leaving "file:line", or just the file for the no-layer message.
    for (const std::string& fault : faults) locations.push_back(fault.substr(0, fault.find(": ")));
    return locations;
}

TEST(IncludeRules, EachBrokenRuleOfASmallTreeIsReportedWithFileAndLine) {
    testing_support::TempFolder root;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"src/platform/a.h",
         "#pragma once\n#include \"service/b.h\"\n// #include \"ui/c.h\"\n#include <QString>\n"
         "#include \"a2.h\"\n"},
        {"src/platform/a2.h", ""},
        {"src/service/b.h", "#include <platform/a.h>\n#include \"../ui/c.h\"\n#include <queue>\n"},
        {"src/ui/c.h",
         "#include \"platform/a.h\"\n  #  include \"service/b.h\"\n#include <QLabel>\n"},
        {"src/ValueText/api.h", ""},
        {"src/ValueTextSYS/s.h", "#include \"ValueText/api.h\"\n"},
        {"src/ValueTextUSER/u.h", "#include \"ValueTextSYS/s.h\"\n"},
        {"src/console/engine/monitor/e.h",
         "#include <qglobal.h>\n#include \"ValueText/api.h\"\n"
         "#include \"console/windows/main/w.h\"\n#include \"../site_log.h\"\n"},
        {"src/console/engine/site_log.h", "#include \"service/b.h\"\n"},
        {"src/console/windows/main/w.h",
         "#include \"console/app/x.h\"\n#include \"ui/c.h\"\n"
         "#include \"console/engine/monitor/e.h\"\n"},
        {"src/console/app/x.h",
         "#include \"ValueTextSYS/s.h\"\n#include \"console/windows/main/w.h\"\n"},
        {"src/console/extra/y.h", ""},
        {"src/console/engine/z.h", "#include \"console/extra/y.h\"\n"},
        {"tools/t.cpp", "#include \"platform/a.h\"\n#include \"console/engine/site_log.h\"\n"},
        {"tests/z_test.cpp", "#include \"console/app/x.h\"\n#include <QWidget>\n"},
    };
    for (const auto& [name, text] : files) {
        // Parent folders are made first for each file of the tree.
        fs::create_directories((root.Path() / name).parent_path());
        testing_support::WriteFileBytes(root.Path() / name, text);
    }

    const std::vector<std::string> faults = LayerFaults(root.Path());

    // The expected locations are in path order, one per broken rule.
    EXPECT_EQ(
        Locations(faults),
        (std::vector<std::string>{
            "src/ValueTextUSER/u.h:1", "src/console/app/x.h:1", "src/console/engine/monitor/e.h:1",
            "src/console/engine/monitor/e.h:3", "src/console/engine/z.h:1", "src/console/extra/y.h",
            "src/console/windows/main/w.h:1", "src/platform/a.h:2", "src/platform/a.h:4",
            "src/service/b.h:2", "src/ui/c.h:2", "tools/t.cpp:2"}));
    // The full messages of a layer fault and a Qt fault are checked word for word.
    EXPECT_NE(std::find(faults.begin(), faults.end(),
                        "src/platform/a.h:2: includes \"service/b.h\" of src/service, but "
                        "src/platform may include only src/platform"),
              faults.end());
    EXPECT_NE(std::find(faults.begin(), faults.end(),
                        "src/platform/a.h:4: includes <QString>, but src/platform must not "
                        "include Qt"),
              faults.end());
}

TEST(IncludeRules, TheProjectKeepsThem) {
    // The path comes from the ZORVEK_SOURCE_DIR macro set by the build.
    const fs::path root = ZORVEK_SOURCE_DIR;
    // A known file must be there, so a wrong root fails here instead of passing with no files
    // scanned.
    ASSERT_TRUE(fs::is_regular_file(root / "src/platform/cp932.h")) << root;
    std::string faults;
    // All faults are joined into one message, so a failure lists every one of them.
    for (const std::string& fault : LayerFaults(root)) faults += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
