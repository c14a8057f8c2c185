// Menus, keys and wiring of the machining dialogs.
#include "machining_commands.h"

#include "app_state.h"
#include "array_dialog.h"
#include "array_preview.h"
#include "auto_sort_dialog.h"
#include "canvas_widget.h"
#include "extents.h"
#include "layer_commands.h"
#include "layer_panel.h"
#include "layer_param_dialog.h"
#include "main_window.h"
#include "side_panel.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

namespace qx {

namespace {

// The optimiser's progress in the main window's progress label, letting events run per layer.
class LabelProgress : public PrepProgress {
public:
    explicit LabelProgress(QLabel* label) : label_(label) {}
    void Progress(const std::string& text, int) override
    {
        // The label is found by name and may be absent. Progress then goes unreported while the
        // ordering runs on.
        if (!label_) return;
        label_->show();
        label_->setText(QString::fromStdString(text));
        label_->adjustSize();
    }
    // Repaints and timers get their turn, but clicks and keys wait, so the user cannot start
    // another command in the middle of the ordering.
    void ProcessEvents() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

private:
    QLabel* label_;
};

} // namespace

MachiningCommands::MachiningCommands(MainWindow& window, AppState& state) : QObject(&window), window_(window), state_(state)
{
    if (QMenu* menu = window_.MenuNamed("mnuOption")) {
        if (!menu->isEmpty()) menu->addSeparator();
        autoSort_ = menu->addAction(tr("自动排序(&A)..."));
        autoSort_->setObjectName(QStringLiteral("mnuOptionTaxis"));
        array_ = menu->addAction(tr("加工阵列(&M)..."));
        array_->setObjectName(QStringLiteral("mnuOptionMachArray"));
    } else {
        // Without the menu the actions still have to exist for the key bindings below, so this
        // object owns them.
        autoSort_ = new QAction(tr("自动排序(&A)..."), this);
        array_ = new QAction(tr("加工阵列(&M)..."), this);
    }
    connect(autoSort_, &QAction::triggered, this, &MachiningCommands::OpenAutoSort);
    connect(array_, &QAction::triggered, this, &MachiningCommands::OpenArray);
    window_.BindKey(QStringLiteral("Taxis"), autoSort_);
    window_.BindKey(QStringLiteral("MachArray"), array_);

    CanvasWidget* canvas = window_.Canvas();
    // The view is passed as a function and not as a value, so the preview can ask for the current
    // zoom and origin whenever it needs them. The canvas is its parent and owns it.
    preview_ = new ArrayPreview(state_.drawing, state_.MachArray, [canvas] { return canvas->View(); }, canvas);

    if (window_.Panel() && window_.Panel()->Layers())
        connect(window_.Panel()->Layers(), &LayerPanel::LayerDoubleClicked, this, &MachiningCommands::OpenLayerDialog);
    connect(&window_, &MainWindow::DrawingReplaced, this, &MachiningCommands::DrawingReplaced);
    // Geometry changed elsewhere: the order list no longer matches the drawing.
    connect(canvas, &CanvasWidget::DrawingEdited, this, [this] {
        // The dialog closes before the preview is invalidated. Closing it also rebuilds the layer
        // list through its finished handler.
        CloseLayerDialog();
        preview_->Invalidate();
    });
    connect(canvas, &CanvasWidget::DoubleClicked, this, [this] {
        // LayerCommands listens to the same double click, but stands back while a cut layer's
        // dialog is open, so the click places the list item only.
        if (layerDialog_) layerDialog_->PlaceCurrentItem();
    });
    // A pick on the canvas: the open order list shows the drawing's selection.
    connect(canvas, &CanvasWidget::SelectionSizeText, this, [this] {
        if (layerDialog_) layerDialog_->SyncFromDrawing();
    });
}

void MachiningCommands::OpenLayerDialog(int layer)
{
    CanvasWidget* canvas = window_.Canvas();
    // The dialog works on the selection and the edit state, so it does not open during a running
    // command or while a view tool is active.
    if (canvas->Edit().CommandRunning() || canvas->Tool() != ViewTool::Idle) return;
    if (Dialog12* open = layerDialog_.data(); open != nullptr && open->Layer() == layer) {
        // Already open for this layer: keep what is typed and bring it forward.
        open->raise();
        open->activateWindow();
        return;
    }
    CloseLayerDialog(); // another layer's dialog closes as "取消"
    auto* dialog = new Dialog12(
        LayerDialogContext{state_.drawing, canvas->Edit(), state_.machine.PulsePerMmY(), state_.machine.System.NodeSpacingSq},
        layer, &window_);
    window_.DrawAll(); // the selection was cleared
    // An empty dialog is deleted before it is stored, connected or shown, so layerDialog_ stays
    // null and no finished handler runs.
    if (dialog->IsEmpty()) {
        delete dialog;
        return;
    }
    layerDialog_ = dialog;
    connect(dialog, &Dialog12::DrawingTouched, &window_, &MainWindow::DrawAll);
    connect(dialog, &Dialog12::BitmapPropertiesRequested, this, [this] {
        if (auto* layers = window_.findChild<LayerCommands*>()) layers->ShowBitmapProperties();
    });
    // finished arrives for accepting and rejecting alike, so the list and the preview are also
    // refreshed when CloseLayerDialog rejects the dialog.
    connect(dialog, &QDialog::finished, this, [this] {
        preview_->Invalidate();
        window_.CreateListItem(); // flags, speeds and order as they now stand
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MachiningCommands::CloseLayerDialog()
{
    const QPointer<Dialog12> dialog = layerDialog_;
    // The member is cleared before reject, because reject runs the finished handler at once. Code
    // called from there then sees no open dialog and cannot close it a second time. The local
    // QPointer still reaches the dialog and turns null if it is destroyed.
    layerDialog_.clear();
    if (Dialog12* open = dialog.data(); open != nullptr) open->reject();
}

void MachiningCommands::OpenAutoSort()
{
    QLabel* label = window_.Canvas()->findChild<QLabel*>(QStringLiteral("Label2"));
    // Declared before the dialog, which uses it while it runs, so it is destroyed after it.
    LabelProgress progress(label);
    Dialog1 dialog(state_.drawing, state_.machine.System.NodeSpacingSq, progress, &window_);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    if (label) label->hide();
    // The layer dialog closes even when the sorting was cancelled. On confirmation this comes
    // before CreateListItem, so the list is built from the final order.
    CloseLayerDialog();
    if (confirmed && state_.drawing.PolyCount > 0) {
        window_.CreateListItem();
        preview_->Invalidate();
        window_.DrawAll();
    }
}

void MachiningCommands::OpenArray()
{
    // Only one array dialog exists at a time, and a second call brings it forward with its values
    // untouched. The QPointer turns null by itself once the dialog is destroyed.
    if (arrayDialog_) {
        arrayDialog_->raise();
        arrayDialog_->activateWindow();
        return;
    }
    Drawing& d = state_.drawing;
    if (!CanOpenArrayDialog(d)) return;
    // The dialog is given DrawSize when it is built, so the size is brought up to date first.
    CalcDrawSize(d);
    const SystemSettings& s = state_.machine.System;
    auto* dialog = new Dialog13(state_.MachArray, d.DrawSize, s.TableWidth, s.TableHeight, &window_);
    arrayDialog_ = dialog;
    // The preview is invalidated before the redraw, so that DrawAll does not show the array with
    // the earlier settings.
    connect(dialog, &Dialog13::PreviewChanged, this, [this] {
        preview_->Invalidate();
        window_.DrawAll();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MachiningCommands::DrawingReplaced()
{
    CloseLayerDialog();
    if (arrayDialog_) arrayDialog_->Discard(); // not restored: the settings belong to the old drawing
    // The reset follows Discard, so the new drawing starts from default array settings whatever
    // the closing dialog left behind.
    state_.MachArray = MachiningArray{};
    preview_->Invalidate();
}

} // namespace qx
