// Canvas rendering in slices, view tools and input.
#include "canvas_widget.h"

#include "cjk_font.h"
#include "bitmap_picture.h"
#include "raster_lines.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <utility>


namespace qx {

namespace {

// A slice of the redraw gives the event loop its turn after this many milliseconds.
constexpr qint64 SliceMs = 12;

QColor FromLayerColor(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

bool IsDrawn(const zPolyLine& p) { return (p.PSW & 129) == 0 || (p.PSW & 65) == 64; }

} // namespace

CanvasWidget::CanvasWidget(Drawing& drawing, QWidget* parent) : QWidget(parent), drawing_(drawing)
{
    setObjectName("Picture1");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    renderTimer_.setInterval(0);
    connect(&renderTimer_, &QTimer::timeout, this, &CanvasWidget::RenderSlice);
    LoadPens();
}

void CanvasWidget::SetTable(double widthMm, double heightMm)
{
    tableWidth_ = widthMm;
    tableHeight_ = heightMm;
}

void CanvasWidget::LoadPens()
{
    for (int i = 0; i < LayerCount; ++i) {
        const QColor color = FromLayerColor(drawing_.LayerPara[static_cast<size_t>(i)].LayerColor);
        pens_[static_cast<size_t>(i)] = QPen(color, 1);
        penColors_[static_cast<size_t>(i)] = color.rgb();
    }
}

void CanvasWidget::DrawAll() { StartRender(); }

void CanvasWidget::FitDrawing()
{
    FitView(view_, drawing_.DrawSize, width(), height(), tableWidth_, tableHeight_);
    DrawAll();
}

void CanvasWidget::FitTable()
{
    FitView(view_, TableExtents(drawing_.DrawSize, tableWidth_, tableHeight_), width(), height(), tableWidth_,
            tableHeight_);
    DrawAll();
}

void CanvasWidget::ZoomBy(double factor)
{
    if (Zoom(view_, factor)) DrawAll();
}

void CanvasWidget::Pan(double dx, double dy)
{
    SceneMove(view_, dx, dy);
    DrawAll();
}

void CanvasWidget::SetPointer(int x, int y)
{
    view_.PointerX = x;
    view_.PointerY = y;
}

void CanvasWidget::SetViewTool(ViewTool tool)
{
    tool_ = tool;
    UpdateCursor();
}

void CanvasWidget::UpdateCursor()
{
    switch (tool_) {
    case ViewTool::Pan: setCursor(panning_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    case ViewTool::ZoomIn:
    case ViewTool::ZoomOut: setCursor(Qt::CrossCursor); break;
    default: unsetCursor(); break;
    }
}

void CanvasWidget::StartRender()
{
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (backing_.size() != size) backing_ = QImage(size, QImage::Format_RGB32);
    backing_.fill(Qt::white);
    {
        QPainter p(&backing_);
        DrawWorkArea(p);
        DrawBitmaps(p);
    }
    nextPoly_ = 1;
    renderTimer_.start(); // the polylines follow slice by slice
    RenderSlice();
}

void CanvasWidget::RenderSlice()
{
    QElapsedTimer clock;
    clock.start();
    nextPoly_ = DrawPolylines(nextPoly_, SliceMs, clock);
    if (nextPoly_ > drawing_.PolyCount) renderTimer_.stop();
    update();
}

int32_t CanvasWidget::DrawPolylines(int32_t next, qint64 deadlineMs, const QElapsedTimer& clock)
{
    const PixelBuffer buffer{reinterpret_cast<uint32_t*>(backing_.bits()), backing_.width(), backing_.height(),
                             static_cast<size_t>(backing_.bytesPerLine()) / sizeof(uint32_t)};
    const QRect bounds = backing_.rect().adjusted(-2, -2, 2, 2);
    for (; next <= drawing_.PolyCount; ++next) {
        if ((next & 127) == 0 && deadlineMs >= 0 && clock.elapsed() >= deadlineMs) break;
        const zPolyLine& poly = drawing_.Poly(next);
        if (!IsDrawn(poly) || poly.PointCount < 2) continue;
        const PixelPoint a = ToPixel(view_, poly.pRECT.minx, poly.pRECT.maxy);
        const PixelPoint b = ToPixel(view_, poly.pRECT.maxx, poly.pRECT.miny);
        if (a.col > bounds.right() || b.col < bounds.left() || a.row > bounds.bottom() || b.row < bounds.top()) continue;
        const uint32_t color = penColors_[static_cast<size_t>(std::min<int>(poly.Color, LayerCount - 1))];
        const int32_t n = std::min<int32_t>(poly.PointCount, static_cast<int32_t>(poly.PointXY.size()) - 1);
        PixelPoint from = ToPixel(view_, poly.PointXY[1].X, poly.PointXY[1].Y);
        for (int32_t i = 2; i <= n; ++i) {
            const PixelPoint to = ToPixel(view_, poly.PointXY[static_cast<size_t>(i)].X, poly.PointXY[static_cast<size_t>(i)].Y);
            DrawLine(buffer, from.col, from.row, to.col, to.row, color);
            from = to;
        }
    }
    return next;
}

void CanvasWidget::DrawWorkArea(QPainter& p) const
{
    const zSize& s = drawing_.DrawSize;
    const double left = s.minx;
    const double top = s.maxy;
    const double right = left + tableWidth_;
    const double bottom = top - tableHeight_;
    QPen grid(QColor(210, 210, 120), 1, Qt::DashLine);
    p.setPen(grid);
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    QFont font = CanvasFont();
    p.setFont(font);
    const auto pt = [&](double x, double y) {
        const PixelPoint q = ToPixel(view_, x, y);
        return QPoint(q.col, q.row);
    };
    // Only the lines (and labels, which sit up to 40 pixels beside them) inside the canvas.
    constexpr double GridMm = 50;
    const zPoint topLeft = ToWorld(view_, -40, -40);
    const zPoint bottomRight = ToWorld(view_, backing_.width() + 40, backing_.height() + 40);
    // When lines would come closer than 4 pixels, only every stride-th one is drawn.
    const auto stride = static_cast<int64_t>(std::max(1.0, std::ceil(4.0 / (GridMm * view_.ViewScale))));
    const auto firstOf = [stride](int64_t i) { return (i + stride - 1) / stride * stride; };
    const StepRange rows = VisibleSteps(tableHeight_, top - topLeft.Y, top - bottomRight.Y, GridMm);
    for (int64_t i = firstOf(rows.first); i <= rows.last; i += stride) {
        const double k = static_cast<double>(i) * GridMm;
        const QPoint a = pt(left, top - k);
        p.drawLine(a, pt(right, top - k));
        p.drawText(a + QPoint(-20, -5), QString::number(i * 5));
    }
    const StepRange columns = VisibleSteps(tableWidth_, topLeft.X - left, bottomRight.X - left, GridMm);
    for (int64_t i = firstOf(columns.first); i <= columns.last; i += stride) {
        const double k = static_cast<double>(i) * GridMm;
        const QPoint a = pt(left + k, top);
        p.drawLine(a, pt(left + k, bottom));
        p.drawText(a + QPoint(-5, -15) + QPoint(0, p.fontMetrics().ascent()), QString::number(i * 5));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(210, 210, 180), 3));
    const QPoint tl = pt(left, top), bl = pt(left, bottom), br = pt(right, bottom), tr = pt(right, top);
    const QPoint border[] = {tl, bl, br, tr, tl};
    p.drawPolyline(border, 5);
}

const QImage& CanvasWidget::PictureOf(int32_t bitmap)
{
    if (pictures_.size() <= static_cast<size_t>(bitmap)) pictures_.resize(static_cast<size_t>(bitmap) + 1);
    const bmpEngraving& bmp = drawing_.BmpList[static_cast<size_t>(bitmap)];
    Picture& pic = pictures_[static_cast<size_t>(bitmap)];
    if (pic.data != bmp.bmpData.data() || pic.rows != bmp.bmpData.size()) {
        pic.data = bmp.bmpData.data();
        pic.rows = bmp.bmpData.size();
        pic.image = BitmapPicture(bmp);
    }
    return pic.image;
}

void CanvasWidget::DrawBitmaps(QPainter& p)
{
    const auto pt = [&](double x, double y) {
        const PixelPoint q = ToPixel(view_, x, y);
        return QPoint(q.col, q.row);
    };
    for (int32_t b = 1; b <= drawing_.BmpCount; ++b) {
        const bmpEngraving& bmp = drawing_.BmpList[static_cast<size_t>(b)];
        if (bmp.PSW & psw::Deleted) continue;
        const QRect target(pt(bmp.spX, bmp.spY + bmp.beHeight), pt(bmp.spX + bmp.beWidth, bmp.spY));
        const QImage& picture = PictureOf(b);
        if (!picture.isNull() && target.intersects(backing_.rect()) && target.width() < 40000 && target.height() < 40000)
            p.drawImage(target, picture);
        p.setPen(pens_[static_cast<size_t>(std::min<int>(bmp.Color, LayerCount - 1))]);
        const QPoint frame[] = {pt(bmp.spX, bmp.spY), pt(bmp.spX + bmp.beWidth, bmp.spY),
                                pt(bmp.spX + bmp.beWidth, bmp.spY + bmp.beHeight), pt(bmp.spX, bmp.spY + bmp.beHeight),
                                pt(bmp.spX, bmp.spY)};
        p.drawPolyline(frame, 5);
    }
}

void CanvasWidget::BeginBitmapPlacement(int32_t bitmap)
{
    if (bitmap < 1 || bitmap > drawing_.BmpCount) return;
    placing_ = bitmap;
    SetViewTool(ViewTool::PlaceBitmap);
}

QImage CanvasWidget::RenderNow(QSize size)
{
    resize(size);
    backing_ = QImage(size, QImage::Format_RGB32);
    backing_.fill(Qt::white);
    {
        QPainter p(&backing_);
        DrawWorkArea(p);
        DrawBitmaps(p);
    }
    QElapsedTimer clock;
    clock.start();
    DrawPolylines(1, -1, clock);
    return backing_;
}

void CanvasWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (backing_.isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.drawImage(0, 0, backing_);
}

void CanvasWidget::resizeEvent(QResizeEvent*) { DrawAll(); }

void CanvasWidget::wheelEvent(QWheelEvent* event)
{
    // The zoom centre is the last pointer position the canvas saw.
    ZoomBy(event->angleDelta().y() < 0 ? ZoomOutFactor : ZoomInFactor);
    event->accept();
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (tool_ == ViewTool::Pan && panning_) {
        const int dx = pos.x() - view_.PointerX;
        const int dy = pos.y() - view_.PointerY;
        SetPointer(pos.x(), pos.y());
        if (dx != 0 || dy != 0) Pan(dx, dy);
    } else {
        SetPointer(pos.x(), pos.y());
    }
    const zPoint w = ToWorld(view_, pos.x(), pos.y());
    if (tool_ == ViewTool::PlaceBitmap && placing_ > 0 && placing_ <= drawing_.BmpCount) {
        bmpEngraving& bmp = drawing_.BmpList[static_cast<size_t>(placing_)];
        bmp.spX = w.X;
        bmp.spY = w.Y;
        DrawAll();
    }
    emit PointerWorld(w.X, w.Y);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    SetPointer(pos.x(), pos.y());
    if (event->button() == Qt::RightButton && tool_ != ViewTool::Idle && tool_ != ViewTool::PlaceBitmap) {
        SetViewTool(ViewTool::Idle);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (tool_ == ViewTool::PlaceBitmap) {
        const int32_t placed = std::exchange(placing_, 0);
        SetViewTool(ViewTool::Idle);
        emit BitmapPlaced(placed);
        return;
    }
    switch (tool_) {
    case ViewTool::Pan:
        panning_ = true;
        UpdateCursor();
        break;
    case ViewTool::ZoomIn: ZoomBy(ZoomInFactor); break;
    case ViewTool::ZoomOut: ZoomBy(ZoomOutFactor); break;
    default: break;
    }
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent*)
{
    if (panning_) {
        panning_ = false;
        UpdateCursor();
    }
}

void CanvasWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: Pan(10, 0); break;
    case Qt::Key_Up: Pan(0, 10); break;
    case Qt::Key_Right: Pan(-10, 0); break;
    case Qt::Key_Down: Pan(0, -10); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace qx
