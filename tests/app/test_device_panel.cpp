// The device panel in the real main window on the offscreen platform, with the emulated
// controller behind a port slot: start-up finds it, its files are listed, the poll follows a job.
#include "controller_emulator.h"
#include "device_panel.h"
#include "link_host.h"
#include "main_window.h"
#include "sim_loop.h"
#include "test_paths.h"
#include "qt_wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <span>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qx {
namespace {

// Processes events until pred holds. The limit only guards against a hang: a loaded machine may
// take many times longer than an idle one, so no test depends on how soon pred holds.
// A job stream whose only motion is a 40000-step travel: about 10 s on the emulator.
std::vector<uint8_t> LongJob()
{
    const uint8_t motion[] = {0x17, 0x03, 0x40, 0x9C, 0x00, 0x27}; // travel dx = 0x9C40, end
    std::vector<uint8_t> job(32 + sizeof motion, 0x5A);
    std::copy(std::begin(motion), std::end(motion), job.begin() + 32);
    return job;
}

// The main window with the link's settings for the test; message boxes are recorded and closed.
struct DeviceFixture {
    test::TempDir dir;
    AppState state;
    std::unique_ptr<MainWindow> window;
    QStringList messages;
    bool acceptQuestions = false; // OK to OK/Cancel questions; otherwise every box is cancelled
    QTimer closer;

