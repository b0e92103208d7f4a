#pragma once
// An edit that the program rewrites several times a second (a monitored value, its name, its
// label). While it has no focus it paints itself the cheap way: the style's panel, then its
// text copied from a picture drawn once for that text, font and colours and shared by every
// cell, where a plain line edit lays the text out again and draws it glyph by glyph on every
// paint. Colours are read from the palette at each paint, so a new colour shows at the next
// paint as on any edit. While it has the focus, or
// shows what the cheap way does not (a selection, a placeholder, a mask, a text wider than the
// field), the line edit paints itself, so editing looks and works as in any edit.

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPoint>
#include <QString>

namespace ui {

class CellEdit final : public QLineEdit {
    Q_OBJECT
  public:
    explicit CellEdit(QWidget* parent = nullptr);

    // A text drawn in a font and colours, ready to be copied into a cell.
    struct ShownText {
        QImage picture;  // the text on its background colour; null for a text without ink
        QPoint offset;   // of the picture from the point the text is drawn at
        int ascent = 0;  // of the line, rounded as the line edit rounds it
        int height = 0;  // of the text, at least the font's height
        int width = 0;   // the pixels the text takes, one more than its width as the edit counts
    };

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool PaintsItself() const;
    // Draws `text` in these colours, or finds it drawn before, when it differs from the last.
    void Show(const QString& text, QRgb ink, QRgb back);
    // The line edit keeps where its text lies from its own last paint and places the cursor of
    // a click by it; a cheap paint leaves that stale, so the line edit paints once, unseen.
    void LetTheEditPlaceItsText();

    QString shownText_;
    QRgb shownInk_ = 0;
    QRgb shownBack_ = 0;
    qreal shownRatio_ = 0;
    bool shownValid_ = false;
    QString fontKey_;  // the font and direction, in the key of the shared texts
    ShownText shown_;
    bool editPlacedText_ = false;
    bool editPaints_ = false;
};

}  // namespace ui
