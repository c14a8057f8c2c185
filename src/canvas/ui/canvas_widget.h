// The drawing canvas: a backing image redrawn in short slices so that zooming and panning stay
// responsive on huge drawings, the view tools, wheel zoom and arrow-key panning. Pointer and key
// events of picking and of the edit commands are forwarded to the editor core; the canvas paints
// the overlays it describes (preview copies, pick window, base point) and the prompt panel.
#pragma once

#include "drawing.h"
#include "edit_state.h"
#include "view.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;

namespace qx {

enum class ViewTool : uint8_t { Idle = 0, WindowDrag = 1, Pan = 2, ZoomIn = 3, ZoomOut = 4, PlaceBitmap = 5 };

class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    CanvasWidget(Drawing& drawing, QWidget* parent = nullptr);

    // Table size in mm, for fitting an empty drawing and drawing the grid.
    void SetTable(double widthMm, double heightMm);
    // Rebuilds the twelve layer pens from the layer colours.
    void LoadPens();

    // Full redraw; restarts a redraw that is still running.
    void DrawAll();
    void FitDrawing();   // drawing panorama
    void FitTable();     // table panorama
    void ZoomBy(double factor);
    void Pan(double dx, double dy);
    void SetViewTool(ViewTool tool);
    ViewTool Tool() const { return tool_; }

    // Bitmap placement: pointer moves carry the bitmap's lower-left corner until a left press,
    // which ends it and reports BitmapPlaced.
    void BeginBitmapPlacement(int32_t bitmap);

    const ViewState& View() const { return view_; }
    void SetPointer(int x, int y);
    // Draws pixel segments straight into the picture on screen; they stay until the next full
    // redraw (the engraving scan-line preview).
    void DrawOnce(const std::vector<QLine>& segments, const QColor& color);
    bool RedrawBusy() const { return renderTimer_.isActive(); }
    // Draws everything at once into an image of the given size (for tests and snapshots).
    QImage RenderNow(QSize size);

    // The editor state of this canvas (running command, step, operation, selection extents).
    EditState& Edit() { return edit_; }
    // Runs an editor entry point and carries out what it asks (redraw, prompt, messages ...).
    void Run(const std::function<EditEffect(Drawing&, EditState&)>& entry);
    void HandleEffect(const EditEffect& e);
    // Esc as on the canvas: ends a command or a view tool and deselects.
    void EscapeKey();
    // Shows or hides the prompt panel for the running command (mode 0 hides and ends it).
    void ControlState(int mode);
    QLineEdit* CommandLine() const { return text1_; }
    QLabel* PromptLabel() const { return label2_; }

signals:
    void PointerWorld(double x, double y);
    void BitmapPlaced(int32_t bitmap);
    // The drawing changed (extents are done): the layer list and the window follow.
    void DrawingEdited();
    // A command finished with a change of the drawing (a point worth recovering to).
    void CommandCompleted();
    void SelectionSizeText(const QString& text);
    void EditMessage(const QString& text);
    void EditMenuRequested(const QPoint& globalPos);
    void ScaleDialogRequested();
    void ArrayDialogRequested();
    // A left double click while no command and no view tool runs (it picks nothing itself).
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartRender();
    void RenderSlice();
    void DrawWorkArea(QPainter& p) const;
    void DrawBitmaps(QPainter& p);
    // Draws polylines from next on; stops when the deadline (ms, -1 = none) has passed; returns
    // the next index.
    int32_t DrawPolylines(int32_t next, qint64 deadlineMs, const QElapsedTimer& clock);
    void UpdateCursor();
    void DrawOverlays(QPainter& p);
    void DrawRubberFigures(QPainter& p);
    // Fits again for the real size when the last fit was made before the canvas was shown.
    void RefitIfPending();
    void DrawStartMarker(QPainter& p);
    QPointF PixelOf(zPoint world) const; // unrounded pixel position
    void LayoutPrompt();
    // Sends a key that the command line should take (Enter, Backspace) to it.
    void ForwardToCommandLine(QKeyEvent* event);
    // An option letter, Space or a command character typed while a command runs.
    bool CommandKey(QKeyEvent* event);
    void RightButtonReleased(const QPoint& pos);
    double PickToleranceMm() const { return 3.0 / view_.ViewScale; }

    Drawing& drawing_; // read for drawing; bitmap placement moves the bitmap being placed
    ViewState view_;
    double tableWidth_ = 0.0;  // mm
    double tableHeight_ = 0.0; // mm
    std::array<QPen, LayerCount> pens_;
    std::array<uint32_t, LayerCount> penColors_{}; // ARGB of the pens, for the direct line drawing
    QImage backing_;
    QTimer renderTimer_;
    int32_t nextPoly_ = 1;
    ViewTool tool_ = ViewTool::Idle;
    enum class Refit : uint8_t { None, Drawing, Table };
    Refit refitOnResize_ = Refit::None; // a fit waiting for the canvas's real size
    bool panning_ = false;
    int32_t placing_ = 0; // bitmap being placed, 0 = none
    EditState edit_;
    bool dragging_ = false;  // a pick window is being dragged
    QPoint dragAnchor_;      // pixels
    QPoint dragPointer_;
    QFrame* shape1_ = nullptr;   // frame of the prompt panel
    QLabel* label2_ = nullptr;   // prompt text
    QFrame* line1_ = nullptr;    // separator
    QLineEdit* text1_ = nullptr; // the command line
    // Pictures of the bitmaps, rebuilt when a bitmap's pixel data changes.
    struct Picture {
        const void* data = nullptr;
        size_t rows = 0;
        QImage image;
    };
    std::vector<Picture> pictures_;
    const QImage& PictureOf(int32_t bitmap);
};

} // namespace qx
