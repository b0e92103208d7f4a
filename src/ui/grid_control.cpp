/*
 * Draws a table of text cells that has fixed header rows and columns, plus a current data cell
 * moved by the mouse and the keys. Each cell has its own colours; each column has a width and an
 * alignment. Each cell keeps a pixmap of its look, fetched from a byte-limited cache keyed on
 * text, colours, width, alignment and device ratio. A setter that changes a cell drops its pixmap
 * and marks the cell dirty. Dirty cells collect per row as column spans; when redraw_ is set, they
 * go out at once as one update region, and otherwise they wait for SetRedraw(true). Text changes
 * collect into one rectangle that is reported to accessibility at the next flush.
 */
#include "ui/grid_control.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "ui/grid_accessible.h"
#include "ui/text.h"

namespace ui {
namespace {

// A twip is 1/1440 inch, so 1440 twips at 96 dpi give a column 96 pixels wide.
constexpr int kTwipsPerInch = 1440;
// A column whose width the program never set.
constexpr int kDefaultColumnWidth = 100;
// Space between a row's text and the row's edges, and between a text and its cell's sides.
constexpr int kRowPadding = 4;
constexpr int kTextMargin = 3;
// Bytes of cell pictures kept: the pictures of a few pages' texts in their colours. A long walk
// through the pages lets the pictures shown longest ago go.
constexpr qsizetype kPictureBytes = qsizetype{4} << 20;

// The code's quotient by 3 picks the horizontal flag and its remainder picks the vertical one: 4
// gives HCenter | VCenter, and 7 gives Right | VCenter. An out-of-range code gives left and
// vertically centred.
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

}  // namespace

// Negative row and column counts become 0; the fixed counts are stored as given.
GridControl::GridControl(int rows, int columns, int fixedRows, int fixedColumns, QWidget* parent)
    : QFrame(parent),
      rows_(std::max(rows, 0)),
      columns_(std::max(columns, 0)),
      fixedRows_(fixedRows),
      fixedColumns_(fixedColumns),
      cells_(static_cast<std::size_t>(rows_ * columns_)),
      columnWidths_(static_cast<std::size_t>(columns_), kDefaultColumnWidth),
      alignments_(static_cast<std::size_t>(columns_), Qt::AlignLeft | Qt::AlignVCenter),
      dirtyRows_(static_cast<std::size_t>(rows_)),
      pictures_(kPictureBytes) {
    // The accessibility factory must exist before a screen reader queries this widget.
    InstallGridAccessibility();
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel inside the frame is the grid's own: nothing beneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPalette& colours = palette();
    gridLine_ = colours.color(QPalette::Mid);
    const ColorRef fixedBack = ToColorRef(colours.color(QPalette::Button));
    const ColorRef fixedText = ToColorRef(colours.color(QPalette::ButtonText));
    const ColorRef dataBack = ToColorRef(colours.color(QPalette::Base));
    const ColorRef dataText = ToColorRef(colours.color(QPalette::Text));
    // Cells get the palette's button colours when fixed and its base colours when they hold data;
    // later palette changes do not recolour them.
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            Cell& cell = *At(row, column);
            const bool isData = IsDataCell(row, column);
            cell.back = isData ? dataBack : fixedBack;
            cell.fore = isData ? dataText : fixedText;
        }
    }
    rowHeight_ = fontMetrics().height() + kRowPadding;
    // The first data cell becomes current only if one exists; otherwise the current cell keeps its
    // initial value, which the keys treat as none when negative.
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
    // Row-major storage. A null return for out-of-range coordinates is the bounds check every
    // caller relies on.
    return &cells_[static_cast<std::size_t>(row * columns_ + column)];
}

const GridControl::Cell* GridControl::At(int row, int column) const {
    return const_cast<GridControl*>(this)->At(row, column);
}

GridControl::Cell* GridControl::CurrentCell() { return At(currentRow_, currentColumn_); }

long GridControl::GetRow() const { return currentRow_; }

