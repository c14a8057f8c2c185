// Recovery file timing and the restore question.
#include "recovery_keeper.h"

#include "app_state.h"
#include "recovery.h"

#include <QMessageBox>
#include <QWidget>

#include <memory>

namespace qx {

namespace {

constexpr int MinGapMs = 1000; // between two writes

} // namespace

RecoveryKeeper::RecoveryKeeper(AppState& state, QObject* parent) : QObject(parent), state_(state)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RecoveryKeeper::WriteNow);
}

RecoveryKeeper::~RecoveryKeeper() { WaitForWriter(); }

std::filesystem::path RecoveryKeeper::Path() const { return state_.dataDir / RecoveryFileName; }

// A running timer is not restarted, so a burst of commands shares one write and steady editing
// cannot put it off. With the last write begun 300 ms ago the delay is 700 ms; before the first
// write it is 0.
void RecoveryKeeper::Schedule()
{
    pending_ = true;
    if (timer_.isActive()) return;
    const qint64 since = sinceWrite_.isValid() ? sinceWrite_.elapsed() : MinGapMs;
    timer_.start(static_cast<int>(std::max<qint64>(0, MinGapMs - since)));
}

void RecoveryKeeper::WriteNow()
{
    if (!pending_ || state_.dataDir.empty()) return;
    // Assigning over a future from std::async waits for its task, so a busy writer would stall the
    // calling thread below. The zero wait only asks, and pending_ stays set for the retry.
    if (writer_.valid() && writer_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        timer_.start(100); // the previous copy is still being written
        return;
    }
    pending_ = false;
    sinceWrite_.start();
    // The worker writes a copy, so the operator can go on editing meanwhile.
    auto copy = std::make_shared<const Drawing>(state_.drawing);
    writer_ = std::async(std::launch::async, [copy, path = Path()] { WriteRecoveryFile(path, *copy); });
}

void RecoveryKeeper::WaitForWriter()
{
    if (writer_.valid()) writer_.wait();
}

void RecoveryKeeper::Flush()
{
    timer_.stop();
    WriteNow();
    WaitForWriter();
}

void RecoveryKeeper::Remove()
{
    // The worker is waited for before the file is removed, since a write still under way could put
    // it back. Clearing pending_ drops a change that has not been written yet.
    timer_.stop();
    pending_ = false;
    WaitForWriter();
    std::error_code ec;
    std::filesystem::remove(Path(), ec);
}

bool RecoveryKeeper::OfferRestore(QWidget* parent)
{
    std::error_code ec;
    if (state_.dataDir.empty() || !std::filesystem::exists(Path(), ec)) return false;
    Drawing restored;
    // Reading into a local drawing leaves the current one untouched when the read fails or the
    // operator declines. In both cases the file is removed so that the question does not come
    // back.
    if (!ReadRecoveryFile(Path(), restored)) {
        std::filesystem::remove(Path(), ec);
        return false;
    }
    const auto answer = QMessageBox::question(parent, parent ? parent->windowTitle() : QString(),
                                              tr("上次程序没有正常退出，是否恢复退出前未保存的图形？"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        std::filesystem::remove(Path(), ec);
        return false;
    }
    state_.drawing = std::move(restored);
    return true;
}

} // namespace qx
