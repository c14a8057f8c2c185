// Canvas widget: bitmap pictures from pixel runs, the bitmap placement tool, and the events it
// forwards to the editor (keys into the prompt line, option letters, Esc, picking, right click).
#include "bitmap_picture.h"
#include "canvas_widget.h"
#include "command.h"
#include "edit_texts.h"
#include "test_shapes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace qx {
namespace {


// Checks the bitmap picture by its pixels, and the canvas by sending it mouse and key events
// directly, without showing it. The canvas works on the Drawing it was given, so the tests read
// results from that drawing, from the edit state and from signals. EditCanvas supplies the command
// tests with a fitted view and one selected polyline; Run then starts a command on it and the
// events carry it on.
TEST(BitmapPicture, ZeroBitRunsShowDarkWithTheBottomRowLast)
{
    const QImage image = BitmapPicture(test::SmallBitmap());
    ASSERT_EQ(image.size(), QSize(8, 2));
    // The four checks in this row sit on both sides of the dark stretch: columns 2 and 5 are its
    // ends, 1 and 6 lie just outside.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_NE(qAlpha(image.pixel(2, 1)), 0);
    EXPECT_NE(qAlpha(image.pixel(5, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(6, 1)), 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(qAlpha(image.pixel(x, 0)), 0);
}

TEST(CanvasWidget, BitmapPlacementFollowsThePointerUntilALeftPress)
{
    Drawing d;
    // BmpList is counted from 1, so this bitmap is number 1, the number used for placement and
    // lookup below. BmpCount is not updated by the push and has to be set by hand.
    d.BmpList.push_back(test::SmallBitmap());
    d.BmpCount = 1;
    d.DrawSize = zSize{100, 0, 100, 0};
    CanvasWidget canvas(d);
    canvas.SetTable(100, 100);
    canvas.resize(400, 400);
    canvas.FitDrawing();
    int32_t placed = 0;
    QObject::connect(&canvas, &CanvasWidget::BitmapPlaced, [&](int32_t b) { placed = b; });
    canvas.BeginBitmapPlacement(1);
    EXPECT_EQ(canvas.Tool(), ViewTool::PlaceBitmap);

    QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), QPointF(200, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &move);
    // The expected position comes from the canvas's own view, so the test does not depend on the
    // scale that fitting chose.
    const zPoint at = ToWorld(canvas.View(), 200, 150);
    EXPECT_DOUBLE_EQ(d.BmpList[1].spX, at.X);
    EXPECT_DOUBLE_EQ(d.BmpList[1].spY, at.Y);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150), QPointF(200, 150), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &press);
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(canvas.Tool(), ViewTool::Idle);
}

// A table size read from a damaged settings file drew one grid line per 50 mm of it on every
// redraw: 2000 km of table hung the window.
TEST(CanvasWidget, HugeTableDrawsOnlyTheGridLinesInView)
{
    Drawing d;
    CanvasWidget canvas(d);
    // At one line per 50 mm this size would mean 40 million lines in each direction.
    canvas.SetTable(2e9, 2e9);
    canvas.resize(400, 300);
    canvas.FitTable();
    // What matters is that RenderNow returns in reasonable time; the size shows that it delivered
    // a whole picture.
    EXPECT_EQ(canvas.RenderNow(QSize(400, 300)).size(), QSize(400, 300));
    canvas.SetPointer(200, 150);
    for (int i = 0; i < 120; ++i) canvas.ZoomBy(ZoomInFactor); // lines far longer than the canvas
    EXPECT_EQ(canvas.RenderNow(QSize(400, 300)).size(), QSize(400, 300));
}

} // namespace
} // namespace qx

