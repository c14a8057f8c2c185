// The 操作 menu in the real main window on the offscreen platform, with the emulated controller
// behind a port slot: its entries, DataOut following the poll, the panel's "加载", and a drawing
// sent from the output dialog while the main window waits.
#include "controller_emulator.h"
#include "device_panel.h"
#include "extents.h"
#include "job_download.h"
#include "link_host.h"
#include "main_window.h"
#include "operate_commands.h"
#include "output_session.h"
#include "test_paths.h"
#include "qt_wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qx {
namespace {

// Drives the real main window against an emulated controller, from the menu or panel click to the
// file the controller ends up holding. The fixture writes its settings first, then Open builds the
// window and starts the device; tests that send a job wait for Ready before they do so. Members
// are destroyed in reverse order, so the timer goes first and the window goes before the state and
// folder it uses. A timer answers message boxes, so a test can run past a question and check its
// text in messages afterwards.
struct OperateFixture {
    test::TempDir dir;
    AppState state;
    std::unique_ptr<MainWindow> window;
    QStringList messages;
    QTimer closer;

    OperateFixture()
    {
        // The test settings have to be chosen before QSettings is constructed, or the values below
        // would land in another store.
        test::UseTestSettings(dir / "settings");
        QSettings settings;
        settings.setValue(SerialPortsSettingKey, false);
        // Both keys must be in place before Open builds the window: serial ports off and the
        // emulator on, so the tests need no real port.
        settings.setValue(EmulatorSettingKey, true);
        settings.sync();
        state.dataDir = dir.Path();
        // Any message box is recorded and closed.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            // A box run by exec spins its own event loop, which keeps this timer ticking while the
            // caller is blocked. The output dialog is no QMessageBox and is left alone; reject
            // answers a yes/no question with No.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->reject();
            }
        });
        closer.start(20);
    }
    void Open()
    {
        window = std::make_unique<MainWindow>(state);
        window->resize(1200, 800);
        window->show();
        window->Device()->Start();
    }
    bool Ready() const { return window->findChild<QLabel*>("Frame4")->text() == QString::fromUtf8("设备就绪！"); }
    OperateCommands* Operate() const { return window->findChild<OperateCommands*>(); }
    QAction* MenuAction(const char* name) const { return window->findChild<QAction*>(name); }
    QAction* ToolbarKey(const char* key) const
    {
        return window->findChild<QToolBar*>("Toolbar3")->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
    }
    OutputDialog* Dialog() const { return Operate()->Output()->Dialog(); }
};

// PointXY carries an unused entry at index 0, so the five counted points are 1 to 5, and the last
// repeats the first to close the shape. pRECT lists maxx, minx, maxy, miny: 40, 0, 30, 0. The
// layer order and the drawing size are worked out after the line is in its layer.
void AddRectangle(Drawing& d)
{
    zPolyLine p;
    p.PointXY = {zPoint{}, {0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}};
    p.PointCount = 5;
    p.pRECT = zSize{40, 0, 30, 0};
    p.Suit = "Polyline";
    AddToLayer(d, 0, AppendPolyLine(d, std::move(p)));
    RebuildLayerOrder(d);
    CalcDrawSize(d);
}

TEST(OperateCommands, MenuHoldsLoadThenStartPauseStopAndDataOutFollowsThePoll)
{
    OperateFixture f;
    f.Open();
    QMenu* menu = f.window->MenuNamed("mnuOperate");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(entries, (QStringList{QString::fromUtf8("加载数据(&L)"), "-", QString::fromUtf8("开始(&R)"),
                                    QString::fromUtf8("暂停(&P)"), QString::fromUtf8("停止(&T)")}));

    // The poll greys the command, and the toolbar key with it, while the controller runs.
    QAction* load = f.MenuAction("mnuOperateLoad");
    // The signal is emitted by hand in place of a running controller, and the checks follow at
    // once, so the slots have to run before emit returns.
    emit f.window->Device()->DataOutEnabledChanged(false);
    EXPECT_FALSE(load->isEnabled());
    EXPECT_FALSE(f.ToolbarKey("DataOut")->isEnabled());
    emit f.window->Device()->DataOutEnabledChanged(true);
    EXPECT_TRUE(f.ToolbarKey("DataOut")->isEnabled());
}

