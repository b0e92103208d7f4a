#pragma once
// A grid of text cells addressed by row and column, with fixed header rows and
// columns: the program sets the current cell (Row, Col) and colours it, sets
// column alignments and widths and cell texts (the text matrix), and suspends
// redrawing around bulk updates. A double click on a cell outside the fixed
// rows and columns first makes it the current cell, then reports it, so a
// handler that reads Row and Col finds the clicked cell. Clicks on fixed cells
// change nothing and report nothing.

#include <QTableWidget>
#include <string>

#include "ui/color.h"

namespace ui {

class GridControl : public QTableWidget {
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

    // False suspends repainting until true, which repaints once.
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

    // Cell texts (CP932); empty for a cell outside the grid.
    std::string GetTextMatrix(long row, long column) const;
    void SetTextMatrix(long row, long column, const std::string& text);

  signals:
    // A double click on (row, column), which is the current cell by then.
    void CellDoubleClicked(int row, int column);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool IsDataCell(int row, int column) const;
    QTableWidgetItem* CurrentItem() const;

    int fixedRows_;
    int fixedColumns_;
};

}  // namespace ui
