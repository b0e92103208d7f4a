#pragma once
// Dialog units: positions and sizes of the templates scale with the dialog
// font, x by a quarter of its average character width and y by an eighth of its
// height, so a layout keeps its proportions whatever font the machine has.

#include <QFont>
#include <QRect>

namespace ui {

struct DialogUnits {
    int baseX = 0;  // average character width in pixels
    int baseY = 0;  // character height in pixels

    static DialogUnits ForFont(const QFont& font);

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;
};

// a * b / c rounded half away from zero, as the Windows layouts computed it.
int MulDiv(int a, int b, int c);

// The font every dialog and its controls use; a Japanese-capable font of 12 pixels
// unless the program chose another before creating its first dialog.
QFont DialogFont();
void SetDialogFont(const QFont& font);

}  // namespace ui
