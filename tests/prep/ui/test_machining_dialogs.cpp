// The machining dialogs on the offscreen platform, found by control name: what "确定" stores and
// "取消" drops, the box checks, the array counts and the preview's cells.
#include "array_dialog.h"
#include "array_preview.h"
#include "auto_sort_dialog.h"
#include "layer_param_dialog.h"
#include "prep_test_util.h"
#include "qt_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qx {
namespace {

// Closes the next message box that opens and remembers its text.
void AnswerNextMessageBox(QString* text)
{
    // The timer has no parent and this function returns at once, so it stays alive until it has
    // closed a box. Call this before the action that opens the box, because a modal box blocks its
    // caller and the timer then fires inside the box's own event loop. The string behind text must
    // outlive that moment.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *text = box->text();
                box->accept();
                timer->stop();
                // The lambda runs inside the timer's own signal, so the timer is deleted later
                // from the event loop and not under its running slot.
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(5);
}

// Three horizontal lines, 10 mm long, at heights 0, 5 and 9. They are moved from the new-shape
// list to the layer 0 list, and the new lists are emptied so that no shape stands in both.
Drawing ThreeShapes()
{
    Drawing d = test::MakeDrawing({{{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}, {{0, 9}, {10, 9}}});
    d.LayerIndex[0] = d.NewLayerIndex[0];
    d.NewLayerIndex = Drawing::EmptyLists();
    return d;
}

// The lookup matches type and object name together, so a control of another class under the right
// name also counts as missing.
template <typename T> T* Find(QWidget& w, const char* name)
{
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(Dialog12Widget, ConfirmStoresCancelDropsAndABadBoxKeepsTheDialog)
{
    Drawing d = ThreeShapes();
    EditState edit;
    // A copy, since the dialog works on the drawing itself and a reference would follow its
    // changes.
    const zLayer before = d.LayerPara[0];
    {
        auto* dlg = new Dialog12(LayerDialogContext{d, edit, 100, 0.01f}, 0);
        dlg->show();
        EXPECT_EQ(dlg->windowTitle(), "层参数");
        EXPECT_EQ(Find<QLabel>(*dlg, "Label13")->text(), "切割层0");
        EXPECT_EQ(Find<QTreeWidget>(*dlg, "ListView1")->topLevelItemCount(), 3);
        QLineEdit* top = Find<QLineEdit>(*dlg, "Text1(2)");
        // Focus arrives through the event loop. The start focus has to settle first, or it could
        // land after the test has moved the focus itself.
        ASSERT_TRUE(test::WaitFor([&] { return QApplication::focusWidget() == Find<QLineEdit>(*dlg, "Text1(0)"); }));

        // Leaving a bad box shows its message and brings the focus back.
        top->setFocus();
        top->setText("0");
        // setText() clears the modified flag, so it is set by hand to make the box look typed in.
        top->setModified(true);
        QString message;
        AnswerNextMessageBox(&message);
        Find<QLineEdit>(*dlg, "Text1(3)")->setFocus();
        ASSERT_TRUE(test::WaitFor([&] { return !message.isEmpty(); }));
        EXPECT_EQ(message, "此值必须为大于0的有效数字");

        // "取消" keeps nothing of the boxes.
        Find<QPushButton>(*dlg, "cmdCancel")->click();
        EXPECT_EQ(d.LayerPara[0].TopSpeed, before.TopSpeed);
    }
    QCoreApplication::processEvents();
    {
        auto* dlg = new Dialog12(LayerDialogContext{d, edit, 100, 0.01f}, 0);
        dlg->show();
        // The dialog is made with new and not deleted here. The guarded pointer turns null when
        // the object goes, which shows that the dialog deletes itself after closing.
        QPointer<Dialog12> alive(dlg);
        Find<QLineEdit>(*dlg, "Text1(2)")->setText("123.5");
        Find<QLineEdit>(*dlg, "Text1(8)")->setText("200"); // a byte, beyond percent
        QLineEdit* power = Find<QLineEdit>(*dlg, "Text1(3)");
        power->setText("101");
        Find<QCheckBox>(*dlg, "Check1")->setChecked(false);
        // "确定" checks again: the bad power keeps the dialog open and stores nothing.
        QString message;
        AnswerNextMessageBox(&message);
        // The click returns only after the timer has closed the message box, so the text can be
        // checked on the next line without waiting.
        Find<QPushButton>(*dlg, "cmdOK")->click();
        EXPECT_EQ(message, "此值必须为介于0到100之间的有效数字");
        EXPECT_TRUE(dlg->isVisible());
        // This asks the dialog for its own focus child, which does not depend on the window being
        // the active one.
        EXPECT_TRUE(test::WaitFor([&] { return dlg->focusWidget() == power; }));
        // The check box was changed too, yet it must not reach the layer: one bad box holds back
        // all the others.
        EXPECT_EQ(d.LayerPara[0].NoOutput, before.NoOutput);
        power->setText("10");
        Find<QPushButton>(*dlg, "cmdOK")->click();
        EXPECT_EQ(d.LayerPara[0].TopSpeed, 123.5f);
        // Percent is stored on a byte scale: a tenth of 255 is 25.5, expected here as 26. The 200
        // below goes in unscaled.
        EXPECT_EQ(d.LayerPara[0].Power1, 26);
        EXPECT_EQ(d.LayerPara[0].LaserOffDelay, 200);
        // The flag is the reverse of the check box: cleared means 1.
        EXPECT_EQ(d.LayerPara[0].NoOutput, 1);
        ASSERT_TRUE(test::WaitFor([&] { return alive.isNull(); }));
    }
}

TEST(Dialog12Widget, MixedLayerShowsItsCutBoxesDisabledAndOrderCommandsWriteTheLayer)
{
    Drawing d = ThreeShapes();
    d.LayerIndex[11] = d.LayerIndex[0];
    // Slot 0 of a layer list holds the count and the members follow from slot 1, so this is an
    // empty list.
    d.LayerIndex[0] = LayerList{0};
    EditState edit;
    auto* dlg = new Dialog12(LayerDialogContext{d, edit, 100, 0.01f}, 11);
    dlg->show();
    EXPECT_EQ(Find<QLabel>(*dlg, "Label13")->text(), "混合层");
    EXPECT_FALSE(Find<QLineEdit>(*dlg, "Text1(0)")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(*dlg, "Text1(8)")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(*dlg, "Text1(9)")->isEnabled());
    ASSERT_TRUE(test::WaitFor([&] { return QApplication::focusWidget() == Find<QLineEdit>(*dlg, "Text1(9)"); }));

    // Selecting the last item in the list selects its shape; "顶端" moves it first at once.
    QTreeWidget* list = Find<QTreeWidget>(*dlg, "ListView1");
    // Shapes are numbered from 1, so the item at index 2 is shape 3. The selection reaches the
    // drawing at once, and the button then works on it.
    list->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(d.SelCount, 1);
    Find<QPushButton>(*dlg, "cmdTop")->click();
    EXPECT_EQ(d.LayerIndex[11][1], 3);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "3");
    dlg->reject();
    EXPECT_EQ(d.LayerIndex[11][1], 3); // order changes stay after "取消"
}

TEST(Dialog12Widget, EngravingLayerShowsDensityAlongYAndMovesTheCurrentObject)
{
    Drawing d = ThreeShapes();
    d.BmpCount = 2;
    // Bitmaps count from 1 as well, so two of them need three slots. The layer list names them by
    // negative numbers, -1 and -2.
    d.BmpList.resize(3);
    d.LayerIndex[9] = LayerList{2, -1, -2};
    d.LayerPara[9].PauseOrDensity = 20;
    EditState edit;
    auto* dlg = new Dialog12(LayerDialogContext{d, edit, 200, 0.01f}, 9);
    dlg->show();
    EXPECT_EQ(Find<QLabel>(*dlg, "Label24")->text(), "雕刻层1");
    EXPECT_FALSE(Find<QTreeWidget>(*dlg, "ListView1")->isVisible());
    EXPECT_EQ(Find<QLineEdit>(*dlg, "Text2(5)")->text(), "0.1"); // 20 steps at 200 steps/mm
    QTreeWidget* list = Find<QTreeWidget>(*dlg, "ListView2");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "BMPEngraving");
    // The engraving buttons move the current item, where the cutting list above went by selection.
    list->setCurrentItem(list->topLevelItem(1));
    Find<QPushButton>(*dlg, "cmdEngTop")->click();
    EXPECT_EQ(test::Members(d.LayerIndex[9]), (std::vector<int32_t>{-2, -1}));
    // 0.0001 mm at 200 steps/mm is 0.02 of a step, which would otherwise end up as 0.
    Find<QLineEdit>(*dlg, "Text2(5)")->setText("0.0001"); // below one step: still one step
    Find<QPushButton>(*dlg, "cmdOK")->click();
    EXPECT_EQ(d.LayerPara[9].PauseOrDensity, 1);
}

TEST(Dialog13Widget, CountsClampLiveAndCancelRestores)
{
    // The dialog writes into this object while the user types, so "取消" has to put the old values
    // back.
    MachiningArray settings{3, 2, 1.5, 0};
    int previews = 0;
    auto* dlg = new Dialog13(settings, zSize{40, 0, 30, 0}, 260, 200);
    QObject::connect(dlg, &Dialog13::PreviewChanged, [&] { ++previews; });
    dlg->show();
    EXPECT_EQ(dlg->windowTitle(), "阵列切割参数");
    QLineEdit* cols = Find<QLineEdit>(*dlg, "Text1");
    ASSERT_TRUE(test::WaitFor([&] { return QApplication::focusWidget() == cols; }));
    EXPECT_EQ(Find<QLineEdit>(*dlg, "Text6")->text(), "40");
    EXPECT_EQ(Find<QLineEdit>(*dlg, "Text3")->text(), "260");

    // Select all first, so that the typed digits replace the old count and are not added to it.
    QTest::keyClick(cols, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cols, "300");
    EXPECT_EQ(cols->text(), "254");
    EXPECT_EQ(settings.ArrayCols, 254);
    EXPECT_GT(previews, 0);
    // Emptied and left: 1.
    QTest::keyClick(cols, Qt::Key_A, Qt::ControlModifier);
    // An empty box is allowed while it has the focus; only leaving it fills in the 1.
    QTest::keyClick(cols, Qt::Key_Delete);
    EXPECT_EQ(cols->text(), "");
    Find<QLineEdit>(*dlg, "Text4")->setFocus();
    ASSERT_TRUE(test::WaitFor([&] { return cols->text() == "1"; }));
    EXPECT_EQ(settings.ArrayCols, 1);

    Find<QPushButton>(*dlg, "Command1")->click(); // 260 / 41.5 -> 6 columns
    EXPECT_EQ(settings.ArrayCols, 6);
    // 6 × 41.5 = 249, so the width shown includes the gap after the last column.
    EXPECT_EQ(Find<QLabel>(*dlg, "Label11")->text(), "249");
    Find<QPushButton>(*dlg, "cmdCancel")->click();
    EXPECT_EQ(settings, (MachiningArray{3, 2, 1.5, 0}));
}

TEST(Dialog13Widget, ConfirmKeepsTheSettings)
{
    MachiningArray settings;
    auto* dlg = new Dialog13(settings, zSize{40, 0, 30, 0}, 260, 200);
    dlg->show();
    QLineEdit* rows = Find<QLineEdit>(*dlg, "Text2");
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(rows, "4");
    QTest::keyClick(rows, Qt::Key_Return); // Enter is "确定"
    EXPECT_EQ(settings.ArrayRows, 4);
    EXPECT_EQ(settings.ArrayCols, 1);
}

TEST(ArrayPreviewWidget, PaintsEveryVisibleCellInOnePass)
{
    Drawing d = ThreeShapes(); // 10 mm × 9 mm
    MachiningArray settings{4, 3, 2, 2};
    QWidget canvas;
    canvas.resize(400, 300);
    ViewState v;
    v.ViewScale = 2;
    v.ViewOriginX = 10;
    v.ViewOriginY = 100;
    // Declared last, the preview is destroyed before the drawing, settings, view and canvas it was
    // given.
    ArrayPreview preview(d, settings, [&] { return v; }, &canvas);
    // grab() paints the canvas at once, without showing it. Of 4 × 3 = 12 cells, 11 remain beside
    // the drawing.
    canvas.grab();
    EXPECT_EQ(preview.PaintedCells(), 11); // every cell but the drawing itself
    // The preview is not told of the change; the next paint has to read the settings afresh.
    settings.ArrayCols = 1;
    settings.ArrayRows = 1;
    canvas.grab();
    EXPECT_EQ(preview.PaintedCells(), 0);
}

TEST(Dialog1Widget, CancelLeavesTheOrderAndConfirmOptimisesTheChosenLayers)
{
    // Shape 1 starts at x = 20 and shape 2 at x = 0, so the stored order 1, 2 is the one that
    // optimising must turn round.
    Drawing d = test::MakeDrawing({{{20, 0}, {30, 0}}, {{0, 0}, {10, 0}}});
    d.LayerIndex[0] = d.NewLayerIndex[0];
    d.NewLayerIndex = Drawing::EmptyLists();
    RebuildLayerOrder(d);
    PrepProgress silent;
    {
        // This dialog lives on the stack and is closed by direct calls, without being shown.
        Dialog1 dlg(d, 0.01f, silent);
        EXPECT_EQ(dlg.windowTitle(), "优化排序");
        QTreeWidget* optimise = Find<QTreeWidget>(dlg, "ListView2");
        ASSERT_EQ(optimise->topLevelItemCount(), 1);
        EXPECT_EQ(optimise->topLevelItem(0)->text(0), "C0");
        EXPECT_EQ(optimise->topLevelItem(0)->text(1), "No");
        // Kept aside, "确定" leaves the layer exactly as it was.
        optimise->topLevelItem(0)->setSelected(true);
        Find<QPushButton>(dlg, "cmdToKeep")->click();
        EXPECT_EQ(Find<QTreeWidget>(dlg, "ListView1")->topLevelItemCount(), 1);
        dlg.accept();
        EXPECT_EQ(test::Members(d.LayerIndex[0]), (std::vector<int32_t>{1, 2}));
    }
    {
        Dialog1 dlg(d, 0.01f, silent);
        dlg.reject();
        EXPECT_EQ(test::Members(d.LayerIndex[0]), (std::vector<int32_t>{1, 2}));
    }
    {
        Dialog1 dlg(d, 0.01f, silent);
        dlg.accept();
        // The size is checked as well, so that a shape lost or doubled by the sort does not go
        // unnoticed.
        EXPECT_EQ(test::Members(d.LayerIndex[0]).size(), 2u);
        EXPECT_EQ(d.LayerIndex[0][1], 2); // the shape nearer the origin first
    }
}

} // namespace
} // namespace qx
