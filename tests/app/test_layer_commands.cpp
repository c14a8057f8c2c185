// The layer commands in the main window: the main toolbar's keys and what they run, the bitmap
// properties dialog, and layer-row clicks.
#include "bitmap_dialog.h"
#include "canvas_widget.h"
#include "engraving_objects.h"
#include "layer_commands.h"
#include "layer_panel.h"
#include "main_window.h"
#include "selection.h"
#include "side_panel.h"
#include "test_paths.h"
#include "test_window.h"
#include "test_shapes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace qx {
namespace {

// Runs the layer commands through a real main window, or through the bitmap dialog alone, and
// reads the result back from the shared Drawing. The window tests add shapes to the drawing,
// trigger a toolbar action, menu entry or panel signal, and then compare selection, layer lists
// and flags. Lists in the drawing start at entry 1, and LayerIndex keeps its count in entry 0.
// Commands that open a modal box block their caller, so a polling timer has to be running before
// the trigger.
std::vector<zPoint> Square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// Closes the next message box (or a popup menu) that opens and keeps its text.
struct BoxWatcher {
    QString text;
    bool seen = false;
    QTimer timer;
    BoxWatcher()
    {
        timer.setInterval(10);
        // A message box runs its own event loop inside the call that opened it, and this timer
        // keeps firing there. Closing the box is what lets that call return. The timer is a
        // member, so no tick can come after the watcher is gone.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                seen = true;
                box->close();
            }
        });
        timer.start();
    }
};

struct WindowFixture : test::TestWindow {
    // Looks the action up by object name below Toolbar3. An unknown name gives null, which the
    // callers dereference at once.
    QAction* Key(const char* key) const { return window->findChild<QToolBar*>("Toolbar3")->findChild<QAction*>(key); }
    Drawing& D() { return state.drawing; }
    int32_t Add(std::vector<zPoint> pts, uint8_t layer)
    {
        const int32_t n = test::AddShape(D(), pts, layer);
        // The panel's rows are rebuilt after the shape is in the drawing, so its layer has a row
        // before a test clicks it.
        window->CreateListItem();
        return n;
    }
};

TEST(MainToolbar, EveryKeyIsEnabledAndRunsItsCommand)
{
    WindowFixture f;
    const int32_t a = f.Add(Square(0, 0, 20), 0);
    const int32_t b = f.Add({{30, 0}, {40, 0}, {40.001, 5}, {40, 10}, {50, 10}}, 1);
    // One shielded shape tells the two selection keys apart: SelAll must count both shapes,
    // SelShield must pick a alone.
    f.D().Poly(a).PSW |= psw::Shielded;
    // A row without a check tests just the key's name and enabled state. A row with a check must
    // also have a callable before, if only an empty lambda, because calling an empty std::function
    // throws.
    struct Row {
        const char* key;
        std::function<void()> before;
        std::function<void(const BoxWatcher&)> check;
    };
    // The check expects this menu still open after the trigger, so the key must not wait for it.
    // The check closes it, since BoxWatcher handles message boxes and would leave it open for the
    // next row.
    auto* carve = f.window->findChild<QMenu*>("mnuOptioncarve");
    const Row rows[] = {
        {"New", nullptr, nullptr}, {"Open", nullptr, nullptr}, {"Import", nullptr, nullptr},
        {"Save", nullptr, nullptr}, {"Export", nullptr, nullptr},
        {"SelAll", [] {}, [&](const BoxWatcher&) { EXPECT_EQ(f.D().SelCount, 2); }},
        {"SelShield", [] {}, [&](const BoxWatcher&) {
             ASSERT_EQ(f.D().SelCount, 1);
             EXPECT_EQ(f.D().SelList[1], a);
         }},
        {"SceneMove", nullptr, nullptr}, {"SceneIn", nullptr, nullptr}, {"SceneOut", nullptr, nullptr},
        {"Panorama", nullptr, nullptr}, {"WorkArea", nullptr, nullptr},
        {"Engraving", [] {}, [&](const BoxWatcher&) {
             EXPECT_TRUE(carve->isVisible());
             carve->close();
         }},
        // Enabled with nothing selected, it says what is missing.
        {"UnEngraving", [] {}, [&](const BoxWatcher& w) { EXPECT_EQ(w.text, QString::fromUtf8(NoEngravingSelectedText)); }},
        {"Smooth",
         [&] {
             f.state.machine.System.SmoothAngle = 135;
             f.state.machine.System.SmoothTolerance = 0.02f;
             f.window->Canvas()->Run([&](Drawing& d, EditState&) {
                 zPolyLine& p = d.Poly(b);
                 // Point 0 is a filler and PointCount counts from 1: the six entries hold five
                 // points, x = 30 to 34 on y = 0. The three inner ones lie on the line, so 2
                 // remain.
                 p.PointXY = {{0, 0}, {30, 0}, {31, 0}, {32, 0}, {33, 0}, {34, 0}};
                 p.PointCount = 5;
                 // All rows share one window, so the shapes chosen by the earlier selection keys
                 // must be dropped before b is picked.
                 ClearSelection(d);
                 SelectPolyLine(d, b);
                 return EditEffect{};
             });
         },
         [&](const BoxWatcher&) { EXPECT_EQ(f.D().Poly(b).PointCount, 2); }}, // collinear vertices go
        {"Taxis", nullptr, nullptr}, {"MachArray", nullptr, nullptr}, {"DataOut", nullptr, nullptr},
        {"Start", nullptr, nullptr}, {"Pause", nullptr, nullptr}, {"Stop", nullptr, nullptr},
    };
    const QList<QAction*> keys = f.window->findChild<QToolBar*>("Toolbar3")->actions();
    // Guards the indexing below. Row i is paired with action i, so the toolbar's order is tested
    // as well.
    ASSERT_EQ(keys.size(), static_cast<qsizetype>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        QAction* key = keys[static_cast<qsizetype>(i)];
        EXPECT_EQ(key->objectName(), row.key);
        EXPECT_TRUE(key->isEnabled());
        if (!row.check) continue; // dialogs and the link: covered by their own groups' tests
        row.before();
        // A new watcher for each row starts with no text and seen false, and it runs before the
        // trigger that may block.
        BoxWatcher watcher;
        key->trigger();
        // Just UnEngraving has to show a box. For other keys the second half is true and the wait
        // ends at once.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen || std::string(row.key) != "UnEngraving", 30000);
        row.check(watcher);
    }
}

