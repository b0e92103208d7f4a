// The owner-drawn colour button: face and caption in the colours chosen, a
// pushed face shifted by a pixel, an embossed caption when disabled, and the
// repaint that follows a change of colours.

#include "ui/color_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/pixels.h"
#include "ui/text.h"

namespace {

using ui_test::BoundsOf;
using ui_test::CountPixels;
using ui_test::Paint;

// ColorRef values keep red in the low byte and blue in the high one, the reverse of how they read.
// 0xFF0000 is the blue of kBlue, and 0xA4E426 becomes red 0x26, green 0xE4 and blue 0xA4 in kOn.
constexpr ui::ColorRef kBlackRef = 0x000000;
constexpr ui::ColorRef kBlueRef = 0xFF0000;
constexpr ui::ColorRef kOnRef = 0xA4E426;  // "変換表示" on
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kOn(0x26, 0xE4, 0xA4);
// Yellow is what the ColorRef 0x00FFFF of the repaint test gives, with red and green full in its
// two low bytes.
const QColor kYellow(0xFF, 0xFF, 0x00);

// Two push buttons side by side: 1640 with the style the caller picks, which the fixture colours,
// and 1641 with an empty caption, used as a second focus target and as a button coloured before it
// is taken over.
ui::DialogTemplate ButtonWindow(ui::StyleFlags buttonStyle) {
    ui::DialogTemplate window{"色", 200, 60, ui::dialog_style::None, {}};
    window.controls = {
        {1640, ui::ControlKind::PushButton, "■■", 10, 10, 80, 20, buttonStyle},
        {1641, ui::ControlKind::PushButton, "", 100, 10, 80, 20, ui::style::TabStop},
    };
    return window;
}

class ColorButtonTest : public ::testing::Test {
  protected:
    // The dialog must exist before SubclassDlgItem can find control 1640. The window is shown and
    // its events processed so that the button has its place and size before any test paints it.
    void SetUp() override {
        window.Create();
        ASSERT_TRUE(colours.SubclassDlgItem(1640, window));
        // The first argument is the caption colour and the second the face: the tests look for a
        // black caption on a kOn face.
        colours.SetColors(kBlackRef, kOnRef);
        window.show();
        QApplication::processEvents();
    }
    QPushButton& Button() { return *window.Item<QPushButton>(1640); }

