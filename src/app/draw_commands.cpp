// Draw menu, drawing keys of the editing toolbar and the drawing-layer swatch, forwarding to the
// drawing tools of the editor core through the canvas.
#include "draw_commands.h"

#include "app_state.h"
#include "canvas_widget.h"
#include "draw_tools.h"
#include "main_window.h"
#include "tool_icons.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace qx {

namespace {

// Drawing-tool icons on the toolbar icons' 24 × 24 grid with 2-pixel strokes.
QIcon DrawIcon(const char* key)
{
    QPixmap pm(24, 24);
    // A new pixmap holds undefined pixels, so it is cleared before painting. The background stays
    // see-through on the toolbar.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QString k = key;
    // Marks a defining point with a filled dot. The save and restore keep the brush from leaking
    // into later shapes, which must stay outlines.
    const auto dot = [&p](QPointF at) {
        p.save();
        p.setBrush(p.pen().color());
        p.drawEllipse(at, 1.8, 1.8);
        p.restore();
    };
    if (k == "Line") {
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        dot({4, 20});
        dot({20, 4});
    } else if (k == "Rect") {
        p.drawRect(QRectF(4, 6, 16, 12));
    } else if (k == "Are") {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // 180 * 16 is therefore the upper half of the circle centred at (12, 15), and the dots
        // land on its two ends and its top.
        p.drawArc(QRectF(3, 6, 18, 18), 0, 180 * 16);
        dot({3, 15});
        dot({12, 6});
        dot({21, 15});
    } else if (k == "Circle") {
        p.drawEllipse(QPointF(12, 12), 8, 8);
        dot({12, 12});
    } else if (k == "Ellipse") {
        p.drawEllipse(QPointF(12, 12), 9, 5.5);
    } else if (k == "Layer") {
        for (int i = 0; i < 3; ++i) {
            const double y = 7 + 5 * i;
            // Three stacked diamonds, centred at y = 7, 12 and 17. The first corner is repeated as
            // the fifth point because a polyline does not close itself.
            const QPointF diamond[] = {{12, y - 4}, {21, y}, {12, y + 4}, {3, y}, {12, y - 4}};
            p.drawPolyline(diamond, 5);
        }
    }
    return QIcon(pm);
}

// The caption without its mnemonic, for the tooltip.
QString WithoutMnemonic(QString caption)
{
    // "线段(&L)" becomes "线段": the cut falls at the bracket. A caption with a bare & and no bracket
    // keeps its text and loses only that sign.
    const qsizetype at = caption.indexOf("(&");
    if (at >= 0) caption.truncate(at);
    return caption.remove('&');
}

} // namespace