    explicit DeviceFixture(bool emulator)
    {
        test::UseTestSettings(dir / "settings");
        QSettings settings;
        settings.setValue(SerialPortsSettingKey, false); // no real hardware in a test
        settings.setValue(EmulatorSettingKey, emulator);
        settings.sync();
        state.dataDir = dir.Path();
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                QAbstractButton* yes = box->button(QMessageBox::Ok);
                if (acceptQuestions && yes && box->button(QMessageBox::Cancel)) yes->click();
                else box->reject();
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
    // The program has the answer to its choice of the current file, and the link is free again.
    bool CurrentFileTaken(uint8_t fileNo) const
    {
        const DeviceLink* link = window->Device()->Link();
        return link->DevStore.CurrentNo == fileNo && !link->CommLock;
    }
    QString Status() const { return window->findChild<QLabel*>("Frame4")->text(); }
    template <typename T> T* Find(const char* name) const
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST(DevicePanel, FindsTheEmulatorListsItsFilesAndFollowsAJob)
{
    DeviceFixture f(true);
    {
        // The emulator's store persists in the data folder: put two files there first.
        SimLoop loop;
        EmulatorConfig config;
        config.storeDir = f.dir / EmulatorStoreFolder;
        ControllerEmulator emulator(loop, config);
        emulator.AddFile("LONGJOB", LongJob());
        emulator.AddFile("SECOND", std::vector<uint8_t>(600, 0));
    }
    f.Open();
    EXPECT_EQ(f.Status(), QString::fromUtf8("无设备！"));

    auto* devices = f.Find<QComboBox>("ImageCombo1");
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->currentText(), QString::fromUtf8("COM1(QX-EMULATOR)"));
    EXPECT_EQ(devices->itemText(1), QString::fromUtf8("刷新设备列表"));

    // The first poll connects: status line, and the file table read on the way.
    ASSERT_TRUE(test::WaitFor([&] { return f.Status() == QString::fromUtf8("设备就绪！"); })) << f.Status().toStdString();
    EXPECT_TRUE(f.window->Device()->Link()->DevOnline);
    auto* tree = f.Find<QTreeWidget>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QString::fromUtf8("设备文件夹"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "LONGJOB");
    EXPECT_EQ(root->child(1)->text(0), "SECOND");
    EXPECT_TRUE(f.Find<QLabel>("Label14")->text().startsWith(QString::fromUtf8("总容量：8192KB")));

    // A click on a file makes it the controller's current file.
    emit tree->itemClicked(root->child(0), 0);
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    ASSERT_TRUE(test::WaitFor([&] { return f.CurrentFileTaken(1) && emulator->CurrentNo() == 1; }));
    EXPECT_EQ(tree->currentItem(), root->child(0));

    // Start: the poll sees DSR held and starts the job timer; stop: ready again.
    QString panel4;
    QObject::connect(f.window->Device(), &DevicePanel::StatusTextsChanged,
                     [&](const QString&, const QString& p4, const QString&) { panel4 = p4; });
    f.Find<QPushButton>("cmdStart")->click();
    EXPECT_TRUE(emulator->Running());
    ASSERT_TRUE(test::WaitFor([&] { return f.Status() == QString::fromUtf8("设备正在运行！"); }));
    EXPECT_TRUE(panel4.startsWith(QString::fromUtf8("当前加工时间：00：00：")));
    f.Find<QPushButton>("cmdStop")->click();
    EXPECT_FALSE(emulator->Running());
    ASSERT_TRUE(test::WaitFor([&] { return f.Status() == QString::fromUtf8("设备就绪！"); }));
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
}

// Puts files into the emulator's store in the data folder, as a previous run would have left them.
void SeedStore(const std::filesystem::path& dataDir, const std::vector<std::string>& names)
{
    SimLoop loop;
    EmulatorConfig config;
    config.storeDir = dataDir / EmulatorStoreFolder;
    ControllerEmulator emulator(loop, config);
    for (const std::string& name : names) emulator.AddFile(name, std::vector<uint8_t>(600, 0));
}

QStringList FileItems(const QTreeWidget* tree)
{
    QStringList names;
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) names << root->child(i)->text(0);
    return names;
}

// "修改" renames the current file unless the name is another file's; "删除" removes it.
TEST(DevicePanel, ModifyRenamesTheCurrentFileAndDeleteRemovesIt)
{
    DeviceFixture f(true);
    SeedStore(f.dir.Path(), {"ALPHA", "BETA"});
    f.Open();
    auto* tree = f.Find<QTreeWidget>("TreeView1");
    ASSERT_TRUE(test::WaitFor([&] { return FileItems(tree).size() == 2; }));
    emit tree->itemClicked(tree->topLevelItem(0)->child(0), 0);
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    ASSERT_TRUE(test::WaitFor([&] { return f.CurrentFileTaken(1) && emulator->CurrentNo() == 1; }));

    // Types a name into the dialog once it is up and presses OK; a refused name keeps it open.
    auto modify = [&](const QString& name) {
        bool stayedOpen = false;
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* box = dialog->findChild<QLineEdit*>("txtName");
            box->setText(name);
            emit box->textEdited(name);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            stayedOpen = dialog->isVisible();
            dialog->reject();
        });
        f.Find<QPushButton>("cmdDevModify")->click();
        return stayedOpen;
    };
    EXPECT_TRUE(modify("BETA"));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], QString::fromUtf8("无法重命名BETA;指定的文件与现有文件重名。请指定另一文件名。"));
    EXPECT_FALSE(modify("GAMMA"));
    EXPECT_EQ(FileItems(tree), (QStringList{"GAMMA", "BETA"}));
    EXPECT_EQ(std::string(emulator->Files()[0].header.begin(), emulator->Files()[0].header.begin() + 5), "GAMMA");

    f.Find<QPushButton>("cmdDevDelete")->click();
    ASSERT_TRUE(test::WaitFor([&] { return FileItems(tree).size() == 1; }));
    EXPECT_EQ(FileItems(tree), QStringList{"BETA"});
    EXPECT_EQ(emulator->Files().size(), 1u);
}

