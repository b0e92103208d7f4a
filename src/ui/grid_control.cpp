#include "ui/grid_control.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "ui/text.h"

namespace ui {
namespace {

constexpr int kTwipsPerInch = 1440;
// A column whose width the program never set.
constexpr int kDefaultColumnWidth = 100;
// Space between a row's text and the row's edges, and between a text and its cell's sides.
constexpr int kRowPadding = 4;
constexpr int kTextMargin = 3;
// Texts kept laid out; past this many (a long walk through the pages) the store starts again.
constexpr std::size_t kMaxCachedTexts = 4096;

Qt::Alignment ToQtAlignment(short alignment) {
    if (alignment < GridControl::kLeftTop || alignment > GridControl::kRightBottom) {
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
    static constexpr Qt::AlignmentFlag kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                        Qt::AlignRight};
    static constexpr Qt::AlignmentFlag kVertical[] = {Qt::AlignTop, Qt::AlignVCenter,
                                                      Qt::AlignBottom};
    return kHorizontal[alignment / 3] | kVertical[alignment % 3];
}

// Where a text of `size` stands in `cell` with `alignment`.
QPoint TextPosition(const QRect& cell, const QSizeF& size, Qt::Alignment alignment) {
    const QRect inner =
        cell.adjusted(kTextMargin, kRowPadding / 2, -kTextMargin - 1, -kRowPadding / 2 - 1);
    const int width = static_cast<int>(size.width() + 0.5);
    const int height = static_cast<int>(size.height() + 0.5);
    int x = inner.left();
    if (alignment & Qt::AlignHCenter) x = cell.left() + (cell.width() - 1 - width) / 2;
    if (alignment & Qt::AlignRight) x = inner.right() + 1 - width;
    int y = inner.top();
    if (alignment & Qt::AlignVCenter) y = cell.top() + (cell.height() - 1 - height) / 2;
    if (alignment & Qt::AlignBottom) y = inner.bottom() + 1 - height;
    return {x, y};
}

}  // namespace

GridControl::GridControl(int rows, int columns, int fixedRows, int fixedColumns, QWidget* parent)
    : QFrame(parent),
      rows_(std::max(rows, 0)),
      columns_(std::max(columns, 0)),
      fixedRows_(fixedRows),
      fixedColumns_(fixedColumns),
      cells_(static_cast<std::size_t>(rows_ * columns_)),
      columnWidths_(static_cast<std::size_t>(columns_), kDefaultColumnWidth),
      alignments_(static_cast<std::size_t>(columns_), Qt::AlignLeft | Qt::AlignVCenter),
      dirtyRows_(static_cast<std::size_t>(rows_)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel inside the frame is the grid's own: nothing beneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPalette& colours = palette();
    gridLine_ = colours.color(QPalette::Mid);
    const QBrush fixedBack = colours.button();
    const QColor fixedText = colours.color(QPalette::ButtonText);
    const QBrush dataBack = colours.base();
    const QColor dataText = colours.color(QPalette::Text);
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            Cell& cell = *At(row, column);
            const bool isData = IsDataCell(row, column);
            cell.back = isData ? dataBack : fixedBack;
            cell.fore = isData ? dataText : fixedText;
        }
    }
    rowHeight_ = fontMetrics().height() + kRowPadding;
    if (fixedRows < rows_ && fixedColumns < columns_) {
        currentRow_ = fixedRows;
        currentColumn_ = fixedColumns;
    }
}

// ---- Cells ------------------------------------------------------------------------------------

bool GridControl::IsDataCell(int row, int column) const {
    return row >= fixedRows_ && row < rows_ && column >= fixedColumns_ && column < columns_;
}

GridControl::Cell* GridControl::At(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    return &cells_[static_cast<std::size_t>(row * columns_ + column)];
}

const GridControl::Cell* GridControl::At(int row, int column) const {
    return const_cast<GridControl*>(this)->At(row, column);
}

GridControl::Cell* GridControl::CurrentCell() { return At(currentRow_, currentColumn_); }

long GridControl::GetRow() const { return currentRow_; }

void GridControl::SetRow(long row) {
    const int column = currentColumn_ >= 0 ? currentColumn_ : fixedColumns_;
    if (IsDataCell(static_cast<int>(row), column)) MakeCurrent(static_cast<int>(row), column);
}

long GridControl::GetCol() const { return currentColumn_; }

