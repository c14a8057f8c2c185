// Canvas rendering in slices, view tools and input.
#include "canvas_widget.h"

#include "cjk_font.h"
#include "bitmap_picture.h"
#include "command.h"
#include "draw_tools.h"
#include "raster_lines.h"
#include "selection.h"

#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <utility>


namespace qx {

namespace {

// A slice of the redraw gives the event loop its turn after this many milliseconds.
constexpr qint64 SliceMs = 12;

// The lowest byte is red, the reverse of Qt's own packed order, so the value can't be passed to
// QColor as it is.
QColor FromLayerColor(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Selected shielded shapes (picked with Alt or F6) stay visible until they are deselected.
bool IsDrawn(const zPolyLine& p)
{
    // Any one of the three tests is enough. A PSW of 192, for example, fails the first because bit
    // 128 is set, but passes the second because bit 64 is set and bit 1 is clear.
    return (p.PSW & 129) == 0 || (p.PSW & 65) == 64 || (p.PSW & (psw::Selected | psw::Deleted)) == psw::Selected;
}

// Preview copies draw at most this many points per paint; beyond it the rest shows as boxes.
constexpr size_t GhostPointBudget = 200000;

} // namespace

CanvasWidget::CanvasWidget(Drawing& drawing, QWidget* parent) : QWidget(parent), drawing_(drawing)
{
    setObjectName("Picture1");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole widget from the backing image, so Qt needn't erase it first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With an interval of zero the timer fires whenever the event loop has dealt with its waiting
    // events, so input gets in between slices.
    renderTimer_.setInterval(0);
    connect(&renderTimer_, &QTimer::timeout, this, &CanvasWidget::RenderSlice);
    LoadPens();

    shape1_ = new QFrame(this);
    shape1_->setObjectName("Shape1");
    shape1_->setFrameShape(QFrame::Box);
    shape1_->setStyleSheet("QFrame#Shape1 { background: white; }");
    label2_ = new QLabel(shape1_);
    label2_->setObjectName("Label2");
    label2_->setWordWrap(true);
    label2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line1_ = new QFrame(shape1_);
    line1_->setObjectName("Line1");
    line1_->setFrameShape(QFrame::HLine);
    text1_ = new QLineEdit(shape1_);
    text1_->setObjectName("Text1");
    text1_->setFrame(false);
    QFont font = CanvasFont();
    font.setPointSizeF(10.5);
    text1_->setFont(font);
    label2_->setFont(font);
    text1_->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter lets the canvas see Escape, Enter, option letters and the right button before the
    // line edit does.
    text1_->installEventFilter(this);
    label2_->installEventFilter(this);
    // textEdited is not emitted for setText, so text that HandleEffect writes into the line
    // doesn't come back through here.
    connect(text1_, &QLineEdit::textEdited, this, [this](const QString& t) { edit_.CommandLine = t.toStdString(); });
    shape1_->hide();
}

// Edit operations go through here: entry changes the drawing and the edit state, and its returned
// effect says what the widget must refresh and announce.
void CanvasWidget::Run(const std::function<EditEffect(Drawing&, EditState&)>& entry)
{
    HandleEffect(entry(drawing_, edit_));
}

// Brings the widget in line with the new state first and emits most signals after that, so their
// receivers find the prompt and the command line up to date.
void CanvasWidget::HandleEffect(const EditEffect& e)
{
    if (e.drawingChanged) emit DrawingEdited();
    // Must come before the command line is compared below, because ControlState empties it.
    if (e.promptChanged) ControlState(edit_.CommandRunning() ? 1 : 0);
    const QString line = QString::fromStdString(edit_.CommandLine);
    // Setting equal text again would still move the cursor to the end, so it is left alone.
    if (text1_->text() != line) text1_->setText(line);
    // DrawAll rebuilds the backing image; update only repaints the overlays over the image as it
    // is, which is enough for previews.
    if (e.redraw) DrawAll();
    else update();
    if (e.selectionChanged) emit SelectionSizeText(QString::fromStdString(qx::SelectionSizeText(edit_.SelectionExtents)));
    if (e.completed) emit CommandCompleted();
    if (!e.message.empty()) emit EditMessage(tr(e.message.c_str()));
    if (e.popupMenu) emit EditMenuRequested(QCursor::pos());
    if (e.scaleDialog) emit ScaleDialogRequested();
    if (e.arrayDialog) emit ArrayDialogRequested();
}

void CanvasWidget::EscapeKey()
{
    // A bitmap that is being placed keeps its tool here, and during a command the view tool is
    // left as it is.
    if (!edit_.CommandRunning() && tool_ != ViewTool::Idle && tool_ != ViewTool::PlaceBitmap) SetViewTool(ViewTool::Idle);
    dragging_ = false;
    // The qx:: prefix is needed: without it the name would find this member function and not the
    // free one.
    Run([](Drawing& d, EditState& s) { return qx::EscapeKey(d, s); });
    setFocus();
}

// Mode 0 ends the command state and hides the prompt. Any other mode shows the prompt of the
// running command, or hides the frame if that command has none.
void CanvasWidget::ControlState(int mode)
{
    if (mode == 0) {
        edit_.EditCommand = cmd::None;
        // EditStep is shared between commands and view tools, so once the command is gone it must
        // hold the current tool again.
        edit_.EditStep = static_cast<uint8_t>(tool_);
    }
    const std::string prompt = PromptText(edit_);
    // The text is held both in the edit state and in the line edit; both are emptied so that a new
    // prompt doesn't start with old input.
    edit_.CommandLine.clear();
    text1_->clear();
    if (mode == 0 || prompt.empty()) {
        if (text1_->hasFocus()) setFocus(); // the keys come back to the canvas
        shape1_->hide();
        LayoutPrompt();
        return;
    }
    label2_->setText(tr(prompt.c_str()));
    // The label must have its text before this call, since the frame height follows from the
    // length of the prompt.
    LayoutPrompt();
    shape1_->show();
    shape1_->raise();
}

// Places the prompt frame at the bottom edge of the canvas. It is called when the prompt changes
// and when the canvas is resized.
void CanvasWidget::LayoutPrompt()
{
    const int frameWidth = std::max(40, width() - 8);
    const QFontMetrics fm(label2_->font());
    const int h = fm.height();
    // Estimates the wrapped lines from the width of the text: 500 pixels of text in a frame of 310
    // give 500 / 300 + 1 = 2 lines. The estimate ignores where words break.
    const int lines = fm.horizontalAdvance(label2_->text()) / std::max(1, frameWidth - 10) + 1;
    if (!shape1_->isVisible() && !edit_.CommandRunning()) {
        shape1_->setGeometry(2, height() - 31, frameWidth, 31);
        return;
    }
    // Prompt lines on top, the separator, then the command line, all inside the frame.
    const int promptHeight = h * lines + 4;
    // With a font height of 16 and one prompt line, promptHeight is 20, lineTop 28, textTop 33 and
    // frameHeight 58.
    const int lineTop = 5 + promptHeight + 3;
    const int textTop = lineTop + 5;
    const int frameHeight = textTop + 22 + 3;
    shape1_->setGeometry(2, height() - frameHeight - 8, frameWidth, frameHeight);
    label2_->setGeometry(8, 5, frameWidth - 16, promptHeight);
    line1_->setGeometry(0, lineTop, frameWidth, 2);
    text1_->setGeometry(10, textTop, frameWidth - 20, 22);
}

// Only stores the size. The view and the picture follow with the next fit or redraw.
void CanvasWidget::SetTable(double widthMm, double heightMm)
{
    tableWidth_ = widthMm;
    tableHeight_ = heightMm;
}

// Copies the layer colours out of the drawing, so it has to be called again after they change.
// QPainter work uses the pens, the direct line drawing uses the plain colours.
void CanvasWidget::LoadPens()
{
    for (int i = 0; i < LayerCount; ++i) {
        const QColor color = FromLayerColor(drawing_.LayerPara[static_cast<size_t>(i)].LayerColor);
        pens_[static_cast<size_t>(i)] = QPen(color, 1);
        // rgb() has the same layout as a pixel of the RGB32 backing image, so DrawLine can store
        // it unchanged.
        penColors_[static_cast<size_t>(i)] = color.rgb();
    }
}

void CanvasWidget::DrawAll() { StartRender(); }

void CanvasWidget::FitDrawing()
{
    FitView(view_, drawing_.DrawSize, width(), height(), tableWidth_, tableHeight_);
    // A fit made before the canvas is shown used a provisional size: it is made again once the
    // canvas has its real size, unless the operator has moved the view by then.
    refitOnResize_ = isVisible() ? Refit::None : Refit::Drawing;
    DrawAll();
}

// Fits what TableExtents returns instead of the drawing's own extents, and notes that choice for a
// fit that has to be repeated.
void CanvasWidget::FitTable()
{
    FitView(view_, TableExtents(drawing_.DrawSize, tableWidth_, tableHeight_), width(), height(), tableWidth_,
            tableHeight_);
    refitOnResize_ = isVisible() ? Refit::None : Refit::Table;
    DrawAll();
}

// A zoom by the operator cancels a pending fit, which would otherwise undo it. Nothing is redrawn
// when Zoom reports no change.
void CanvasWidget::ZoomBy(double factor)
{
    refitOnResize_ = Refit::None;
    if (Zoom(view_, factor)) DrawAll();
}

// dx and dy are in pixels. Like a zoom, a pan cancels a pending fit.
void CanvasWidget::Pan(double dx, double dy)
{
    refitOnResize_ = Refit::None;
    SceneMove(view_, dx, dy);
    DrawAll();
}

// The position serves twice: panning measures its next step from it, and zooming takes it as the
// centre.
void CanvasWidget::SetPointer(int x, int y)
{
    view_.PointerX = x;
    view_.PointerY = y;
}

void CanvasWidget::SetViewTool(ViewTool tool)
{
    tool_ = tool;
    // During a command EditStep counts that command's steps and must not be overwritten;
    // ControlState(0) stores the tool later.
    if (!edit_.CommandRunning()) edit_.EditStep = static_cast<uint8_t>(tool); // one state byte
    UpdateCursor();
}

// The cursor depends on panning_ as well as on the tool, so this must be called when either
// changes.
void CanvasWidget::UpdateCursor()
{
    switch (tool_) {
    case ViewTool::Pan: setCursor(panning_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    case ViewTool::ZoomIn:
    case ViewTool::ZoomOut: setCursor(Qt::CrossCursor); break;
    default: unsetCursor(); break;
    }
}

// Starts the picture afresh: background, grid and bitmaps at once, polylines in slices. A redraw
// that is still under way is dropped, since counting begins again at shape 1.
void CanvasWidget::StartRender()
{
    // An image of zero width or height would be null and couldn't be painted on, hence at least
    // one pixel each way.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (backing_.size() != size) backing_ = QImage(size, QImage::Format_RGB32);
    backing_.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished before DrawPolylines writes
        // to the same pixels directly.
        QPainter p(&backing_);
        DrawWorkArea(p);
        DrawBitmaps(p);
    }
    nextPoly_ = 1;
    // The timer starts before the first slice, because RenderSlice stops it again if that slice
    // already finishes the drawing.
    renderTimer_.start(); // the polylines follow slice by slice
    RenderSlice();
}

// Draws from nextPoly_ on until time runs out, then shows what there is, so a large drawing builds
// up on screen.
void CanvasWidget::RenderSlice()
{
    QElapsedTimer clock;
    clock.start();
    nextPoly_ = DrawPolylines(nextPoly_, SliceMs, clock);
    if (nextPoly_ > drawing_.PolyCount) renderTimer_.stop();
    update();
}

// Returns the number of the shape to go on with, or PolyCount + 1 when all are done. A negative
// deadlineMs draws everything in one call.
int32_t CanvasWidget::DrawPolylines(int32_t next, qint64 deadlineMs, const QElapsedTimer& clock)
{
    // bits() gives the image its own pixels if a copy still shares them, so the pointer is fetched
    // anew for each call and not kept.
    const PixelBuffer buffer{reinterpret_cast<uint32_t*>(backing_.bits()), backing_.width(), backing_.height(),
                             static_cast<size_t>(backing_.bytesPerLine()) / sizeof(uint32_t)};
    const QRect bounds = backing_.rect().adjusted(-2, -2, 2, 2);
    for (; next <= drawing_.PolyCount; ++next) {
        // The clock is read only at every 128th shape to keep its cost low. A slice that stops at
        // shape 256 resumes with 256 and a fresh clock, so it moves on.
        if ((next & 127) == 0 && deadlineMs >= 0 && clock.elapsed() >= deadlineMs) break;
        const zPolyLine& poly = drawing_.Poly(next);
        if (!IsDrawn(poly) || poly.PointCount < 2) continue;
        // World Y grows upwards and rows grow downwards, so maxy gives the top row. The shape is
        // skipped if its box lies wholly outside the canvas.
        const PixelPoint a = ToPixel(view_, poly.pRECT.minx, poly.pRECT.maxy);
        const PixelPoint b = ToPixel(view_, poly.pRECT.maxx, poly.pRECT.miny);
        if (a.col > bounds.right() || b.col < bounds.left() || a.row > bounds.bottom() || b.row < bounds.top()) continue;
        // A colour number past the last layer uses the colour of the last one, which keeps the
        // index within the table.
        const uint32_t color = penColors_[static_cast<size_t>(std::min<int>(poly.Color, LayerCount - 1))];
        // Points are numbered from 1 and slot 0 is not drawn, so a vector of n entries holds at
        // most n - 1 points.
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

// Draws the table with its top left corner at the drawing's minx and maxy: grid lines and their
// labels first, then the border over them.
void CanvasWidget::DrawWorkArea(QPainter& p) const
{
    const zSize& s = drawing_.DrawSize;
    const double left = s.minx;
    const double top = s.maxy;
    const double right = left + tableWidth_;
    const double bottom = top - tableHeight_;
    QPen grid(QColor(210, 210, 120), 1, Qt::DashLine);
    p.setPen(grid);
    // A bitwise AND on the white background leaves the pen colour, and where two grid lines cross,
    // the colour stays the same.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    QFont font = CanvasFont();
    p.setFont(font);
    const auto pt = [&](double x, double y) {
        const PixelPoint q = ToPixel(view_, x, y);
        return QPoint(q.col, q.row);
    };
    // Only the lines (and labels, which sit up to 40 pixels beside them) inside the canvas.
    constexpr double GridMm = 50;
    // The visible range is widened by 40 pixels on each side, so a line just outside still gets
    // its label drawn.
    const zPoint topLeft = ToWorld(view_, -40, -40);
    const zPoint bottomRight = ToWorld(view_, backing_.width() + 40, backing_.height() + 40);
    // When lines would come closer than 4 pixels, only every stride-th one is drawn.
    const auto stride = static_cast<int64_t>(std::max(1.0, std::ceil(4.0 / (GridMm * view_.ViewScale))));
    // Rounds up to a multiple of stride: 5 with a stride of 4 gives 8. Thinned lines thus keep
    // their places on the table while the view is panned.
    const auto firstOf = [stride](int64_t i) { return (i + stride - 1) / stride * stride; };
    // Rows are counted downwards from the top edge of the table, so both limits are distances from
    // top.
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
    // Back to normal painting, so the border covers the grid lines under it.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(210, 210, 180), 3));
    const QPoint tl = pt(left, top), bl = pt(left, bottom), br = pt(right, bottom), tr = pt(right, top);
    const QPoint border[] = {tl, bl, br, tr, tl};
    p.drawPolyline(border, 5);
}

// Keeps one picture per bitmap and builds it when first asked for. The returned reference holds
// only until the next call, which may enlarge the list and move its entries.
const QImage& CanvasWidget::PictureOf(int32_t bitmap)
{
    if (pictures_.size() <= static_cast<size_t>(bitmap)) pictures_.resize(static_cast<size_t>(bitmap) + 1);
    const bmpEngraving& bmp = drawing_.BmpList[static_cast<size_t>(bitmap)];
    Picture& pic = pictures_[static_cast<size_t>(bitmap)];
    // The address of the run data and its number of rows identify what the picture was made from;
    // it is rebuilt when either differs.
    if (pic.data != bmp.bmpData.data() || pic.rows != bmp.bmpData.size()) {
        pic.data = bmp.bmpData.data();
        pic.rows = bmp.bmpData.size();
        pic.image = BitmapPicture(bmp);
    }
    return pic.image;
}

// Draws each bitmap that isn't deleted, and a frame in its layer colour. The frame appears even
// when the picture itself is left out.
void CanvasWidget::DrawBitmaps(QPainter& p)
{
    const auto pt = [&](double x, double y) {
        const PixelPoint q = ToPixel(view_, x, y);
        return QPoint(q.col, q.row);
    };
    for (int32_t b = 1; b <= drawing_.BmpCount; ++b) {
        const bmpEngraving& bmp = drawing_.BmpList[static_cast<size_t>(b)];
        if (bmp.PSW & psw::Deleted) continue;
        // spX and spY are the lower left corner in world units, so the top of the target lies at
        // spY + beHeight.
        const QRect target(pt(bmp.spX, bmp.spY + bmp.beHeight), pt(bmp.spX + bmp.beWidth, bmp.spY));
        const QImage& picture = PictureOf(b);
        // At high zoom a target of 40000 pixels or more in either direction is not scaled; only
        // its frame shows.
        if (!picture.isNull() && target.intersects(backing_.rect()) && target.width() < 40000 && target.height() < 40000)
            p.drawImage(target, picture);
        p.setPen(pens_[static_cast<size_t>(std::min<int>(bmp.Color, LayerCount - 1))]);
        const QPoint frame[] = {pt(bmp.spX, bmp.spY), pt(bmp.spX + bmp.beWidth, bmp.spY),
                                pt(bmp.spX + bmp.beWidth, bmp.spY + bmp.beHeight), pt(bmp.spX, bmp.spY + bmp.beHeight),
                                pt(bmp.spX, bmp.spY)};
        p.drawPolyline(frame, 5);
    }
}

// From here mouseMoveEvent moves the bitmap with the pointer until a left press drops it. Numbers
// outside 1 to BmpCount are ignored.
void CanvasWidget::BeginBitmapPlacement(int32_t bitmap)
{
    if (bitmap < 1 || bitmap > drawing_.BmpCount) return;
    placing_ = bitmap;
    SetViewTool(ViewTool::PlaceBitmap);
}

// Renders the complete picture before returning, without the timer. The widget keeps the new size
// and the new backing image afterwards.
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

// The finished image is copied and the overlays are drawn over it on each paint, so markers and
// previews can change without rendering the drawing again.
void CanvasWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (backing_.isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.drawImage(0, 0, backing_);
    DrawOverlays(p);
}

// Draws what must not go into the backing image: the selection window, the start marker, and
// either the figures of a drawing tool or the preview of an edit command.
void CanvasWidget::DrawOverlays(QPainter& p)
{
    if (dragging_) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(dragAnchor_, dragPointer_).normalized());
    }
    DrawStartMarker(p);
    // Command numbers from FirstDrawingTool upwards are drawing tools; these have rubber figures
    // and no preview copies.
    if (edit_.EditCommand >= cmd::FirstDrawingTool) {
        DrawRubberFigures(p);
        return;
    }
    if (!edit_.CommandRunning() || edit_.Op.ShapeList.empty() || edit_.EditStep < 1 || edit_.EditStep > 3) return;
    // Preview copies from the untouched shapes and the operation as it stands, in world units,
    // so panning and zooming during the command keep them right.
    const OpTransform t = PreviewTransform(edit_);
    const auto px = [&](zPoint w) {
        const zPoint q = t.Apply(w);
        return QPointF((q.X * view_.ViewScale) + view_.ViewOriginX, view_.ViewOriginY - q.Y * view_.ViewScale);
    };
    p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    // The budget is shared by all shapes of one paint. After a shape of 150000 points 50000 are
    // left: one of 60000 then shows as a box, while a later one of 10000 is still drawn in full.
    size_t budget = GhostPointBudget;
    std::vector<QPointF> pts;
    for (int32_t n : edit_.Op.ShapeList) {
        if (n < 1 || n > drawing_.PolyCount) continue;
        const zPolyLine& poly = drawing_.Poly(n);
        const auto count = static_cast<size_t>(std::max(0, std::min<int32_t>(poly.PointCount, static_cast<int32_t>(poly.PointXY.size()) - 1)));
        pts.clear();
        if (count <= budget) {
            for (size_t i = 1; i <= count; ++i) pts.push_back(px(poly.PointXY[i]));
            budget -= count;
        } else {
            // The corners of the box pass through the same transform as the points, so the box
            // shows where the operation would put the shape.
            const zSize& b = poly.pRECT;
            for (const zPoint c : {zPoint{b.minx, b.miny}, zPoint{b.maxx, b.miny}, zPoint{b.maxx, b.maxy},
                                   zPoint{b.minx, b.maxy}, zPoint{b.minx, b.miny}})
                pts.push_back(px(c));
        }
        if (pts.size() >= 2) p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    }
    // The red cross marks the base point of the operation, 5 pixels each way at any zoom.
    const PixelPoint base = ToPixel(view_, edit_.Op.BasePointX, edit_.Op.BasePointY);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(base.col - 5, base.row, base.col + 5, base.row);
    p.drawLine(base.col, base.row - 5, base.col, base.row + 5);
}

// Keeps the fractions of a pixel. World Y points up and pixel rows run down, hence the minus sign.
QPointF CanvasWidget::PixelOf(zPoint w) const
{
    return QPointF(view_.ViewOriginX + w.X * view_.ViewScale, view_.ViewOriginY - w.Y * view_.ViewScale);
}

void CanvasWidget::DrawRubberFigures(QPainter& p)
{
    // Rubber figures invert what lies under them, so they show on any background.
    p.save();
    // The difference from white is the complement of a pixel: white turns black, and (255, 0, 0)
    // turns into (0, 255, 255).
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    std::vector<QPointF> pts;
    for (const std::vector<zPoint>& figure : RubberFigures(edit_)) {
        pts.clear();
        for (const zPoint& w : figure) pts.push_back(PixelOf(w));
        if (pts.size() >= 2) p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    }
    // Ends the inverting mode before the snap square is drawn in plain black.
    p.restore();
    if (edit_.Draw.Snapped) {
        // The snap point under the pointer: a small square around it.
        const QPointF at = PixelOf(edit_.Draw.SnapAt);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(at.x() - 3, at.y() - 3, 6, 6));
    }
}

void CanvasWidget::DrawStartMarker(QPainter& p)
{
    // Start point and direction of the current shape: a green cross and a red circle on its
    // first point and a thick red stroke along its first segment.
    const int32_t n = edit_.CurrentShape;
    // The current shape may be 0 or a number past the end, in which case there is nothing to mark.
    if (n < 1 || n > drawing_.PolyCount) return;
    const zPolyLine& poly = drawing_.Poly(n);
    if ((poly.PSW & psw::Deleted) || poly.PointCount < 2 || poly.PointXY.size() < 3) return;
    const zPoint a = poly.PointXY[1], b = poly.PointXY[2];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    // Without a finite length above zero the first segment has no direction, and the division
    // below would fail.
    if (len == 0.0 || !std::isfinite(len)) return;
    const PixelPoint c = ToPixel(view_, a.X, a.Y);
    const QPointF at(c.col, c.row);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 160, 0), 2));
    p.drawLine(at + QPointF(0, -12), at + QPointF(0, 12));
    p.drawLine(at + QPointF(-12, 0), at + QPointF(12, 0));
    p.setPen(QPen(Qt::red, 1));
    p.drawEllipse(at, 8, 8);
    p.setPen(QPen(QColor(255, 0, 0, 160), 5, Qt::SolidLine, Qt::FlatCap));
    // The stroke is 30 pixels long at any zoom. A segment from (0, 0) to (30, 40) has length 50
    // and gives an offset of (18, -24), with Y turned over for the screen.
    p.drawLine(at, at + QPointF(30 * (b.X - a.X) / len, -30 * (b.Y - a.Y) / len));
    p.restore();
}

