// A fresh start: a user without settings files gets the shipped ones (a real table), and the
// system parameters a controller sends when it connects set the table, the grid and the fit.
#include "device_panel.h"
#include "main_window.h"
#include "shipped_defaults.h"
#include "test_paths.h"
#include "qt_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <gtest/gtest.h>

namespace qx {
namespace {

void PrivateSettings(const std::filesystem::path& dir)
{
    test::UseTestSettings(dir);
    QSettings settings;
    settings.setValue(SerialPortsSettingKey, false); // no real hardware in a test
    settings.setValue(EmulatorSettingKey, true);
    settings.sync();
}

TEST(FirstStart, ShippedDefaultsGiveARealTable)
{
    test::TempDir dir;
    PrivateSettings(dir / "settings");
    const auto shipped = ShippedDefaultsDir(ShareDirBeside(std::filesystem::path(QX_BUILD_DIR) / "src" / "app"));
    ASSERT_TRUE(std::filesystem::exists(shipped / SettingsFileName)) << shipped;
    const SeedResult seeded = SeedDataFolder(dir / "data", shipped);
    EXPECT_EQ(seeded.copied.size(), 2u);
    AppState state;
    state.dataDir = dir / "data";
    MainWindow window(state);
    EXPECT_EQ(state.machine.System.TableWidth, ShippedTableWidth);
    EXPECT_EQ(state.machine.System.TableHeight, ShippedTableHeight);
    EXPECT_EQ(state.drawing.DrawSize.maxx, ShippedTableWidth);
    // A second start finds the user's own files and copies nothing.
    EXPECT_TRUE(SeedDataFolder(dir / "data", shipped).copied.empty());
}

TEST(FirstStart, ConnectedControllerSetsTheTable)
{
    test::TempDir dir;
    PrivateSettings(dir / "settings");
    AppState state;
    state.dataDir = dir.Path(); // no settings files: a 0 × 0 table until the controller answers
    MainWindow window(state);
    window.show();
    EXPECT_EQ(state.drawing.DrawSize.maxx, 0);
    window.Device()->Start();
    QElapsedTimer guard;
    guard.start();
    while (state.drawing.DrawSize.maxx == 0 && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The emulated controller reports a 1300 × 900 mm table.
    EXPECT_EQ(state.machine.System.TableWidth, 1300);
    EXPECT_EQ(state.drawing.DrawSize.maxx, 1300);
    EXPECT_EQ(state.drawing.DrawSize.maxy, 900);
}

} // namespace
} // namespace qx