void GridControl::SetCol(long column) {
    const int row = currentRow_ >= 0 ? currentRow_ : fixedRows_;
    if (IsDataCell(row, static_cast<int>(column))) MakeCurrent(row, static_cast<int>(column));
}

// Only a focused grid marks its current cell, so only then does a move show.
void GridControl::MakeCurrent(int row, int column) {
    if (row == currentRow_ && column == currentColumn_) return;
    if (hasFocus()) Invalidate(currentRow_, currentColumn_);
    currentRow_ = row;
    currentColumn_ = column;
    if (hasFocus()) Invalidate(currentRow_, currentColumn_);
}

void GridControl::SetRedraw(bool redraw) {
    redraw_ = redraw;
    if (redraw_) FlushDirty();
}

void GridControl::SetCellBackColor(ColorRef colour) {
    Cell* cell = CurrentCell();
    if (cell == nullptr || ToColorRef(cell->back.color()) == colour) return;
    cell->back = QBrush(ToQColor(colour));
    Invalidate(currentRow_, currentColumn_);
}

void GridControl::SetCellForeColor(ColorRef colour) {
    Cell* cell = CurrentCell();
    if (cell == nullptr || ToColorRef(cell->fore) == colour) return;
    cell->fore = ToQColor(colour);
    Invalidate(currentRow_, currentColumn_);
}

ColorRef GridControl::CellBackColor(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr ? ToColorRef(cell->back.color()) : 0;
}

ColorRef GridControl::CellForeColor(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr ? ToColorRef(cell->fore) : 0;
}

void GridControl::SetColAlignment(long column, short alignment) {
    if (column < 0 || column >= columns_) return;
    alignments_[static_cast<std::size_t>(column)] = ToQtAlignment(alignment);
    update();
}

void GridControl::SetColWidth(long column, long twips) {
    if (column < 0 || column >= columns_ || twips < 0) return;
    columnWidths_[static_cast<std::size_t>(column)] =
        static_cast<int>(twips * logicalDpiX() / kTwipsPerInch);
    updateGeometry();
    update();
}

std::string GridControl::GetTextMatrix(long row, long column) const {
    const Cell* cell = At(static_cast<int>(row), static_cast<int>(column));
    return cell != nullptr ? cell->text : std::string();
}

void GridControl::SetTextMatrix(long row, long column, const std::string& text) {
    Cell* cell = At(static_cast<int>(row), static_cast<int>(column));
    // Most cells keep their text from one refresh to the next; an unchanged text costs nothing.
    if (cell == nullptr || cell->text == text) return;
    cell->text = text;
    cell->glyphs = Glyphs(text);
    Invalidate(static_cast<int>(row), static_cast<int>(column));
}

// ---- Laying out texts -------------------------------------------------------------------------

const QStaticText& GridControl::Glyphs(const std::string& text) {
    const auto known = glyphCache_.find(text);
    if (known != glyphCache_.end()) return known->second;
    if (glyphCache_.size() >= kMaxCachedTexts) glyphCache_.clear();
    QStaticText glyphs(ToQt(text));
    glyphs.setTextFormat(Qt::PlainText);
    glyphs.prepare(QTransform(), font());
    return glyphCache_.emplace(text, std::move(glyphs)).first->second;
}

// A new font lays every text out again and changes the rows' height.
void GridControl::LayOutAgain() {
    glyphCache_.clear();
    rowHeight_ = fontMetrics().height() + kRowPadding;
    for (Cell& cell : cells_) {
        if (!cell.text.empty()) cell.glyphs = Glyphs(cell.text);
    }
    updateGeometry();
    update();
}

void GridControl::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) LayOutAgain();
}

// ---- Geometry ---------------------------------------------------------------------------------

int GridControl::ColumnWidth(int column) const {
    return column >= 0 && column < columns_ ? columnWidths_[static_cast<std::size_t>(column)] : 0;
}

int GridControl::RowHeight() const { return rowHeight_; }

int GridControl::ColumnLeft(int column) const {
    int left = contentsRect().left();
    for (int c = 0; c < column; ++c) left += columnWidths_[static_cast<std::size_t>(c)];
    return left;
}

QRect GridControl::CellRect(int row, int column) const {
    if (At(row, column) == nullptr) return {};
    return QRect(ColumnLeft(column), contentsRect().top() + row * rowHeight_,
                 columnWidths_[static_cast<std::size_t>(column)], rowHeight_);
}