// The request is not cleared here, so each further resize fits the view again until the operator
// zooms, pans or presses a mouse button.
void CanvasWidget::RefitIfPending()
{
    if (!isVisible() || refitOnResize_ == Refit::None) return;
    const zSize extents = refitOnResize_ == Refit::Table ? TableExtents(drawing_.DrawSize, tableWidth_, tableHeight_)
                                                         : drawing_.DrawSize;
    FitView(view_, extents, width(), height(), tableWidth_, tableHeight_);
}

void CanvasWidget::showEvent(QShowEvent*)
{
    RefitIfPending();
    DrawAll();
}

void CanvasWidget::resizeEvent(QResizeEvent*)
{
    LayoutPrompt();
    // The fit must come before DrawAll, which would otherwise render with the view of the old
    // size.
    RefitIfPending();
    DrawAll();
}

void CanvasWidget::wheelEvent(QWheelEvent* event)
{
    // The zoom centre is the last pointer position the canvas saw.
    ZoomBy(event->angleDelta().y() < 0 ? ZoomOutFactor : ZoomInFactor);
    event->accept();
}

// Serves panning, bitmap placement, command previews and the selection window. The pointer
// position is stored in every case, as zooming relies on it.
void CanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (tool_ == ViewTool::Pan && panning_) {
        // The step is measured from the stored position, so it must be taken before SetPointer
        // overwrites that.
        const int dx = pos.x() - view_.PointerX;
        const int dy = pos.y() - view_.PointerY;
        SetPointer(pos.x(), pos.y());
        if (dx != 0 || dy != 0) Pan(dx, dy);
    } else {
        SetPointer(pos.x(), pos.y());
    }
    // Computed after a possible pan, so that it matches the view as it now stands.
    const zPoint w = ToWorld(view_, pos.x(), pos.y());
    if (tool_ == ViewTool::PlaceBitmap && placing_ > 0 && placing_ <= drawing_.BmpCount) {
        bmpEngraving& bmp = drawing_.BmpList[static_cast<size_t>(placing_)];
        // The drawing's own record is changed on each move, so the lower left corner of the bitmap
        // follows the pointer.
        bmp.spX = w.X;
        bmp.spY = w.Y;
        DrawAll();
    }
    if (edit_.CommandRunning()) {
        // Keeps the keys coming to the canvas during a command, unless the operator is typing in
        // the command line.
        if (!text1_->hasFocus()) setFocus();
        // Only drawing tools snap. The position reported at the end of this function is the
        // unsnapped one.
        const zPoint at = edit_.EditCommand >= cmd::FirstDrawingTool ? SnapPointer(edit_, w, view_.ViewScale) : w;
        PointerMove(edit_, at);
        update();
    } else if (dragging_) {
        dragPointer_ = pos;
        update();
    }
    emit PointerWorld(w.X, w.Y);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event)
{
    refitOnResize_ = Refit::None;
    const QPoint pos = event->position().toPoint();
    SetPointer(pos.x(), pos.y());
    if (event->button() != Qt::LeftButton) return; // the right button acts on release
    const zPoint w = ToWorld(view_, pos.x(), pos.y());
    // A running command takes the click ahead of any view tool.
    if (edit_.CommandRunning()) {
        const zPoint at = edit_.EditCommand >= cmd::FirstDrawingTool ? SnapPointer(edit_, w, view_.ViewScale) : w;
        Run([at](Drawing& d, EditState& s) { return PointerPress(d, s, at); });
        return;
    }
    if (tool_ == ViewTool::PlaceBitmap) {
        // The placement is cleared and the tool reset before the signal, so a receiver can begin
        // the next placement at once.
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
    case ViewTool::Idle:
        // Begins a selection window; the pick itself happens on release.
        dragging_ = true;
        dragAnchor_ = dragPointer_ = pos;
        SetViewTool(ViewTool::WindowDrag);
        break;
    default: break;
    }
}

