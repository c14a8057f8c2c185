// The parameter dialogs of the 设置 menu on the offscreen platform, found by control name: what
// "确定" stores and "取消" drops, one focus-loss refusal per dialog, the factory login and save,
// and the menu's entries.
#include "cut_engraving_dialog.h"
#include "factory_dialogs.h"
#include "link_fixture.h"
#include "machine_param_dialogs.h"
#include "device_panel.h"
#include "main_window.h"
#include "parameters.h"
#include "setting_dialogs.h"
#include "test_paths.h"
#include "qt_wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

namespace qx {
namespace {

// Closes every message box that opens while it lives and keeps their texts.
class MessageCatcher {
public:
    // The scan covers all top-level widgets, not just the active modal one, so non-modal boxes are
    // caught too. Ticks come from whichever event loop is running, so a box that blocks in exec is
    // closed as well. Each box is accepted, and its text is stored before that.
    MessageCatcher()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts.push_back(box->text().toStdString());
                    box->accept();
                }
        });
        timer_.start(5);
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

// A missing control is recorded as a failure naming it, and null is returned; callers use the
// result directly, so the control has to exist.
template <typename T> T* Find(QWidget& w, const QString& name)
{
    T* child = w.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// An edited box, as typing leaves it.
void Type(QLineEdit* box, const QString& text)
{
    // setText clears the modified flag, so setting the flag has to come second.
    box->setText(text);
    box->setModified(true);
}

// Leaves box for other and waits for its check's message (or lets the check run).
std::string LeaveBox(QDialog& dlg, QLineEdit* box, const QString& text, QWidget* other)
{
    MessageCatcher catcher;
    dlg.activateWindow();
    box->setFocus();
    Type(box, text);
    other->setFocus();
    QFocusEvent out(QEvent::FocusOut); // the offscreen platform may not deliver it
    // If the platform does deliver the event too, the check may run twice; returning only the
    // first text keeps the result the same.
    QCoreApplication::sendEvent(box, &out);
    // The result of the wait is not used: without a message it runs to its time limit and an empty
    // string is returned, which fails the caller's comparison.
    test::WaitFor([&] { return !catcher.texts.empty(); });
    return catcher.texts.empty() ? std::string() : catcher.texts.front();
}

MachineSettings Machine()
{
    MachineSettings m;
    ApplySettingDefaults(m);
    return m;
}

TEST(SystemParamDialogWidget, ConfirmStoresClampedGapsCancelKeepsAndLeavingABadBoxRefusesIt)
{
    MachineSettings m = Machine();
    {
        SystemParamDialog dlg(nullptr, m);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "系统参数");
        dlg.activateWindow();
        // The first box may take the focus only once the event loop has run, so this waits before
        // LeaveBox starts moving it.
        EXPECT_TRUE(test::WaitFor([&] { return QApplication::focusWidget() == Find<QLineEdit>(dlg, "Text1(0)"); }));
        EXPECT_EQ(LeaveBox(dlg, Find<QLineEdit>(dlg, "Text1(1)"), "0", Find<QLineEdit>(dlg, "Text1(2)")),
                  "此值必须为介于1到65535之间的有效数字");
        Type(Find<QLineEdit>(dlg, "Text1(1)"), "6400");
        Type(Find<QLineEdit>(dlg, "Text1(3)"), "1000");
        Type(Find<QLineEdit>(dlg, "Text1(5)"), "2");
        // Gaps are held to plus or minus 1.27: the 2 typed above comes back as 1.27 and this -3 as
        // -1.27, while the width of 1000 is stored unchanged.
        Type(Find<QLineEdit>(dlg, "Text1(6)"), "-3");
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m.System.TableWidth, 1000);
    EXPECT_FLOAT_EQ(m.System.GapX, 1.27f);
    EXPECT_FLOAT_EQ(m.System.GapY, -1.27f);
    {
        SystemParamDialog dlg(nullptr, m);
        dlg.show();
        Type(Find<QLineEdit>(dlg, "Text1(3)"), "5");
        dlg.reject();
    }
    EXPECT_EQ(m.System.TableWidth, 1000);
}

