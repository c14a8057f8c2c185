// The drawing tools: the 绘图(&D) menu, the editing toolbar's drawing keys and the drawing-layer swatch.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QToolButton;

namespace qx {

class MainWindow;
struct AppState;

class DrawCommands : public QObject {
    Q_OBJECT
public:
    DrawCommands(MainWindow& window, AppState& state);

    // The drawing-layer submenu (also popped up by the swatch and the "Layer" key).
    QMenu* LayerMenu() const { return layerMenu_; }
    // Makes layer (0-7) the drawing layer: ticks its entry and colours the swatch.
    void ChooseDrawLayer(int layer);
    // Colours the swatch with the drawing layer's colour (after the layer colours changed).
    void PaintSwatch();

private:
    QAction* AddTool(QMenu* menu, const char* name, const QString& caption, const char* icon, uint8_t command);
    void StartTool(uint8_t command);

    MainWindow& window_;
    AppState& state_;
    QMenu* layerMenu_ = nullptr;
    QToolButton* swatch_ = nullptr;
};

} // namespace qx
