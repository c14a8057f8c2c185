// qxlaser-setup's two windows: the progress window that runs the setup actions, one bar step
// each, and the dialog "加载完成" whose boxes choose the shortcuts made when it closes.
#pragma once

#include "user_setup.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QProgressBar;

namespace qx::setup {

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(std::vector<SetupAction> actions, QWidget* parent = nullptr);

signals:
    void Finished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RunActions();

    std::vector<SetupAction> actions_;
    QProgressBar* bar_ = nullptr;
    bool started_ = false;
};

class ShortcutDialog : public QDialog {
    Q_OBJECT
public:
    ShortcutDialog(SetupPaths paths, ToolRunner& tools, QWidget* parent = nullptr);

    ShortcutChoice Choice() const;
    // Set once the dialog has closed and the shortcuts were made.
    const ShortcutOutcome& Outcome() const { return outcome_; }

    void done(int r) override;

private:
    SetupPaths paths_;
    ToolRunner& tools_;
    QCheckBox* desktop_ = nullptr;
    QCheckBox* programGroup_ = nullptr;
    QCheckBox* startMenu_ = nullptr;
    ShortcutOutcome outcome_;
    bool closed_ = false;
};

} // namespace qx::setup
