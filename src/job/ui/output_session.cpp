// The output dialog's run over the program's link; the sequence itself is RunJobOutput's.
#include "output_session.h"

#include "dqk_laser.h"
#include "job_download.h"
#include "run_estimate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace qx {

namespace {

// Runs an output job while its dialog stays up. Open creates the dialog or raises the existing
// one, and confirmed() starts Run, which blocks until RunJobOutput returns. Meanwhile Progress
// writes the status into the dialog and lets events through; a cancel merely sets cancel_, which
// the job reads through CancelRequested. Those events can also close the dialog, so dialog_ is
// tested again after the run and after the result is reported. The result then decides whether the
// dialog stays open for another try.
constexpr qint64 RepaintMs = 30; // generation reports every shape; a person needs a few updates a second

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Shows the run in the dialog and hands the operator's cancel and answers back to it.
class OutputSession::Progress : public OutputProgress {
public:
    // The timer must be started here, because elapsed() on a timer never started is undefined.
    explicit Progress(OutputSession& s) : s_(s) { shown_.start(); }

    void Generating(const std::string& statusLine, int32_t maximum) override
    {
        Show(statusLine, maximum, 0);
        QCoreApplication::processEvents();
    }
    void Generated(int32_t value) override
    {
        // Dropped reports also skip event handling. With reports 10, 20 and 35 ms after the last
        // update only the third is shown, and Show restarts the count from there.
        if (shown_.elapsed() < RepaintMs) return;
        Show(line_, max_, value);
        QCoreApplication::processEvents();
    }
    void JobReady(std::span<const uint8_t> jobFile) override
    {
        if (s_.dialog_) s_.dialog_->ShowJobTime(EstimateRunSeconds(jobFile));
        QCoreApplication::processEvents();
    }
    // Blocks the job until the operator answers; the main window is the parent if the dialog has
    // gone.
    bool Ask(const std::string& text, bool defaultYes) override
    {
        QWidget* parent = s_.dialog_ ? static_cast<QWidget*>(s_.dialog_) : s_.window_;
        const auto preset = defaultYes ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::question(parent, tr("数据输出"), Q(text), QMessageBox::Yes | QMessageBox::No, preset) ==
               QMessageBox::Yes;
    }
    // Transfer: the events run inside each exchange.
    void Begin(const std::string& statusLine, int32_t maximum) override { Show(statusLine, maximum, 0); }
    void Advance(int32_t value) override { Show(line_, max_, value); }
    bool CancelRequested() override { return s_.cancel_; }

private:
    // Progress is not a QObject, so it looks its texts up in the session's translation context.
    static QString tr(const char* text) { return QCoreApplication::translate("qx::OutputSession", text); }
    void Show(const std::string& line, int32_t maximum, int32_t value)
    {
        line_ = line;
        // At least 1, because a progress bar with the range 0 to 0 turns into a busy indicator.
        // Maximum 0 with value 5 is shown as 1 of 1.
        max_ = std::max(maximum, 1);
        shown_.restart();
        if (s_.dialog_) s_.dialog_->ShowProgress(Q(line_), max_, std::clamp(value, 0, max_));
    }

    OutputSession& s_;
    QElapsedTimer shown_;
    std::string line_;
    int32_t max_ = 1;
};

OutputSession::OutputSession(Drawing& d, MachineSettings& m, dqkLaser& lib, QWidget* window, QObject* parent)
    : QObject(parent), d_(d), m_(m), lib_(lib), window_(window)
{
}

OutputSession::~OutputSession()
{
    if (dialog_) delete dialog_.data();
}

void OutputSession::Open(DeviceLink* link, const MachiningArray& array, bool modal)
{
    // With a dialog already open, the link, array and modal arguments are ignored.
    if (dialog_) {
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    // May be null: the dialog then opens without stored names, and Run reports the failed link on
    // "确定".
    link_ = link;
    std::vector<std::string> names;
    if (link_)
        for (const zDevFile& f : link_->DevFiles) names.push_back(f.Name);
    dialog_ = new OutputDialog(d_, m_, array, std::move(names), window_);
    dialog_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    connect(dialog_, &OutputDialog::confirmed, this, &OutputSession::Run);
    connect(dialog_, &OutputDialog::cancelRequested, this, [this] { cancel_ = true; });
    connect(dialog_, &QDialog::finished, this, [this] {
        // Gone for the session at once; deleted once its own handlers have returned.
        if (OutputDialog* closing = dialog_) {
            dialog_ = nullptr;
            closing->deleteLater();
        }
        emit closed();
    });
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void OutputSession::Run(const OutputRequest& request)
{
    // Events handled during a job could deliver another confirmation; running_ keeps a second job
    // from starting inside the first.
    if (running_ || !dialog_) return;
    if (!link_) {
        QMessageBox::warning(dialog_, dialog_->windowTitle(), Q(LinkFailedText));
        dialog_->EnableConfirm();
        return;
    }
    running_ = true;
    // Clears a cancel left from before, which would otherwise stop this job at its first poll.
    cancel_ = false;
    dialog_->SetSending(true);
    HoldWindow(true);

    OutputJob job;
    job.request.name = request.name;
    job.request.props = request.props;
    job.options = request.options;
    // Read before the job starts, as the dialog may be gone by its end.
    job.verify = dialog_->VerifyAfterDownload();
    Progress progress(*this);
    JobSendResult r;
    try {
        r = RunJobOutput(*link_, d_, lib_, job, progress);
    } catch (const std::exception&) {
        // Nothing here may leave the window held or a half-sent job looking stored.
        r = JobSendResult{};
        r.end = JobSendEnd::GenerateFailed;
        r.message = GenerateFailedText;
    }

    // The window is released and running_ cleared before any result is shown, so slots of runEnded
    // find the session idle.
    HoldWindow(false);
    running_ = false;
    if (!dialog_) return;
    dialog_->SetSending(false);
    Show(r);
    emit runEnded(r.end == JobSendEnd::Done ? r.fileNo : 0);
    if (!dialog_) return;
    if (OutputDialogStaysOpen(r)) {
        dialog_->EnableConfirm();
        if (r.end == JobSendEnd::NameTaken) dialog_->FocusName();
    } else {
        // done() emits finished, whose handler clears dialog_, so the dialog must not be used
        // after this.
        dialog_->done(r.end == JobSendEnd::Done ? QDialog::Accepted : QDialog::Rejected);
    }
}

void OutputSession::Show(const JobSendResult& r)
{
    // The read-back failure was put to the operator with the offer to delete the file.
    if (r.message.empty() || r.end == JobSendEnd::VerifyFailed) return;
    QWidget* parent = dialog_ ? static_cast<QWidget*>(dialog_) : window_;
    const QString title = r.title.empty() ? tr("数据输出") : Q(r.title);
    const QMessageBox::Icon icon = r.end == JobSendEnd::NameTaken ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox box(icon, title, Q(r.message), QMessageBox::Ok, parent);
    box.exec();
}

void OutputSession::HoldWindow(bool hold)
{
    if (!window_) return;
    if (!hold) {
        // held_ lists just the widgets disabled below; those destroyed in the meantime read as
        // null and are skipped.
        for (const QPointer<QWidget>& w : held_)
            if (w) w->setEnabled(true);
        held_.clear();
        return;
    }
    // The main window's parts, not the window itself: disabling a window disables its dialogs.
    for (QWidget* w : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Widgets already disabled are not recorded, so the release does not enable something that
        // was off before the job.
        if (w->isWindow() || !w->isEnabled()) continue;
        w->setEnabled(false);
        held_.emplace_back(w);
    }
}

} // namespace qx
