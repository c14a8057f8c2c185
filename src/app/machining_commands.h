// The machining dialogs: layer parameters and cut order (a double click on a layer row),
// automatic ordering and the machining array (选项 menu and main-toolbar keys), with the array
// preview over the canvas.
#pragma once

#include "array_dialog.h"
#include "layer_param_dialog.h"

#include <QObject>
#include <QPointer>

class QAction;

namespace qx {

class ArrayPreview;
class MainWindow;
struct AppState;

class MachiningCommands : public QObject {
    Q_OBJECT
public:
    MachiningCommands(MainWindow& window, AppState& state);

    // Opens the layer parameters of a layer (modeless). An open one is closed as "取消" first; a
    // layer with nothing to list opens nothing.
    void OpenLayerDialog(int layer);
    void OpenAutoSort();
    void OpenArray();
    // The open layer parameters dialog (the list it binds), or nullptr.
    Dialog12* LayerDialog() const { return layerDialog_; }
    Dialog13* ArrayParams() const { return arrayDialog_; }
    ArrayPreview* Preview() const { return preview_; }

private:
    void CloseLayerDialog();
    void DrawingReplaced();

    MainWindow& window_;
    AppState& state_;
    QAction* autoSort_ = nullptr;
    QAction* array_ = nullptr;
    QPointer<Dialog12> layerDialog_;
    QPointer<Dialog13> arrayDialog_;
    ArrayPreview* preview_ = nullptr;
};

} // namespace qx
