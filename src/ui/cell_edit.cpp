#include "ui/cell_edit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace ui {
namespace {

// Qt's line edit keeps this many pixels free left and right of its text, and this many above
// or below it when it is aligned to the top or the bottom.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

}  // namespace

CellEdit::CellEdit(QWidget* parent) : QLineEdit(parent) {}

bool CellEdit::PaintsItself() const {
    if (editPaints_ || hasFocus() || hasSelectedText() || echoMode() != QLineEdit::Normal ||
        !inputMask().isEmpty()) {
        return false;
    }
    return !text().isEmpty() || placeholderText().isEmpty();
}

void CellEdit::LayOut(const QString& text) {
    if (layoutValid_ && text == laidOut_) {
        return;
    }
    // Laid out as the line edit lays out its own text.
    QTextLayout layout(text, font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    glyphs_ = layout.glyphRuns();
    ascent_ = qRound(line.ascent());
    height_ = std::max(qRound(line.ascent() + line.descent()), fontMetrics().height());
    width_ = qRound(line.naturalTextWidth()) + 1;
    laidOut_ = text;
    layoutValid_ = true;
}

void CellEdit::paintEvent(QPaintEvent* event) {
    if (!PaintsItself()) {
        QLineEdit::paintEvent(event);
        editPlacedText_ = true;
        return;
    }
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                               .marginsRemoved(textMargins());
    const int room = contents.width() - 2 * kHorizontalMargin;
    LayOut(text());
    if (width_ > room) {
        // Which part of a text wider than the field shows depends on the cursor.
        QLineEdit::paintEvent(event);
        editPlacedText_ = true;
        return;
    }
    editPlacedText_ = false;

    int top = contents.y() + (contents.height() - height_ + 1) / 2;
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if ((align & Qt::AlignTop) != 0) {
        top = contents.y() + kVerticalMargin;
    } else if ((align & Qt::AlignBottom) != 0) {
        top = contents.bottom() + 1 - height_ - kVerticalMargin;
    }
    int scroll = 0;
    if ((align & Qt::AlignRight) != 0) {
        scroll = width_ - room + 1;
    } else if ((align & Qt::AlignHCenter) != 0) {
        scroll = (width_ - room) / 2;
    }

    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setClipRect(contents);
    painter.setPen(palette().text().color());
    const QPointF origin(contents.x() + kHorizontalMargin - scroll,
                         top - ascent_ + fontMetrics().ascent());
    for (const QGlyphRun& run : glyphs_) {
        painter.drawGlyphRun(origin, run);
    }
}

void CellEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        layoutValid_ = false;
    }
    QLineEdit::changeEvent(event);
}

void CellEdit::LetTheEditPlaceItsText() {
    if (editPlacedText_) {
        return;
    }
    QImage unseen(size(), QImage::Format_ARGB32_Premultiplied);
    editPaints_ = true;
    render(&unseen);
    editPaints_ = false;
}

void CellEdit::mousePressEvent(QMouseEvent* event) {
    LetTheEditPlaceItsText();
    QLineEdit::mousePressEvent(event);
}

}  // namespace ui
