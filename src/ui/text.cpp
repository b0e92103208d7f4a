#include "ui/text.h"

#include <QByteArray>
#include <algorithm>

#include "platform/cp932.h"

namespace ui {

QString ToQt(std::string_view cp932) {
    // Bytes below 0x80 are the same characters in CP932 and Latin-1; most texts of the monitor
    // and the grids are numbers.
    if (std::all_of(cp932.begin(), cp932.end(),
                    [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
    }
    const std::string utf8 = platform::cp932::ToUtf8(cp932);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::cp932::FromUtf8(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::size_t Cp932Length(const QString& text) { return FromQt(text).size(); }

}  // namespace ui
