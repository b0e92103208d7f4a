/*
 * Builds the texts for a file the console did not write, naming a symbolic link when the path is
 * one, and shows them in an exclamation box.
 */
#include "service/file_write_messages.h"

#include "platform/numbers.h"
#include "platform/replacing_file.h"
#include "service/user_interface.h"

namespace service {

std::string LinkRefusedText(const std::string& path) {
    return platform::Format("ファイルがシンボリックリンクのため、書き込みを中止しました。\n(%s)",
                            path.c_str());
}

std::string NotWrittenText(const std::string& path) {
    // The path is checked when the text is built, so the message reflects the path as it stands
    // then.
    if (platform::files::IsSymbolicLink(path)) return LinkRefusedText(path);
    return platform::Format("ファイルを書き込めませんでした。\n(%s)", path.c_str());
}

void ShowNotWritten(const std::string& path) {
    Ui().ShowMessage(NotWrittenText(path), MessageIcon::Exclamation);
}

}  // namespace service
