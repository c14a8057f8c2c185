// Main window paths on the offscreen platform: caption, opening drawings, layer rows, the view,
// the side panel, the unsaved-changes prompt, settings on close, and a snapshot for looking at.
#include "canvas_widget.h"
#include "command.h"
#include "extents.h"
#include "layer_panel.h"
#include "main_window.h"
#include "qt_wait.h"
#include "native_file.h"
#include "recovery_keeper.h"
#include "settings.h"
#include "side_panel.h"
#include "test_paths.h"
#include "test_shapes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qx {
namespace {

// The test program's QApplication (made in main) with a private settings folder.
void EnsureApp(const std::filesystem::path& settingsDir)
{
    test::UseTestSettings(settingsDir);
    // Comes after the test folder is set, so the entry is removed from the private settings. Each
    // window then starts without recent files.
    QSettings().remove("OpenHistory");
}

// A drawing with a rectangle on cut layer 3, a line on layer 0 and a mixed-layer triangle.
void WriteSample(const std::filesystem::path& path)
{
    Drawing d;
    test::AddShape(d, {{10, 10}, {200, 10}, {200, 120}, {10, 120}, {10, 10}}, 3);
    test::AddShape(d, {{30, 30}, {180, 100}}, 0);
    test::AddShape(d, {{50, 60}, {90, 60}, {70, 95}, {50, 60}}, 5, true);
    CalcDrawSize(d);
    // Extents and layer order are derived from the shapes, so both are computed after the last
    // shape is added and before writing.
    RebuildLayerOrder(d);
    // WriteDrawing returns an error text, empty on success. A failed ASSERT leaves this helper but
    // not the calling test, which goes on with the failure recorded.
    ASSERT_EQ(WriteDrawing(d, path), "");
}

// Members are destroyed in reverse order: the window goes before the state it works on, and the
// temporary folder goes last.
struct WindowFixture {
    test::TempDir dir;
    AppState state;
    std::unique_ptr<MainWindow> window;
    WindowFixture()
    {
        EnsureApp(dir.Path());
        // Folder and settings are in place before the window is made, because the window loads its
        // settings from them and the tests check the loaded values.
        state.dataDir = dir.Path();
        window = std::make_unique<MainWindow>(state);
        // Sends the desktop entry, which closing the window writes, into the temporary folder.
        window->SetXdgDataHome(dir / "xdg");
        window->resize(1200, 800);
        window->show();
    }
    // Reads column 0 from top to bottom, so a comparison covers the order of the rows as well as
    // their names.
    std::vector<std::string> RowLabels() const
    {
        std::vector<std::string> out;
        QTreeWidget* tree = window->Panel()->Layers()->Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) out.push_back(tree->topLevelItem(i)->text(0).toStdString());
        return out;
    }
};

TEST(MainWindow, OpensADrawingShowsCaptionRowsAndRecentFilesThenSavesSettingsOnClose)
{
    WindowFixture f;
    EXPECT_EQ(f.window->windowTitle(), QString::fromUtf8("Tavrin激光切割雕刻系统-[newQXL]"));
    EXPECT_EQ(f.state.machine.System.TravelPerRev, 24); // settings were loaded
    const auto a = f.dir / "a.qxl";
    const auto b = f.dir / "b.qxl";
    WriteSample(a);
    WriteSample(b);

    f.window->FileOpen(QString::fromStdString(a.string()));
    EXPECT_EQ(f.window->windowTitle(), QString::fromUtf8("Tavrin激光切割雕刻系统-[") + QString::fromStdString(a.string()) + "]");
    EXPECT_EQ(f.state.drawing.PolyCount, 3);
    // Rows follow the layer number and not the order of drawing: layer 3's rectangle was added
    // first. The mixed layer comes last.
    EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"C0", "C3", "Cm"}));
    const QTreeWidgetItem* mixed = f.window->Panel()->Layers()->Tree()->topLevelItem(2);
    // The mixed layer shows dashes in the column where a cut layer has its speed.
    EXPECT_EQ(mixed->text(1).toStdString(), "----");

    f.window->FileOpen(QString::fromStdString(b.string()));
    // Opening a again moves it back to the top of the recent list without a second entry, so the
    // third entry stays hidden.
    f.window->FileOpen(QString::fromStdString(a.string()));
    EXPECT_EQ(f.window->findChild<QAction*>("numFilename0")->text(), QString::fromStdString(a.string()));
    EXPECT_EQ(f.window->findChild<QAction*>("numFilename1")->text(), QString::fromStdString(b.string()));
    EXPECT_FALSE(f.window->findChild<QAction*>("numFilename2")->isVisible());

    f.window->close();
    EXPECT_TRUE(std::filesystem::exists(f.dir / SettingsFileName));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "xdg" / "applications" / "qxlaser.desktop"));
    // A second window on the same state must find the recent list that the first one stored.
    MainWindow again(f.state);
    EXPECT_EQ(again.findChild<QAction*>("numFilename0")->text(), QString::fromStdString(a.string()));
}

