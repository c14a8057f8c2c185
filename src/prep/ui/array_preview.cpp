// The machining array preview over the canvas.
#include "array_preview.h"

#include "array_layout.h"
#include "selection.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

#include <vector>

namespace qx {

// Draws the outline of the whole drawing once into an image and stamps that image at the position
// of each array cell. paintEvent reads the current view, gets the cells from LayoutArray and the
// image from Outline, which redraws it when the scale, the widget size or the drawing's bounds
// differ. The event filter keeps the widget as large as the canvas. The drawing and the array are
// held by reference, so both must outlive the preview.
ArrayPreview::ArrayPreview(const Drawing& d, const MachiningArray& array, std::function<ViewState()> view, QWidget* canvas)
    : QWidget(canvas), drawing_(d), array_(array), view_(std::move(view))
{
    setObjectName(QStringLiteral("ArrayPreview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(canvas->rect());
    canvas->installEventFilter(this);
    // Over the drawing, under the canvas's own panels (prompt, progress label).
    lower();
    show();
}

// Outline compares size, scale and bounds, not vertices. A point moved inside unchanged bounds
// would go unnoticed without this call.
void ArrayPreview::Invalidate()
{
    outlineValid_ = false;
    update();
}

bool ArrayPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        outlineValid_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

const QImage& ArrayPreview::Outline(const ViewState& v)
{
    const zSize& s = drawing_.DrawSize;
    // Twice the widget in both directions, and at least 1 pixel because a painter cannot open an
    // empty image. A widget of 800 x 600 gives 1600 x 1200.
    const QSize size(std::max(1, 2 * width()), std::max(1, 2 * height()));
    if (outlineValid_ && outline_.size() == size && outlineScale_ == v.ViewScale && outlineSize_.minx == s.minx &&
        outlineSize_.maxy == s.maxy && outlineSize_.maxx == s.maxx && outlineSize_.miny == s.miny)
        return outline_;
    // White where nothing is drawn, so that the AND-copy keeps the canvas there.
    outline_ = QImage(size, QImage::Format_RGB32);
    outline_.fill(Qt::white);
    QPainter p(&outline_);
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    std::vector<QPointF> points;
    for (int32_t n = 1; n <= drawing_.PolyCount; ++n) {
        const zPolyLine& poly = drawing_.Poly(n);
        if (!IsVisibleShape(poly) || poly.PointCount < 2) continue;
        points.clear();
        for (int32_t k = 1; k <= poly.PointCount && k < static_cast<int32_t>(poly.PointXY.size()); ++k) {
            const zPoint& q = poly.PointXY[static_cast<size_t>(k)];
            // The left edge minx and the top edge maxy map to 0, and Y is flipped. With minx 10,
            // maxy 50 and scale 2, the point (15, 40) lands on (10, 20).
            points.emplace_back((q.X - s.minx) * v.ViewScale, (s.maxy - q.Y) * v.ViewScale);
        }
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    outlineScale_ = v.ViewScale;
    outlineSize_ = s;
    outlineValid_ = true;
    return outline_;
}

void ArrayPreview::paintEvent(QPaintEvent*)
{
    // Reset before the early return, so that an empty layout reports 0 cells.
    paintedCells_ = 0;
    const ViewState v = view_();
    const ArrayLayout layout = LayoutArray(array_, drawing_.DrawSize,
                                           ArrayViewMapping{v.ViewScale, static_cast<double>(v.ViewOriginX),
                                                            static_cast<double>(v.ViewOriginY), width(), height()});
    if (layout.cells.empty()) return;
    const QImage& outline = Outline(v);
    QPainter p(this);
    // ANDing with white leaves a canvas pixel as it is, so overlapping cells do not erase each
    // other or the drawing beneath.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    const QRect block(0, 0, layout.blockWidth, layout.blockHeight);
    for (const ArrayCell& c : layout.cells) p.drawImage(QPoint(c.col, c.row), outline, block);
    paintedCells_ = static_cast<int>(layout.cells.size());
}

} // namespace qx
