#include "operate_commands.h"

#include "app_state.h"
#include "device_panel.h"
#include "main_window.h"

#include <QAction>
#include <QMenu>

namespace qx {

OperateCommands::OperateCommands(MainWindow& window, AppState& state) : QObject(&window), window_(window), state_(state)
{
    Add("mnuOperateStart", tr("开始(&R)"), "Start", &OperateCommands::Start);
    Add("mnuOperatePause", tr("暂停(&P)"), "Pause", &OperateCommands::Pause);
    Add("mnuOperateStop", tr("停止(&T)"), "Stop", &OperateCommands::Stop);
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

void OperateCommands::Start() { window_.Device()->StartJob(); }
void OperateCommands::Pause() { window_.Device()->PauseJob(); }
void OperateCommands::Stop() { window_.Device()->StopJob(); }

} // namespace qx
