#pragma once
// A small console installation in a temporary folder, for tests that start the
// console: root/bin (the current folder while the fixture lives), root/ini with
// the system INI file, root/log, and one site root/site/<site> with its ini,
// map, set and img folders and a definition file written by the encoder.
// Shared memories get names no other run uses and are removed afterwards.
//
// StartedConsole runs the application's start-up in this process and takes the
// main window down again at the end.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/app/ZorvekApp.h"
#include "console/engine/site_log.h"
#include "console/windows/main/MainDialog.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "service/shared_memory_definitions.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"
#include "ui/modal_hook.h"

namespace console_test {

inline constexpr const char* kSystemSection = "ZORVEK_SYS";

class FixtureInstallation {
  public:
    explicit FixtureInstallation(std::string site = "SITE1") : site_(std::move(site)) {
        for (const char* folder : {"ini", "sys", "map", "code"}) {
            std::filesystem::create_directories(Root() / folder);
        }
        for (const char* folder : {"ini", "map", "set", "img", "sys", "seq", "dic", "code"}) {
            std::filesystem::create_directories(SiteFolder() / folder);
        }
    }
    ~FixtureInstallation() {
        heldMemories_.clear();
        for (const std::string& name : memoryNames_) {
            platform::SharedMemory::Remove(name);
        }
        for (const std::string& name : mutexNames_) {
            platform::NamedMutex::Remove(name);
        }
    }
    FixtureInstallation(const FixtureInstallation&) = delete;
    FixtureInstallation& operator=(const FixtureInstallation&) = delete;

    const std::string& Site() const { return site_; }
    std::filesystem::path Root() const { return folder_.Path(); }
    std::filesystem::path BinFolder() const { return folder_.BinFolder(); }
    std::filesystem::path SiteFolder() const { return Root() / "site" / site_; }
    std::filesystem::path SystemIniPath() const { return Root() / "ini" / "ZORVEK_SYS.ini"; }
    std::filesystem::path DefinitionPath() const {
        return SiteFolder() / "map" / service::kDefinitionFileName;
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        testing_support::WriteFileBytes(path, bytes);
    }
    // An INI file of one section "ZORVEK_SYS" holding `lines` ("KEY=value"), CR LF.
    static void WriteIni(const std::filesystem::path& path, const std::vector<std::string>& lines) {
        std::string content = std::string("[") + kSystemSection + "]\r\n";
        for (const std::string& line : lines) {
            content += line + "\r\n";
        }
        WriteFile(path, content);
    }
    void WriteSystemIni(const std::vector<std::string>& lines) const {
        WriteIni(SystemIniPath(), lines);
    }
    // The site INI file `name` in the site's ini folder.
    void WriteSiteIni(const std::string& name, const std::vector<std::string>& lines) const {
        WriteIni(SiteFolder() / "ini" / name, lines);
    }
    // A page CSV in the site's set folder, so the INI load finds it.
    void WritePage(const std::string& name) const { WriteFile(SiteFolder() / "set" / name, ""); }

    // A used definition record with names no other run uses.
    service::SharedMemDefinitionRecord Memory(const std::string& displayName,
                                              std::uint32_t size = 256) {
        const std::string unique = testing_support::UniqueName("console");
        service::SharedMemDefinitionRecord record;
        record.InUse = 1;
        record.MappingName = unique;
        record.MutexName = unique + "_mt";
        record.Size = size;
        record.DisplayName = displayName;
        record.DefName = "def_" + displayName;
        memoryNames_.push_back(record.MappingName);
        mutexNames_.push_back(record.MutexName);
        return record;
    }
    // Makes the record's memory exist already with only `size` bytes, too small to be opened.
    // A memory that a running target already holds, at `size` bytes; the
    // fixture keeps it open until it is destroyed.
    void PreCreateMemory(const service::SharedMemDefinitionRecord& record, std::size_t size) {
        auto& memory = heldMemories_.emplace_back(std::make_unique<platform::SharedMemory>());
        ASSERT_EQ(memory->Open(record.MappingName, size), platform::SharedMemoryResult::Created);
    }

    void WriteDefinitions(const service::SharedMemDefinitionHeader& header,
                          const std::vector<service::SharedMemDefinitionRecord>& used) const {
        service::SharedMemDefinitionRecords records;
        for (std::size_t i = 0; i < used.size(); ++i) {
            records[i] = used[i];
        }
        std::string error;
        const std::vector<std::byte> bytes =
            service::EncodeSharedMemDefinitions(header, records, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        WriteFile(DefinitionPath(),
                  std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Names of the memories this fixture made up, for tests that look at them.
    const std::vector<std::string>& MemoryNames() const { return memoryNames_; }

  private:
    testing_support::TempInstallation folder_;
    std::string site_;
    std::vector<std::unique_ptr<platform::SharedMemory>> heldMemories_;
    std::vector<std::string> memoryNames_;
    std::vector<std::string> mutexNames_;
};

// A definition header whose thirteen visibility switches all hold `value`.
inline service::SharedMemDefinitionHeader HeaderWithSwitches(std::uint32_t value,
                                                             const std::string& title) {
    service::SharedMemDefinitionHeader header;
    header.SystemTitle = title;
    for (std::uint32_t* flag :
         {&header.ShowSystemManagement, &header.ShowSequence, &header.ShowUpdate,
          &header.ShowImageData, &header.ShowRadixSelect, &header.ShowEndian, &header.ShowSiteName,
          &header.ShowMemorySelect, &header.ShowAllocationFile, &header.ShowDefinitionSelect,
          &header.ShowDefinitionName, &header.ShowPageButtons, &header.ShowCsvXlsButtons}) {
        *flag = value;
    }
    return header;
}

// Answers every message box with OK (and every modal dialog with Cancel) and
// keeps the texts, while it lives.
class ScriptedBoxes final : public ui::ModalHook {
  public:
    ScriptedBoxes() { ui::SetModalHook(this); }
    ~ScriptedBoxes() override { ui::SetModalHook(nullptr); }
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        texts.push_back(request.text);
        return ui::kIdOk;
    }
    int RunDialog(ui::Dialog&) override { return ui::kIdCancel; }

    std::vector<std::string> texts;
};

// The console started in this process from the current folder. The main
// window is destroyed (its memories closed) and deleted at the end.
class StartedConsole {
  public:
    StartedConsole() {
        service::ClearSharedMemDefinitions();
        app.InitInstance();
        window = app.MainDialog;
    }
    ~StartedConsole() {
        if (window) {
            window->DestroyWindow();
        }
        DeleteDestroyedWindows();
        console::ResetLog();
        service::CloseDebugLogs();
        service::ClearSharedMemDefinitions();
    }
    StartedConsole(const StartedConsole&) = delete;
    StartedConsole& operator=(const StartedConsole&) = delete;

    // A destroyed window deletes itself once events are processed again.
    static void DeleteDestroyedWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CZORVEKApp app;
    QPointer<CZORVEKDlg> window;
};

}  // namespace console_test