// Picking "刷新设备列表" scans the ports again; the poll then connects once more.
TEST(DevicePanel, RefreshItemScansAgainAndThePollReconnects)
{
    DeviceFixture f(true);
    f.Open();
    ASSERT_TRUE(test::WaitFor([&] { return f.Status() == QString::fromUtf8("设备就绪！"); }));
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    const auto identifies = [&] {
        return std::count_if(emulator->packets.begin(), emulator->packets.end(),
                             [](const std::vector<uint8_t>& p) { return p.size() > 1 && p[1] == 0x19; });
    };
    const auto before = identifies();
    auto* devices = f.Find<QComboBox>("ImageCombo1");
    emit devices->activated(devices->count() - 1);
    // The scan identifies the controller again, the poll's connection a third time.
    ASSERT_TRUE(test::WaitFor([&] { return identifies() >= before + 2 && f.window->Device()->Link()->DevOnline; }));
    EXPECT_EQ(devices->currentText(), QString::fromUtf8("COM1(QX-EMULATOR)"));
    EXPECT_EQ(f.Status(), QString::fromUtf8("设备就绪！"));
}

// "导出数据" hands the current file over as the controller streamed it.
TEST(DevicePanel, ExportHandsOverTheCurrentFile)
{
    DeviceFixture f(true);
    SeedStore(f.dir.Path(), {"ALPHA"});
    f.Open();
    auto* tree = f.Find<QTreeWidget>("TreeView1");
    ASSERT_TRUE(test::WaitFor([&] { return FileItems(tree).size() == 1; }));
    emit tree->itemClicked(tree->topLevelItem(0)->child(0), 0);
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    ASSERT_TRUE(test::WaitFor([&] { return f.CurrentFileTaken(1) && emulator->CurrentNo() == 1; }));
    QByteArray exported;
    QObject::connect(f.window->Device(), &DevicePanel::ExportedData, [&](const QByteArray& job) { exported = job; });
    f.Find<QAction>("mnuDevExport")->trigger();
    const std::vector<uint8_t>& stored = emulator->Files()[0].data;
    EXPECT_EQ(std::vector<uint8_t>(exported.begin(), exported.end()), stored);
    // The seeded file is no job of this program: the window opens it and says so.
    ASSERT_EQ(f.messages.size(), 1) << f.messages.join('\n').toStdString();
    EXPECT_TRUE(f.messages.front().contains("signature")) << f.messages.front().toStdString();
}

// "格式化" asks first, shows the progress while the controller formats, then the empty store.
TEST(DevicePanel, FormatAsksShowsProgressAndEmptiesTheStore)
{
    DeviceFixture f(true);
    SeedStore(f.dir.Path(), {"ALPHA", "BETA"});
    f.Open();
    auto* tree = f.Find<QTreeWidget>("TreeView1");
    ASSERT_TRUE(test::WaitFor([&] { return FileItems(tree).size() == 2; }));
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();

    f.Find<QPushButton>("cmdDevFormat")->click(); // cancelled
    EXPECT_EQ(emulator->Files().size(), 2u);

    auto* progress = f.Find<QProgressBar>("ProgressBar1");
    int highest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (progress->isVisible()) highest = std::max(highest, progress->value());
    });
    watch.start(10);
    f.acceptQuestions = true;
    f.messages.clear();
    f.Find<QPushButton>("cmdDevFormat")->click();
    EXPECT_TRUE(emulator->Files().empty());
    EXPECT_GT(highest, 0);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(FileItems(tree).isEmpty());
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_TRUE(f.messages[0].startsWith(QString::fromUtf8("警告：格式化将丢失设备存储器上的所有数据。")));
    EXPECT_EQ(f.messages[1], QString::fromUtf8("格式化完成"));
}

using Packets = std::vector<std::vector<uint8_t>>;

struct HoldRow {
    const char* name;
    const char* button;
    bool stepMode;
    bool releaseEarly; // the release is posted before the press, so it runs inside the press's exchange
    Packets sent;
};

