// The grid: a double click makes the clicked cell current before it is
// reported (fixed cells report nothing), the keys move the current cell as in
// any table, the current cell takes its colours, texts round-trip in CP932,
// widths are twips, a suspended grid paints nothing until redrawing resumes,
// its pictures follow the pixel ratio and stay within their bytes, and a
// screen reader reads it as a table.

#include "ui/grid_control.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <string>
#include <vector>

#include "ui/pixels.h"
#include "ui/screen_reader.h"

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

struct KeyCase {
    int row;
    int column;
    int key;
    Qt::KeyboardModifiers modifiers;
    int expectedRow;
    int expectedColumn;
};

// Data rows 1-25 and columns 1-16; at their edges the keys stop.
TEST_F(GridControlTest, TheKeysMoveTheCurrentCellAsInAnyTableAndPickNothing) {
    int picks = 0;
    QObject::connect(&grid, &ui::GridControl::CellDoubleClicked, [&picks] { ++picks; });
    const std::vector<KeyCase> cases = {
        {5, 5, Qt::Key_Up, Qt::NoModifier, 4, 5},
        {5, 5, Qt::Key_Down, Qt::NoModifier, 6, 5},
        {5, 5, Qt::Key_Left, Qt::NoModifier, 5, 4},
        {5, 5, Qt::Key_Right, Qt::NoModifier, 5, 6},
        {1, 5, Qt::Key_Up, Qt::NoModifier, 1, 5},  // the header row is no stop
        {25, 5, Qt::Key_Down, Qt::NoModifier, 25, 5},
        {5, 1, Qt::Key_Left, Qt::NoModifier, 5, 1},  // nor the address column
        {5, 16, Qt::Key_Right, Qt::NoModifier, 5, 16},
        {5, 5, Qt::Key_Right, Qt::KeypadModifier, 5, 6},
        {5, 5, Qt::Key_Home, Qt::NoModifier, 5, 1},
        {5, 5, Qt::Key_End, Qt::NoModifier, 5, 16},
        {5, 5, Qt::Key_Home, Qt::ControlModifier, 1, 1},
        {5, 5, Qt::Key_End, Qt::ControlModifier, 25, 16},
        // Every row shows: a page is the whole table.
        {5, 5, Qt::Key_PageUp, Qt::NoModifier, 1, 5},
        {5, 5, Qt::Key_PageDown, Qt::NoModifier, 25, 5},
        {1, 7, Qt::Key_PageUp, Qt::NoModifier, 1, 7},
        {25, 7, Qt::Key_PageDown, Qt::NoModifier, 25, 7},
        // Keys a table leaves alone.
        {5, 5, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, 5, 5},
        {5, 5, Qt::Key_A, Qt::NoModifier, 5, 5},
        {5, 5, Qt::Key_Return, Qt::NoModifier, 5, 5},
    };
    for (const KeyCase& step : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << step.key << " from " << std::dec
                                        << step.row << "," << step.column);
        grid.SetRow(step.row);
        grid.SetCol(step.column);
        QTest::keyClick(&grid, static_cast<Qt::Key>(step.key), step.modifiers);
        EXPECT_EQ(grid.GetRow(), step.expectedRow);
        EXPECT_EQ(grid.GetCol(), step.expectedColumn);
    }
    EXPECT_EQ(picks, 0);
}

// A grid that shows only some of its rows moves a page by the data rows it shows whole.
TEST_F(GridControlTest, APageKeyMovesByTheRowsShown) {
    grid.resize(900, 10 * grid.RowHeight() + 2 * grid.frameWidth() + grid.RowHeight() / 2);
    grid.SetRow(3);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_EQ(grid.GetRow(), 12);  // 9 data rows below the header show whole
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_EQ(grid.GetRow(), 21);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_EQ(grid.GetRow(), 12);
}

// Pixels of cells that differ from their neighbour in the same 2 x 2 block: none in a picture
// drawn at ratio 1 and shown at ratio 2.
int FineDetail(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right(); x += 2) {
            const QRgb corner = image.pixel(x, y);
            if (image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner ||
                image.pixel(x + 1, y + 1) != corner) {
                ++count;
            }
        }
    }
    return count;
}

QImage Render(QWidget& widget, qreal ratio) {
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);  // what the widget leaves unpainted shows alike each time
    widget.render(&image);
    return image;
}

TEST_F(GridControlTest, AnotherPixelRatioDrawsTheCellsAnewForItsPixels) {
    for (int row = 1; row < 26; ++row) {
        for (int column = 1; column < 17; ++column) grid.SetTextMatrix(row, column, "A5");
    }
    const QImage atOne = Render(grid, 1);
    const QImage atTwo = Render(grid, 2);
    const QRect cells(grid.CellRect(1, 1).topLeft() * 2, grid.CellRect(25, 16).bottomRight() * 2);
    // The glyphs' edges at ratio 2 are finer than a pixel at ratio 1.
    EXPECT_GT(FineDetail(atTwo, cells), 400 * 4);
    EXPECT_EQ(Render(grid, 1), atOne);  // and back
    EXPECT_EQ(Render(grid, 2), atTwo);
}

