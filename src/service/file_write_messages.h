#pragma once
// What the user reads when the console did not write one of its files. The
// console never writes, replaces or appends to a file through a symbolic link
// in its last component (a link planted in the installation would lead its
// writes anywhere), and a refused link is named, so the user can remove it.

#include <string>

namespace service {

// "the file is a symbolic link" with the path (CP932).
std::string LinkRefusedText(const std::string& path);
// LinkRefusedText when path is a symbolic link, else "could not be written" with the path.
std::string NotWrittenText(const std::string& path);
// Shows NotWrittenText in an OK box with the exclamation icon.
void ShowNotWritten(const std::string& path);

}  // namespace service
