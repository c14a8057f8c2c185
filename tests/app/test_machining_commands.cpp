// The machining commands in the main window on the offscreen platform: the 选项 entries, one
// layer dialog at a time (another row closes it as cancel), and New dropping the array.
#include "app_state.h"
#include "canvas_widget.h"
#include "extents.h"
#include "layer_panel.h"
#include "machining_commands.h"
#include "main_window.h"
#include "side_panel.h"
#include "test_paths.h"
#include "test_window.h"
#include "test_shapes.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <gtest/gtest.h>

namespace qx {
namespace {

struct WindowFixture : test::TestWindow {
    WindowFixture() : TestWindow(QSize(1000, 700)) {}
    MachiningCommands& Commands() { return *window->findChild<MachiningCommands*>(); }
    QAction* Entry(const char* name) { return window->MenuNamed("mnuOption")->findChild<QAction*>(name); }
};

TEST(MachiningCommands, MenuEntriesAndOneLayerDialogAtATime)
{
    WindowFixture f;
    Drawing& d = f.state.drawing;
    test::AddShape(d, {{10, 10}, {60, 10}}, 0);
    test::AddShape(d, {{10, 20}, {60, 20}}, 2);
    CalcDrawSize(d);
    f.window->CreateListItem();

    QAction* sort = f.Entry("mnuOptionTaxis");
    QAction* array = f.Entry("mnuOptionMachArray");
    ASSERT_NE(sort, nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(sort->text(), "自动排序(&A)...");
    EXPECT_EQ(array->text(), "加工阵列(&M)...");

    // Double clicks on two rows: the second closes the first dialog as "取消" (its edited box is
    // dropped) and opens layer 2's.
    LayerPanel* rows = f.window->Panel()->Layers();
    emit rows->LayerDoubleClicked(0);
    QPointer<Dialog12> first = f.Commands().LayerDialog();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->Layer(), 0);
    const float topSpeed = d.LayerPara[0].TopSpeed;
    first->findChild<QLineEdit*>("Text1(2)")->setText("0");
    emit rows->LayerDoubleClicked(0); // the same row again: the same dialog, as typed
    EXPECT_EQ(f.Commands().LayerDialog(), first.data());
    EXPECT_EQ(first->findChild<QLineEdit*>("Text1(2)")->text(), "0");
    emit rows->LayerDoubleClicked(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(f.Commands().LayerDialog(), nullptr);
    EXPECT_EQ(f.Commands().LayerDialog()->Layer(), 2);
    EXPECT_EQ(d.LayerPara[0].TopSpeed, topSpeed);
    EXPECT_TRUE(first.isNull());

    // An empty layer opens nothing.
    emit rows->LayerDoubleClicked(5);
    EXPECT_EQ(f.Commands().LayerDialog(), nullptr);

    // The array: a second trigger raises the same dialog; New closes it and drops the settings.
    array->trigger();
    QPointer<Dialog13> arrayDialog = f.Commands().ArrayParams();
    ASSERT_FALSE(arrayDialog.isNull());
    arrayDialog->findChild<QLineEdit*>("Text1")->setText("3");
    emit arrayDialog->findChild<QLineEdit*>("Text1")->textEdited("3");
    EXPECT_EQ(f.state.MachArray.ArrayCols, 3);
    array->trigger();
    EXPECT_EQ(f.Commands().ArrayParams(), arrayDialog.data());
    emit f.window->DrawingReplaced();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.state.MachArray, MachiningArray{});
    EXPECT_TRUE(arrayDialog.isNull());
}

} // namespace
} // namespace qx
