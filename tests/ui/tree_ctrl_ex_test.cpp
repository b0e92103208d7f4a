// The coloured tree: items in their own colour (bold stays bold), the selection
// colours only while the tree has the focus, and a colour that dies with its item.

#include "ui/tree_ctrl_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "ui/pixels.h"

namespace {

using ui_test::CountPixels;

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
constexpr ui::ColorRef kRedRef = 0x0000FF;
constexpr ui::ColorRef kBlueRef = 0xFF0000;
const char* const kSquares = "■■■■";

class TreeCtrlExTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.resize(240, 200);
        colours.Attach(&tree);
        for (int i = 0; i < 4; ++i) {
            items.push_back(tree.InsertItem(kSquares));
        }
        tree.show();
        QApplication::processEvents();
    }

    int PixelsOf(ui::TreeItem item, const QColor& colour) {
        // The item's row as the tree's own image shows it.
        const QImage image = ui_test::Paint(tree);
        QRect row = tree.visualItemRect(item);
        row.translate(tree.viewport()->pos());
        return CountPixels(image, colour, row);
    }

    ui::TreeView tree;
    ui::CTreeCtrlEx colours;
    std::vector<ui::TreeItem> items;
};

TEST_F(TreeCtrlExTest, DrawsColouredItemsInTheirColourAndLeavesTheOthers) {
    colours.SetItemColor(items[1], kRedRef);
    colours.SetItemColor(items[2], kBlueRef);
    colours.SetItemColor(items[2], kRedRef);  // the last colour counts
    colours.SetItemColor(items[3], ui::CTreeCtrlEx::kWindowTextColour);

    EXPECT_EQ(PixelsOf(items[0], kRed), 0);
    EXPECT_GT(PixelsOf(items[1], kRed), 20);
    EXPECT_GT(PixelsOf(items[2], kRed), 20);
    EXPECT_EQ(PixelsOf(items[2], kBlue), 0);
    const QColor windowText = tree.palette().color(QPalette::Text);
    EXPECT_GT(PixelsOf(items[3], windowText), 20);
    EXPECT_EQ(PixelsOf(items[3], kRed), 0);
}

TEST_F(TreeCtrlExTest, ABoldItemIsRedrawnBoldInItsColour) {
    colours.SetItemColor(items[0], kRedRef);
    colours.SetItemColor(items[1], kRedRef);
    tree.SetItemBold(items[1], true);
    EXPECT_EQ(colours.GetItemBold(items[0]), 0);
    EXPECT_NE(colours.GetItemBold(items[1]), 0);
    // The same squares, bold, cover more pixels.
    EXPECT_GT(PixelsOf(items[1], kRed), PixelsOf(items[0], kRed));
}

TEST_F(TreeCtrlExTest, ASelectedItemShowsTheSelectionColoursOnlyWhileTheTreeHasTheFocus) {
    colours.SetItemColor(items[1], kRedRef);
    tree.setCurrentItem(items[1]);
    const QColor highlight = tree.palette().color(QPalette::Active, QPalette::Highlight);

    QApplication::setActiveWindow(&tree);
    tree.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(tree.hasFocus());
    EXPECT_GT(PixelsOf(items[1], highlight), 20);
    EXPECT_EQ(PixelsOf(items[1], kRed), 0);

    tree.clearFocus();
    QApplication::processEvents();
    ASSERT_FALSE(tree.hasFocus());
    EXPECT_EQ(PixelsOf(items[1], highlight), 0);
    EXPECT_GT(PixelsOf(items[1], kRed), 20);
}

TEST_F(TreeCtrlExTest, AColourDiesWithItsItem) {
    colours.SetItemColor(items[3], kRedRef);
    delete items[3];
    items.pop_back();
    // A new item may well reuse the memory of the deleted one.
    for (int i = 0; i < 3; ++i) {
        items.push_back(tree.InsertItem(kSquares));
    }
    for (ui::TreeItem item : items) {
        EXPECT_EQ(PixelsOf(item, kRed), 0);
    }
}

}  // namespace