// Presses and releases each row's button with real mouse events and compares what the controller took.
void RunHoldRows(std::span<const HoldRow> rows)
{
    DeviceFixture f(true);
    f.Open();
    ASSERT_TRUE(test::WaitFor([&] { return f.Status() == QString::fromUtf8("设备就绪！"); }));
    ControllerEmulator* emulator = f.window->Device()->Host()->Emulator();
    auto* step = f.Find<QPushButton>("chkStep");
    for (const HoldRow& row : rows) {
        SCOPED_TRACE(row.name);
        step->setChecked(row.stepMode);
        auto* button = f.Find<QPushButton>(row.button);
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        auto mouse = [&](QEvent::Type type) {
            return new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        };
        const size_t before = emulator->packets.size();
        std::unique_ptr<QMouseEvent> press(mouse(QEvent::MouseButtonPress));
        if (row.releaseEarly) {
            QCoreApplication::postEvent(button, mouse(QEvent::MouseButtonRelease));
            QCoreApplication::sendEvent(button, press.get());
        } else {
            QCoreApplication::sendEvent(button, press.get());
            std::unique_ptr<QMouseEvent> release(mouse(QEvent::MouseButtonRelease));
            QCoreApplication::sendEvent(button, release.get());
        }
        ASSERT_TRUE(test::WaitFor([&] { return emulator->packets.size() >= before + row.sent.size(); }));
        QCoreApplication::processEvents();
        const Packets got(emulator->packets.begin() + static_cast<std::ptrdiff_t>(before), emulator->packets.end());
        EXPECT_EQ(got, row.sent);
    }
    EXPECT_FALSE(emulator->LaserOn());
}

TEST(DevicePanel, HoldButtonsSendTheirStartOnPressAndStopOnRelease)
{
    const HoldRow rows[] = {
        {"jog right", "cmdRight", false, false, {{0xFF, 0x0A, 0x01, 0x22, 0x00}, {0xFF, 0x0A, 0x03, 0x26, 0x00}}},
        {"jog up", "cmdUp", false, false, {{0xFF, 0x0A, 0x02, 0x22, 0x00}, {0xFF, 0x0A, 0x03, 0x26, 0x00}}},
        {"step down", "cmdDown", true, false, {{0xFF, 0x0F, 0x02, 0x21, 0x00}}},
        {"step left", "cmdLeft", true, false, {{0xFF, 0x0F, 0x01, 0x21, 0x00}}},
        {"laser", "cmdLaser", false, false, {{0xFF, 0x0E, 0x03, 0x00}, {0xFF, 0x0E, 0x83, 0x00}}},
    };
    RunHoldRows(rows);
}

// A release inside the press's exchange put its stop packet into SendBuf before Exchange refused
// it as busy, so the press sent the stop in place of its start (FF 0A 03 26 00 twice).
TEST(DevicePanel, HoldButtonsReleasedDuringThePressStillSendTheStartFirst)
{
    const HoldRow rows[] = {
        {"jog right", "cmdRight", false, true, {{0xFF, 0x0A, 0x01, 0x22, 0x00}, {0xFF, 0x0A, 0x03, 0x26, 0x00}}},
        {"laser", "cmdLaser", false, true, {{0xFF, 0x0E, 0x03, 0x00}, {0xFF, 0x0E, 0x83, 0x00}}},
    };
    RunHoldRows(rows);
}

TEST(DevicePanel, WithoutEmulatorOrPortsOnlyTheRefreshItemIsOffered)
{
    DeviceFixture f(false);
    f.Open();
    EXPECT_EQ(f.window->Device()->Host()->Emulator(), nullptr);
    auto* devices = f.Find<QComboBox>("ImageCombo1");
    ASSERT_EQ(devices->count(), 1);
    EXPECT_EQ(devices->currentText(), QString::fromUtf8("刷新设备列表"));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QString::fromUtf8("没有可用的端口资源")));
    ASSERT_TRUE(test::WaitFor([&] { return f.window->Device()->Link()->PollEnabled; }));
    EXPECT_EQ(f.Status(), QString::fromUtf8("无设备！"));
}

} // namespace
} // namespace qx
