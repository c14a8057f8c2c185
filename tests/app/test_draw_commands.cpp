// The draw menu and the drawing keys on the offscreen platform: entries, names and tooltips, the
// drawing-layer choice with its swatch, and a rectangle typed from the keyboard onto that layer.
#include "canvas_widget.h"
#include "draw_commands.h"
#include "edit_state.h"
#include "main_window.h"
#include "test_paths.h"
#include "test_window.h"
#include "view.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace qx {
namespace {

// Events go straight to the canvas rather than through the window system, so typing works whether
// or not the offscreen window holds the keyboard focus. Keys sends one key press per character and
// then Return, which means each call answers exactly one prompt of the running command.
struct DrawWindow : test::TestWindow {
    void Keys(const char* text)
    {
        QWidget* canvas = window->Canvas();
        for (const char* c = text; *c; ++c) {
            const QString t(QChar::fromLatin1(*c));
            // The character's code doubles as the Qt key code. That holds for the digits and the
            // comma used here, but not for lower-case letters, whose Qt key codes are those of the
            // capitals.
            QKeyEvent key(QEvent::KeyPress, t[0].unicode(), Qt::NoModifier, t);
            // sendEvent delivers before it returns and does not take ownership, so an event on the
            // stack is fine; postEvent would need one on the heap.
            QCoreApplication::sendEvent(canvas, &key);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &enter);
    }
};

TEST(DrawCommands, MenuEntriesKeysAndTooltips)
{
    DrawWindow f;
    QMenu* menu = f.window->MenuNamed("mnuDraw");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QString::fromUtf8("绘图(&D)"));
    const QList<QAction*> entries = menu->actions();
    const std::pair<const char*, const char*> want[] = {{"mnuDrawLine", "线段(&L)"},   {"mnuDrawpoly", "距形(&P)"},
                                                        {"mnuDrawArc", "圆弧(&A)"},    {"mnuDrawCricle", "整圆(&R)"},
                                                        {"mnuDrawEllpise", "椭圆(&E)"}};
    // Five shapes, a separator and the layer submenu. This has to be an ASSERT because the code
    // below indexes up to entry 6.
    ASSERT_EQ(entries.size(), 7);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i]->objectName(), want[i].first);
        EXPECT_EQ(entries[i]->text(), QString::fromUtf8(want[i].second));
        // The tooltip is the menu text without its mnemonic: "线段(&L)" gives "线段". Taking two
        // characters works because each of these names is two characters long.
        EXPECT_EQ(entries[i]->toolTip(), QString::fromUtf8(want[i].second).left(2));
    }
    EXPECT_TRUE(entries[5]->isSeparator());
    QMenu* layers = entries[6]->menu();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->objectName(), "mnuDrawLayer");
    EXPECT_EQ(layers->title(), QString::fromUtf8("当前绘制图层(&C)"));
    ASSERT_EQ(layers->actions().size(), 8);
    for (int i = 0; i < 8; ++i) {
        QAction* a = layers->actions()[i];
        // arg() replaces both places marked %1, so layer 3 reads "图层3(&3)".
        EXPECT_EQ(a->text(), QString::fromUtf8("图层%1(&%1)").arg(i));
        EXPECT_EQ(a->isChecked(), i == 0);
    }

    auto* bar = f.window->findChild<QToolBar*>("Toolbar4");
    ASSERT_NE(bar, nullptr);
    for (const char* key : {"Line", "Rect", "Are", "Circle", "Ellipse", "Layer", "Picture6"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(bar->findChild<QWidget*>(key), nullptr);
    }
    // The button opens the very same QMenu object as the draw menu, so the check marks cannot
    // differ between the two.
    EXPECT_EQ(bar->findChild<QToolButton*>("Picture6")->menu(), layers);
    EXPECT_EQ(bar->findChild<QToolButton*>("Picture6")->toolTip(), QString::fromUtf8("当前绘制图层"));
}

TEST(DrawCommands, RectangleTypedOntoTheChosenLayer)
{
    DrawWindow f;
    f.window->findChild<QAction*>("mnuDrawL2")->trigger();
    EXPECT_EQ(f.state.DrawLayer, 2);
    EXPECT_FALSE(f.window->findChild<QAction*>("mnuDrawL0")->isChecked());
    // The swatch shows layer 2's colour.
    const QImage swatch = f.window->findChild<QToolButton*>("Picture6")->icon().pixmap(20, 20).toImage();
    const int32_t bgr = f.state.drawing.LayerPara[2].LayerColor;
    // LayerColor keeps red in the lowest byte and blue in the third, so 0xFF0000 is blue and not
    // red. The sample point is the middle of the 20 × 20 icon, away from its edges.
    EXPECT_EQ(swatch.pixelColor(10, 10), QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));

    f.window->findChild<QAction*>("mnuDrawpoly")->trigger();
    CanvasWidget* canvas = f.window->Canvas();
    EXPECT_EQ(canvas->PromptLabel()->text(), QString::fromUtf8("请指定一个起点坐标[X,Y]："));
    // The changed prompt proves that the first corner was accepted; the second one then finishes
    // the command without a further key.
    f.Keys("10,10");
    EXPECT_EQ(canvas->PromptLabel()->text(), QString::fromUtf8("请指定矩形对角坐标[X,Y]："));
    f.Keys("60,40");
    EXPECT_FALSE(canvas->Edit().CommandRunning());
    ASSERT_EQ(f.state.drawing.PolyCount, 1);
    EXPECT_EQ(f.state.drawing.Poly(1).Layer, 2);
    // Slot 0 of a layer list holds its number of entries, and shapes count from 1.
    EXPECT_EQ(f.state.drawing.List(2)[0], 1);

    // A second tool does not start while one runs.
    f.window->findChild<QAction*>("mnuDrawCricle")->trigger();
    f.window->findChild<QAction*>("mnuDrawLine")->trigger();
    EXPECT_EQ(canvas->Edit().EditCommand, cmd::Circle);
}

// Shapes are drawn on the view the window opens with: an empty drawing shows the whole table
// fitted to the canvas as it is shown, not to its size before the window was laid out.
TEST(CanvasFit, EmptyDrawingFitsTheTableOnceShown)
{
    DrawWindow f;
    CanvasWidget* canvas = f.window->Canvas();
    // The expected view is worked out from the canvas size after the window is shown. A fit made
    // earlier and never repeated would differ in scale or origin.
    ViewState want;
    FitView(want, f.state.drawing.DrawSize, canvas->width(), canvas->height(), f.state.machine.System.TableWidth,
            f.state.machine.System.TableHeight);
    EXPECT_DOUBLE_EQ(canvas->View().ViewScale, want.ViewScale);
    EXPECT_EQ(canvas->View().ViewOriginX, want.ViewOriginX);
    EXPECT_EQ(canvas->View().ViewOriginY, want.ViewOriginY);
}

} // namespace
} // namespace qx
