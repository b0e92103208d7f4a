#include "console/engine/data_display/dump_lists.h"

#include <cinttypes>

#include "platform/numbers.h"
#include "service/launchers.h"
#include "service/user_interface.h"

namespace console {
namespace {

std::string LogFolder(const std::string& siteFolder) { return siteFolder + "/log"; }

void Show(const char* text) { service::Ui().ShowMessage(text, service::MessageIcon::Exclamation); }

std::string ModeLine(const MemoryDumpSettings& settings, const platform::LocalDateTime& now) {
    const std::string stamp =
        platform::Format("%02d/%02d/%02d %02d:%02d:%02d  ", now.year - 2000, now.month, now.day,
                         now.hour, now.minute, now.second);
    if (settings.RecordMode) {
        return platform::Format("【レコードサイズ指定:0x%08X , 0x%08X , 0x%08X】  %s",
                                settings.StartOffset, settings.RecordSize, settings.DumpSize,
                                stamp.c_str());
    }
    return platform::Format("【ダンプサイズ指定:0x%08X , 0x%08X】  %s", settings.StartOffset,
                            settings.DumpSize, stamp.c_str());
}

}  // namespace

bool WriteMemoryDumpList(const std::string& siteFolder, const std::string& sourceName,
                         std::span<const std::uint8_t> view, const MemoryDumpSettings& settings,
                         const platform::LocalDateTime& now) {
    SetBinaryDumpListPath(LogFolder(siteFolder));
    if (!OpenDumpListFile()) {
        Show("編集中のバイナリダンプリストファイルを閉じてから再度実行してください。");
        return false;
    }
    const std::string address =
        platform::FormatAddress(reinterpret_cast<std::uintptr_t>(view.data()));
    WriteDumpText("***** 共有メモリ名称:%-32s M.Addr:%s M.Size:0x%08zX  %s \n\n",
                  sourceName.c_str(), address.c_str(), view.size(),
                  ModeLine(settings, now).c_str());
    WriteDumpText("%s", kMemoryDumpRuler);
    DumpMemory(settings.RecordMode, view, settings.StartOffset, settings.RecordSize,
               settings.DumpSize);
    WriteDumpText("%s", kMemoryDumpRuler);
    CloseDumpOutput();
    return true;
}

void ShowMemoryDumpList(const std::string& textViewer) {
    const std::string path = GetDumpListPath();
    if (service::FileExists(path)) service::RunCommand({textViewer, path});
}

bool OpenRowDumpList(const std::string& siteFolder) {
    SetDumpListCsvPath(LogFolder(siteFolder));
    if (!OpenDumpListFile()) {
        Show("編集中のダンプリストファイルを閉じてから再度実行してください。");
        return false;
    }
    return true;
}

void ShowRowDumpList() {
    CloseDumpOutput();
    service::OpenWorkbook(GetDumpListPath());
}

}  // namespace console