void GridControl::SetRow(long row) {
    // Keeps the current column, or uses the first data column when there is none. A row that is
    // not a data row is ignored. SetCol mirrors this.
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
    // Both the old and the new cell are repainted, so the focus mark leaves the old cell.
    if (hasFocus()) Invalidate(currentRow_, currentColumn_);
    currentRow_ = row;
    currentColumn_ = column;
    if (hasFocus()) Invalidate(currentRow_, currentColumn_);
}

void GridControl::SetRedraw(bool redraw) {
    redraw_ = redraw;
    // Turning redraw back on flushes everything gathered while it was off.
    if (redraw_) FlushDirty();
}

void GridControl::SetCellBackColor(ColorRef colour) {
    Cell* cell = CurrentCell();
    // Acts on the current cell only. An equal colour changes nothing; a new one drops the pixmap
    // so the next paint fetches one for the new look.
    if (cell == nullptr || cell->back == colour) return;
    cell->back = colour;
    cell->picture = QPixmap();
    Invalidate(currentRow_, currentColumn_);
}

void GridControl::SetCellForeColor(ColorRef colour) {
    Cell* cell = CurrentCell();
    if (cell == nullptr || cell->fore == colour) return;
    cell->fore = colour;
    cell->picture = QPixmap();
    Invalidate(currentRow_, currentColumn_);
}

ColorRef GridControl::CellBackColor(int row, int column) const {
    const Cell* cell = At(row, column);
    // Out-of-range cells read as colour 0.
    return cell != nullptr ? cell->back : 0;
}

ColorRef GridControl::CellForeColor(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr ? cell->fore : 0;
}

void GridControl::SetColAlignment(long column, short alignment) {
    if (column < 0 || column >= columns_) return;
    alignments_[static_cast<std::size_t>(column)] = ToQtAlignment(alignment);
    // The alignment is part of every pixmap in the column.
    ForgetColumnPictures(static_cast<int>(column));
    update();
}

void GridControl::SetColWidth(long column, long twips) {
    if (column < 0 || column >= columns_ || twips < 0) return;
    // The conversion truncates toward zero; negative widths are rejected above.
    columnWidths_[static_cast<std::size_t>(column)] =
        static_cast<int>(twips * logicalDpiX() / kTwipsPerInch);
    ForgetColumnPictures(static_cast<int>(column));
    // sizeHint sums the column widths, so layouts must ask again.
    updateGeometry();
    update();
}

void GridControl::FitColWidth(long column, const std::string& text) {
    if (column < 0 || column >= columns_) return;
    // The text's margins on both sides and the grid line at the cell's right edge.
    const int needed = fontMetrics().horizontalAdvance(ToQt(text)) + 2 * kTextMargin + 1;
    int& width = columnWidths_[static_cast<std::size_t>(column)];
    // Only widens: a column already wide enough is left as it is.
    if (width >= needed) return;
    width = needed;
    ForgetColumnPictures(static_cast<int>(column));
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
    cell->picture = QPixmap();
    // The note comes before Invalidate, because Invalidate may flush and report at once; this
    // change then goes out in the same report.
    NoteTextChange(static_cast<int>(row), static_cast<int>(column));
    Invalidate(static_cast<int>(row), static_cast<int>(column));
}

// ---- Cell pictures ----------------------------------------------------------------------------

size_t qHash(const GridControl::Look& look, size_t seed) {
    // Hashes every field that Draw uses, so two cells with the same look share one pixmap.
    return qHashMulti(seed, QByteArrayView(look.text.data(), qsizetype(look.text.size())),
                      look.back, look.fore, look.width, look.alignment.toInt(), look.ratio);
}

QPixmap GridControl::Picture(const Look& look) {
    // QPixmap is implicitly shared, so returning a copy of a cached pixmap does not copy its
    // pixels.
    if (const QPixmap* known = pictures_.object(look)) return *known;
    auto* picture = new QPixmap(Draw(look));
    // The copy is taken before insert, because the cache owns the pointer from then on and may
    // delete it straight away when it costs more than the limit.
    const QPixmap drawn = *picture;
    const QSize pixels = drawn.size();
    // A 100 × 20 pixmap at depth 32 costs 100 × 20 × 32 / 8 = 8000 bytes.
    pictures_.insert(look, picture,
                     qsizetype{pixels.width()} * pixels.height() * drawn.depth() / 8);
    return drawn;
}