namespace qx {
namespace {

// Sends the key press alone, with no release. sendEvent delivers it before returning, so its
// effects can be checked on the next line.
void Key(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, m, text);
    QCoreApplication::sendEvent(w, &press);
}

struct EditCanvas {
    Drawing d;
    // Declared after d because it is built from d and must be destroyed before it.
    CanvasWidget canvas{d};
    EditCanvas()
    {
        zPolyLine p;
        // Points are counted from 1: the empty first element fills slot 0 and PointCount leaves it
        // out.
        p.PointXY = {{}, {0, 0}, {40, 0}, {40, 20}};
        p.PointCount = 3;
        // The extent is set by hand and must match the points: X from 0 to 40, Y from 0 to 20.
        p.pRECT = zSize{40, 0, 20, 0};
        p.Suit = "Polyline";
        AppendPolyLine(d, p);
        AddToLayer(d, 0, 1);
        d.DrawSize = zSize{100, 0, 100, 0};
        canvas.SetTable(100, 100);
        canvas.resize(400, 400);
        canvas.FitDrawing();
        SelectPolyLine(d, 1);
    }
};

TEST(CanvasWidget, TypedKeysReachThePromptLineAndEnterApplies)
{
    EditCanvas f;
    f.canvas.Run([](Drawing& d, EditState& s) { return StartEditCommand(d, s, cmd::Move); });
    EXPECT_FALSE(f.canvas.PromptLabel()->text().isEmpty());
    Key(&f.canvas, Qt::Key_E, "e"); // option letter: base point at the top-left corner
    EXPECT_EQ(f.canvas.Edit().EditStep, 1);
    EXPECT_EQ(f.canvas.Edit().Op.BasePointY, 20.0);
    EXPECT_EQ(f.canvas.PromptLabel()->text(), QString::fromUtf8(text::PromptDistance));
    // For digits, comma and minus the Qt key code equals the character code, so c[0] serves as the
    // key. A lower-case letter would not match its key code.
    for (const char* c : {"1", "0", ",", "-", "5"}) Key(&f.canvas, c[0], c);
    Key(&f.canvas, Qt::Key_X, "x"); // not for the line
    EXPECT_EQ(f.canvas.CommandLine()->text(), "10,-5");
    // Removes the 5, and the 3 makes the line "10,-3". Point 2 at (40, 0) therefore ends at (50,
    // -3).
    Key(&f.canvas, Qt::Key_Backspace);
    Key(&f.canvas, '3', "3");
    Key(&f.canvas, Qt::Key_Return);
    EXPECT_EQ(f.canvas.Edit().EditCommand, cmd::None);
    EXPECT_EQ(f.d.Poly(1).PointXY[2].X, 50.0);
    EXPECT_EQ(f.d.Poly(1).PointXY[2].Y, -3.0);
    // The whole move, with its base point and typed distance, counts as one undo step.
    EXPECT_EQ(f.d.UndoCount, 1);
}

TEST(CanvasWidget, EscDuringPlacementRemovesTheImportedShapes)
{
    EditCanvas f;
    zPolyLine p = f.d.Poly(1);
    AppendPolyLine(f.d, p);
    // The copy is polyline 2 and is entered in layer 0 as well, so cancelling has to take it out
    // of both places.
    AddToLayer(f.d, 0, 2);
    f.canvas.Run([](Drawing& d, EditState& s) { return BeginPlacement(d, s, 2, 0); });
    EXPECT_EQ(f.canvas.Edit().EditCommand, cmd::PlaceImported);
    EXPECT_EQ(f.canvas.PromptLabel()->text(), QString::fromUtf8(text::PromptInsertion));
    // Esc reaches the canvas even while the command line has the focus.
    Key(f.canvas.CommandLine(), Qt::Key_Escape);
    EXPECT_EQ(f.canvas.Edit().EditCommand, cmd::None);
    EXPECT_EQ(f.d.PolyCount, 1);
    EXPECT_EQ(f.d.List(0), (LayerList{1, 1}));
}

TEST(CanvasWidget, ClickPicksAndRightClickWithoutCommandAsksForTheMenu)
{
    EditCanvas f;
    ClearSelection(f.d);
    // (20, 0) is the middle of the polyline's first side, from (0, 0) to (40, 0), so the click
    // falls on the line and away from its corners.
    const PixelPoint on = ToPixel(f.canvas.View(), 20, 0);
    const QPointF at(on.col, on.row);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // By Qt's convention a release names its button but no longer lists it as held, hence
    // NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QString size;
    QObject::connect(&f.canvas, &CanvasWidget::SelectionSizeText, [&](const QString& t) { size = t; });
    QCoreApplication::sendEvent(&f.canvas, &press);
    QCoreApplication::sendEvent(&f.canvas, &release);
    EXPECT_EQ(f.d.SelCount, 1);
    // The polyline's extent, 40 wide and 20 high, not the position of the click.
    EXPECT_EQ(size, "W:40 ;H:20");
    bool menu = false;
    QObject::connect(&f.canvas, &CanvasWidget::EditMenuRequested, [&] { menu = true; });
    // Only the release is sent, so the menu request must not depend on a right press before it.
    QMouseEvent right(QEvent::MouseButtonRelease, at, at, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.canvas, &right);
    EXPECT_TRUE(menu);
}

} // namespace
} // namespace qx
