/*
 * Paints the console logo into a transparent pixmap of any size and device pixel ratio. PaintLogo
 * takes a margin from the height and makes a square badge of the rest, with the name area to its
 * right. PaintBadge draws a rounded blue square holding a white bold "Z" above a six-step trace.
 * PaintName scales "ZORVEK" to fit its area and underlines it. Every measure is a fraction of the
 * height or width, so the drawing scales with the requested size.
 */
#include "console/windows/main/MainDialogLogo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace console {

namespace {

// The application icon's blue, and a light trace colour that reads on it.
const QColor kBadgeColour(0x00, 0x30, 0x80);
const QColor kTraceColour(0x5C, 0xD6, 0xFF);

// A square badge at `badge`: the icon's "Z" above a trace, a monitored value over time.
void PaintBadge(QPainter& painter, const QRectF& badge) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeColour);
    // The corner radius is a sixth of the side, so the rounding keeps its shape at any size.
    painter.drawRoundedRect(badge, badge.width() / 6.0, badge.height() / 6.0);

    QFont font = painter.font();
    font.setBold(true);
    // The letter is 62% of the badge height, with a floor of 1 px: a 44 px badge gets a 27 px "Z".
    font.setPixelSize(std::max(1, static_cast<int>(badge.height() * 0.62)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text box loses 18% of its height at the bottom, lifting the "Z" clear of the trace.
    painter.drawText(badge.adjusted(0, 0, 0, -badge.height() * 0.18), Qt::AlignCenter,
                     QStringLiteral("Z"));

    const qreal x = badge.left() + badge.width() * 0.12;
    // The trace starts 12% in from the left and crosses 76% of the width in six equal steps: for a
    // width of 44, x = 5.28 and step ≈ 5.57, ending near 38.7.
    const qreal step = badge.width() * 0.76 / 6.0;
    const qreal base = badge.top() + badge.height() * 0.84;
    const qreal lift = badge.height() * 0.08;
    QPainterPath trace({x, base});
    // Qt's y axis points down, so -1 lifts a point above the base and 1 drops it below: the trace
    // rises, holds, falls and returns to the base.
    const qreal levels[] = {0, -1, -1, 1, 1, 0};
    for (int i = 0; i < 6; ++i) trace.lineTo(x + step * (i + 1), base + lift * levels[i]);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kTraceColour, std::max<qreal>(1.0, badge.height() / 22.0)));
    painter.drawPath(trace);
}

// The name right of the badge, as large as fits, underlined in the trace colour.
void PaintName(QPainter& painter, const QRectF& area) {
    const QString name = QStringLiteral("ZORVEK");
    QFont font = painter.font();
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    constexpr int kProbeSize = 100;
    font.setPixelSize(kProbeSize);
    // The name's width is measured at a 100 px probe size and scaled linearly; the floor of 1
    // keeps the division safe. A probe width of 500 and an area 300 wide give 100 × 300 × 0.96 /
    // 500 = 57.6 px.
    const qreal probeWidth = std::max<qreal>(1.0, QFontMetricsF(font).horizontalAdvance(name));
    const qreal fitting = kProbeSize * area.width() * 0.96 / probeWidth;
    // The fitted size is capped at half the area height, so a wide area cannot make the name too
    // tall.
    font.setPixelSize(std::max(1, static_cast<int>(std::min(area.height() * 0.5, fitting))));
    painter.setFont(font);
    painter.setPen(kBadgeColour);
    const QRectF text = area.adjusted(0, 0, 0, -area.height() * 0.14);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    // The underline sits at 84% of the area height, the same height as the trace base in the
    // badge, since both boxes share a top and a height.
    const qreal rule = area.top() + area.height() * 0.84;
    painter.setPen(QPen(kTraceColour, std::max<qreal>(1.0, area.height() / 22.0)));
    painter.drawLine(QPointF(area.left(), rule), QPointF(area.right(), rule));
}

}  // namespace

QPixmap PaintLogo(QSize size, qreal pixelRatio) {
    // The size is raised to at least 1×1, so the pixmap is never empty.
    const QSize logical = size.expandedTo({1, 1});
    // The pixmap is allocated in device pixels. Setting the ratio lets all painting below use
    // logical coordinates.
    QPixmap pixmap(logical * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal height = logical.height();
    // For a 50 px height, margin = 3, side = 44 and nameLeft = 3 + 44 + 11 = 58, leaving width −
    // 61 for the name.
    const qreal margin = std::max<qreal>(1.0, height * 0.06);
    const qreal side = height - 2 * margin;
    PaintBadge(painter, QRectF(margin, margin, side, side));
    const qreal nameLeft = margin + side + height * 0.22;
    PaintName(painter, QRectF(nameLeft, margin, logical.width() - nameLeft - margin, side));
    // Painting is ended before the pixmap is returned, so no active painter is still bound to it.
    painter.end();
    return pixmap;
}

}  // namespace console
