// The machining dialogs: layer parameters and cut order, automatic ordering and the machining array.
#pragma once

#include <QObject>

namespace qx {

class MainWindow;
struct AppState;

class MachiningCommands : public QObject {
    Q_OBJECT
public:
    MachiningCommands(MainWindow& window, AppState& state);

private:
    MainWindow& window_;
    AppState& state_;
};

} // namespace qx
