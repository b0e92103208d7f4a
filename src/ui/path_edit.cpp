#include "ui/path_edit.h"

#include <QFontMetrics>
#include <QMargins>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace ui {
namespace {

// Qt's line edit keeps this many pixels free on each side of its text.
constexpr int kLineEditTextMargin = 2;

// `path` cut to `room` pixels: the folders are cut in the middle so that the file name stays
// whole; only a file name wider than the room is cut itself.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int room) {
    if (metrics.horizontalAdvance(path) <= room) {
        return path;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash >= 0 ? path.mid(slash) : path;
    const int nameWidth = metrics.horizontalAdvance(name);
    const int folderRoom = room - nameWidth;
    if (slash <= 0 || folderRoom < metrics.horizontalAdvance(QChar(0x2026))) {
        return metrics.elidedText(path, Qt::ElideMiddle, room);
    }
    return metrics.elidedText(path.left(slash), Qt::ElideMiddle, folderRoom) + name;
}

}  // namespace

int LineEditTextRoom(const QLineEdit& edit) {
    // The frame option as the line edit lays out its text with it.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit.isReadOnly()) {
        option.state |= QStyle::State_ReadOnly;
    }
    option.features = QStyleOptionFrame::None;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
}

PathEdit::PathEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

void PathEdit::SetPath(const QString& path) {
    path_ = path;
    setToolTip(path);
    ShowPath();
}

void PathEdit::ShowPath() {
    setText(hasFocus() ? path_
                       : ElidePath(path_, fontMetrics(), std::max(LineEditTextRoom(*this), 0)));
    setCursorPosition(0);
}

void PathEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    ShowPath();
}

void PathEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    ShowPath();
}

void PathEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    ShowPath();
}

}  // namespace ui
