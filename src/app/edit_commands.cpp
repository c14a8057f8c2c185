// Edit menu, keys and dialogs, forwarding to the editor core through the canvas.
#include "edit_commands.h"

#include "app_state.h"
#include "canvas_widget.h"
#include "command.h"
#include "edit_dialog.h"
#include "edit_texts.h"
#include "selection.h"
#include "transform.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace qx {

namespace {

// Builds the edit menu, its toolbar keys and F6, and turns each into a call on the editor core.
// Most entries pass a function to the canvas's Run, which hands it the drawing and the edit state
// and takes back an EditEffect saying what to redraw, report or refresh. Signals from the canvas
// come back the other way: messages, the selection size, and requests for the popup menu or the
// scale and array dialogs. An import is bracketed by BeforeImport and AfterImport, and Forget
// clears the edit state before a drawing is replaced.
EditEffect Redrawn()
{
    EditEffect e;
    e.redraw = e.selectionChanged = true;
    return e;
}

} // namespace

EditCommands::EditCommands(QMainWindow* window, AppState& state, CanvasWidget* canvas, QLabel* sizePanel,
                           QToolBar* editBar, std::function<void()> listChanged)
    : QObject(window), window_(window), state_(state), canvas_(canvas), sizePanel_(sizePanel),
      listChanged_(std::move(listChanged))
{
    // The menu must exist before the first Add call, which puts its action there.
    menu_ = new QMenu(tr("编辑(&E)"), window);
    menu_->setObjectName("mnuEdit");
    // The edit menu goes just before the view menu. When "mnuSee" is not found, it is appended at
    // the end of the menu bar.
    QMenu* see = window->menuBar()->findChild<QMenu*>("mnuSee");
    if (see) window->menuBar()->insertMenu(see->menuAction(), menu_);
    else window->menuBar()->addMenu(menu_);

    Add("mnuEditSelectAll", tr("全选(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { SelectAll(); });
    Add("mnuEditInvertSelect", tr("反选(&I)"), {}, [this] {
        canvas_->Run([](Drawing& d, EditState& s) {
            // A default EditEffect asks for nothing, so the command is silently ignored while the
            // editor is busy.
            if (s.Busy()) return EditEffect{};
            InvertSelection(d, s);
            return Redrawn();
        });
    });
    // Esc is the canvas's own key (it also ends commands and view tools).
    Add("mnuEditQuashSelect", tr("撤消选定(&Q)") + "\tEsc", {}, [this] { canvas_->EscapeKey(); });
    menu_->addSeparator();
    Add("mnuEditMove", tr("移动(&M)"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { StartCommand(cmd::Move); });
    // A focused line edit gets the copy first; the copy command starts only when the focus is
    // elsewhere.
    Add("mnuEditCopy", tr("复制(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] {
        if (!TextBoxCommand(true)) StartCommand(cmd::Copy);
    });
    // Ctrl+V is shared in the same way: paste in a line edit, mirror left to right otherwise.
    Add("mnuEditVFlip", tr("垂直翻转(&V)"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] {
        if (!TextBoxCommand(false)) StartCommand(cmd::MirrorLeftRight);
    });
    Add("mnuEditHFlip", tr("水平翻转(&H)"), QKeySequence(Qt::CTRL | Qt::Key_H),
        [this] { StartCommand(cmd::MirrorTopBottom); });
    Add("mnuEditRotate", tr("旋转(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { StartCommand(cmd::Rotate); });
    Add("mnuEditScale", tr("缩放(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { StartCommand(cmd::Scale); });
    Add("mnuEditArray", tr("阵列(&Y)"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { StartCommand(cmd::Array); });
    menu_->addSeparator();
    Add("mnuEditDelete", tr("删除(&D)"), QKeySequence(Qt::Key_Delete), [this] {
        canvas_->Run([](Drawing& d, EditState& s) {
            // A non-empty text is the reason for refusal. It travels back as the effect's message,
            // and DeleteSelection is not reached.
            const std::string refused = CheckSelection(d, s);
            if (!refused.empty()) {
                EditEffect e;
                e.message = refused;
                return e;
            }
            return DeleteSelection(d, s);
        });
    });
    Add("mnuEditUndo", tr("撤消(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] { canvas_->Run([](Drawing& d, EditState& s) { return UndoLast(d, s); }); });

    // F6 sits in the view menu.
    auto* shield = new QAction(tr("屏蔽对象(&H)"), window);
    shield->setObjectName("mnuSeeshield");
    shield->setShortcut(Qt::Key_F6);
    connect(shield, &QAction::triggered, this, &EditCommands::SelectShielded);
    if (see) see->addAction(shield);
    // Adding the action to the window as well keeps F6 working when there is no view menu to hold
    // it.
    window->addAction(shield);

    // The editing toolbar shows the same actions under its keys.
    if (editBar) {
        // Each pair gives the object name of the toolbar button and the name of the menu action it
        // shares. Action looks the latter up by name, so this must come after the Add calls, and a
        // renamed action must be renamed here too.
        const std::pair<const char*, const char*> keys[] = {
            {"Move", "mnuEditMove"},     {"Copy", "mnuEditCopy"},   {"VFlip", "mnuEditVFlip"},
            {"HFlip", "mnuEditHFlip"},   {"Rotate", "mnuEditRotate"}, {"Scale", "mnuEditScale"},
            {"Array", "mnuEditArray"},   {"Delete", "mnuEditDelete"}, {"Undo", "mnuEditUndo"}};
        for (const auto& [key, name] : keys) {
            QAction* a = Action(name);
            editBar->addAction(a);
            if (QWidget* button = editBar->widgetForAction(a)) {
                button->setObjectName(key);
                button->setFocusPolicy(Qt::NoFocus);
            }
        }
    }

    connect(canvas_, &CanvasWidget::EditMessage, this, &EditCommands::Message);
    connect(canvas_, &CanvasWidget::EditMenuRequested, this, [this](const QPoint& at) { menu_->popup(at); });
    // The size panel is optional, as is the listChanged callback below; both are tested before
    // use.
    connect(canvas_, &CanvasWidget::SelectionSizeText, this, [this](const QString& t) {
        if (sizePanel_) sizePanel_->setText(t);
    });
    connect(canvas_, &CanvasWidget::DrawingEdited, this, [this] {
        if (listChanged_) listChanged_();
    });
    // Signal to signal: a completed command is passed on as Edited without a slot in between.
    connect(canvas_, &CanvasWidget::CommandCompleted, this, &EditCommands::Edited);
    // exec blocks until the dialog is accepted or rejected, so it can live on the stack. The focus
    // then goes back to the canvas.
    connect(canvas_, &CanvasWidget::ScaleDialogRequested, this, [this] {
        EditDialog dialog(EditDialog::Kind::Scale, state_.drawing, canvas_, window_);
        dialog.exec();
        canvas_->setFocus();
    });
    connect(canvas_, &CanvasWidget::ArrayDialogRequested, this, [this] {
        EditDialog dialog(EditDialog::Kind::Array, state_.drawing, canvas_, window_);
        dialog.exec();
        canvas_->setFocus();
    });
}

// Creates the action as a child of the menu, which is what lets Action find it by name. An empty
// key leaves the action without a shortcut.
QAction* EditCommands::Add(const char* name, const QString& caption, const QKeySequence& key,
                           std::function<void()> slot)
{
    QAction* a = menu_->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    return a;
}

QAction* EditCommands::Action(const char* name) const { return menu_->findChild<QAction*>(name); }

void EditCommands::SelectAll()
{
    canvas_->Run([](Drawing& d, EditState& s) {
        if (s.CommandRunning()) return EditEffect{};
        // The qx:: prefix is needed: inside the class the plain name means the member function,
        // not the free function of the core.
        qx::SelectAll(d, s);
        return Redrawn();
    });
}

void EditCommands::SelectShielded()
{
    canvas_->Run([](Drawing& d, EditState& s) {
        if (s.CommandRunning()) return EditEffect{};
        qx::SelectShielded(d, s);
        return Redrawn();
    });
}

// Only a QLineEdit counts as a text box here. With no focused widget the cast yields null and the
// result is false. Copying with nothing selected still returns true, so the key does not fall
// through to an edit command.
bool EditCommands::TextBoxCommand(bool copy)
{
    QWidget* focus = QApplication::focusWidget();
    auto* line = qobject_cast<QLineEdit*>(focus);
    if (!line) return false;
    // The command line and other text boxes: copy or paste their text, start no command.
    if (copy) {
        // The clipboard changes only when there is text to copy.
        if (line->hasSelectedText()) QApplication::clipboard()->setText(line->selectedText());
    } else {
        line->paste();
    }
    return true;
}

// Covers the commands that go on after the menu closes; the canvas takes the focus so that it
// receives the keys that follow.
void EditCommands::StartCommand(uint8_t command)
{
    canvas_->Run([command](Drawing& d, EditState& s) { return StartEditCommand(d, s, command); });
    canvas_->setFocus();
}

void EditCommands::Message(const QString& text) { QMessageBox::information(window_, window_->windowTitle(), text); }

// A running command blocks the import with a message, while an active view tool is just switched
// to Idle. Call it before the file dialog opens, and stop when it returns false.
bool EditCommands::BeforeImport()
{
    if (canvas_->Edit().CommandRunning()) {
        Message(tr(text::FinishFirst));
        return false;
    }
    if (canvas_->Tool() != ViewTool::Idle) canvas_->SetViewTool(ViewTool::Idle);
    return true;
}

void EditCommands::AfterImport(int32_t first, int32_t tagCountBefore)
{
    // Nothing was appended when the count is still below the first new slot. With 10 shapes before
    // the import, first is 11; a count of 10 means there is nothing to place.
    if (state_.drawing.PolyCount < first) return;
    canvas_->Run([=](Drawing& d, EditState& s) { return BeginPlacement(d, s, first, tagCountBefore); });
    canvas_->setFocus();
}

// Only the placement of imported shapes counts; other running commands give false.
bool EditCommands::Pending() const { return canvas_->Edit().EditCommand == cmd::PlaceImported; }

// Resets the state fields directly instead of going through Run, so no core function gets to
// change the drawing. The operation, extents and current shape are cleared together with the
// command, because they describe shapes that are about to go. The panel text is set by hand to
// match the empty selection.
void EditCommands::Forget()
{
    EditState& s = canvas_->Edit();
    s.EditCommand = cmd::None;
    s.Op = zOperation{};
    s.SelectionExtents = zSize{};
    s.CurrentShape = 0;
    canvas_->ControlState(0);
    if (sizePanel_) sizePanel_->setText("W:0 ;H:0");
}

} // namespace qx