TEST(DeviceParamDialogWidget, ConfirmStoresStepsAndModeAndAZeroTopSpeedIsRefused)
{
    MachineSettings m = Machine();
    {
        DeviceParamDialog dlg(nullptr, m);
        dlg.show();
        EXPECT_EQ(LeaveBox(dlg, Find<QLineEdit>(dlg, "Text1(3)"), "0", Find<QLineEdit>(dlg, "Text1(4)")),
                  "此值必须为大于0的有效数字");
        Type(Find<QLineEdit>(dlg, "Text1(3)"), "200");
        Type(Find<QLineEdit>(dlg, "Text1(0)"), "3");
        Type(Find<QLineEdit>(dlg, "Text1(1)"), "10");
        Type(Find<QLineEdit>(dlg, "Text1(2)"), "100");
        // Power is typed in percent and stored on a scale of 255: 40 * 255 / 100 = 102.
        Type(Find<QLineEdit>(dlg, "Text1(7)"), "40");
        Find<QComboBox>(dlg, "Combo1")->setCurrentIndex(1);
        dlg.accept();
    }
    EXPECT_EQ(m.DevParam.JogStep, 800);
    EXPECT_FLOAT_EQ(m.DevParam.DevTopSpeed, 200);
    EXPECT_EQ(m.DevParam.LaserPower, 102);
    EXPECT_EQ(m.DevParam.LightMode, 255);
    // The whole record is copied, so a cancel that let a compared field through would show; the 10
    // typed below would bring the stored power down to 25 or 26.
    const zDevParam before = m.DevParam;
    {
        DeviceParamDialog dlg(nullptr, m);
        dlg.show();
        Type(Find<QLineEdit>(dlg, "Text1(7)"), "10");
        dlg.reject();
    }
    EXPECT_EQ(m.DevParam, before);
}

TEST(CutEngravingDialogWidget, ConfirmCopiesTheWorkingValuesCancelDropsThem)
{
    LayerParams layers = DefaultLayerParams();
    test::TempDir dir;
    int colorChanged = 0;
    {
        CutEngravingDialog dlg(LayerDialogKind::Cut, layers, 266.67, dir.Path(), colorChanged, {});
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "切割参数");
        EXPECT_EQ(LeaveBox(dlg, Find<QLineEdit>(dlg, "Text1(3)"), "100.5", Find<QLineEdit>(dlg, "Text1(4)")),
                  "此值必须为介于0到100之间的有效数字");
        // 100.5 was just over the limit; 100 is the limit itself and has to pass, giving the full
        // 255 in Power1.
        Type(Find<QLineEdit>(dlg, "Text1(3)"), "100");
        Type(Find<QLineEdit>(dlg, "Text1(11)"), "444");
        dlg.accept();
    }
    EXPECT_EQ(layers[0].Power1, 255);
    EXPECT_FLOAT_EQ(layers[MixedLayer].TopSpeed, 444);
    {
        CutEngravingDialog dlg(LayerDialogKind::Engraving, layers, 266.67, dir.Path(), colorChanged, {});
        dlg.show();
        Find<QListWidget>(dlg, "List1")->setCurrentRow(2);
        Type(Find<QLineEdit>(dlg, "Text1(2)"), "12");
        dlg.reject();
    }
    // Compared with the defaults, not with a copy, so the record must have been left alone by the
    // confirmed cut dialog as well as by the cancelled engraving one.
    EXPECT_EQ(layers[10], DefaultLayerRecord(10));
    EXPECT_EQ(colorChanged, 0);
}

