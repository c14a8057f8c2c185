// Progress window and shortcut dialog of qxlaser-setup.
#include "setup_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace qx::setup {

// Runs the setup actions behind a progress bar, then lets the user choose shortcuts. Showing
// ProgressWindow queues RunActions once; it works through the actions on the GUI thread, closes
// the window and emits Finished. ShortcutDialog creates the shortcuts in done, before the dialog
// closes, and keeps the outcome for its caller. It holds the tool runner by reference, so the
// runner must outlive the dialog.
ProgressWindow::ProgressWindow(std::vector<SetupAction> actions, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), actions_(std::move(actions))
{
    setObjectName("frmSetup");
    setWindowTitle(tr("Kelmora"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("正在加载组件………………"), this);
    text->setObjectName("lblLoading");
    bar_ = new QProgressBar(this);
    bar_->setObjectName("barProgress");
    bar_->setRange(0, static_cast<int>(actions_.size()));
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(text);
    layout->addWidget(bar_);
    resize(420, 90);
    // Needs the final size, so it follows resize: for 420 by 90, rect().center() is (209, 44),
    // which is taken off the screen's centre.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window hidden and shown again gets another show event; the actions must not run twice.
    if (started_) return;
    started_ = true;
    // The zero timer starts the actions from the event loop, after this handler has returned.
    QTimer::singleShot(0, this, &ProgressWindow::RunActions);
}

void ProgressWindow::RunActions()
{
    for (const SetupAction& action : actions_) {
        action.run();
        bar_->setValue(bar_->value() + 1);
        // The actions block the event loop, so the bar gets its chance to repaint here, between
        // two of them.
        QCoreApplication::processEvents();
    }
    close();
    emit Finished();
}

ShortcutDialog::ShortcutDialog(SetupPaths paths, ToolRunner& tools, QWidget* parent)
    : QDialog(parent), paths_(std::move(paths)), tools_(tools)
{
    setObjectName("frmShortcut");
    setWindowTitle(tr("加载完成"));
    auto* layout = new QVBoxLayout(this);
    auto box = [&](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setChecked(true);
        layout->addWidget(b);
        return b;
    };
    desktop_ = box("chkDesktop", tr("创建桌面快捷方式"));
    programGroup_ = box("chkProgramGroup", tr("创建程序组快捷方式"));
    startMenu_ = box("chkStartMenu", tr("创建开始菜单快捷方式"));
    auto* finish = new QPushButton(tr("完成"), this);
    finish->setObjectName("cmdFinish");
    finish->setDefault(true);
    layout->addWidget(finish, 0, Qt::AlignRight);
    connect(finish, &QPushButton::clicked, this, &QDialog::accept);
}

ShortcutChoice ShortcutDialog::Choice() const
{
    return {desktop_->isChecked(), programGroup_->isChecked(), startMenu_->isChecked()};
}

void ShortcutDialog::done(int r)
{
    // "完成" and the close box both end here; the shortcuts are made once.
    if (!closed_) {
        // Set before the work because the warning box runs its own event loop: a second call to
        // done from there must not create the shortcuts again.
        closed_ = true;
        outcome_ = CreateShortcuts(paths_, Choice(), tools_);
        if (outcome_.result == ShortcutResult::Failed)
            QMessageBox::warning(this, windowTitle(), tr("快捷方式创建失败"));
    }
    QDialog::done(r);
}

} // namespace qx::setup