std::size_t GridControl::PictureBytes() const {
    return static_cast<std::size_t>(pictures_.totalCost());
}

// The cell's background, its text, and the grid lines along its right and bottom edges.
QPixmap GridControl::Draw(const Look& look) const {
    const qreal ratio = look.ratio;
    // At ratio 2, a cell 100 wide and 20 high becomes a 200 × 40 pixmap. With the ratio set, the
    // painter still works in logical pixels.
    QPixmap picture(QSize(look.width, rowHeight_) * ratio);
    picture.setDevicePixelRatio(ratio);
    const QRect cell(0, 0, look.width, rowHeight_);
    QPainter painter(&picture);
    painter.fillRect(cell, ToQColor(look.back));
    // The right line sits on column width − 1; the bottom line stops one pixel short, so the
    // corner is drawn once.
    painter.fillRect(cell.right(), 0, 1, rowHeight_, gridLine_);
    painter.fillRect(0, cell.bottom(), look.width - 1, 1, gridLine_);
    if (!look.text.empty()) {
        painter.setFont(font());
        painter.setPen(ToQColor(look.fore));
        // The text stays 3 pixels from each side and 2 from the top and bottom, plus one more
        // pixel on the right and bottom that the grid lines take.
        const QRect inner =
            cell.adjusted(kTextMargin, kRowPadding / 2, -kTextMargin - 1, -kRowPadding / 2 - 1);
        painter.drawText(inner, static_cast<int>(look.alignment) | Qt::TextSingleLine,
                         ToQt(look.text));
    }
    return picture;
}

void GridControl::ForgetPictures() {
    // Each cell holds its own copy, so clearing the cache alone would leave old pixmaps on screen.
    pictures_.clear();
    for (Cell& cell : cells_) cell.picture = QPixmap();
}

void GridControl::ForgetColumnPictures(int column) {
    // Only the cells are cleared; cache entries for the old look stay until the cache's cost limit
    // evicts them.
    for (int row = 0; row < rows_; ++row) At(row, column)->picture = QPixmap();
}

// A new font, or a screen of another resolution, changes every picture and the rows' height.
void GridControl::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A style change can alter the font metrics as well.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        rowHeight_ = fontMetrics().height() + kRowPadding;
        ForgetPictures();
        updateGeometry();
        update();
    }
}

// ---- Geometry ---------------------------------------------------------------------------------

int GridControl::ColumnWidth(int column) const {
    return column >= 0 && column < columns_ ? columnWidths_[static_cast<std::size_t>(column)] : 0;
}

int GridControl::RowHeight() const { return rowHeight_; }

int GridControl::ColumnLeft(int column) const {
    // Sum of the widths left of the column, starting from the inside of the frame.
    int left = contentsRect().left();
    for (int c = 0; c < column; ++c) left += columnWidths_[static_cast<std::size_t>(c)];
    return left;
}

QRect GridControl::CellRect(int row, int column) const {
    if (At(row, column) == nullptr) return {};
    // Rows are stacked from the top of the contents with no scrolling offset.
    return QRect(ColumnLeft(column), contentsRect().top() + row * rowHeight_,
                 columnWidths_[static_cast<std::size_t>(column)], rowHeight_);
}

QSize GridControl::sizeHint() const {
    int width = 0;
    for (const int columnWidth : columnWidths_) width += columnWidth;
    // The frame adds its width on both sides.
    const int frame = 2 * frameWidth();
    return {width + frame, rows_ * rowHeight_ + frame};
}

std::pair<int, int> GridControl::CellAt(const QPoint& point) const {
    const QRect contents = contentsRect();
    if (!contents.contains(point) || rowHeight_ <= 0) return {-1, -1};
    // With a row height of 20 and y 45 below the contents top, the row is 2. A point below the
    // last row or right of the last column gives -1, -1.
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
    // A span whose first lies past its last holds nothing. Otherwise it widens to cover the
    // column: marking columns 2 and then 5 gives a span of 2 to 5, so columns 3 and 4 repaint too.
    if (span.first > span.last) {
        span = {column, column};
    } else {
        span.first = std::min(span.first, column);
        span.last = std::max(span.last, column);
    }
    // Lets FlushDirty skip the walk over the rows when nothing is marked.
    anyDirty_ = true;
    if (redraw_) FlushDirty();
}

