#include "ui/cell_edit.h"

#include <QAccessible>
#include <QCache>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QMetaMethod>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

#include "ui/byte_limit_validator.h"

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

// A text in a font, direction, pair of colours and pixel ratio; the text is shared, not copied.
struct ShownKey {
    QString text;
    quint64 look = 0;  // font and direction, ratio
    quint64 colours = 0;
    bool operator==(const ShownKey& other) const {
        return look == other.look && colours == other.colours && text == other.text;
    }
};

size_t qHash(const ShownKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.look, key.colours);
}

QCache<ShownKey, CellEdit::ShownText>& ShownTexts() {
    static QCache<ShownKey, CellEdit::ShownText> texts(kShownTextsKiB);
    return texts;
}

// A short number for each font and direction, so the key of a shown text stays short.
ushort FontId(const QString& fontKey) {
    static QHash<QString, ushort> ids;
    const auto known = ids.constFind(fontKey);
    if (known != ids.constEnd()) {
        return *known;
    }
    const auto id = static_cast<ushort>(ids.size() + 1);
    ids.insert(fontKey, id);
    return id;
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

// Events a line edit handles without looking at its text.
bool LeavesTheTextAlone(QEvent::Type type) {
    switch (type) {
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ToolTipChange:
        case QEvent::EnabledChange:
        case QEvent::ReadOnlyChange:
        case QEvent::PaletteChange:
        case QEvent::ZOrderChange:
            return true;
        default:
            return false;
    }
}

}  // namespace

CellEdit::CellEdit(QWidget* parent) : QLineEdit(parent) {}

void CellEdit::SetText(const QString& text) {
    // Whoever hears of a change may read the line edit's text then, so a heard change gives the
    // line edit its text first, as its own setText does.
    const bool heard = isSignalConnected(QMetaMethod::fromSignal(&QLineEdit::textChanged));
    const bool editNeedsIt = heard || hasFocus() || editPaints_ || hasSelectedText() ||
                             QAccessible::isActive() || (!pending_ && text == this->text());
    if (editNeedsIt) {
        SettleText();
        SetTextPastLimit(this, text);
        return;
    }
    if (pending_ && text == pendingText_) {
        return;
    }
    if (WiderThanItsField(text)) {
        // Which part of it shows depends on the line edit's cursor and scrolling.
        SettleText();
        SetTextPastLimit(this, text);
        return;
    }
    pendingText_ = text;
    pending_ = true;
    // Only where the old text was and where the new one goes: the rest of the cell stays.
    const QRect area = TextArea().intersected(panel_.contents);
    update(paintedTextKnown_ ? paintedText_.united(area) : rect());
}

void CellEdit::SettleText() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    const QSignalBlocker heardBefore(this);
    SetTextPastLimit(this, pendingText_);
    pendingText_.clear();
}

bool CellEdit::WiderThanItsField(const QString& text) {
    const QPalette& colours = palette();
    const QBrush& back = colours.base();
    if (back.style() != Qt::SolidPattern || !back.isOpaque()) {
        return false;  // painted by the line edit in any case
    }
    // Only the sizes count here: a paint on a device of another ratio draws the pictures anew.
    const qreal ratio = devicePixelRatioF();
    if (panel_.picture.isNull() || panel_.inputs.size != size()) {
        PreparePanel(ratio);  // otherwise the contents found at the last paint serve until the next
    }
    Show(text, colours.text().color().rgba(), back.color().rgba(), ratio);
    return shown_.width > panel_.contents.width() - 2 * kHorizontalMargin;
}

bool CellEdit::event(QEvent* event) {
    if (pending_ && !LeavesTheTextAlone(event->type())) {
        SettleText();
    }
    return QLineEdit::event(event);
}

bool CellEdit::PaintsItself() const {
    if (editPaints_ || hasFocus() || hasSelectedText() || echoMode() != QLineEdit::Normal ||
        !inputMask().isEmpty()) {
        return false;
    }
    return !Text().isEmpty() || placeholderText().isEmpty();
}

