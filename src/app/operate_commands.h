// The 操作(&O) menu: loading a job into the controller and starting, pausing and stopping it.
#pragma once

#include <QObject>

class QAction;

namespace qx {

class MainWindow;
class OutputSession;
struct AppState;

class OperateCommands : public QObject {
    Q_OBJECT
public:
    OperateCommands(MainWindow& window, AppState& state);

    OutputSession* Output() const { return output_; }
    QAction* LoadAction() const { return load_; }

private:
    QAction* Add(const char* name, const QString& caption, const QString& key, void (OperateCommands::*run)());
    // "加载数据" and the toolbar's DataOut: the checks before a download, then the output dialog.
    void LoadData();
    // The panel's "加载": the output dialog without the checks, not modal.
    void OpenOutput(bool modal);
    void Start();
    void Pause();
    void Stop();

    MainWindow& window_;
    AppState& state_;
    OutputSession* output_ = nullptr;
    QAction* load_ = nullptr;
};

} // namespace qx