// Each page of a walk through a memory brings new texts: the kept pictures stay within their
// bytes, at any ratio, and a page shown again still looks the same.
TEST_F(GridControlTest, ThePicturesKeptStayWithinTheirBytes) {
    constexpr std::size_t kBound = std::size_t{4} << 20;
    const auto showPage = [this](int page) {
        grid.SetRedraw(false);
        for (int row = 1; row < 26; ++row) {
            grid.SetTextMatrix(row, 0, std::to_string(page * 1000 + row));
            for (int column = 1; column < 17; ++column) {
                grid.SetTextMatrix(row, column,
                                   std::to_string((page * 400 + row * 16 + column) % 4096));
            }
        }
        grid.SetRedraw(true);
    };
    showPage(0);
    const QImage first = Render(grid, 2);
    std::size_t most = 0;
    for (int page = 1; page < 160; ++page) {
        showPage(page);
        Render(grid, page % 2 == 0 ? 1 : 2);
        most = std::max(most, grid.PictureBytes());
    }
    EXPECT_LE(most, kBound);
    EXPECT_GT(most, kBound / 2);  // the store is used, not emptied
    showPage(0);
    EXPECT_EQ(Render(grid, 2), first);
}

TEST_F(GridControlTest, AScreenReaderReadsATableOfTheCellTextsWithTheirHeaders) {
    grid.SetTextMatrix(0, 3, "+2");
    grid.SetTextMatrix(4, 0, "00000130");
    grid.SetTextMatrix(4, 3, "7F");
    grid.SetTextMatrix(25, 16, "ａ");

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Table);
    EXPECT_EQ(accessible->childCount(), 26 * 17);
    QAccessibleTableInterface* table = accessible->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 25);
    EXPECT_EQ(table->columnCount(), 16);
    EXPECT_EQ(table->columnDescription(2), QStringLiteral("+2"));
    EXPECT_EQ(table->rowDescription(3), QStringLiteral("00000130"));

    QAccessibleInterface* cell = table->cellAt(3, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("7F"));
    EXPECT_EQ(cell->parent(), accessible);
    EXPECT_EQ(accessible->child(4 * 17 + 3), cell);
    EXPECT_EQ(accessible->indexOfChild(cell), 4 * 17 + 3);
    EXPECT_EQ(cell->rect(),
              QRect(grid.mapToGlobal(grid.CellRect(4, 3).topLeft()), grid.CellRect(4, 3).size()));
    EXPECT_EQ(accessible->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 3);
    EXPECT_EQ(place->columnIndex(), 2);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("+2"));
    EXPECT_EQ(place->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
    ASSERT_EQ(place->rowHeaderCells().size(), 1);
    EXPECT_EQ(place->rowHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("00000130"));
    EXPECT_EQ(table->cellAt(24, 15)->text(QAccessible::Name), QStringLiteral("ａ"));
    EXPECT_EQ(table->cellAt(25, 0), nullptr);

    // The texts are those shown now.
    grid.SetTextMatrix(4, 3, "80");
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("80"));
}

TEST_F(GridControlTest, AListeningScreenReaderHearsOfEachRefreshOnceAndOfEachMove) {
    ui_test::ScreenReader listener;
    grid.setFocus();
    QApplication::setActiveWindow(&grid);
    grid.SetRow(2);
    grid.SetCol(2);
    listener.heard.clear();

    grid.SetRedraw(false);
    for (int row = 2; row < 6; ++row) {
        for (int column = 3; column < 9; ++column) grid.SetTextMatrix(row, column, "5A");
    }
    grid.SetRedraw(true);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].type, QAccessible::TableModelChanged);
    EXPECT_EQ(listener.heard[0].range, QRect(QPoint(2, 1), QPoint(7, 4)));

    // The same texts again change nothing.
    listener.heard.clear();
    grid.SetTextMatrix(2, 3, "5A");
    EXPECT_TRUE(listener.heard.empty());

    // A key moves the focus within the table.
    ASSERT_TRUE(grid.hasFocus());
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].type, QAccessible::Focus);
    EXPECT_EQ(listener.heard[0].child, 3 * 17 + 2);
}

TEST_F(GridControlTest, NobodyListeningNothingIsToldOrNoted) {
    ASSERT_FALSE(QAccessible::isActive());
    int told = 0;
    static int* count = nullptr;
    count = &told;
    const QAccessible::UpdateHandler previous =
        QAccessible::installUpdateHandler([](QAccessibleEvent*) { ++*count; });
    for (int column = 1; column < 17; ++column) grid.SetTextMatrix(1, column, "11");
    QTest::keyClick(&grid, Qt::Key_Down);
    QAccessible::installUpdateHandler(previous);
    EXPECT_EQ(told, 0);
}

}  // namespace
