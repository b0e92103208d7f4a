#pragma once
// An edit that the program rewrites several times a second (a monitored value, its name, its
// label). While it has no focus it paints itself the cheap way: the style's panel, then its
// text copied from a picture drawn once for that text, font and colours and shared by every
// cell, where a plain line edit lays the text out again and draws it glyph by glyph on every
// paint. Colours are read from the palette at each paint, so a new colour shows at the next
// paint as on any edit. While it has the focus, or
// shows what the cheap way does not (a selection, a placeholder, a mask, a text wider than the
// field), the line edit paints itself, so editing looks and works as in any edit.
//
// A text set without the focus is kept beside the line edit, which lays every text it is given
// out again: it takes the text only when something needs its own copy (any event but a paint,
// the focus, a limit, a text wider than the field, an assistive technology listening, anyone
// hearing of its changes, who may read the line edit's text then).

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStyle>

namespace ui {

class CellEdit final : public QLineEdit {
    Q_OBJECT
  public:
    explicit CellEdit(QWidget* parent = nullptr);

    // Shows `text`; receivers of textChanged hear of it at once, as from setText, and find it in
    // the line edit then.
    void SetText(const QString& text);
    // The text shown: the one set last, also while the line edit has not taken it yet.
    QString Text() const { return pending_ ? pendingText_ : text(); }
    // Hands a text set without the focus to the line edit, with no second textChanged.
    void SettleText();

    // A text drawn in a font and colours, ready to be copied into a cell.
    struct ShownText {
        QImage picture;  // the text on its background colour; null for a text without ink
        QPoint offset;   // of the picture from the point the text is drawn at
        int ascent = 0;  // of the line, rounded as the line edit rounds it
        int height = 0;  // of the text, at least the font's height
        int width = 0;   // the pixels the text takes, one more than its width as the edit counts
    };

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool PaintsItself() const;
    bool WiderThanItsField(const QString& text);
    // Where the picture of the shown text goes, before it is clipped to the contents.
    QRect TextArea() const;
    // Draws the style's panel for this size, state, palette, style and pixel ratio, or keeps the
    // one drawn.
    void PreparePanel(qreal ratio);
    // Draws `text` in these colours at this pixel ratio, or finds it drawn before, when it
    // differs from the last.
    void Show(const QString& text, QRgb ink, QRgb back, qreal ratio);
    // The line edit keeps where its text lies from its own last paint and places the cursor of
    // a click by it; a cheap paint leaves that stale, so the line edit paints once, unseen.
    void LetTheEditPlaceItsText();

    QString shownText_;
    QRgb shownInk_ = 0;
    QRgb shownBack_ = 0;
    qreal shownRatio_ = 0;
    bool shownValid_ = false;
    int fontAscent_ = 0;
    ushort fontId_ = 0;  // the font and direction, in the key of the shared texts; 0: not known
    ShownText shown_;
    bool editPlacedText_ = false;
    bool editPaints_ = false;

    // Where the last paint put its text (clipped to the contents); not known after a paint by
    // the line edit, whose text can lie anywhere in the cell.
    QRect paintedText_;
    bool paintedTextKnown_ = false;
    QString pendingText_;
    bool pending_ = false;

    // What the style's panel is drawn from: a panel drawn from the same is the same.
    struct PanelInputs {
        QSize size;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        QMargins margins;
        qreal ratio = 0;
        // Enabled, active window, focus, mouse over, read only, frame, right to left.
        unsigned flags = 0;
        bool operator==(const PanelInputs&) const = default;
    };
    PanelInputs CurrentPanelInputs(qreal ratio) const;
    struct Panel {
        QImage picture;
        QRect contents;  // where the text goes
        PanelInputs inputs;
    };
    Panel panel_;
};

}  // namespace ui
