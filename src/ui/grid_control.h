#pragma once
// A grid of text cells addressed by row and column, with fixed header rows and
// columns: the program sets the current cell (Row, Col) and colours it, sets
// column alignments and widths and cell texts (the text matrix), and suspends
// redrawing around bulk updates. A double click on a cell outside the fixed
// rows and columns first makes it the current cell, then reports it, so a
// handler that reads Row and Col finds the clicked cell. Clicks on fixed cells
// change nothing and report nothing.
//
// The grid paints itself: it is refreshed several times a second with hundreds
// of changed cells, so each cell's look (its text in its colours, at its
// column's width and alignment) is drawn once into a picture and kept, since the
// same few hundred texts come back all the time; painting a cell copies its
// picture. A change repaints only the rectangles of the cells it touched, in one
// update when redrawing resumes.
//
// Like any table, it moves its current cell from the keyboard (arrows, Home/End,
// Page Up/Down) as a single click does, and shows itself to screen readers as a
// table of its data cells, whose fixed row and column are the headers.

#include <QCache>
#include <QFrame>
#include <QPixmap>
#include <string>
#include <vector>

#include "ui/color.h"

namespace ui {

class GridControl : public QFrame {
    Q_OBJECT
  public:
    // Column alignments: horizontal (left, centre, right) x 3 + vertical (top, centre, bottom),
    // and "general" (text left, centred vertically).
    enum Alignment : short {
        kLeftTop = 0,
        kLeftCenter = 1,
        kLeftBottom = 2,
        kCenterTop = 3,
        kCenterCenter = 4,
        kCenterBottom = 5,
        kRightTop = 6,
        kRightCenter = 7,
        kRightBottom = 8,
        kGeneral = 9,
    };

    GridControl(int rows, int columns, int fixedRows, int fixedColumns, QWidget* parent = nullptr);

    // The current cell (-1 when there is none). Setting a row or column outside the grid, or
    // in the fixed part, does nothing.
    long GetRow() const;
    void SetRow(long row);
    long GetCol() const;
    void SetCol(long column);

    // False suspends repainting until true, which repaints once what changed meanwhile.
    void SetRedraw(bool redraw);
    // Colours of the current cell (0x00BBGGRR).
    void SetCellBackColor(ColorRef colour);
    void SetCellForeColor(ColorRef colour);
    ColorRef CellBackColor(int row, int column) const;
    ColorRef CellForeColor(int row, int column) const;

    // Alignment of every cell of a column (see Alignment).
    void SetColAlignment(long column, short alignment);
    // Width of a column in twips (1/1440 inch), converted with the screen's resolution.
    void SetColWidth(long column, long twips);
    // Widens a column, if need be, so that `text` (CP932) shows whole in its cells.
    void FitColWidth(long column, const std::string& text);

    // Cell texts (CP932); empty for a cell outside the grid.
    std::string GetTextMatrix(long row, long column) const;
    void SetTextMatrix(long row, long column, const std::string& text);

    // Geometry in pixels, inside the frame's contents: a column's width, the height of every
    // row, a cell's rectangle (empty outside the grid), and the size that shows every cell
    // with the frame around it.
    int ColumnWidth(int column) const;
    int RowHeight() const;
    QRect CellRect(int row, int column) const;
    QSize sizeHint() const override;
    // The cell under a point of the widget ({-1, -1} outside every cell).
    std::pair<int, int> CellAt(const QPoint& point) const;

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int FixedRows() const { return fixedRows_; }
    int FixedColumns() const { return fixedColumns_; }
    bool IsDataCell(int row, int column) const;

    // The bytes the kept cell pictures take (the store is bounded by them).
    std::size_t PictureBytes() const;

  signals:
    // A double click on (row, column), which is the current cell by then.
    void CellDoubleClicked(int row, int column);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Cell {
        std::string text;  // CP932
        ColorRef back = 0;
        ColorRef fore = 0;
        QPixmap picture;  // null until the cell is painted in its present look
    };
    // What a cell's picture shows, and the pixel ratio of the device it is drawn for.
    struct Look {
        std::string text;
        ColorRef back;
        ColorRef fore;
        int width;
        Qt::Alignment alignment;
        qreal ratio;
        bool operator==(const Look&) const = default;
    };
    friend size_t qHash(const Look& look, size_t seed);
    // A row's changed columns, first to last (first > last: none).
    struct DirtySpan {
        int first = 0;
        int last = -1;
    };

    Cell* At(int row, int column);
    const Cell* At(int row, int column) const;
    Cell* CurrentCell();
    void MakeCurrent(int row, int column);
    // A move the user made (a click, a key): a screen reader hears of the new current cell.
    void MoveCurrentTo(int row, int column);
    // The data rows a page key moves by: those the grid shows whole, at least one.
    int PageRows() const;

    // The picture of a look, drawn once and kept for the next cell that looks the same.
    QPixmap Picture(const Look& look);
    QPixmap Draw(const Look& look) const;
    void ForgetPictures();
    void ForgetColumnPictures(int column);

    void Invalidate(int row, int column);
    void FlushDirty();
    // Texts changed since screen readers last heard of it, in grid rows and columns.
    void NoteTextChange(int row, int column);
    void ReportTextChanges();
    int ColumnLeft(int column) const;
    void PaintCell(QPainter& painter, int row, int column, const QRect& rect, qreal ratio);

    int rows_;
    int columns_;
    int fixedRows_;
    int fixedColumns_;
    int currentRow_ = -1;
    int currentColumn_ = -1;
    int rowHeight_ = 0;
    bool redraw_ = true;
    std::vector<Cell> cells_;
    std::vector<int> columnWidths_;
    std::vector<Qt::Alignment> alignments_;
    std::vector<DirtySpan> dirtyRows_;
    bool anyDirty_ = false;
    QRect changedTexts_;              // x: column, y: row
    QCache<Look, QPixmap> pictures_;  // costs in bytes
    QColor gridLine_;
};

}  // namespace ui
