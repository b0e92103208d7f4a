// The grid: a double click makes the clicked cell current before it is
// reported (fixed cells report nothing), the current cell takes its colours,
// texts round-trip in CP932, widths are twips, and a suspended grid paints
// nothing until redrawing resumes.

#include "ui/grid_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <vector>

#include "ui/pixels.h"

namespace {

constexpr ui::ColorRef kRedRef = 0x0000FF;
constexpr ui::ColorRef kWhiteRef = 0xFFFFFF;

// Pixels that read as red: the style may shade the current cell a little.
int RedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60) ++count;
        }
    }
    return count;
}

// Counts the paintings of a widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class GridControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid.resize(900, 700);
        for (int column = 0; column < 17; ++column) grid.SetColWidth(column, 450);
        grid.show();
        QApplication::processEvents();
    }

    void DoubleClick(int row, int column) {
        QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.CellRect(row, column).center());
    }

    ui::GridControl grid{26, 17, 1, 1};
};

TEST_F(GridControlTest, ADoubleClickMovesTheCurrentCellBeforeItIsReported) {
    std::vector<std::pair<long, long>> currentWhenReported;
    std::vector<std::pair<int, int>> reported;
    QObject::connect(&grid, &ui::GridControl::CellDoubleClicked, [&](int row, int column) {
        reported.emplace_back(row, column);
        currentWhenReported.emplace_back(grid.GetRow(), grid.GetCol());
    });

    DoubleClick(3, 5);
    DoubleClick(7, 2);
    ASSERT_EQ(reported, (std::vector<std::pair<int, int>>{{3, 5}, {7, 2}}));
    EXPECT_EQ(currentWhenReported, (std::vector<std::pair<long, long>>{{3, 5}, {7, 2}}));

    // Header row and address column are fixed: clicking them changes nothing.
    DoubleClick(0, 4);
    DoubleClick(9, 0);
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(grid.GetRow(), 7);
    EXPECT_EQ(grid.GetCol(), 2);
}

TEST_F(GridControlTest, TheCurrentCellTakesTheColoursAndFixedCellsCannotBecomeCurrent) {
    grid.SetRow(3);
    grid.SetCol(5);
    grid.SetCellBackColor(kRedRef);
    grid.SetCellForeColor(kWhiteRef);
    grid.SetRow(0);  // fixed: ignored
    grid.SetCol(0);
    grid.SetRow(26);  // outside: ignored
    EXPECT_EQ(grid.GetRow(), 3);
    EXPECT_EQ(grid.GetCol(), 5);

    EXPECT_EQ(grid.CellBackColor(3, 5), kRedRef);
    EXPECT_EQ(grid.CellForeColor(3, 5), kWhiteRef);
    EXPECT_NE(grid.CellBackColor(3, 4), kRedRef);
    const QRect cell = grid.CellRect(3, 5);
    const QImage image = ui_test::Paint(grid);
    EXPECT_GT(RedPixels(image, cell), cell.width() * cell.height() / 2);
}

TEST_F(GridControlTest, TextsRoundTripAndCellsOutsideTheGridAreEmpty) {
    grid.SetTextMatrix(1, 0, "0000ABCD");
    grid.SetTextMatrix(0, 10, "ａ");  // a double-byte character
    grid.SetTextMatrix(30, 1, "lost");
    EXPECT_EQ(grid.GetTextMatrix(1, 0), "0000ABCD");
    EXPECT_EQ(grid.GetTextMatrix(0, 10), "ａ");
    EXPECT_EQ(grid.GetTextMatrix(30, 1), "");
    EXPECT_EQ(grid.GetTextMatrix(2, 2), "");
}

TEST_F(GridControlTest, ColumnWidthsAreTwips) {
    grid.SetColWidth(3, 1440);
    EXPECT_EQ(grid.ColumnWidth(3), grid.logicalDpiX());
    EXPECT_EQ(grid.ColumnWidth(4), 450 * grid.logicalDpiX() / 1440);
}

TEST_F(GridControlTest, ASuspendedGridPaintsOnceRedrawingResumes) {
    PaintCounter counter;
    grid.installEventFilter(&counter);
    grid.SetRedraw(false);
    for (int row = 1; row < 26; ++row) {
        for (int column = 1; column < 17; ++column) grid.SetTextMatrix(row, column, "FF");
        grid.SetRow(row);
        grid.SetCellBackColor(kRedRef);
    }
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    grid.SetRedraw(true);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
}

}  // namespace
