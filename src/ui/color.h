#pragma once
// Colours as the windows' logic writes them: 0x00BBGGRR values.

#include <QColor>
#include <cstdint>

namespace ui {

using ColorRef = std::uint32_t;

QColor ToQColor(ColorRef colour);
ColorRef ToColorRef(const QColor& colour);

}  // namespace ui