TEST(OptionMenu, DeleteEntryFollowsTheEngravingSelectionAndLayerKeysMoveShapes)
{
    WindowFixture f;
    const int32_t a = f.Add(Square(0, 0, 20), 0);
    const int32_t b = f.Add(Square(5, 5, 10), 0);
    // Layer 9 is where mnuCarve1 puts its object further down, so the parameter is set before that
    // command runs.
    f.D().LayerPara[9].PauseOrDensity = 100;
    QAction* undoCarve = f.window->findChild<QAction*>("mnuOptionUndocarve");
    EXPECT_FALSE(undoCarve->isEnabled());

    // An L-key without a selection does nothing; with one it moves the shapes.
    QAction* l2 = f.window->findChild<QToolBar*>("Toolbar1")->findChild<QAction*>("L2");
    ASSERT_TRUE(l2->isEnabled());
    l2->trigger();
    // Entry 0 is the number of items on the layer: both squares are still on layer 0.
    EXPECT_EQ(f.D().LayerIndex[0][0], 2);
    f.Key("SelAll")->trigger();
    l2->trigger();
    EXPECT_EQ(f.D().LayerIndex[2][0], 2);
    // Moving shapes to another layer also drops the selection, which is why SelAll is triggered
    // again before the next command.
    EXPECT_EQ(f.D().SelCount, 0);

    // Shielded from the window's own method, then back.
    f.Key("SelAll")->trigger();
    f.window->Shield_Layer();
    EXPECT_EQ(f.D().Poly(a).PSW & psw::Shielded, psw::Shielded);
    // Picks up the shapes just shielded, so that Unshield_Layer has a selection to work on.
    f.Key("SelShield")->trigger();
    f.window->Unshield_Layer();
    EXPECT_EQ(f.D().Poly(a).PSW & psw::Shielded, 0);

    f.Key("SelAll")->trigger();
    f.window->findChild<QAction*>("mnuCarve1")->trigger();
    // The two nested outlines become one engraving object, not one each.
    ASSERT_EQ(f.D().EngTagCount, 1);
    EXPECT_EQ(f.D().LayerIndex[9][0], 1);
    EXPECT_FALSE(undoCarve->isEnabled());
    f.Key("SelAll")->trigger(); // the outlines are selected: their object is not (picks collect it)
    // Builds the engraving selection from the selected outlines. The returned effect reports the
    // change, and the menu entry is expected to be enabled after it.
    f.window->Canvas()->Run([](Drawing& d, EditState&) {
        CollectEngravings(d);
        EditEffect e;
        e.selectionChanged = true;
        return e;
    });
    EXPECT_TRUE(undoCarve->isEnabled());
    undoCarve->trigger();
    EXPECT_FALSE(undoCarve->isEnabled());
    EXPECT_EQ(f.D().Poly(a).PSW & psw::Shielded, 0);
    EXPECT_EQ(f.D().Poly(b).PSW & psw::Shielded, 0);
}