QSize GridControl::sizeHint() const {
    int width = 0;
    for (const int columnWidth : columnWidths_) width += columnWidth;
    const int frame = 2 * frameWidth();
    return {width + frame, rows_ * rowHeight_ + frame};
}

std::pair<int, int> GridControl::CellAt(const QPoint& point) const {
    const QRect contents = contentsRect();
    if (!contents.contains(point) || rowHeight_ <= 0) return {-1, -1};
    const int row = (point.y() - contents.top()) / rowHeight_;
    int left = contents.left();
    for (int column = 0; column < columns_; ++column) {
        left += columnWidths_[static_cast<std::size_t>(column)];
        if (point.x() < left) return row < rows_ ? std::pair{row, column} : std::pair{-1, -1};
    }
    return {-1, -1};
}

// ---- Painting ---------------------------------------------------------------------------------

void GridControl::Invalidate(int row, int column) {
    if (At(row, column) == nullptr) return;
    DirtySpan& span = dirtyRows_[static_cast<std::size_t>(row)];
    if (span.first > span.last) {
        span = {column, column};
    } else {
        span.first = std::min(span.first, column);
        span.last = std::max(span.last, column);
    }
    anyDirty_ = true;
    if (redraw_) FlushDirty();
}

// One update of every changed cell's rectangle: a row's changed cells make one band.
void GridControl::FlushDirty() {
    if (!anyDirty_) return;
    QRegion region;
    for (int row = 0; row < rows_; ++row) {
        DirtySpan& span = dirtyRows_[static_cast<std::size_t>(row)];
        if (span.first > span.last) continue;
        region += CellRect(row, span.first).united(CellRect(row, span.last));
        span = {};
    }
    anyDirty_ = false;
    update(region);
}

void GridControl::PaintCell(QPainter& painter, int row, int column, const QRect& rect) const {
    const Cell& cell = cells_[static_cast<std::size_t>(row * columns_ + column)];
    // Grid lines run along each cell's right and bottom edges.
    painter.fillRect(rect.adjusted(0, 0, -1, -1), cell.back);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), gridLine_);
    painter.fillRect(rect.left(), rect.bottom(), rect.width() - 1, 1, gridLine_);
    if (!cell.text.empty()) {
        if (painter.pen().color() != cell.fore) painter.setPen(cell.fore);
        painter.drawStaticText(
            TextPosition(rect, cell.glyphs.size(), alignments_[static_cast<std::size_t>(column)]),
            cell.glyphs);
    }
    if (row == currentRow_ && column == currentColumn_ && hasFocus()) {
        painter.save();
        painter.setPen(QPen(cell.fore, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
        painter.restore();
    }
}

void GridControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setFont(font());
    const QRect contents = contentsRect();
    const QRect cellsArea(contents.topLeft(),
                          sizeHint() - QSize(2 * frameWidth(), 2 * frameWidth()));
    for (const QRect& dirty : event->region()) {
        const QRect area = dirty & contents;
        if (area.isEmpty()) continue;
        const int firstRow = std::max(0, (area.top() - contents.top()) / rowHeight_);
        const int lastRow = std::min(rows_ - 1, (area.bottom() - contents.top()) / rowHeight_);
        int left = contents.left();
        for (int column = 0; column < columns_ && left <= area.right(); ++column) {
            const int width = columnWidths_[static_cast<std::size_t>(column)];
            if (left + width > area.left()) {
                for (int row = firstRow; row <= lastRow; ++row) {
                    PaintCell(painter, row, column,
                              QRect(left, contents.top() + row * rowHeight_, width, rowHeight_));
                }
            }
            left += width;
        }
    }
    // Beyond the last column and row the grid shows its base colour.
    const QRegion empty = QRegion(contents).subtracted(cellsArea) & event->region();
    for (const QRect& rect : empty) painter.fillRect(rect, palette().base());
    drawFrame(&painter);
}

void GridControl::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    Invalidate(currentRow_, currentColumn_);
}

void GridControl::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    Invalidate(currentRow_, currentColumn_);
}

// ---- The mouse --------------------------------------------------------------------------------

void GridControl::mousePressEvent(QMouseEvent* event) {
    const auto [row, column] = CellAt(event->position().toPoint());
    if (IsDataCell(row, column)) MakeCurrent(row, column);
    event->accept();
}

void GridControl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    const auto [row, column] = CellAt(event->position().toPoint());
    if (!IsDataCell(row, column)) return;
    MakeCurrent(row, column);
    emit CellDoubleClicked(row, column);
}

}  // namespace ui