TEST(MainWindow, LayerOrderButtonsRewriteTheOutputOrder)
{
    WindowFixture f;
    const auto a = f.dir / "a.qxl";
    WriteSample(a);
    f.window->FileOpen(QString::fromStdString(a.string()));
    LayerPanel* panel = f.window->Panel()->Layers();
    // Positions count from 1, so 3 is the Cm row. Moving it to the top must carry the selection
    // along to position 1.
    panel->SelectPosition(3);
    panel->Move(RowMove::Top);
    EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"Cm", "C0", "C3"}));
    // LayerOrder is filled from entry 1 and must match the rows on screen.
    EXPECT_EQ(f.state.drawing.LayerOrder[1], MixedLayer);
    EXPECT_EQ(f.state.drawing.LayerOrder[2], 0);
    EXPECT_EQ(panel->SelectedPosition(), 1);
}

TEST(MainWindow, ZoomAboutAPointAndBackReturnsWithinOnePixel)
{
    WindowFixture f;
    CanvasWidget* canvas = f.window->Canvas();
    // The pointer is the fixed point of the zoom, so it is set once and stays put for all ten
    // steps.
    canvas->SetPointer(300, 200);
    const ViewState before = canvas->View();
    for (int i = 0; i < 5; ++i) canvas->ZoomBy(ZoomInFactor);
    for (int i = 0; i < 5; ++i) canvas->ZoomBy(ZoomOutFactor);
    EXPECT_NEAR(canvas->View().ViewOriginX, before.ViewOriginX, 1);
    EXPECT_NEAR(canvas->View().ViewOriginY, before.ViewOriginY, 1);
    // The scale comes back this closely because the two factors undo each other. The origin is
    // allowed one pixel of drift.
    EXPECT_NEAR(canvas->View().ViewScale, before.ViewScale, 1e-9);
}

TEST(MainWindow, CollapsingTheLayerListReStacksTheSectionsBelow)
{
    WindowFixture f;
    SidePanel* panel = f.window->Panel();
    const int machineTop = panel->Layout().MachineControl().top;
    // The starting state is noted and not assumed; the test holds whether the section begins open
    // or closed.
    const bool layerOpen = panel->Layout().LayerList().expanded;
    panel->Toggle(1);
    EXPECT_NE(panel->Layout().LayerList().expanded, layerOpen);
    EXPECT_NE(panel->Layout().MachineControl().top, machineTop);
    panel->Toggle(1);
    // A second toggle must bring the section below back to exactly where it was.
    EXPECT_EQ(panel->Layout().MachineControl().top, machineTop);
}

TEST(MainWindow, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindow)
{
    WindowFixture f;
    // A nonzero UndoCount is what counts as unsaved changes.
    f.state.drawing.UndoCount = 1;
    QString asked;
    // Scheduled before close(), which does not return until the prompt is answered; the callback
    // runs in the prompt's own event loop. An ASSERT that fails in it leaves just the lambda.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(f.window->close());
    EXPECT_EQ(asked, QString::fromUtf8("是否保存当前修改？"));
    EXPECT_TRUE(f.window->isVisible());
    // Back to zero, so nothing counts as unsaved when the fixture is torn down.
    f.state.drawing.UndoCount = 0;
}