    ui::Dialog window{ButtonWindow(ui::style::TabStop)};
    CColorButton colours;
};

TEST_F(ColorButtonTest, APlainPushButtonBecomesOwnerDrawnAndOneAlreadySoKeepsItsStyle) {
    // The template asked only for TabStop, so SubclassDlgItem added OwnerDraw and kept TabStop.
    EXPECT_NE(ui::ControlStyle(&Button()) & ui::style::OwnerDraw, 0u);
    EXPECT_NE(ui::ControlStyle(&Button()) & ui::style::TabStop, 0u);

    ui::Dialog owned{ButtonWindow(ui::style::OwnerDraw | ui::style::TabStop)};
    owned.Create();
    // The style is read before subclassing, so the comparison shows that a button already
    // owner-drawn gets no bit added or removed.
    const ui::StyleFlags before = ui::ControlStyle(owned.Item(1640));
    CColorButton other;
    other.SubclassDlgItem(1640, owned);
    EXPECT_EQ(ui::ControlStyle(owned.Item(1640)), before);
}

TEST_F(ColorButtonTest, DrawsTheFaceInItsColourWithTheCaptionCentred) {
    const QImage image = Paint(Button());
    const QRect face = colours.FaceRect();
    // Frame (2) and one more pixel on every side.
    EXPECT_EQ(face, Button().rect().adjusted(3, 3, -3, -3));
    // More than half of the face must be kOn, which leaves room for the caption. The next check
    // puts every kOn pixel of the whole image inside the face, so the frame and its margin are not
    // painted in that colour.
    EXPECT_GT(CountPixels(image, kOn, face), face.width() * face.height() / 2);
    EXPECT_EQ(CountPixels(image, kOn), CountPixels(image, kOn, face));
    // Caption bounds are taken in face coordinates, and their centre must lie within 2 pixels
    // across and 3 down of the face's centre.
    const QRect caption = BoundsOf(image.copy(face), kBlack);
    ASSERT_FALSE(caption.isEmpty());
    const QPoint faceCentre(face.width() / 2, face.height() / 2);
    EXPECT_LE(std::abs(caption.center().x() - faceCentre.x()), 2);
    EXPECT_LE(std::abs(caption.center().y() - faceCentre.y()), 3);
}

TEST_F(ColorButtonTest, APressedButtonShiftsFaceAndCaptionOnePixelRightAndDown) {
    const QImage raised = Paint(Button());
    const QRect raisedFace = colours.FaceRect();
    const QRect raisedCaption = BoundsOf(raised.copy(raisedFace), kBlack);
    // setDown draws the pushed state without a click, so only the drawing changes.
    Button().setDown(true);
    const QImage pushed = Paint(Button());
    EXPECT_EQ(colours.FaceRect(), raisedFace.translated(1, 1));
    // The caption keeps its place on the face, which moved.
    EXPECT_EQ(BoundsOf(pushed.copy(colours.FaceRect()), kBlack), raisedCaption);
    EXPECT_FALSE(raisedCaption.isEmpty());
    EXPECT_NE(raised, pushed);  // the frame is drawn pushed, not raised
}

TEST_F(ColorButtonTest, ADisabledButtonShowsItsCaptionEmbossedOnItsColour) {
    // Blue text makes any caption drawn in the text colour show up. No blue pixel on the face
    // therefore means that the disabled caption is drawn in the palette's Dark and Light.
    colours.SetColors(kBlueRef, kOnRef);
    window.EnableItem(1640, false);
    const QImage image = Paint(Button());
    const QRect face = colours.FaceRect();
    const QPalette& palette = Button().palette();
    EXPECT_GT(CountPixels(image, kOn, face), face.width() * face.height() / 2);
    EXPECT_EQ(CountPixels(image, kBlue, face), 0);
    const QImage faceImage = image.copy(face);
    const QRect shadow = BoundsOf(faceImage, palette.color(QPalette::Dark));
    const QRect light = BoundsOf(faceImage, palette.color(QPalette::Light));
    ASSERT_FALSE(shadow.isEmpty());
    ASSERT_FALSE(light.isEmpty());
    // The light copy lies one pixel right and down, showing only beside the shadow.
    EXPECT_GT(light.left(), shadow.left());
    EXPECT_GT(light.top(), shadow.top());
}

TEST_F(ColorButtonTest, NewColoursRepaintTheVisibleButton) {
    // The old face colour must be gone from the whole image after the change, so the new colours
    // reached the paint that followed.
    colours.SetColors(kBlackRef, 0x00FFFF);  // "周期更新停止" on: yellow
    QApplication::processEvents();
    const QImage image = Paint(Button());
    EXPECT_GT(CountPixels(image, kYellow, colours.FaceRect()), 0);
    EXPECT_EQ(CountPixels(image, kOn), 0);
}

TEST_F(ColorButtonTest, AnEmptyCaptionDrawsOnlyFrameAndFace) {
    CColorButton empty;
    // Colours set before SubclassDlgItem must survive the takeover.
    empty.SetColors(kBlueRef, kOnRef);  // before the button is taken over
    empty.SubclassDlgItem(1641, window);
    QWidget& button = *window.Item(1641);
    const QImage image = Paint(button);
    // There is no blue anywhere and every face pixel is kOn, so an empty caption puts nothing on
    // the face.
    EXPECT_EQ(CountPixels(image, kBlue), 0);
    EXPECT_EQ(CountPixels(image, kOn, empty.FaceRect()),
              empty.FaceRect().width() * empty.FaceRect().height());
}

TEST_F(ColorButtonTest, TheFocusedButtonShowsAFocusRectangleInsideItsFace) {
    const QRect face = colours.FaceRect();
    // Only the top row of the face, inset by one pixel, is scanned, and each pixel there that is
    // not the face colour is counted.
    const QRect ring = face.adjusted(1, 1, -1, -1);
    const auto pixelsOffTheFaceOnTheRing = [&](const QImage& image) {
        int count = 0;
        for (int x = ring.left(); x <= ring.right(); ++x) {
            count += ui_test::SameColour(image.pixel(x, ring.top()), kOn) ? 0 : 1;
        }
        return count;
    };
    // The window must be active for FocusItem to give real keyboard focus. The focus goes first to
    // the other button, so the coloured one is painted without it.
    QApplication::setActiveWindow(&window);
    window.FocusItem(1641);
    QApplication::processEvents();
    ASSERT_FALSE(Button().hasFocus());
    EXPECT_EQ(pixelsOffTheFaceOnTheRing(Paint(Button())), 0);
    window.FocusItem(1640);
    QApplication::processEvents();
    ASSERT_TRUE(Button().hasFocus());
    // More than a third of that row off the face colour means that a focus line was drawn along
    // it.
    EXPECT_GT(pixelsOffTheFaceOnTheRing(Paint(Button())), ring.width() / 3);
}

TEST(ColorButton, StartsInThePlatformButtonColours) {
    // A button that was never given colours reports the platform's push-button text and face
    // colours, converted to ColorRef.
    const CColorButton button;
    const QPalette palette = QApplication::palette("QPushButton");
    EXPECT_EQ(button.TextColour(), ui::ToColorRef(palette.color(QPalette::ButtonText)));
    EXPECT_EQ(button.BackColour(), ui::ToColorRef(palette.color(QPalette::Button)));
}

}  // namespace
