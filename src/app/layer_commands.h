// Layer assignment, shielding and the engraving commands: the 选项(&P) menu's layer entries, the layer toolbar and the layer list's clicks.
#pragma once

#include <QObject>

namespace qx {

class MainWindow;
struct AppState;

class LayerCommands : public QObject {
    Q_OBJECT
public:
    LayerCommands(MainWindow& window, AppState& state);

private:
    MainWindow& window_;
    AppState& state_;
};

} // namespace qx
