// QXLASER: single instance (a later start hands its drawing over), settings from the data folder,
// the main window, and a drawing named on the command line.
#include "app_state.h"
#include "data_dir.h"
#include "device_panel.h"
#include "file_commands.h"
#include "hand_over.h"
#include "main_window.h"
#include "settings.h"
#include "shipped_defaults.h"
#include "single_instance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelmora");
    QCoreApplication::setApplicationName("QXLASER");
    QCoreApplication::setApplicationVersion(QX_VERSION);
    // The window belongs to the installed menu entry (dock icon, grouping, Wayland app id).
    QGuiApplication::setDesktopFileName("qxlaser");

    // The drawing named on the command line: quotes stripped, only .qxl files.
    const QStringList args = QCoreApplication::arguments();
    const std::string drawing = args.size() > 1 ? qx::CommandLineDrawing(args.mid(1).join(' ').toStdString()) : "";

    // One instance per user: a later start hands its drawing to the running window and ends.
    qx::SingleInstance instance(qx::SingleInstance::RuntimeDir());
    if (!instance.Claim()) {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        instance.HandOver(QString::fromStdString(qx::HandOverPath(drawing, cwd)));
        return 0;
    }

    qx::AppState state;
    state.dataDir = qx::DefaultDataDir();
    // A user without settings files of his own starts from the shipped ones (a real table).
    qx::SeedDataFolder(state.dataDir,
                       qx::ShippedDefaultsDir(qx::ShareDirBeside(QCoreApplication::applicationDirPath().toStdString())));
    qx::ReadLayerFile(state.dataDir, state.drawing.LayerPara);

    qx::MainWindow window(state);
    window.show();

    if (!drawing.empty()) window.FileOpen(QString::fromStdString(drawing));
    QObject::connect(&instance, &qx::SingleInstance::Requested, &window, &qx::MainWindow::OpenHandedOver);
    // Link start-up: the port scan, then the controller status poll.
    window.Device()->Start();
    return app.exec();
}