void CellEdit::Show(const QString& text, QRgb ink, QRgb back, qreal ratio) {
    if (shownValid_ && text == shownText_ && ink == shownInk_ && back == shownBack_ &&
        ratio == shownRatio_) {
        return;
    }
    if (fontId_ == 0) {
        fontId_ = FontId(font().key() + (layoutDirection() == Qt::RightToLeft ? u'R' : u'L'));
        fontAscent_ = fontMetrics().ascent();
    }
    const ShownKey key{text, (quint64{fontId_} << 32) | static_cast<quint32>(ratio * 100),
                       (quint64{ink} << 32) | back};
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

CellEdit::PanelInputs CellEdit::CurrentPanelInputs(qreal ratio) const {
    unsigned flags = 0;
    unsigned bit = 1;
    for (const bool set : {isEnabled(), isActiveWindow(), hasFocus(), underMouse(), isReadOnly(),
                           hasFrame(), layoutDirection() == Qt::RightToLeft}) {
        flags |= set ? bit : 0;
        bit <<= 1;
    }
    return {size(), palette().cacheKey(), style(), textMargins(), ratio, flags};
}

void CellEdit::PreparePanel(qreal ratio) {
    const PanelInputs inputs = CurrentPanelInputs(ratio);
    if (!panel_.picture.isNull() && panel_.inputs == inputs) {
        return;
    }
    panel_.inputs = inputs;
    QStyleOptionFrame option;
    initStyleOption(&option);
    panel_.contents = style()
                          ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                          .marginsRemoved(textMargins());
    panel_.picture = QImage(size() * inputs.ratio, QImage::Format_RGB32);
    panel_.picture.setDevicePixelRatio(inputs.ratio);
    panel_.picture.fill(option.palette.color(QPalette::Window));
    QPainter painter(&panel_.picture);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void CellEdit::paintEvent(QPaintEvent* event) {
    const QPalette& colours = palette();
    const QBrush& back = colours.base();
    // The picture of the text holds its background: only a plain one can be copied.
    const bool plainBack = back.style() == Qt::SolidPattern && back.isOpaque();
    if (!PaintsItself() || !plainBack) {
        SettleText();
        QLineEdit::paintEvent(event);
        editPlacedText_ = true;
        paintedTextKnown_ = false;
        return;
    }
    QPainter painter(this);
    // The pictures are drawn for the pixels of the device painted on: a screen of another ratio,
    // or a grab at another ratio, needs them drawn anew.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    PreparePanel(ratio);
    const QRect& contents = panel_.contents;
    const int room = contents.width() - 2 * kHorizontalMargin;
    Show(Text(), colours.text().color().rgba(), back.color().rgba(), ratio);
    if (shown_.width > room) {
        // Which part of a text wider than the field shows depends on the cursor.
        painter.end();
        SettleText();
        QLineEdit::paintEvent(event);
        editPlacedText_ = true;
        paintedTextKnown_ = false;
        return;
    }
    editPlacedText_ = false;

    const QRect area = TextArea().intersected(contents);
    // The picture of the text is opaque: where it covers all that is to be painted (a value
    // followed by one as wide), the panel beneath it need not be copied first.
    if (!area.contains(event->rect())) {
        painter.drawImage(0, 0, panel_.picture);
    }
    paintedText_ = area;
    paintedTextKnown_ = true;
    if (!shown_.picture.isNull()) {
        const QRect whole = TextArea();
        if (whole != area) {
            painter.setClipRect(contents);
        }
        painter.drawImage(whole.topLeft(), shown_.picture);
    }
}

QRect CellEdit::TextArea() const {
    if (shown_.picture.isNull()) {
        return {};
    }
    const QRect& contents = panel_.contents;
    const int room = contents.width() - 2 * kHorizontalMargin;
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
    const QPoint origin(contents.x() + kHorizontalMargin - scroll,
                        top - shown_.ascent + fontAscent_);
    return {origin + shown_.offset, shown_.picture.deviceIndependentSize().toSize()};
}

void CellEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        shownValid_ = false;
        fontId_ = 0;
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
