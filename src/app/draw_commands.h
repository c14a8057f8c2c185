// The drawing tools: the 绘图(&D) menu, the editing toolbar's drawing keys and the drawing-layer swatch.
#pragma once

#include <QObject>

namespace qx {

class MainWindow;
struct AppState;

class DrawCommands : public QObject {
    Q_OBJECT
public:
    DrawCommands(MainWindow& window, AppState& state);

private:
    MainWindow& window_;
    AppState& state_;
};

} // namespace qx