TEST(IntegratedDialogWidget, ConfirmStoresTheSquaredSpacingAndAnAngleOf90IsRefused)
{
    SystemSettings s;
    s.SmoothAngle = 135;
    {
        IntegratedDialog dlg(s);
        dlg.show();
        EXPECT_EQ(LeaveBox(dlg, Find<QLineEdit>(dlg, "Text1(0)"), "90", Find<QLineEdit>(dlg, "Text1(1)")),
                  "此值必须为大于90小于180的有效数字");
        Type(Find<QLineEdit>(dlg, "Text1(0)"), "120");
        // The spacing is stored squared: 0.5 * 0.5 = 0.25.
        Type(Find<QLineEdit>(dlg, "Text1(3)"), "0.5");
        Find<QComboBox>(dlg, "Combo1")->setCurrentIndex(1);
        dlg.accept();
    }
    EXPECT_FLOAT_EQ(s.SmoothAngle, 120);
    EXPECT_FLOAT_EQ(s.NodeSpacingSq, 0.25f);
    EXPECT_EQ(s.OpenOrder, 1);
    {
        IntegratedDialog dlg(s);
        dlg.show();
        // 100 lies between 90 and 180 and would pass the check, so the reject alone keeps 120 in
        // place.
        Type(Find<QLineEdit>(dlg, "Text1(0)"), "100");
        dlg.reject();
    }
    EXPECT_FLOAT_EQ(s.SmoothAngle, 120);
}

TEST(CommDialogWidget, ListsOnlyPresentPortsAndRefusesANegativeTime)
{
    SystemSettings s;
    // The index is the port number, as names[7] being listed as COM7 shows; 17 slots cover 0 to
    // 16. Only the two filled ones give an entry in the list.
    std::vector<std::string> names(17);
    names[3] = "匿名设备";
    names[7] = "QX-EMU";
    {
        CommDialog first(s, names, 3); // the first entry: chosen without a change signal
        EXPECT_EQ(Find<QLineEdit>(first, "Text2")->text(), "匿名设备");
    }
    CommDialog dlg(s, names, 7);
    dlg.show();
    auto* ports = Find<QComboBox>(dlg, "Combo1");
    ASSERT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->currentText(), "COM7");
    EXPECT_EQ(Find<QLineEdit>(dlg, "Text2")->text(), "QX-EMU");
    EXPECT_EQ(LeaveBox(dlg, Find<QLineEdit>(dlg, "Text1(0)"), "-5", Find<QLineEdit>(dlg, "Text1(1)")), "此值不得小于0");
    Type(Find<QLineEdit>(dlg, "Text1(0)"), "30");
    // List position and port number differ: position 0 is the first present port, 3, and
    // ChosenPort has to return that number instead of 0.
    ports->setCurrentIndex(0);
    dlg.accept();
    EXPECT_EQ(s.RecvDelay, 30);
    EXPECT_EQ(dlg.ChosenPort(), 3);
}

