// qxlaser-setup: the per-user part of installing QXLASER — settings files, MIME type, icons,
// menu entry and desktop launcher. Needs no root.
#include "setup_windows.h"
#include "user_setup.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelmora");
    QCoreApplication::setApplicationName("qxlaser-setup");
    QGuiApplication::setDesktopFileName("qxlaser");

    const qx::setup::SetupPaths paths =
        qx::setup::PathsFromEnvironment(QCoreApplication::applicationDirPath().toStdString());
    const char* pathVariable = std::getenv("PATH");
    qx::setup::ProcessRunner tools(pathVariable ? pathVariable : "");

    qx::setup::ProgressWindow progress(qx::setup::ProgressActions(paths, tools));
    qx::setup::ShortcutDialog shortcuts(paths, tools);
    QObject::connect(&progress, &qx::setup::ProgressWindow::Finished, &shortcuts, &QDialog::show);
    QObject::connect(&shortcuts, &QDialog::finished, &app, &QCoreApplication::quit);
    progress.show();
    return app.exec();
}