TEST(OperateCommands, PanelLoadOpensOneDialogWithoutTheChecksAndNotModal)
{
    OperateFixture f;
    f.Open();
    ASSERT_TRUE(test::WaitFor([&] { return f.Ready(); }));
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    // Drops the traffic of connecting, so the loop further down sees only packets sent since the
    // click.
    emulator->packets.clear();
    auto* load = f.window->findChild<QPushButton*>("cmdLoad");
    load->click();
    OutputDialog* first = f.Dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    load->click(); // raises the open one
    EXPECT_EQ(f.Dialog(), first);
    EXPECT_EQ(f.window->findChildren<OutputDialog*>().size(), 1);
    // Opening asked the controller nothing.
    for (const auto& p : emulator->packets) EXPECT_NE(p[1], 0x1B) << "system parameters were read";
    first->reject();
    EXPECT_TRUE(test::WaitFor([&] { return f.Dialog() == nullptr; }));
}

TEST(OperateCommands, LoadDataSendsTheDrawingWhileTheWindowWaits)
{
    OperateFixture f;
    f.Open();
    AddRectangle(f.state.drawing);
    ASSERT_TRUE(test::WaitFor([&] { return f.Ready(); }));

    f.MenuAction("mnuOperateLoad")->trigger();
    OutputDialog* dialog = f.Dialog();
    ASSERT_NE(dialog, nullptr) << f.messages.join('\n').toStdString();
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    ASSERT_TRUE(test::WaitFor([&] { return dialog->isVisible(); }));
    auto* ok = dialog->findChild<QPushButton*>("cmdOK");
    auto* cancel = dialog->findChild<QPushButton*>("cmdCancel");
    ASSERT_TRUE(ok && cancel);

    // While the job is made and sent, the window's parts are disabled and only "取消" is live.
    bool sawHeld = false, okLive = false, cancelLive = true;
    QTimer watch;
    // A tick counts only while a job runs. sawHeld and okLive turn true on a single sighting and
    // stay so; cancelLive starts true and falls for good at one tick with the button disabled.
    // sawHeld also proves that the timer ticked during the run.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!f.Operate()->Output()->Running()) return;
        sawHeld = sawHeld || !f.window->centralWidget()->isEnabled();
        okLive = okLive || ok->isEnabled();
        cancelLive = cancelLive && cancel->isEnabled();
    });
    watch.start(5);
    ok->click();
    ASSERT_TRUE(test::WaitFor([&] { return f.Dialog() == nullptr; })) << f.messages.join('\n').toStdString();
    // The buttons read by the lambda belong to the dialog that has just gone, so the timer is
    // stopped here.
    watch.stop();
    EXPECT_TRUE(sawHeld);
    EXPECT_FALSE(okLive);
    EXPECT_TRUE(cancelLive);
    EXPECT_TRUE(f.window->centralWidget()->isEnabled());
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();

    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    ASSERT_EQ(emulator->Files().size(), 1u);
    EXPECT_EQ(std::string(emulator->Files()[0].header.begin(), emulator->Files()[0].header.begin() + 3), "001");
    const DeviceLink* link = f.window->Device()->Link();
    ASSERT_EQ(link->DevFiles.size(), 1u);
    // The link's own view must agree with the controller: one listed file, the new one current,
    // and polling on once the download is over.
    EXPECT_EQ(link->DevStore.CurrentNo, emulator->Files()[0].fileNo);
    EXPECT_TRUE(link->PollEnabled);
}