TEST(LoginDialogWidget, WrongPasswordIsClearedAndKeepsTheDialogRightOneAccepts)
{
    test::TempDir dir;
    LoginDialog dlg(dir.Path());
    dlg.show();
    auto* box = Find<QLineEdit>(dlg, "Text1");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    MessageCatcher catcher;
    // This attempt differs from the accepted one only in letter case, so the comparison must be
    // case sensitive.
    box->setText("ktb");
    dlg.accept();
    EXPECT_EQ(catcher.texts, (std::vector<std::string>{"口令无效，请重试！"}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(box->text().isEmpty());
    box->setText("KTB");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(box->text().isEmpty());
}

// OpenController, link, machine and ui come from LinkTest; the empty subclass only gives the test
// a suite name of its own.
class FactoryDialogWidget : public test::LinkTest {};

TEST_F(FactoryDialogWidget, SaveNeedsTheCheckBoxThenStoresLimitsAndSends)
{
    ControllerEmulator& c = OpenController();
    test::TempDir dir;
    LayerParams layers = DefaultLayerParams();
    int opened = -1;
    FactoryOpeners openers;
    // i is captured by value because the loop variable is gone when a button is clicked; opened is
    // captured by reference and so tells which opener ran. Starting at -1 keeps it apart from
    // opener 0.
    for (int i = 0; i < 6; ++i) openers[static_cast<size_t>(i)] = [&opened, i] { opened = i; };
    FactoryDialog dlg(link, dir.Path(), layers, openers);
    dlg.show();
    auto* save = Find<QPushButton>(dlg, "Command1");
    EXPECT_FALSE(save->isEnabled());
    Find<QPushButton>(dlg, "Command4")->click(); // "系统参数"
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(LeaveBox(dlg, Find<QLineEdit>(dlg, "Text1(2)"), "0", Find<QLineEdit>(dlg, "Text1(3)")),
              "此值必须为大于0的有效数字");
    Type(Find<QLineEdit>(dlg, "Text1(2)"), "280"); // cutting top speed
    // accept is called directly, past the disabled button, so the dialog itself has to hold back
    // the save until Check1 is ticked.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible()); // "保存" still disabled
    Find<QCheckBox>(dlg, "Check1")->setChecked(true);
    EXPECT_TRUE(save->isEnabled());
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(machine.Limits.LimitsOn);
    EXPECT_EQ(machine.Limits.CutTopMax, 280);
    EXPECT_EQ(ui.messages.back(), "出厂参数设置完成。");
    ASSERT_GE(c.packets.size(), 2u);
}

class SilentWriteWidget : public test::LinkTest {};

// The dialogs write silently; a write the controller did not take must still be reported.
TEST_F(SilentWriteWidget, FailedWritesOfTheSystemAndDeviceDialogsAreReported)
{
    ControllerEmulator& c = OpenController();
    c.faults.noAnswer = true;
    // Declared outside the dialog blocks, so that a report shown after its dialog is gone is still
    // caught.
    MessageCatcher catcher;
    {
        SystemParamDialog dlg(&link, machine);
        dlg.show();
        Type(Find<QLineEdit>(dlg, "Text1(3)"), "1200");
        dlg.accept();
    }
    EXPECT_EQ(machine.System.TableWidth, 1200); // kept here even so
    c.faults.noAnswer = false;
    // The faults are switched so that each dialog fails in its own way: silence gives error 1 for
    // the system parameters, a refusal gives 56 for the device ones.
    c.faults.rejectDevParams = true;
    {
        DeviceParamDialog dlg(&link, machine);
        dlg.show();
        // Nothing was edited, yet accept still has to write the device parameters, or the second
        // message would not come.
        dlg.accept();
    }
    ASSERT_TRUE(test::WaitFor([&] { return catcher.texts.size() >= 2; }));
    EXPECT_EQ(catcher.texts[0], "提交系统参数失败，错误号：1");
    EXPECT_EQ(catcher.texts[1], "提交设备参数失败，错误号：56");
}

TEST(SettingsMenu, HoldsTheEntriesInOrderAndThePanelOpensOneDeviceDialog)
{
    test::TempDir dir;
    // Has to come before the main window is built, so that the window meets the test's settings
    // from the start.
    test::UseTestSettings(dir.Path());
    AppState state;
    state.dataDir = dir.Path();
    MainWindow window(state);
    QMenu* menu = window.MenuNamed("mnuSet");
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"切割参数(&C)...", "雕刻参数(&E)...", "综合参数(&I)...", "通讯设置(&C)....",
                                  "系统参数(&R)...", "设备参数(&D)...", "-", "出厂参数设置(&O)...", "出厂参数恢复(&T)"}));

    // The device panel's "设置" opens "设备参数" without blocking; asking again raises that one.
    emit window.Device()->DeviceSettingsRequested();
    QList<DeviceParamDialog*> open = window.findChildren<DeviceParamDialog*>();
    // An ASSERT, because calling front() on an empty list is undefined.
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.front()->isVisible());
    EXPECT_FALSE(open.front()->isModal());
    emit window.Device()->DeviceSettingsRequested();
    EXPECT_EQ(window.findChildren<DeviceParamDialog*>().size(), 1);
    open.front()->reject();
}

} // namespace
} // namespace qx