TEST(MainWindow, ImportIsPlacedFromTheKeyboardAndNewThenAsksToSave)
{
    WindowFixture f;
    const auto a = f.dir / "a.qxl";
    WriteSample(a);
    QWidget* canvas = f.window->Canvas();
    f.window->ImportPath(QString::fromStdString(a.string()));
    ASSERT_EQ(f.state.drawing.PolyCount, 3);
    // The shapes are already in the drawing, but the command stays active until a position is
    // given.
    EXPECT_EQ(f.window->Canvas()->Edit().EditCommand, cmd::PlaceImported);
    for (const char* c : {"1", "0", "0", ",", "5", "0"}) {
        // Qt's key codes for digits and the comma equal their ASCII values, so c[0] serves as the
        // key and c as its text.
        QKeyEvent key(QEvent::KeyPress, c[0], Qt::NoModifier, c);
        QCoreApplication::sendEvent(canvas, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    // The sample's top-left corner (10, 120) lands on (100, 50).
    zSize placed;
    // This overload puts the extents in placed. The shift is +90 in x and -70 in y, so minx goes
    // from 10 to 100 and maxy from 120 to 50.
    CalcDrawSize(f.state.drawing, placed);
    EXPECT_EQ(placed.minx, 100.0);
    EXPECT_EQ(placed.maxy, 50.0);
    // Import and placement together make one undo step, which is also what makes New ask below.
    EXPECT_EQ(f.state.drawing.UndoCount, 1);

    QString asked;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        // No discards the change, and New goes on to empty the drawing.
        box->button(QMessageBox::No)->click();
    });
    f.window->findChild<QAction*>("mnuFileNew")->trigger();
    EXPECT_EQ(asked, QString::fromUtf8("是否保存当前修改？"));
    EXPECT_EQ(f.state.drawing.PolyCount, 0);
}

TEST(MainWindow, EditMenuHoldsItsEntriesBetweenFileAndView)
{
    WindowFixture f;
    QStringList titles;
    for (QAction* a : f.window->menuBar()->actions()) titles << a->text();
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles[1], QString::fromUtf8("编辑(&E)"));
    EXPECT_EQ(titles[2], QString::fromUtf8("查看(&V)"));
    // Some keys differ from common habit: Ctrl+V flips and Ctrl+S scales. That is why Save is
    // checked further down for having no shortcut.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"mnuEditSelectAll", QKeySequence("Ctrl+A")}, {"mnuEditMove", QKeySequence("Ctrl+M")},
        {"mnuEditCopy", QKeySequence("Ctrl+C")},      {"mnuEditVFlip", QKeySequence("Ctrl+V")},
        {"mnuEditHFlip", QKeySequence("Ctrl+H")},     {"mnuEditRotate", QKeySequence("Ctrl+R")},
        {"mnuEditScale", QKeySequence("Ctrl+S")},     {"mnuEditArray", QKeySequence("Ctrl+Y")},
        {"mnuEditDelete", QKeySequence("Del")},       {"mnuEditUndo", QKeySequence("Ctrl+Z")},
        {"mnuSeeshield", QKeySequence("F6")}};
    for (const auto& [name, key] : keys) {
        QAction* a = f.window->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->shortcut(), key) << name;
    }
    EXPECT_TRUE(f.window->findChild<QAction*>("mnuFileSave")->shortcut().isEmpty());
    // Both selection actions are enabled even though the drawing is empty.
    EXPECT_TRUE(f.window->findChild<QAction*>("SelAll")->isEnabled());
    EXPECT_TRUE(f.window->findChild<QAction*>("SelShield")->isEnabled());
    // Move without a selection is refused with the editor's message.
    QString said;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        said = box->text();
        box->accept();
    });
    f.window->findChild<QAction*>("mnuEditMove")->trigger();
    EXPECT_EQ(said, QString::fromUtf8("请先选取对象"));
}

