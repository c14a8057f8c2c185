// Canvas widget: bitmap pictures from pixel runs and the bitmap placement tool.
#include "bitmap_picture.h"
#include "canvas_widget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace qx {
namespace {


// 8 × 2 pixels: the bottom row has pixels 2 .. 5 at bit 0, the top row is all bit 1.
bmpEngraving SmallBitmap()
{
    bmpEngraving b;
    b.Layer = b.Color = 8;
    b.biWidth = 8;
    b.biHeight = 2;
    b.beWidth = 8;
    b.beHeight = 2;
    b.bmpData.resize(3);
    b.bmpData[1].pX = {0, 2, 6, 8};
    b.bmpData[1].pCount = 3;
    b.bmpData[2].pX = {0, 8};
    b.bmpData[2].pCount = 1;
    b.bmpData[0] = b.bmpData[1];
    return b;
}

TEST(BitmapPicture, ZeroBitRunsShowDarkWithTheBottomRowLast)
{
    const QImage image = BitmapPicture(SmallBitmap());
    ASSERT_EQ(image.size(), QSize(8, 2));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_NE(qAlpha(image.pixel(2, 1)), 0);
    EXPECT_NE(qAlpha(image.pixel(5, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(6, 1)), 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(qAlpha(image.pixel(x, 0)), 0);
}

TEST(CanvasWidget, BitmapPlacementFollowsThePointerUntilALeftPress)
{
    Drawing d;
    d.BmpList.push_back(SmallBitmap());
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
    canvas.SetTable(2e9, 2e9);
    canvas.resize(400, 300);
    canvas.FitTable();
    EXPECT_EQ(canvas.RenderNow(QSize(400, 300)).size(), QSize(400, 300));
    canvas.SetPointer(200, 150);
    for (int i = 0; i < 120; ++i) canvas.ZoomBy(ZoomInFactor); // lines far longer than the canvas
    EXPECT_EQ(canvas.RenderNow(QSize(400, 300)).size(), QSize(400, 300));
}

} // namespace
} // namespace qx