// Qt sends the second press of a quick pair as this event in place of a press. It is passed on as
// a normal press, except when the canvas is idle, so fast clicks aren't lost to commands and
// tools.
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !edit_.CommandRunning() && tool_ == ViewTool::Idle) {
        emit DoubleClicked();
        return;
    }
    mousePressEvent(event);
}

// Draws into the backing image itself, so the lines stay through repaints and vanish with the next
// DrawAll.
void CanvasWidget::DrawOnce(const std::vector<QLine>& segments, const QColor& color)
{
    if (backing_.isNull()) return;
    {
        QPainter p(&backing_);
        p.setPen(QPen(color, 1));
        for (const QLine& l : segments) p.drawLine(l);
    }
    update();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        RightButtonReleased(pos);
        return;
    }
    if (panning_) {
        panning_ = false;
        UpdateCursor();
    }
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        SetViewTool(ViewTool::Idle);
        const Qt::KeyboardModifiers m = event->modifiers();
        // The modifier keys count as they are at release, not as they were when the drag began.
        const PickMode mode = PickModeFromModifiers(m & Qt::ShiftModifier, m & Qt::ControlModifier, m & Qt::AltModifier);
        // Both corners are converted with the view at release. After a click without movement they
        // coincide, and the pick works with the tolerance alone.
        const zPoint a = ToWorld(view_, dragAnchor_.x(), dragAnchor_.y());
        const zPoint b = ToWorld(view_, pos.x(), pos.y());
        const double tol = PickToleranceMm();
        Run([=](Drawing& d, EditState& s) {
            PickWindow(d, s, a, b, tol, mode);
            EditEffect e;
            e.redraw = e.selectionChanged = true;
            return e;
        });
    }
}

