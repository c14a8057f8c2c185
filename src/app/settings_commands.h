// The 设置(&S) menu: the parameter dialogs and the system, device and factory parameters.
#pragma once

#include <QObject>

namespace qx {

class MainWindow;
struct AppState;

class SettingsCommands : public QObject {
    Q_OBJECT
public:
    SettingsCommands(MainWindow& window, AppState& state);

private:
    MainWindow& window_;
    AppState& state_;
};

} // namespace qx
