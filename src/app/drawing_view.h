// A plain view of the drawing: the table outline and every visible polyline in its layer's pen,
// fitted to the window.
#pragma once

#include "drawing.h"

#include <QWidget>

namespace qx {

class DrawingView : public QWidget {
    Q_OBJECT
public:
    DrawingView(const Drawing& drawing, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Drawing& drawing_;
};

} // namespace qx
