#include "ui/cell_edit.h"

#include <QCache>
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

// Texts laid out, shared by every cell: the same values come back again and again (a bit, a
// code's text, a counter's few last values), and a text is laid out again only when it has
// not been shown for a while.
constexpr int kLaidOutTexts = 2048;

QCache<QString, CellEdit::LaidOutText>& LaidOutTexts() {
    static QCache<QString, CellEdit::LaidOutText> texts(kLaidOutTexts);
    return texts;
}

// `text` laid out as the line edit lays out its own text.
CellEdit::LaidOutText LayOutLine(const QString& text, const QFont& font,
                                 Qt::LayoutDirection direction) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    CellEdit::LaidOutText laid;
    laid.glyphs = layout.glyphRuns();
    laid.ascent = qRound(line.ascent());
    laid.height = std::max(qRound(line.ascent() + line.descent()), QFontMetrics(font).height());
    laid.width = qRound(line.naturalTextWidth()) + 1;
    return laid;
}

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
    if (layoutKey_.isEmpty()) {
        layoutKey_ = font().key() + (layoutDirection() == Qt::RightToLeft ? u'R' : u'L');
    }
    const QString key = text + QChar(0) + layoutKey_;
    if (const LaidOutText* known = LaidOutTexts().object(key)) {
        laid_ = *known;
    } else {
        laid_ = LayOutLine(text, font(), layoutDirection());
        LaidOutTexts().insert(key, new LaidOutText(laid_));
    }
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
    if (laid_.width > room) {
        // Which part of a text wider than the field shows depends on the cursor.
        QLineEdit::paintEvent(event);
        editPlacedText_ = true;
        return;
    }
    editPlacedText_ = false;

    int top = contents.y() + (contents.height() - laid_.height + 1) / 2;
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if ((align & Qt::AlignTop) != 0) {
        top = contents.y() + kVerticalMargin;
    } else if ((align & Qt::AlignBottom) != 0) {
        top = contents.bottom() + 1 - laid_.height - kVerticalMargin;
    }
    int scroll = 0;
    if ((align & Qt::AlignRight) != 0) {
        scroll = laid_.width - room + 1;
    } else if ((align & Qt::AlignHCenter) != 0) {
        scroll = (laid_.width - room) / 2;
    }

    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setClipRect(contents);
    painter.setPen(palette().text().color());
    const QPointF origin(contents.x() + kHorizontalMargin - scroll,
                         top - laid_.ascent + fontMetrics().ascent());
    for (const QGlyphRun& run : laid_.glyphs) {
        painter.drawGlyphRun(origin, run);
    }
}

void CellEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        layoutValid_ = false;
        layoutKey_.clear();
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
