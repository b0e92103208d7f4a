/*
 * Converts between ColorRef values (0x00BBGGRR, red in the lowest byte) and QColor; the top byte
 * and any alpha are dropped.
 */
#include "ui/color.h"

namespace ui {

QColor ToQColor(ColorRef colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

ColorRef ToColorRef(const QColor& colour) {
    return static_cast<ColorRef>(colour.red()) | (static_cast<ColorRef>(colour.green()) << 8) |
           (static_cast<ColorRef>(colour.blue()) << 16);
}

}  // namespace ui