// The right button goes to the running command if there is one, otherwise it drops the active
// tool, and only on an idle canvas does it ask for the edit menu.
void CanvasWidget::RightButtonReleased(const QPoint& pos)
{
    if (edit_.CommandRunning()) {
        Run([](Drawing& d, EditState& s) { return RightClick(d, s); });
        setFocus();
    } else if (tool_ != ViewTool::Idle) {
        dragging_ = false;
        SetViewTool(ViewTool::Idle);
        update();
    } else {
        emit EditMenuRequested(mapToGlobal(pos));
    }
}

// Called for Enter and Backspace pressed while the canvas has the focus, which moves to the
// command line.
void CanvasWidget::ForwardToCommandLine(QKeyEvent* event)
{
    text1_->setFocus();
    // Puts the cursor at the end, so that Backspace removes the character typed last.
    text1_->end(false);
    if (event->key() == Qt::Key_Backspace) {
        text1_->backspace();
        edit_.CommandLine = text1_->text().toStdString();
    } else {
        Run([](Drawing& d, EditState& s) { return EvaluateCommandLine(d, s); });
    }
}

// Returns true when the key is used up. Letters and the space bar are options of the running
// command, other permitted characters are added to the command line.
bool CanvasWidget::CommandKey(QKeyEvent* event)
{
    const QString t = event->text();
    const int key = event->key();
    char letter = 0;
    // The letter comes from the key code, so it is a capital whether or not Shift is held.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) letter = static_cast<char>('A' + (key - Qt::Key_A));
    else if (key == Qt::Key_Space) letter = ' ';
    if (letter != 0) {
        EditEffect e = OptionKey(drawing_, edit_, letter);
        if (e.handled) HandleEffect(e);
        return true; // letters never go into the command line
    }
    // The limit of 128 makes sure the character fits in a char before it is narrowed.
    if (t.size() == 1 && t[0].unicode() < 128 && IsCommandChar(static_cast<char>(t[0].unicode()))) {
        if (TypeChar(edit_, static_cast<char>(t[0].unicode()))) text1_->setText(QString::fromStdString(edit_.CommandLine));
        return true;
    }
    return false;
}

