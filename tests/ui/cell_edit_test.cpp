// An often rewritten cell paints without the focus exactly as a plain line edit would, follows
// every change of its text, colours and font, and edits as a plain line edit once it has the
// focus.

#include "ui/cell_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "ui/color_static.h"
#include "ui/controls.h"
#include "ui/pixels.h"
#include "ui/plain_frame_style.h"
#include "ui/text.h"

namespace {

using ui_test::Paint;

struct Look {
    const char* text;
    Qt::Alignment alignment;
    bool frame;
    bool readOnly;
    bool enabled;
};

// The two edits side by side, set up alike.
class CellEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&cell), &plain}) {
            edit->setStyle(&style);
            edit->setAttribute(Qt::WA_OpaquePaintEvent);
            edit->resize(90, 22);
        }
    }
    void Apply(const Look& look) {
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&cell), &plain}) {
            edit->setFrame(look.frame);
            edit->setAlignment(look.alignment | Qt::AlignVCenter);
            ui::SetControlReadOnly(edit, look.readOnly);
            edit->setEnabled(look.enabled);
            ui::SetControlText(edit, look.text);
        }
    }
    void Colour(const QColor& text, const QColor& back) {
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&cell), &plain}) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Text, text);
            palette.setColor(QPalette::Base, back);
            edit->setPalette(palette);
        }
    }
    void ExpectSameLook() { EXPECT_EQ(Paint(cell), Paint(plain)); }

    ui::PlainFrameStyle style;
    ui::CellEdit cell;
    QLineEdit plain;
};

TEST_F(CellEditTest, PaintsAsAPlainLineEditWouldInEveryWayTheWindowsSetItUp) {
    const std::vector<Look> looks = {
        {"123", Qt::AlignHCenter, true, false, true},
        {"-0.25", Qt::AlignHCenter, true, false, false},
        {"運転", Qt::AlignHCenter, true, true, true},
        {"byte0", Qt::AlignLeft, true, true, true},
        {"CH 12", Qt::AlignHCenter, false, true, true},
        {"0x1F", Qt::AlignRight, true, false, true},
        {"", Qt::AlignHCenter, true, false, true},
        {"a b  ", Qt::AlignLeft, true, false, true},
        // Wider than the field: the line edit shows the end, where its cursor is.
        {"0123456789ABCDEF0123456789", Qt::AlignHCenter, true, false, true},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.text);
        Apply(look);
        ExpectSameLook();
    }
}

QImage Render(QWidget& widget, qreal ratio) {
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// Painted on a device of another pixel ratio (a screen of another kind, a grab), the cell draws
// its text and panel anew for those pixels.
TEST_F(CellEditTest, OnADeviceOfAnotherPixelRatioItLooksAsAPlainLineEditThere) {
    for (const char* text : {"運転 12", "0x1F"}) {
        SCOPED_TRACE(text);
        Apply({text, Qt::AlignHCenter, true, false, true});
        ExpectSameLook();
        EXPECT_EQ(Render(cell, 2), Render(plain, 2));
        EXPECT_EQ(Render(cell, 1), Render(plain, 1));
    }
}

TEST_F(CellEditTest, ANewTextColourOrFontShowsOnTheNextPaint) {
    Apply({"12", Qt::AlignHCenter, true, false, true});
    ExpectSameLook();

    Colour(Qt::white, Qt::red);
    ExpectSameLook();
    ui::SetControlText(&cell, "345");
    ui::SetControlText(&plain, "345");
    ExpectSameLook();
    const QImage red = Paint(cell);
    EXPECT_GT(ui_test::CountPixels(red, Qt::red), 90 * 22 / 2);
    EXPECT_GT(ui_test::CountPixels(red, Qt::white), 5);

    QFont big = cell.font();
    big.setPointSize(big.pointSize() + 3);
    cell.setFont(big);
    plain.setFont(big);
    ExpectSameLook();
}

// The windows colour a name cell by taking it over with a coloured static.
TEST_F(CellEditTest, ColoursChosenByAColouredStaticShowAsOnAPlainLineEdit) {
    Apply({"word0", Qt::AlignLeft, true, true, true});
    ui::CColorStatic cellColours;
    ui::CColorStatic plainColours;
    cellColours.Attach(&cell);
    plainColours.Attach(&plain);
    for (const ui::ColorRef back : {0x0000FFu, 0x00FFFFu, 0xFFFFFFu}) {
        cellColours.SetColors(0x000000, back);
        plainColours.SetColors(0x000000, back);
        cellColours.Invalidate();
        plainColours.Invalidate();
        ExpectSameLook();
    }
}

TEST_F(CellEditTest, AClickPlacesTheCursorWhereAPlainLineEditPlacesIt) {
    Apply({"12345", Qt::AlignHCenter, true, false, true});
    Paint(plain);
    Paint(cell);  // shown without the focus, the cheap way
    for (const int x : {30, 45, 55}) {
        SCOPED_TRACE(x);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&cell), &plain}) {
            edit->setCursorPosition(0);
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, 11));
        }
        EXPECT_EQ(cell.cursorPosition(), plain.cursorPosition());
        EXPECT_GT(cell.cursorPosition(), 0);
    }
}

