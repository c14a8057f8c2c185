// Painting of the drawing, scaled to fit the widget.
#include "drawing_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qx {

// Paints a drawing, fitted to the widget, on a white background. It keeps only a reference, so the
// drawing must outlive the view, and each paint reads its current content. Painting derives one
// scale from the drawing size, outlines that area, then strokes the visible polylines in their
// layer colours.
DrawingView::DrawingView(const Drawing& drawing, QWidget* parent) : QWidget(parent), drawing_(drawing)
{
    setObjectName("drawingView");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

namespace {

QColor PenColor(int32_t bgr)
{
    // Red sits in the lowest byte: 0x0000FF is pure red.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

void DrawingView::paintEvent(QPaintEvent*)
{
    const zSize& s = drawing_.DrawSize;
    // The minimum of 1 prevents division by zero for an empty size.
    const double w = std::max(s.maxx - s.minx, 1.0);
    const double h = std::max(s.maxy - s.miny, 1.0);
    const double margin = 10.0;
    // The smaller ratio fits both ways: 420 × 320 pixels for 200 × 100 mm gives min(2, 3) = 2.
    const double scale = std::min((width() - 2 * margin) / w, (height() - 2 * margin) / h);
    if (!(scale > 0)) return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // mm, Y up -> pixels, Y down, the drawing's top-left corner at the margin.
    const auto toPixel = [&](const zPoint& p) {
        return QPointF(margin + (p.X - s.minx) * scale, margin + (s.maxy - p.Y) * scale);
    };
    painter.setPen(QPen(Qt::lightGray, 0));
    painter.drawRect(QRectF(toPixel({s.minx, s.maxy}), toPixel({s.maxx, s.miny})));

    // Polylines and their points count from 1.
    for (int32_t n = 1; n <= drawing_.PolyCount; ++n) {
        const zPolyLine& p = drawing_.Poly(n);
        // Bit 0 hides a polyline; bit 7 does too, unless bit 6 is set.
        const bool drawn = (p.PSW & 129) == 0 || (p.PSW & 65) == 64;
        if (!drawn || p.PointCount < 2) continue;
        const int color = std::min<int>(p.Color, LayerCount - 1);
        painter.setPen(QPen(PenColor(drawing_.LayerPara[static_cast<size_t>(color)].LayerColor), 0));
        QPainterPath path(toPixel(p.PointXY[1]));
        for (int32_t i = 2; i <= p.PointCount && i < static_cast<int32_t>(p.PointXY.size()); ++i)
            path.lineTo(toPixel(p.PointXY[static_cast<size_t>(i)]));
        painter.drawPath(path);
    }
}

} // namespace qx