TEST(MainWindow, RecoveryFileFollowsCommandsAndIsOfferedAfterAnUnfinishedRun)
{
    // Declared outside the inner block so that the copy survives the first fixture, whose folder
    // goes with it.
    test::TempDir keep;
    std::filesystem::path recoveryPath;
    {
        WindowFixture f;
        const auto a = f.dir / "a.qxl";
        WriteSample(a);
        f.window->ImportPath(QString::fromStdString(a.string()));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(f.window->Canvas(), &enter); // placed where it was read
        // Has the recovery file written now, so that it can be checked and copied at once.
        f.window->Recovery()->Flush();
        recoveryPath = f.window->Recovery()->Path();
        ASSERT_TRUE(std::filesystem::exists(recoveryPath));
        std::filesystem::copy_file(recoveryPath, keep / "left.qxr"); // as a killed run leaves it
        // Marks the drawing as unchanged, otherwise close() would stop at the save prompt.
        f.state.drawing.UndoCount = 0;
        f.window->close(); // a normal exit removes it
        EXPECT_FALSE(std::filesystem::exists(recoveryPath));
    }
    WindowFixture g;
    // Must happen before events are processed, since the question is asked in the first turn of
    // the loop. copy_file fails if the target exists, so the new window must not have a file there
    // yet.
    std::filesystem::copy_file(keep / "left.qxr", g.window->Recovery()->Path());
    QString asked;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    // The question comes from the event loop's first turn after the window was made.
    for (int i = 0; i < 3000 && g.state.drawing.PolyCount == 0; ++i) {
        // The prompt opens and is answered inside this call. The loop gives up after 3000 turns of
        // 10 ms, about 30 seconds.
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(g.state.drawing.PolyCount, 3);
    // The recovered drawing counts as changed, so it would still be asked about on closing.
    EXPECT_EQ(g.state.drawing.UndoCount, 1);
    g.state.drawing.UndoCount = 0;
}

TEST(MainWindow, ScaleDialogRefusesAZeroWidthThenScalesAboutTheLeftTopCorner)
{
    WindowFixture f;
    const auto a = f.dir / "a.qxl";
    WriteSample(a); // extents 10 .. 200 × 10 .. 120
    f.window->FileOpen(QString::fromStdString(a.string()));
    f.window->findChild<QAction*>("mnuEditSelectAll")->trigger();
    // Steps: 0 enters a zero width, 1 waits for the refusal, 2 enters 380, 3 has nothing left to
    // do.
    int step = 0;
    QString refusal;
    // A repeating timer, because it has to act in the dialog's event loop, in the message box's,
    // and then in the dialog's again.
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && step == 1) {
            refusal = box->text();
            // Queued, so the step is advanced and this callback has returned before the box
            // closes.
            QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
            step = 2;
        } else if (modal->objectName() == "Dialog10" && (step == 0 || step == 2)) {
            auto* width = modal->findChild<QLineEdit*>("Text7");
            width->setText(step == 0 ? "0" : "380");
            if (step == 2) {
                // setText does not send textEdited, so the signal is sent by hand to make the
                // height follow.
                emit width->textEdited("380"); // as typed: the height follows
                modal->findChild<QComboBox*>("Combo1")->setCurrentIndex(0);
                modal->findChild<QComboBox*>("Combo2")->setCurrentIndex(0);
            }
            // Advanced before the queued click runs, so a further tick does not fill in the same
            // step twice.
            step += 1;
            // Clicked from the event loop: the refusal's message box runs its own loop, in which
            // this timer must fire again.
            QMetaObject::invokeMethod(modal->findChild<QPushButton*>("Command1"), "click", Qt::QueuedConnection);
        }
    });
    driver.start();
    // Returns when the dialog is finished, so the timer has to be running already.
    f.window->findChild<QAction*>("mnuEditScale")->trigger();
    driver.stop();
    EXPECT_EQ(refusal, QString::fromUtf8("此值必须为大于0的有效数字"));
    zSize e;
    CalcDrawSize(f.state.drawing, e);
    EXPECT_DOUBLE_EQ(e.minx, 10);
    // The width goes from 190 to 380, a factor of 2, so the right edge is 10 + 380 = 390. The
    // height grows from 110 to 220 below the fixed top: 120 - 220 = -100.
    EXPECT_DOUBLE_EQ(e.maxx, 390);
    EXPECT_DOUBLE_EQ(e.maxy, 120);
    EXPECT_DOUBLE_EQ(e.miny, -100);
    // The refused attempt leaves no undo step of its own.
    EXPECT_EQ(f.state.drawing.UndoCount, 1);
    f.state.drawing.UndoCount = 0;
}

TEST(MainWindow, SnapshotOfASampleDrawingIsWrittenForLooking)
{
    WindowFixture f;
    const auto a = f.dir / "a.qxl";
    WriteSample(a);
    f.window->FileOpen(QString::fromStdString(a.string()));
    // Saved in the build folder and not the temporary one, so the pictures remain after the test.
    const QString out = QString::fromUtf8(QX_BUILD_DIR) + "/main_window_snapshot.png";
    EXPECT_TRUE(f.window->grab().save(out));
    const QImage canvas = f.window->Canvas()->RenderNow(QSize(800, 600));
    EXPECT_TRUE(canvas.save(QString::fromUtf8(QX_BUILD_DIR) + "/canvas_snapshot.png"));
    // The rectangle of cut layer 3 shows in its layer colour somewhere on the canvas.
    const int32_t bgr = f.state.drawing.LayerPara[3].LayerColor;
    // LayerColor keeps red in its lowest byte, so the bytes are taken apart for qRgb, which also
    // sets full opacity.
    const QRgb want = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    bool found = false;
    // One pixel of exactly this colour is enough, and both loops stop at it. Pixels blended with
    // the background do not match.
    for (int y = 0; y < canvas.height() && !found; ++y)
        for (int x = 0; x < canvas.width() && !found; ++x) found = canvas.pixel(x, y) == want;
    EXPECT_TRUE(found);
}

} // namespace
} // namespace qx
