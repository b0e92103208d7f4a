// The coloured static paints its text and background in the colours chosen,
// on a plain static as on a read-only edit.

#include "ui/color_static.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "ui/controls.h"
#include "ui/pixels.h"
#include "ui/text.h"

namespace {

using ui_test::CountPixels;
using ui_test::Paint;

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// A caption of solid squares gives whole pixels in the text colour.
const char* const kSquares = "■■■";

TEST(ColorStatic, ANeverColouredStaticIsBlackOnWhite) {
    QLabel label(ui::ToQt(kSquares));
    label.resize(120, 30);
    ui::CColorStatic colours;
    colours.Attach(&label);

    const QImage image = Paint(label);
    EXPECT_TRUE(ui_test::SameColour(image.pixel(label.width() - 2, label.height() - 2), kWhite));
    EXPECT_GT(CountPixels(image, kBlack), 20);
}

TEST(ColorStatic, NewColoursShowOnTheNextPaintOfALabelAndOfAReadOnlyEdit) {
    QLabel label(ui::ToQt(kSquares));
    label.resize(120, 30);
    QLineEdit edit(ui::ToQt(kSquares));
    edit.resize(120, 30);
    ui::SetControlReadOnly(&edit, true);

    for (QWidget* control : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&edit)}) {
        SCOPED_TRACE(control->metaObject()->className());
        ui::CColorStatic colours;
        colours.Attach(control);
        colours.SetColors(0xFFFFFF, 0x0000FF);  // white on red
        colours.Invalidate();
        const QImage image = Paint(*control);
        // Inside any frame the background is red, and the squares are white.
        const QRect inside = control->rect().adjusted(4, 4, -4, -4);
        EXPECT_GT(CountPixels(image, kRed, inside), inside.width() * inside.height() / 2);
        EXPECT_GT(CountPixels(image, kWhite, inside), 20);
        EXPECT_EQ(CountPixels(image, kBlack, inside), 0);

        colours.SetColors(0xFFFFFF, 0x008000);  // white on green, the site banner
        colours.Invalidate();
        const QImage banner = Paint(*control);
        EXPECT_GT(CountPixels(banner, kGreen, inside), inside.width() * inside.height() / 2);
        EXPECT_EQ(CountPixels(banner, kRed), 0);
        EXPECT_EQ(colours.TextColour(), 0xFFFFFFu);
        EXPECT_EQ(colours.BackColour(), 0x008000u);
    }
}

}  // namespace
