// ArrayPreview: the machining array's copies drawn over the canvas as dashed grey outlines. A
// transparent child of the canvas that repaints whenever the canvas does; every cell is painted
// into the one frame, which is shown once.
#pragma once

#include "drawing.h"
#include "machining_array.h"
#include "view.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace qx {

class ArrayPreview : public QWidget {
    Q_OBJECT
public:
    // view: the canvas's current mapping, read at each paint.
    ArrayPreview(const Drawing& d, const MachiningArray& array, std::function<ViewState()> view, QWidget* canvas);

    // The drawing changed: the outline picture is drawn again at the next paint.
    void Invalidate();
    // Cells painted by the last paint (for tests).
    int PaintedCells() const { return paintedCells_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& Outline(const ViewState& v);

    const Drawing& drawing_;
    const MachiningArray& array_;
    std::function<ViewState()> view_;
    QImage outline_;
    double outlineScale_ = 0;
    zSize outlineSize_;
    bool outlineValid_ = false;
    int paintedCells_ = 0;
};

} // namespace qx
