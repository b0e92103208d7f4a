#pragma once
// Reading colours back from a widget painted offscreen.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace ui_test {

// What the widget looks like now (it is painted for the occasion).
inline QImage Paint(QWidget& widget) { return widget.grab().toImage(); }

inline bool SameColour(QRgb pixel, const QColor& colour) {
    return qRed(pixel) == colour.red() && qGreen(pixel) == colour.green() &&
           qBlue(pixel) == colour.blue();
}

// Number of pixels of exactly `colour` inside `area` (the whole image when empty).
inline int CountPixels(const QImage& image, const QColor& colour, QRect area = QRect()) {
    area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (SameColour(image.pixel(x, y), colour)) {
                ++count;
            }
        }
    }
    return count;
}

// Smallest rectangle holding every pixel of `colour`; empty when there is none.
inline QRect BoundsOf(const QImage& image, const QColor& colour) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (SameColour(image.pixel(x, y), colour)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

}  // namespace ui_test
