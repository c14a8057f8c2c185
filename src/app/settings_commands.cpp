// The 设置(&S) menu and the wiring of its dialogs to the program's settings and the link.
#include "settings_commands.h"

#include "app_state.h"
#include "device_panel.h"
#include "factory_dialogs.h"
#include "cut_engraving_dialog.h"
#include "machine_param_dialogs.h"
#include "main_window.h"
#include "parameters.h"
#include "setting_dialogs.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

namespace qx {

SettingsCommands::SettingsCommands(MainWindow& window, AppState& state) : QObject(&window), window_(window), state_(state)
{
    // The order of these calls is the order of the menu, with the separator ahead of the two
    // factory commands.
    Add("mnuCutParam", tr("切割参数(&C)..."), &SettingsCommands::CutParameters);
    Add("mnuEngParam", tr("雕刻参数(&E)..."), &SettingsCommands::EngravingParameters);
    Add("mnuIntegrated", tr("综合参数(&I)..."), &SettingsCommands::IntegratedParameters);
    Add("mnuComm", tr("通讯设置(&C)...."), &SettingsCommands::CommSettings);
    Add("mnuSysParam", tr("系统参数(&R)..."), &SettingsCommands::SystemParameters);
    Add("mnuDevParam", tr("设备参数(&D)..."), &SettingsCommands::DeviceParameters);
    if (QMenu* menu = window_.MenuNamed("mnuSet")) menu->addSeparator();
    Add("mnuFactory", tr("出厂参数设置(&O)..."), &SettingsCommands::FactoryParameters);
    Add("mnuRestore", tr("出厂参数恢复(&T)"), &SettingsCommands::RestoreFactoryParameters);
    // The panel's request runs the same method as the menu command, so both share the single
    // modeless dialog.
    if (DevicePanel* device = window_.Device())
        connect(device, &DevicePanel::DeviceSettingsRequested, this, &SettingsCommands::DeviceParameters);
}

// The menu owns the action; without an mnuSet menu this object does, and the action is returned
// without being shown in a menu. Adding a command also makes the menu's own entry visible.
QAction* SettingsCommands::Add(const char* name, const QString& text, void (SettingsCommands::*run)())
{
    QMenu* menu = window_.MenuNamed("mnuSet");
    auto* action = new QAction(text, menu ? static_cast<QObject*>(menu) : this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, run);
    if (menu) {
        menu->addAction(action);
        menu->menuAction()->setVisible(true);
    }
    return action;
}

// Null without a device panel or while the panel has no link, so callers either test it or hand
// the null on to their dialog.
DeviceLink* SettingsCommands::Link() const { return window_.Device() ? window_.Device()->Link() : nullptr; }

// Only the value 2 leads to a rebuild. The flag is cleared whatever it held, so a change is not
// handled twice.
void SettingsCommands::AfterLayerDialog()
{
    if (state_.ColorChanged == 2) window_.IniColor();
    state_.ColorChanged = 0;
}

void SettingsCommands::AfterSystemChange()
{
    window_.FollowSystemParameters();
    window_.DrawAll();
}

void SettingsCommands::CutParameters() { RunLayerDialog(LayerDialogKind::Cut); }

void SettingsCommands::EngravingParameters() { RunLayerDialog(LayerDialogKind::Engraving); }

// The dialog gets a callback that runs this method again for the other kind, so calls can nest.
// When cut opens engraving, the depth goes 1, 2; closing engraving brings it to 1 and does nothing
// more, and closing cut brings it to 0 and handles the colour flag once.
void SettingsCommands::RunLayerDialog(LayerDialogKind kind)
{
    const LayerDialogKind other = kind == LayerDialogKind::Cut ? LayerDialogKind::Engraving : LayerDialogKind::Cut;
    CutEngravingDialog dialog(kind, state_.drawing.LayerPara, state_.machine.PulsePerMmY(), state_.dataDir,
                              state_.ColorChanged, [this, other] { RunLayerDialog(other); }, &window_);
    // The dialog the other one opened leaves the colour flag to the outer one, which may still
    // hold a change of its own.
    ++layerDialogDepth_;
    dialog.exec();
    if (--layerDialogDepth_ == 0) AfterLayerDialog();
}

void SettingsCommands::IntegratedParameters()
{
    IntegratedDialog dialog(state_.machine.System, &window_);
    dialog.exec();
}

void SettingsCommands::CommSettings()
{
    // The command is refused while the link is searching for devices. Without a link the dialog
    // still opens, with no names and port 0, but no device is selected afterwards.
    DeviceLink* link = Link();
    if (link && link->ScanningMark == "S") {
        QMessageBox::warning(&window_, window_.windowTitle(), tr("正在搜索设备，请稍候再试"));
        return;
    }
    const std::vector<std::string> names =
        link ? std::vector<std::string>(link->DevName.begin(), link->DevName.end()) : std::vector<std::string>{};
    CommDialog dialog(state_.machine.System, names, link ? link->CurrentPortNo() : 0, &window_);
    if (dialog.exec() != QDialog::Accepted || !link || dialog.ChosenPort() == 0) return;
    // The chosen port becomes the open one: its device-list item is selected and connected.
    const std::string key = "P" + std::to_string(dialog.ChosenPort());
    // Port 3 gives the key "P3". The first item with that key is selected; when none has it, the
    // selection stays as it was.
    for (size_t i = 0; i < link->DeviceList.size(); ++i)
        if (link->DeviceList[i].key == key) {
            link->SelectDevice(static_cast<int>(i));
            break;
        }
}

void SettingsCommands::SystemParameters()
{
    // The dialog's result is not looked at, so the refresh also runs after a cancel.
    SystemParamDialog dialog(Link(), state_.machine, &window_);
    dialog.exec();
    AfterSystemChange();
}

void SettingsCommands::DeviceParameters()
{
    // The dialog deletes itself on close, which sets this QPointer to null; the next call then
    // builds a new one instead of raising a dead window.
    if (deviceDialog_) {
        deviceDialog_->show();
        deviceDialog_->raise();
        deviceDialog_->activateWindow();
        return;
    }
    deviceDialog_ = new DeviceParamDialog(Link(), state_.machine, &window_);
    deviceDialog_->setAttribute(Qt::WA_DeleteOnClose);
    deviceDialog_->setModal(false);
    deviceDialog_->show();
}

void SettingsCommands::FactoryParameters()
{
    DeviceLink* link = Link();
    if (!link) return;
    LoginDialog login(state_.dataDir, &window_);
    if (login.exec() != QDialog::Accepted) return;
    // The openers are matched to the members of FactoryOpeners by position, so their order here
    // must follow the declaration.
    const FactoryOpeners openers{
        [this] { CommSettings(); },
        [this] { SystemParameters(); },
        [this, link] {
            // A modal dialog of its own, not the shared modeless one: while the factory dialog
            // runs modally, a modeless window under the main window would get no input.
            DeviceParamDialog dialog(link, state_.machine, &window_);
            dialog.setModal(true);
            dialog.exec();
        },
        [this] { CutParameters(); },
        [this] { EngravingParameters(); },
        [this] { IntegratedParameters(); },
    };
    FactoryDialog dialog(*link, state_.dataDir, state_.drawing.LayerPara, openers, &window_);
    dialog.exec();
    // Colours are rebuilt from the records without reloading them (the operator's layer order
    // stays); the limits and system parameters may have changed too.
    window_.IniColor();
    // Comes after the colours because it ends with a redraw.
    AfterSystemChange();
}

void SettingsCommands::RestoreFactoryParameters()
{
    DeviceLink* link = Link();
    if (!link) return;
    // A true result closes the main window, so nothing is refreshed; otherwise the window stays
    // open and follows whatever parameters are now in force.
    if (RestoreFactory(*link, state_.dataDir, state_.drawing.LayerPara)) {
        window_.close();
        return;
    }
    AfterSystemChange();
}

} // namespace qx