// Screen readers hear of changed texts once per update, as one range: a refresh changes hundreds
// of cells at a time. Nobody listening, nothing is noted.
void GridControl::NoteTextChange(int row, int column) {
    // The rectangle only grows: changes at row 1, column 2 and at row 4, column 3 give rows 1–4
    // and columns 2–3.
    if (QAccessible::isActive()) changedTexts_ |= QRect(column, row, 1, 1);
}

void GridControl::ReportTextChanges() {
    if (changedTexts_.isEmpty()) return;
    const QRect changed = changedTexts_;
    // Cleared before the activity check, so notes gathered while a listener was active are dropped
    // if it has gone since.
    changedTexts_ = QRect();
    if (!QAccessible::isActive()) return;
    // In the table's rows and columns; a header's change counts for the first row or column.
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
    // With 1 fixed row, changed rows 0 to 3 become table rows 0 to 2; header row 0 clamps to 0.
    event.setFirstRow(std::max(changed.top() - fixedRows_, 0));
    event.setLastRow(std::max(changed.bottom() - fixedRows_, 0));
    event.setFirstColumn(std::max(changed.left() - fixedColumns_, 0));
    event.setLastColumn(std::max(changed.right() - fixedColumns_, 0));
    QAccessible::updateAccessibility(&event);
}

// One update of every changed cell's rectangle: a row's changed cells make one band.
void GridControl::FlushDirty() {
    // Texts are reported even when no cell is dirty.
    ReportTextChanges();
    if (!anyDirty_) return;
    QRegion region;
    for (int row = 0; row < rows_; ++row) {
        DirtySpan& span = dirtyRows_[static_cast<std::size_t>(row)];
        if (span.first > span.last) continue;
        // Uniting the first and the last cell gives the band between them.
        region += CellRect(row, span.first).united(CellRect(row, span.last));
        span = {};
    }
    anyDirty_ = false;
    update(region);
}

void GridControl::PaintCell(QPainter& painter, int row, int column, const QRect& rect,
                            qreal ratio) {
    Cell& cell = *At(row, column);
    // A pixmap is fetched only when the cell has none, or has one drawn for another ratio;
    // otherwise the cell's own copy is drawn with no cache lookup.
    if (cell.picture.isNull() || cell.picture.devicePixelRatio() != ratio) {
        cell.picture = Picture({cell.text, cell.back, cell.fore, rect.width(),
                                alignments_[static_cast<std::size_t>(column)], ratio});
    }
    painter.drawPixmap(rect.topLeft(), cell.picture);
    // A focused grid marks its current cell.
    if (row == currentRow_ && column == currentColumn_ && hasFocus()) {
        painter.save();
        painter.setPen(QPen(ToQColor(cell.fore), 1, Qt::DotLine));
        // A dotted rectangle inset by one pixel, inside the cell's grid lines, in the cell's text
        // colour.
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
        painter.restore();
    }
}

void GridControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The pictures are drawn for the pixels of the device painted on: a screen of another
    // ratio, or a grab at another ratio, needs them drawn anew.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    const QRect contents = contentsRect();
    // The cells' own area: the sum of the column widths by rows × row height, from the contents'
    // top left.
    const QRect cellsArea(contents.topLeft(),
                          sizeHint() - QSize(2 * frameWidth(), 2 * frameWidth()));
    for (const QRect& dirty : event->region()) {
        const QRect area = dirty & contents;
        if (area.isEmpty()) continue;
        // Only rows the exposed rectangle touches are painted, clamped to the last row.
        const int firstRow = std::max(0, (area.top() - contents.top()) / rowHeight_);
        const int lastRow = std::min(rows_ - 1, (area.bottom() - contents.top()) / rowHeight_);
        int left = contents.left();
        // Columns ending left of the area are skipped, and the walk stops once a column starts
        // past the area's right edge.
        for (int column = 0; column < columns_ && left <= area.right(); ++column) {
            const int width = columnWidths_[static_cast<std::size_t>(column)];
            if (left + width > area.left()) {
                for (int row = firstRow; row <= lastRow; ++row) {
                    PaintCell(painter, row, column,
                              QRect(left, contents.top() + row * rowHeight_, width, rowHeight_),
                              ratio);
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
    // Repaints the current cell so its focus mark appears; on focus out the same call removes it.
    Invalidate(currentRow_, currentColumn_);
}

void GridControl::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    Invalidate(currentRow_, currentColumn_);
}

// ---- The mouse --------------------------------------------------------------------------------

void GridControl::mousePressEvent(QMouseEvent* event) {
    const auto [row, column] = CellAt(event->position().toPoint());
    // Clicks on headers or outside the cells move nothing, but the event is still accepted.
    if (IsDataCell(row, column)) MoveCurrentTo(row, column);
    event->accept();
}

void GridControl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    const auto [row, column] = CellAt(event->position().toPoint());
    if (!IsDataCell(row, column)) return;
    MoveCurrentTo(row, column);
    // The double-clicked cell becomes current before the signal, so handlers can read it with
    // GetRow and GetCol.
    emit CellDoubleClicked(row, column);
}

void GridControl::MoveCurrentTo(int row, int column) {
    const bool moved = row != currentRow_ || column != currentColumn_;
    MakeCurrent(row, column);
    // Accessibility hears of focus only for a real move while the grid has focus.
    if (!moved || !hasFocus() || !QAccessible::isActive()) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // Row-major index, matching the child order of the grid's accessible table.
    focus.setChild(row * columns_ + column);
    QAccessible::updateAccessibility(&focus);
}

// ---- The keyboard -----------------------------------------------------------------------------

int GridControl::PageRows() const {
    // A view 200 pixels high with 20-pixel rows shows 10 rows; with 1 fixed row a page is 9. A
    // page is never less than 1.
    const int shown = rowHeight_ > 0 ? contentsRect().height() / rowHeight_ : 0;
    return std::max(shown - fixedRows_, 1);
}

// The keys move the current cell as in any table, and stop at the data cells' edges; they pick
// nothing (only a double click does).
void GridControl::keyPressEvent(QKeyEvent* event) {
    // With no current cell the keys go to QFrame.
    if (currentRow_ < 0 || currentColumn_ < 0) {
        QFrame::keyPressEvent(event);
        return;
    }
    // Control goes with Home and End only: to the first and the last data cell.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool control = modifiers == Qt::ControlModifier;
    const bool homeOrEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    // Any other modifier combination is passed on unhandled.
    if (modifiers != Qt::NoModifier && !(control && homeOrEnd)) {
        QFrame::keyPressEvent(event);
        return;
    }
    const int firstRow = fixedRows_;
    const int lastRow = rows_ - 1;
    const int firstColumn = fixedColumns_;
    const int lastColumn = columns_ - 1;
    int row = currentRow_;
    int column = currentColumn_;
    switch (event->key()) {
        case Qt::Key_Up:
            --row;
            break;
        case Qt::Key_Down:
            ++row;
            break;
        case Qt::Key_Left:
            --column;
            break;
        case Qt::Key_Right:
            ++column;
            break;
        case Qt::Key_PageUp:
            row -= PageRows();
            break;
        case Qt::Key_PageDown:
            row += PageRows();
            break;
        case Qt::Key_Home:
            column = firstColumn;
            if (control) row = firstRow;
            break;
        case Qt::Key_End:
            column = lastColumn;
            if (control) row = lastRow;
            break;
        default:
            QFrame::keyPressEvent(event);
            return;
    }
    // Clamping keeps the move inside the data cells: in 100 rows, PageDown by 9 from row 95
    // reaches 104, which clamps to 99.
    MoveCurrentTo(std::clamp(row, firstRow, lastRow), std::clamp(column, firstColumn, lastColumn));
    event->accept();
}

}  // namespace ui
