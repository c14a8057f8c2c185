// qxlaser-setup's windows: the progress window runs every action with one bar step each, and the
// shortcut dialog makes the shortcuts when it closes, saying so when that failed.
#include "setup_windows.h"
#include "test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qx::setup {
namespace {

// Answers success without starting anything, so a failure seen in these tests cannot come from a
// tool.
struct NoTools : ToolRunner {
    bool Run(const std::string&, const std::vector<std::string>&) override { return true; }
};

TEST(SetupWindows, ProgressRunsEachActionThenHandsOverToTheDialog)
{
    std::vector<int> barSeen;
    // The actions need the window, but the window is built from the actions. They capture this
    // pointer by reference, and it is filled in before the event loop runs the first of them.
    ProgressWindow* window = nullptr;
    std::vector<SetupAction> actions;
    for (int i = 0; i < 3; ++i)
        actions.push_back({"step", [&] { barSeen.push_back(window->findChild<QProgressBar*>("barProgress")->value()); }});
    ProgressWindow progress(actions);
    window = &progress;
    EXPECT_EQ(progress.windowTitle(), QString::fromUtf8("Kelmora"));
    EXPECT_EQ(progress.findChild<QLabel*>("lblLoading")->text(), QString::fromUtf8("正在加载组件………………"));
    EXPECT_EQ(progress.findChild<QProgressBar*>("barProgress")->maximum(), 3);
    bool finished = false;
    QObject::connect(&progress, &ProgressWindow::Finished, [&] { finished = true; });
    progress.show();
    QElapsedTimer guard;
    // The actions run from the event loop. The time limit turns a hang into a failed check below.
    guard.start();
    while (!finished && guard.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(finished);
    // While an action runs, the bar shows how many are already done: 0, 1 and 2 of 3.
    EXPECT_EQ(barSeen, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(progress.isVisible());
}

TEST(SetupWindows, FinishWithoutTheProgramShowsTheFailure)
{
    test::TempDir dir;
    // None of these folders is created, so the program cannot be found in the bin folder.
    SetupPaths paths{dir / "bin", dir / "share", dir / "data", dir / "home", dir / "Desktop"};
    NoTools tools;
    ShortcutDialog dialog(paths, tools);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("加载完成"));
    const std::pair<const char*, const char*> boxes[] = {{"chkDesktop", "创建桌面快捷方式"},
                                                         {"chkProgramGroup", "创建程序组快捷方式"},
                                                         {"chkStartMenu", "创建开始菜单快捷方式"}};
    for (const auto& [name, text] : boxes) {
        const QCheckBox* box = dialog.findChild<QCheckBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->text(), QString::fromUtf8(text));
        EXPECT_TRUE(box->isChecked());
    }
    QString shown;
    QTimer closer;
    // The click below blocks while the message box is open, so this timer must already be running
    // to close it from the box's own event loop. It only reads the active modal widget, so ticks
    // without a box do nothing.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(20);
    dialog.show();
    dialog.findChild<QPushButton*>("cmdFinish")->click(); // QXLASER is not in dir/bin
    EXPECT_EQ(shown, QString::fromUtf8("快捷方式创建失败"));
    // The outcome stays readable after the dialog has closed.
    EXPECT_EQ(dialog.Outcome().result, ShortcutResult::Failed);
    EXPECT_FALSE(dialog.isVisible());
    dialog.reject(); // closing again makes nothing twice
    EXPECT_EQ(dialog.Outcome().result, ShortcutResult::Failed);
}

} // namespace
} // namespace qx::setup