TEST(CellEdit, WithTheFocusItEditsAndShowsItsSelectionAsAPlainLineEdit) {
    QWidget window;
    ui::PlainFrameStyle style;
    auto* cell = new ui::CellEdit(&window);
    auto* plain = new QLineEdit(&window);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(cell), plain}) {
        edit->setStyle(&style);
        edit->resize(90, 22);
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        ui::SetControlText(edit, "10");
        ui::LimitControlText(edit, 3);
    }
    plain->move(0, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(cell), plain}) {
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, "7890");
        edit->clearFocus();
        edit->selectAll();
    }
    EXPECT_EQ(ui::ControlText(cell), "789");  // the byte limit holds while typing
    // Without the focus a selection shows as the line edit shows it.
    EXPECT_EQ(Paint(*cell), Paint(*plain));

    // With the focus the line edit paints: its selection shows in the highlight colour.
    cell->setFocus();
    cell->selectAll();
    const QColor highlight = cell->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_GT(ui_test::CountPixels(Paint(*cell), highlight), 20);
}

// A text set without the focus waits beside the line edit; whoever reads the cell, hears of its
// changes or edits it meets the text set last, and hears of each change once.
TEST(CellEdit, ATextSetWithoutTheFocusIsReadHeardAndEditedAsSetOnALineEdit) {
    QWidget window;
    auto* cell = new ui::CellEdit(&window);
    cell->resize(90, 22);
    QSignalSpy changes(cell, &QLineEdit::textChanged);
    ui::SetControlText(cell, "12");
    ui::SetControlText(cell, "12");
    ui::SetControlText(cell, "345");
    EXPECT_EQ(ui::ControlText(cell), "345");
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toString(), QStringLiteral("345"));

    ui::LimitControlText(cell, 4);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    cell->setFocus();
    ASSERT_TRUE(cell->hasFocus());
    EXPECT_EQ(cell->text(), QStringLiteral("345"));
    EXPECT_EQ(changes.count(), 2);  // taking the text over is no change
    cell->end(false);
    QTest::keyClicks(cell, "678");
    EXPECT_EQ(ui::ControlText(cell), "3456");  // the limit counts from the text set last
    EXPECT_EQ(changes.count(), 3);
}

// Whoever hears of a change, as from a line edit, reads the new text from the edit.
TEST(CellEdit, AChangeIsHeardOnceTheEditHoldsTheNewText) {
    QWidget window;
    auto* cell = new ui::CellEdit(&window);
    cell->resize(90, 22);
    ui::SetControlText(cell, "100");
    Paint(*cell);
    std::vector<std::pair<QString, QString>> heard;  // what was told, what the edit held then
    QObject::connect(cell, &QLineEdit::textChanged, [&heard, cell](const QString& text) {
        heard.emplace_back(text, static_cast<QLineEdit*>(cell)->text());
    });
    ui::SetControlText(cell, "200");
    ui::SetControlText(cell, "200");
    ui::SetControlText(cell, "運転");
    using Heard = std::pair<QString, QString>;
    const QString running = ui::ToQt("運転");
    EXPECT_EQ(heard, (std::vector<Heard>{{"200", "200"}, {running, running}}));
}

// A changed text repaints only where the old text was and where the new one goes; what shows
// on the screen after each change is what a plain line edit shows.
TEST(CellEdit, OnTheScreenEveryChangedTextLooksAsOnAPlainLineEdit) {
    QWidget window;
    ui::PlainFrameStyle style;
    auto* cell = new ui::CellEdit(&window);
    auto* plain = new QLineEdit(&window);
    plain->move(0, 30);
    cell->setFocusPolicy(Qt::NoFocus);  // the focus would go to the first edit
    plain->setFocusPolicy(Qt::NoFocus);
    window.resize(100, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto onScreen = [&window](const QLineEdit* edit) {
        QApplication::processEvents();
        return window.screen()
            ->grabWindow(window.winId(), edit->x(), edit->y(), edit->width(), edit->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    for (const Qt::Alignment alignment : {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight}) {
        for (QLineEdit* edit : {static_cast<QLineEdit*>(cell), plain}) {
            edit->setStyle(&style);
            edit->setAttribute(Qt::WA_OpaquePaintEvent);
            edit->resize(90, 22);
            edit->setAlignment(alignment | Qt::AlignVCenter);
        }
        for (const char* text :
             {"12345", "7", "", "運転", "-0.25", "0123456789ABCDEF0123", "0x1F"}) {
            SCOPED_TRACE(text);
            ui::SetControlText(cell, text);
            ui::SetControlText(plain, text);
            EXPECT_EQ(onScreen(cell), onScreen(plain));
        }
    }
}

}  // namespace
