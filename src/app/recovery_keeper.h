// Keeps a recovery file of the drawing and its undo history in the data folder: written after
// each completed command (at most about once a second, by a worker thread from a copy), removed
// on a normal exit or a save, and offered for restoring when the program starts after a run that
// did not end normally.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <future>

class QWidget;

namespace qx {

struct AppState;

class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    RecoveryKeeper(AppState& state, QObject* parent = nullptr);
    ~RecoveryKeeper() override;

    std::filesystem::path Path() const;
    // A command changed the drawing: write it soon.
    void Schedule();
    // Writes a pending change at once and waits for it (tests, and before a deliberate stop).
    void Flush();
    // The drawing is safe elsewhere (saved, or the program ends normally).
    void Remove();
    // When a recovery file is there, asks whether to restore it; true when the drawing was restored.
    bool OfferRestore(QWidget* parent);

private:
    void WriteNow();
    void WaitForWriter();

    AppState& state_;
    QTimer timer_;
    QElapsedTimer sinceWrite_;
    std::future<void> writer_;
    bool pending_ = false;
};

} // namespace qx
