// The 操作(&O) menu: loading a job into the controller and starting, pausing and stopping it.
#pragma once

#include <QObject>

class QAction;

namespace qx {

class MainWindow;
struct AppState;

class OperateCommands : public QObject {
    Q_OBJECT
public:
    OperateCommands(MainWindow& window, AppState& state);

private:
    QAction* Add(const char* name, const QString& caption, const QString& key, void (OperateCommands::*run)());
    void Start();
    void Pause();
    void Stop();

    MainWindow& window_;
    AppState& state_;
};

} // namespace qx
