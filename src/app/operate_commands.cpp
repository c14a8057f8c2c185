#include "operate_commands.h"

#include "app_state.h"
#include "device_panel.h"
#include "file_store.h"
#include "job_download.h"
#include "main_window.h"
#include "output_session.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

namespace qx {

OperateCommands::OperateCommands(MainWindow& window, AppState& state)
    : QObject(&window), window_(window), state_(state),
      output_(new OutputSession(state.drawing, state.machine, state.LaserLib, &window, this))
{
    load_ = Add("mnuOperateLoad", tr("加载数据(&L)"), "DataOut", &OperateCommands::LoadData);
    if (QMenu* menu = window_.MenuNamed("mnuOperate")) menu->addSeparator()->setObjectName("mnuOperateBar1");
    Add("mnuOperateStart", tr("开始(&R)"), "Start", &OperateCommands::Start);
    Add("mnuOperatePause", tr("暂停(&P)"), "Pause", &OperateCommands::Pause);
    Add("mnuOperateStop", tr("停止(&T)"), "Stop", &OperateCommands::Stop);

    if (DevicePanel* device = window_.Device()) {
        connect(device, &DevicePanel::LoadDataRequested, this, [this] { OpenOutput(false); });
        // The poll greys the command while the controller runs a job.
        connect(device, &DevicePanel::DataOutEnabledChanged, load_, &QAction::setEnabled);
    }
    // Output flags, speeds and the layer order may have changed in the dialog.
    connect(output_, &OutputSession::closed, this, [this] { window_.CreateListItem(); });
}

QAction* OperateCommands::Add(const char* name, const QString& caption, const QString& key,
                              void (OperateCommands::*run)())
{
    QMenu* menu = window_.MenuNamed("mnuOperate");
    auto* a = new QAction(caption, &window_);
    a->setObjectName(name);
    if (menu) menu->addAction(a);
    connect(a, &QAction::triggered, this, run);
    window_.BindKey(key, a);
    return a;
}

void OperateCommands::LoadData()
{
    if (output_->Dialog()) {
        OpenOutput(true); // one dialog at a time: raise the open one
        return;
    }
    DeviceLink* link = window_.Device() ? window_.Device()->Link() : nullptr;
    if (!link) { // no link yet: the checks cannot reach a controller
        QMessageBox::warning(&window_, window_.windowTitle(), tr(LinkFailedText));
        return;
    }
    // No status exchange between the checks' exchanges.
    const bool polling = link->PollEnabled;
    link->PollEnabled = false;
    const bool ready = CheckBeforeDownload(*link);
    link->PollEnabled = polling;
    if (ready) OpenOutput(true);
}

void OperateCommands::OpenOutput(bool modal)
{
    DeviceLink* link = window_.Device() ? window_.Device()->Link() : nullptr;
    output_->Open(link, state_.MachArray, modal);
}

void OperateCommands::Start() { window_.Device()->StartJob(); }
void OperateCommands::Pause() { window_.Device()->PauseJob(); }
void OperateCommands::Stop() { window_.Device()->StopJob(); }

} // namespace qx
