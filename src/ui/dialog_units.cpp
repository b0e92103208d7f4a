/*
 * Converts layouts given in dialog units into pixels for a chosen font, and holds the process-wide
 * dialog font. ForFont measures a font into base sizes. ToPixelsX and ToPixelsY scale by those
 * bases through MulDiv. DialogFont returns the font passed to SetDialogFont, or a 12-pixel default
 * if none has been set.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <optional>

namespace ui {
namespace {

// A function-local static: it is empty until SetDialogFont fills it, and DialogFont only reads it.
std::optional<QFont>& ChosenFont() {
    static std::optional<QFont> font;
    return font;
}

}  // namespace

// The product is formed in 64 bits, so two large ints cannot overflow it. A negative divisor flips
// the signs of both parts, which keeps the divisor positive. Adding half the divisor to the
// magnitude rounds half away from zero: MulDiv(5, 7, 4) is (35 + 2) / 4 = 9, and MulDiv(-5, 7, 4)
// is -9. A zero divisor gives 0.
int MulDiv(int a, int b, int c) {
    if (c == 0) {
        return 0;
    }
    const long long product = static_cast<long long>(a) * b;
    const long long divisor = c < 0 ? -static_cast<long long>(c) : c;
    const long long numerator = c < 0 ? -product : product;
    const long long half = divisor / 2;
    return static_cast<int>(numerator >= 0 ? (numerator + half) / divisor
                                           : -((-numerator + half) / divisor));
}

DialogUnits DialogUnits::ForFont(const QFont& font) {
    const QFontMetrics metrics(font);
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average of the 52 letters, rounded, as the Windows dialog manager takes it.
    const int width = metrics.horizontalAdvance(alphabet);
    // width / 26 is twice the average letter width, so adding 1 and halving rounds it: a width of
    // 364 gives 14, then 15 / 2 = 7.
    return DialogUnits{(width / 26 + 1) / 2, metrics.height()};
}

// An x unit is a quarter of baseX: 10 units at baseX 7 give 70 / 4 = 17.5, which rounds to 18
// pixels.
int DialogUnits::ToPixelsX(int units) const { return MulDiv(units, baseX, 4); }

// A y unit is an eighth of baseY: 8 units at baseY 16 give 16 pixels.
int DialogUnits::ToPixelsY(int units) const { return MulDiv(units, baseY, 8); }

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

QFont DialogFont() {
    if (ChosenFont()) {
        return *ChosenFont();
    }
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(12);
    return font;
}

void SetDialogFont(const QFont& font) { ChosenFont() = font; }

}  // namespace ui