TEST(OperateCommands, ReadBackMismatchIsReportedAndTheFileKeptWhenTheOperatorSaysNo)
{
    OperateFixture f;
    f.Open();
    AddRectangle(f.state.drawing);
    ASSERT_TRUE(test::WaitFor([&] { return f.Ready(); }));
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    // The fault is set before the click, so the download itself goes through and the damage shows
    // only when the file is read back.
    emulator->faults.corruptStoredByte = 40;

    f.window->findChild<QPushButton*>("cmdLoad")->click();
    OutputDialog* dialog = f.Dialog();
    ASSERT_NE(dialog, nullptr);
    auto* ok = dialog->findChild<QPushButton*>("cmdOK");
    ASSERT_NE(ok, nullptr);
    ok->click();
    ASSERT_TRUE(test::WaitFor([&] { return f.Dialog() == nullptr; }));
    // The question names the mismatch; the recorder answered it with No.
    ASSERT_EQ(f.messages.size(), 1) << f.messages.join('\n').toStdString();
    EXPECT_TRUE(f.messages[0].startsWith(QString::fromUtf8(VerifyMismatchText)));
    EXPECT_TRUE(f.messages[0].contains(QString::fromUtf8(DeleteFileQuestionText)));
    EXPECT_EQ(emulator->Files().size(), 1u);
}

TEST(OperateCommands, CablePulledMidDownloadKeepsTheDialogAndARetryStoresOneFile)
{
    OperateFixture f;
    f.Open();
    zPolyLine zigzag; // a job of many blocks
    // i runs from 0 to 3000, so 3001 points are pushed, as PointCount says; x ends at 0.1 * 3000 =
    // 300 and y alternates between 0 and 0.3, which are the bounds in pRECT.
    for (int i = 0; i <= 3000; ++i) zigzag.PointXY.push_back({0.1 * i, (i % 2) * 0.3});
    zigzag.PointCount = 3001;
    zigzag.pRECT = zSize{300, 0, 0.3, 0};
    zigzag.Suit = "Polyline";
    AddToLayer(f.state.drawing, 0, AppendPolyLine(f.state.drawing, std::move(zigzag)));
    RebuildLayerOrder(f.state.drawing);
    CalcDrawSize(f.state.drawing);
    ASSERT_TRUE(test::WaitFor([&] { return f.Ready(); }));
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();

    f.window->findChild<QPushButton*>("cmdLoad")->click();
    OutputDialog* dialog = f.Dialog();
    ASSERT_NE(dialog, nullptr);
    auto* ok = dialog->findChild<QPushButton*>("cmdOK");
    auto* bar = dialog->findChild<QProgressBar*>("pgbProgress");
    auto* rows = dialog->findChild<QSpinBox*>("spnRows");
    ASSERT_TRUE(ok && bar && rows);
    rows->setValue(3);
    // The cable goes once the second block is out.
    QTimer pull;
    QObject::connect(&pull, &QTimer::timeout, [&] {
        // The test of the maximum holds the pull back until the bar is scaled to a job of more
        // than four steps; stopping the timer below makes the pull happen once.
        if (f.Operate()->Output()->Running() && bar->maximum() > 4 && bar->value() >= 2) {
            emulator->PullCable(true);
            pull.stop();
        }
    });
    pull.start(1);
    ok->click();
    // Both conditions are needed: the session must have ended, so that the retry can start, and
    // the failure box must have been recorded.
    ASSERT_TRUE(test::WaitFor([&] { return !f.Operate()->Output()->Running() && !f.messages.isEmpty(); }));
    EXPECT_EQ(f.messages.last(), QString::fromUtf8(LinkFailedText));
    EXPECT_EQ(f.Dialog(), dialog); // still open, its settings kept, "确定" usable again
    EXPECT_EQ(rows->value(), 3);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(emulator->Files().empty());

    // The cable is back: the retry stores exactly one file.
    emulator->PullCable(false);
    f.messages.clear();
    ok->click();
    ASSERT_TRUE(test::WaitFor([&] { return f.Dialog() == nullptr; })) << f.messages.join('\n').toStdString();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
    ASSERT_EQ(emulator->Files().size(), 1u);
    // The row count entered before the failure reaches the stored header, so the retry used the
    // kept settings.
    EXPECT_EQ(emulator->Files()[0].header[17], 3); // rows
}

} // namespace
} // namespace qx
