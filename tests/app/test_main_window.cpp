// Main window smoke paths on the offscreen platform: caption, opening a drawing, settings on close.
#include "main_window.h"
#include "native_file.h"
#include "settings.h"
#include "test_paths.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

namespace qx {
namespace {

// One QApplication for the test program, on the offscreen platform with a private settings folder.
QApplication& App(const std::filesystem::path& settingsDir)
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(settingsDir.string()));
    static QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelmora");
    QCoreApplication::setApplicationName("QXLASER-test");
    return app;
}

TEST(MainWindow, OpensADrawingShowsItInTheCaptionAndSavesSettingsOnClose)
{
    test::TempDir dir;
    App(dir.Path());
    {
        QSettings s;
        s.remove("OpenHistory");
    }
    Drawing sample;
    zPolyLine p;
    p.PointXY = {{}, {0, 0}, {5, 5}};
    p.PointCount = 2;
    AddToLayer(sample, 0, AppendPolyLine(sample, p));
    const auto file = dir / "one.qxl";
    ASSERT_EQ(WriteDrawing(sample, file), "");

    AppState state;
    state.dataDir = dir.Path();
    MainWindow w(state);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Tavrin激光切割雕刻系统-[newQXL]"));
    EXPECT_EQ(state.machine.System.TravelPerRev, 24); // settings were loaded

    w.FileOpen(QString::fromStdString(file.string()));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Tavrin激光切割雕刻系统-[") + QString::fromStdString(file.string()) + "]");
    EXPECT_EQ(state.drawing.PolyCount, 1);
    const QAction* top = w.findChild<QAction*>("numFilename0");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(), QString::fromStdString(file.string()));

    w.close();
    EXPECT_TRUE(std::filesystem::exists(dir / SettingsFileName));
    MainWindow again(state);
    EXPECT_EQ(again.findChild<QAction*>("numFilename0")->text(), QString::fromStdString(file.string()));
}

} // namespace
} // namespace qx
