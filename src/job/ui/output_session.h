// The job output from the window: one output dialog at a time over the program's drawing, and
// its "确定" run — the checks before a download, the job made in memory, the generator's problems,
// the download with progress and cancel, the read-back check — while the main window waits.
#pragma once

#include "machining_array.h"
#include "output_dialog.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace qx {

class DeviceLink;
class dqkLaser;
struct JobSendResult;

class OutputSession : public QObject {
    Q_OBJECT
public:
    // window is disabled while a job is made and sent; the dialog is its child.
    OutputSession(Drawing& d, MachineSettings& m, dqkLaser& lib, QWidget* window, QObject* parent = nullptr);
    ~OutputSession() override;

    // Opens the dialog over the controller behind link (nullptr: none), or raises the open one.
    // modal: the rest of the program takes no input while it is open.
    void Open(DeviceLink* link, const MachiningArray& array, bool modal);
    OutputDialog* Dialog() const { return dialog_; }
    // A job is being made or sent.
    bool Running() const { return running_; }

signals:
    // The dialog closed: layer flags, speeds and the output order may have changed.
    void closed();
    // A run ended (the dialog may still be open); the file number when a file was stored.
    void runEnded(int fileNo);

private:
    class Progress;

    void Run(const OutputRequest& request);
    void Show(const JobSendResult& r);
    void HoldWindow(bool hold);

    Drawing& d_;
    MachineSettings& m_;
    dqkLaser& lib_;
    QWidget* window_;
    DeviceLink* link_ = nullptr;
    QPointer<OutputDialog> dialog_;
    std::vector<QPointer<QWidget>> held_; // parts of the main window disabled during a run
    bool running_ = false;
    bool cancel_ = false;
};

} // namespace qx
