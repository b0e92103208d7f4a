#pragma once
// An edit that the program rewrites several times a second (a monitored value, its name, its
// label). While it has no focus it paints itself the cheap way: the style's panel, then the
// text laid out once per change and drawn as ready glyph runs, where a plain line edit lays
// the text out again and draws it line by line on every paint. While it has the focus, or
// shows what the cheap way does not (a selection, a placeholder, a mask, a text wider than the
// field), the line edit paints itself, so editing looks and works as in any edit.

#include <QGlyphRun>
#include <QLineEdit>
#include <QList>
#include <QString>

namespace ui {

class CellEdit final : public QLineEdit {
    Q_OBJECT
  public:
    explicit CellEdit(QWidget* parent = nullptr);

    // A text laid out in a font, ready to be drawn.
    struct LaidOutText {
        QList<QGlyphRun> glyphs;
        int ascent = 0;  // of the line, rounded as the line edit rounds it
        int height = 0;  // of the text, at least the font's height
        int width =
            0;  // the pixels the text takes, one more than its width as the line edit counts
    };

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool PaintsItself() const;
    // Lays out `text` when it differs from the text laid out last, or finds it laid out before.
    void LayOut(const QString& text);
    // The line edit keeps where its text lies from its own last paint and places the cursor of
    // a click by it; a cheap paint leaves that stale, so the line edit paints once, unseen.
    void LetTheEditPlaceItsText();

    QString laidOut_;
    bool layoutValid_ = false;
    QString layoutKey_;  // the font and direction, as the key of shared laid out texts
    LaidOutText laid_;
    bool editPlacedText_ = false;
    bool editPaints_ = false;
};

}  // namespace ui
