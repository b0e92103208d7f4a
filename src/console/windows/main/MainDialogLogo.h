#pragma once
// The console's logo, painted in code so that no picture file has to travel
// with the program: a badge with the "Z" of the application icon and a trace
// line, beside the name "ZORVEK".

#include <QPixmap>
#include <QSize>

namespace console {

// The logo filling `size` (in device-independent pixels) at `pixelRatio` device pixels each.
QPixmap PaintLogo(QSize size, qreal pixelRatio);

}  // namespace console