void CanvasWidget::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrlAlt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Escape: EscapeKey(); break;
    // The view moves left as if the picture had been dragged 10 pixels to the right; the other
    // arrows work likewise.
    case Qt::Key_Left: Pan(10, 0); break;
    case Qt::Key_Up: Pan(0, 10); break;
    case Qt::Key_Right: Pan(-10, 0); break;
    case Qt::Key_Down: Pan(0, -10); break;
    default:
        // Keys held with Ctrl or Alt are not taken as command input, which leaves them free for
        // shortcuts.
        if (edit_.CommandRunning() && !ctrlAlt) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace) {
                ForwardToCommandLine(event);
                break;
            }
            if (CommandKey(event)) break;
        }
        // Unused keys go to the base class, which lets them travel on to the parent; the return
        // skips the accept below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool CanvasWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label2_ && event->type() == QEvent::MouseButtonPress) {
        text1_->setFocus(); // a click on the prompt gives the command line the focus
        return false;
    }
    if (watched != text1_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The event's own position is relative to the line edit, so it is converted by way of
        // screen coordinates to those of the canvas.
        RightButtonReleased(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Tested before the modifiers, so Escape also works while Shift, Ctrl or Alt is held.
    if (key->key() == Qt::Key_Escape) {
        EscapeKey();
        return true;
    }
    if (modifiers) return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The line as shown is what gets evaluated, so it is copied into the edit state first.
        edit_.CommandLine = text1_->text().toStdString();
        Run([](Drawing& d, EditState& s) { return EvaluateCommandLine(d, s); });
        return true;
    }
    const bool letter = (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) || key->key() == Qt::Key_Space;
    // Once the line holds text, letters and spaces are left to the line edit.
    if (letter && text1_->text().isEmpty()) {
        setFocus(); // an option letter typed into the empty line acts on the canvas
        CommandKey(key);
        return true;
    }
    return false;
}

} // namespace qx
