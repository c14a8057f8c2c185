// QXLASER: single instance, settings from the data folder, the main window, and a drawing
// named on the command line.
#include "app_state.h"
#include "data_dir.h"
#include "device_panel.h"
#include "file_commands.h"
#include "main_window.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelmora");
    QCoreApplication::setApplicationName("QXLASER");
    QCoreApplication::setApplicationVersion(QX_VERSION);

    // One instance per user: a second start ends at once.
    QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty()) runtimeDir = QDir::tempPath();
    QLockFile lock(runtimeDir + "/QXLASER.lock");
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 0;

    qx::AppState state;
    state.dataDir = qx::DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(state.dataDir, ec);
    qx::ReadLayerFile(state.dataDir, state.drawing.LayerPara);

    qx::MainWindow window(state);
    window.show();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) {
        const std::string path = qx::CommandLineDrawing(args.mid(1).join(' ').toStdString());
        if (!path.empty()) window.FileOpen(QString::fromStdString(path));
    }
    // Link start-up: the port scan, then the controller status poll.
    window.Device()->Start();
    return app.exec();
}