TEST(LayerPanel, RowClicksSelectTheLayerAddWithCtrlAndShieldedWithAlt)
{
    WindowFixture f;
    const int32_t a = f.Add(Square(0, 0, 20), 0);
    const int32_t b = f.Add(Square(30, 0, 20), 3);
    const int32_t hidden = f.Add(Square(60, 0, 20), 3);
    f.D().Poly(hidden).PSW |= psw::Shielded;
    LayerPanel* panel = f.window->Panel()->Layers();
    // Copies the selected shapes without entry 0, in the order they were selected.
    const auto selected = [&] { return std::vector<int32_t>(f.D().SelList.begin() + 1, f.D().SelList.end()); };
    // Emitting the signal replaces a mouse click on the row. The expectations read the selection
    // right after it, so the handler must finish within the emit.
    emit panel->LayerClicked(0, Qt::NoModifier);
    EXPECT_EQ(selected(), (std::vector<int32_t>{a}));
    emit panel->LayerClicked(3, Qt::ControlModifier | Qt::AltModifier); // the Ctrl branch: adds
    EXPECT_EQ(selected(), (std::vector<int32_t>{a, b}));
    emit panel->LayerClicked(3, Qt::ShiftModifier); // a plain click
    EXPECT_EQ(selected(), (std::vector<int32_t>{b}));
    emit panel->LayerClicked(3, Qt::AltModifier);
    // Alt replaces the selection with the layer's shielded shapes, leaving out b on the same
    // layer.
    EXPECT_EQ(selected(), (std::vector<int32_t>{hidden}));

    // While layer 3's parameters are open only its row selects, and then only its own shapes.
    emit panel->LayerDoubleClicked(3);
    ASSERT_NE(f.window->findChild<QDialog*>("Dialog12"), nullptr);
    emit panel->LayerClicked(0, Qt::ControlModifier);
    // Ctrl does not add here: a click on another row leaves nothing selected while the dialog is
    // open.
    EXPECT_TRUE(selected().empty());
    emit panel->LayerClicked(3, Qt::AltModifier);
    // Alt is ignored too, so the unshielded b is selected and not the hidden shape.
    EXPECT_EQ(selected(), (std::vector<int32_t>{b}));
    f.window->findChild<QDialog*>("Dialog12")->reject();

    // A refreshed row writes speed and power as the list does.
    f.D().LayerPara[3].TopSpeed = 123.456f;
    f.D().LayerPara[3].Power1 = 100;
    f.window->RefListItem(3);
    // RefListItem takes a layer number, but the tree counts rows from 0: with layers 0 and 3 in
    // use, layer 3 is row 1.
    QTreeWidgetItem* row = panel->Tree()->topLevelItem(1);
    EXPECT_EQ(row->text(1), "123.46");
    // Power is shown as a percentage: 100 / 255 gives 39.2 to one decimal.
    EXPECT_EQ(row->text(2), "39.2");

    // New colours keep the operator's row order and reach the layer toolbar's picture.
    panel->SelectPosition(2);
    panel->Move(RowMove::Top);
    ASSERT_EQ(panel->RowLayers(), (std::vector<int>{3, 0}));
    f.D().LayerPara[3].LayerColor = 0x0000FF; // red as 0x00BBGGRR
    f.window->LoadColor();
    EXPECT_EQ(panel->RowLayers(), (std::vector<int>{3, 0}));
    const QImage picture =
        f.window->findChild<QToolBar*>("Toolbar1")->findChild<QAction*>("L3")->icon().pixmap(16, 16).toImage();
    // The centre of the 16 x 16 picture is sampled, away from its edges. The low byte FF of the
    // layer colour must arrive as red.
    EXPECT_EQ(picture.pixelColor(8, 8), QColor(255, 0, 0));
}

TEST(SidePanel, TheStripAboveTheDeviceFilesDragsTheLayerListHeightToo)
{
    WindowFixture f;
    SidePanel* panel = f.window->Panel();
    EXPECT_NE(panel->findChild<QLabel*>("Label5"), nullptr);
    EXPECT_EQ(panel->findChild<QLabel*>("Label5")->text(), QString::fromUtf8("设备状态"));
    if (!panel->Layout().DeviceFiles().expanded || !panel->Layout().LayerList().expanded)
        GTEST_SKIP() << "the offscreen screen is too low for all three sections";
    QWidget* upper = panel->findChild<QWidget*>("Frame3");
    QWidget* lower = panel->findChild<QWidget*>("Frame6");
    ASSERT_NE(lower, nullptr);
    // Height and position are noted before the drag, because the checks below are relative to
    // them.
    const int layerHeight = panel->Layout().LayerList().height;
    const int upperTop = upper->y();
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, lower->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lower, &press);
    const QPointF down(5, 45);
    // A move event names no button of its own; the held left button is in the buttons argument.
    // Going from y = 5 to y = 45 drags 40 pixels.
    QMouseEvent move(QEvent::MouseMove, down, lower->mapToGlobal(down), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lower, &move);
    EXPECT_EQ(upper->y(), upperTop + 40); // the upper strip follows
    QMouseEvent release(QEvent::MouseButtonRelease, down, lower->mapToGlobal(down), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lower, &release);
    EXPECT_GT(panel->Layout().LayerList().height, layerHeight);
}

