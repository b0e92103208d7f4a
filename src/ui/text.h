#pragma once
// Texts inside the program are CP932 bytes; Qt speaks Unicode. Every text that
// goes into a widget or comes out of one crosses here, and only here.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

QString ToQt(std::string_view cp932);
std::string FromQt(const QString& text);

// Length of `text` in CP932 bytes, the unit in which edit limits count.
std::size_t Cp932Length(const QString& text);

}  // namespace ui