// The window is the QObject parent and so owns this object. Without the "mnuDraw" menu nothing is
// built, and layerMenu_ and swatch_ stay null, which the later methods test for. A missing
// "Toolbar4" drops only the keys and the swatch; the menu entries are still made.
DrawCommands::DrawCommands(MainWindow& window, AppState& state) : QObject(&window), window_(window), state_(state)
{
    QMenu* menu = window.MenuNamed("mnuDraw");
    if (!menu) return;
    QToolBar* bar = window.findChild<QToolBar*>("Toolbar4");
    if (bar) bar->addSeparator();

    // QT_TR_NOOP only marks the captions for translation; the tr call in the loop looks them up at
    // run time.
    const struct {
        const char* name;
        const char* caption;
        const char* key;
        uint8_t command;
    } tools[] = {
        {"mnuDrawLine", QT_TR_NOOP("线段(&L)"), "Line", cmd::Line},
        {"mnuDrawpoly", QT_TR_NOOP("距形(&P)"), "Rect", cmd::Rectangle},
        {"mnuDrawArc", QT_TR_NOOP("圆弧(&A)"), "Are", cmd::Arc},
        {"mnuDrawCricle", QT_TR_NOOP("整圆(&R)"), "Circle", cmd::Circle},
        {"mnuDrawEllpise", QT_TR_NOOP("椭圆(&E)"), "Ellipse", cmd::Ellipse},
    };
    for (const auto& t : tools) {
        QAction* a = AddTool(menu, t.name, tr(t.caption), t.key, t.command);
        if (!bar) continue;
        bar->addAction(a);
        // The button exists only once the action is on the bar. It takes no focus, so clicking it
        // does not pull the keyboard away from the widget that has it.
        if (QWidget* button = bar->widgetForAction(a)) {
            button->setObjectName(t.key);
            button->setFocusPolicy(Qt::NoFocus);
        }
    }
    menu->addSeparator();

    // The drawing layer: one ticked entry of eight.
    layerMenu_ = menu->addMenu(tr("当前绘制图层(&C)"));
    layerMenu_->setObjectName("mnuDrawLayer");
    // An action group is exclusive by default, so ticking one layer unticks the previous one.
    auto* group = new QActionGroup(layerMenu_);
    for (int i = 0; i < 8; ++i) {
        // arg fills both %1 markers, so i = 3 gives "图层3(&3)" with the digit as mnemonic.
        QAction* a = layerMenu_->addAction(tr("图层%1(&%1)").arg(i));
        a->setObjectName(QString("mnuDrawL%1").arg(i));
        a->setCheckable(true);
        a->setChecked(i == state_.DrawLayer);
        group->addAction(a);
        // triggered does not fire on setChecked, so the tick set in ChooseDrawLayer cannot call
        // back into it.
        connect(a, &QAction::triggered, this, [this, i] { ChooseDrawLayer(i); });
    }

    // The key and the swatch open the same menu object as the menu entry, so the tick agrees in
    // all three places.
    if (bar) {
        auto* key = new QToolButton(bar);
        key->setObjectName("Layer");
        key->setIcon(DrawIcon("Layer"));
        key->setToolTip(WithoutMnemonic(layerMenu_->title()));
        key->setPopupMode(QToolButton::InstantPopup);
        key->setMenu(layerMenu_);
        key->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(key);

        swatch_ = new QToolButton(bar);
        swatch_->setObjectName("Picture6");
        swatch_->setToolTip(tr("当前绘制图层"));
        swatch_->setPopupMode(QToolButton::InstantPopup);
        swatch_->setMenu(layerMenu_);
        swatch_->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(swatch_);
    }
    // Runs after the swatch is made, since PaintSwatch returns at once while swatch_ is null.
    PaintSwatch();
    // A new drawing brings its own layer colours.
    connect(&window, &MainWindow::DrawingReplaced, this, &DrawCommands::PaintSwatch);
}

// The menu owns the action. The command code is captured by value, so it outlives the local table
// in the constructor.
QAction* DrawCommands::AddTool(QMenu* menu, const char* name, const QString& caption, const char* icon,
                               uint8_t command)
{
    QAction* a = menu->addAction(DrawIcon(icon), caption);
    a->setObjectName(name);
    a->setToolTip(WithoutMnemonic(caption));
    a->setIconVisibleInMenu(false);
    connect(a, &QAction::triggered, this, [this, command] { StartTool(command); });
    return a;
}

// Copies the drawing layer and the minimum line length into the lambda at the moment the tool
// starts, so a tool gets the values current at that time.
void DrawCommands::StartTool(uint8_t command)
{
    CanvasWidget* canvas = window_.Canvas();
    const auto layer = static_cast<uint8_t>(state_.DrawLayer);
    const float minLine = state_.LaserLib.minLine;
    canvas->Run([=](Drawing& d, EditState& s) { return StartDrawingTool(d, s, command, layer, minLine); });
    // Menu and toolbar use may leave the focus elsewhere; the canvas needs it to receive keys for
    // the new tool.
    canvas->setFocus();
}

void DrawCommands::ChooseDrawLayer(int layer)
{
    // A layer outside 0 to 7 is ignored, and the previous layer, tick and swatch stay.
    if (layer < 0 || layer > 7) return;
    state_.DrawLayer = layer;
    if (layerMenu_) {
        if (QAction* a = layerMenu_->findChild<QAction*>(QString("mnuDrawL%1").arg(layer))) a->setChecked(true);
    }
    PaintSwatch();
}

void DrawCommands::PaintSwatch()
{
    if (!swatch_) return;
    // DrawLayer can also be set outside ChooseDrawLayer, so it is clamped before it indexes
    // LayerPara: -1 gives 0 and 9 gives 7.
    const int layer = std::clamp(state_.DrawLayer, 0, 7);
    swatch_->setIcon(SwatchIcon(state_.drawing.LayerPara[static_cast<size_t>(layer)].LayerColor, 20));
}

} // namespace qx
