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

// Texts drawn, shared by every cell: the same values come back again and again (a bit, a
// code's text, a counter's last few values), and a text is drawn anew only when it has not
// been shown for a while. Costs are in KiB.
constexpr int kShownTextsKiB = 4096;

QCache<QString, CellEdit::ShownText>& ShownTexts() {
    static QCache<QString, CellEdit::ShownText> texts(kShownTextsKiB);
    return texts;
}

// `text` laid out as the line edit lays out its own text, and drawn on `back`.
CellEdit::ShownText Draw(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                         const QColor& ink, const QColor& back, qreal ratio) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    CellEdit::ShownText shown;
    shown.ascent = qRound(line.ascent());
    shown.height = std::max(qRound(line.ascent() + line.descent()), QFontMetrics(font).height());
    shown.width = qRound(line.naturalTextWidth()) + 1;

    const QList<QGlyphRun> glyphs = layout.glyphRuns();
    QRectF inked;
    for (const QGlyphRun& run : glyphs) {
        inked |= run.boundingRect();
    }
    if (inked.isEmpty()) {
        return shown;
    }
    // A pixel more on every side for the edges of the glyphs' antialiasing.
    const QRect area = inked.toAlignedRect().adjusted(-1, -1, 1, 1);
    shown.offset = area.topLeft();
    shown.picture = QImage(area.size() * ratio, QImage::Format_RGB32);
    shown.picture.setDevicePixelRatio(ratio);
    shown.picture.fill(back);
    QPainter painter(&shown.picture);
    painter.setPen(ink);
    for (const QGlyphRun& run : glyphs) {
        painter.drawGlyphRun(-shown.offset, run);
    }
    return shown;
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

void CellEdit::Show(const QString& text, QRgb ink, QRgb back) {
    const qreal ratio = devicePixelRatioF();
    if (shownValid_ && text == shownText_ && ink == shownInk_ && back == shownBack_ &&
        ratio == shownRatio_) {
        return;
    }
    if (fontKey_.isEmpty()) {
        fontKey_ = font().key() + (layoutDirection() == Qt::RightToLeft ? u'R' : u'L');
    }
    QString key = text;
    key += QChar(0);
    key += fontKey_;
    for (const quint32 part : {ink, back, static_cast<quint32>(ratio * 100)}) {
        key += QChar(static_cast<char16_t>(part >> 16));
        key += QChar(static_cast<char16_t>(part & 0xFFFFu));
    }
    if (const ShownText* known = ShownTexts().object(key)) {
        shown_ = *known;
    } else {
        shown_ = Draw(text, font(), layoutDirection(), QColor::fromRgba(ink),
                      QColor::fromRgba(back), ratio);
        ShownTexts().insert(key, new ShownText(shown_),
                            static_cast<qsizetype>(shown_.picture.sizeInBytes() / 1024 + 1));
    }
    shownText_ = text;
    shownInk_ = ink;
    shownBack_ = back;
    shownRatio_ = ratio;
    shownValid_ = true;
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
    const QPalette& colours = palette();
    const QBrush& back = colours.base();
    if (back.style() != Qt::SolidPattern || !back.isOpaque()) {
        // The picture of the text holds its background: only a plain one can be copied.
        QLineEdit::paintEvent(event);
        editPlacedText_ = true;
        return;
    }
    Show(text(), colours.text().color().rgba(), back.color().rgba());
    if (shown_.width > room) {
        // Which part of a text wider than the field shows depends on the cursor.
        QLineEdit::paintEvent(event);
        editPlacedText_ = true;
        return;
    }
    editPlacedText_ = false;

    int top = contents.y() + (contents.height() - shown_.height + 1) / 2;
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if ((align & Qt::AlignTop) != 0) {
        top = contents.y() + kVerticalMargin;
    } else if ((align & Qt::AlignBottom) != 0) {
        top = contents.bottom() + 1 - shown_.height - kVerticalMargin;
    }
    int scroll = 0;
    if ((align & Qt::AlignRight) != 0) {
        scroll = shown_.width - room + 1;
    } else if ((align & Qt::AlignHCenter) != 0) {
        scroll = (shown_.width - room) / 2;
    }

    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    if (!shown_.picture.isNull()) {
        const QPoint origin(contents.x() + kHorizontalMargin - scroll,
                            top - shown_.ascent + fontMetrics().ascent());
        painter.setClipRect(contents);
        painter.drawImage(origin + shown_.offset, shown_.picture);
    }
}

void CellEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        shownValid_ = false;
        fontKey_.clear();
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
