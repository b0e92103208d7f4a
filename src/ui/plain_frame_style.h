#pragma once
// The look of the application's style with one cheaper part: an edit without the
// focus gets a plain rectangle of its base colour and a one-pixel frame instead
// of the style's anti-aliased rounded panel. Rounded frames cost most of the repaint of a field;
// windows that refresh dozens of fields several times a second give them this
// style, and a field drawn so fills its whole rectangle (it may be marked opaque,
// so nothing beneath it is painted again).

#include <QColor>
#include <QProxyStyle>

namespace ui {

class PlainFrameStyle : public QProxyStyle {
    Q_OBJECT
  public:
    PlainFrameStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

  private:
    void DrawFrame(const QStyleOption& option, QPainter& painter) const;
    // The frame's colour follows the window colour of the palette; computed once per colour.
    const QColor& OutlineFor(const QColor& window) const;

    mutable QColor window_;
    mutable QColor outline_;
};

}  // namespace ui
