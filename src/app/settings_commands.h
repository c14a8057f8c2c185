// The 设置(&S) menu: the parameter dialogs and the system, device and factory parameters.
#pragma once

#include "machine_param_dialogs.h"
#include "param_forms.h"

#include <QObject>
#include <QPointer>

class QAction;

namespace qx {

class DeviceLink;
class MainWindow;
struct AppState;

class SettingsCommands : public QObject {
    Q_OBJECT
public:
    SettingsCommands(MainWindow& window, AppState& state);

    // The commands of the menu, each also reachable from the factory dialog.
    void CutParameters();
    void EngravingParameters();
    void IntegratedParameters();
    void CommSettings();
    void SystemParameters();
    // Modeless: one instance, raised when opened again.
    void DeviceParameters();
    void FactoryParameters();
    void RestoreFactoryParameters();

    DeviceParamDialog* OpenDeviceDialog() const { return deviceDialog_; }

private:
    DeviceLink* Link() const;
    void RunLayerDialog(LayerDialogKind kind);
    // After a cut or engraving dialog: a confirmed colour change rebuilds pictures and pens.
    void AfterLayerDialog();
    // The mechanics may have changed: the library's step, the table and the view follow.
    void AfterSystemChange();
    QAction* Add(const char* name, const QString& text, void (SettingsCommands::*run)());

    MainWindow& window_;
    AppState& state_;
    QPointer<DeviceParamDialog> deviceDialog_;
    int layerDialogDepth_ = 0; // cut and engraving dialogs open one from the other
};

} // namespace qx