TEST(BitmapDialog, OpensForAnOpenedBitmapAndOnADoubleClickOnASelectedOne)
{
    QX_REQUIRE_CORPUS("bmp/bmpsuite_g_pal1.bmp");
    WindowFixture f;
    int shown = 0;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The object name is compared so that other modal windows are neither counted nor closed.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->objectName() == "Dialog4") {
            ++shown;
            dialog->reject();
        }
    });
    // Running before FileOpen, so the dialog is closed whether it opens inside that call or in a
    // later turn of the event loop.
    closer.start();
    f.window->FileOpen(QString::fromStdString(test::Corpus("bmp/bmpsuite_g_pal1.bmp").string()));
    QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 30000);
    EXPECT_EQ(f.D().SelEngList[0], 0);

    CanvasWidget* canvas = f.window->Canvas();
    emit canvas->DoubleClicked(); // nothing selected: no dialog
    // Gives a queued dialog the chance to open before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    canvas->Run([](Drawing& d, EditState&) {
        SelectBitmap(d, 1);
        return EditEffect{};
    });
    emit canvas->DoubleClicked();
    // No waiting is needed: the dialog is expected to run modally inside the emit, where the timer
    // closes it.
    EXPECT_EQ(shown, 2);
}

TEST(BitmapDialog, KeepsTheRatioRefusesZeroAndMovesTheBitmapToItsNewLayer)
{
    Drawing d;
    bmpEngraving bmp;
    bmp.Layer = bmp.Color = 8;
    bmp.biWidth = bmp.biHeight = 10;
    bmp.beWidth = 100;
    bmp.beHeight = 50;
    d.BmpList.push_back(bmp);
    d.BmpCount = 1;
    // Layer lists hold bitmaps as negative numbers, so -1 is bitmap 1. The dialog gets nothing but
    // the drawing, so list, count, layer and selection must agree before it is made.
    AddToLayer(d, 8, -1);
    d.SelEngList[0] = 1;
    BitmapDialog dialog(d);
    dialog.show();
    auto* width = dialog.findChild<QLineEdit*>("Text7");
    auto* height = dialog.findChild<QLineEdit*>("Text8");
    ASSERT_TRUE(dialog.findChild<QCheckBox*>("Check2")->isChecked());

    width->setFocus();
    width->selectAll();
    // Real key clicks are used because QLineEdit sends textEdited for user input but not for
    // setText. The ratio is that of beWidth to beHeight, so 40 wide gives 40 x 50 / 100 = 20.
    QTest::keyClicks(width, "40");
    EXPECT_EQ(height->text(), "20");

    // "0" on the way to "0.5" is not refused while typing; 确定 refuses a 0 and stays open.
    height->setFocus();
    height->selectAll();
    QTest::keyClicks(height, "0");
    {
        BoxWatcher watcher;
        dialog.findChild<QPushButton*>("Command1")->click();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 30000);
        EXPECT_EQ(watcher.text, QString::fromUtf8(SizeMustBePositiveText));
    }
    EXPECT_TRUE(dialog.isVisible());
    // A refused size leaves the bitmap as it was.
    EXPECT_EQ(d.BmpList[1].beHeight, 50);
    QTest::keyClick(height, Qt::Key_End); // the refused text was selected
    QTest::keyClicks(height, ".5");
    EXPECT_EQ(height->text(), "0.5");

    dialog.findChild<QComboBox*>("Combo2")->setCurrentIndex(2);
    dialog.findChild<QPushButton*>("Command1")->click();
    EXPECT_FALSE(dialog.isVisible());
    // 0.5 x 100 / 50 = 1.
    EXPECT_EQ(d.BmpList[1].beWidth, 1); // the ratio followed the typed height
    EXPECT_EQ(d.BmpList[1].beHeight, 0.5);
    // The list starts at layer 8, so index 2 is layer 10.
    EXPECT_EQ(d.BmpList[1].Layer, 10);
    EXPECT_EQ(d.LayerIndex[8][0], 0);
    // One entry, bitmap 1, which must also be gone from layer 8's list.
    EXPECT_EQ(d.LayerIndex[10], (LayerList{1, -1}));
    EXPECT_EQ(d.SelEngList[0], 0);
}

} // namespace
} // namespace qx
