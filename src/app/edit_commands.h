// The edit commands of the main window: the 编辑(&E) menu and its right-click popup, the editing
// toolbar's edit keys, F6, the selection size in status panel 2, the scale/array dialog, the
// messages of the editor, and the checks and placement around an import.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;

namespace qx {

class CanvasWidget;
struct AppState;

class EditCommands : public QObject {
    Q_OBJECT
public:
    // Builds the edit menu before the menu named "mnuSee", its keys on editBar and F6 in the view
    // menu; listChanged runs after every change of the drawing (the layer list follows).
    EditCommands(QMainWindow* window, AppState& state, CanvasWidget* canvas, QLabel* sizePanel, QToolBar* editBar,
                 std::function<void()> listChanged);

    QMenu* Menu() const { return menu_; }
    QAction* Action(const char* name) const;

    void SelectAll();
    void SelectShielded();
    // Before an import's file dialog: false (with the message) while an edit or drawing command
    // runs; a view tool simply ends.
    bool BeforeImport();
    // After an import appended shapes from slot first on: the live ones follow the pointer.
    void AfterImport(int32_t first, int32_t tagCountBefore);
    // A command that would lose something when the drawing is replaced is running (a placement).
    bool Pending() const;
    // Ends whatever runs without touching the drawing (it is about to be replaced).
    void Forget();

signals:
    // A command finished and changed the drawing.
    void Edited();

private:
    QAction* Add(const char* name, const QString& caption, const QKeySequence& key, std::function<void()> slot);
    // Ctrl+C and Ctrl+V serve a focused text box first; true when they did.
    bool TextBoxCommand(bool copy);
    void StartCommand(uint8_t command);
    void Message(const QString& text);

    QMainWindow* window_;
    AppState& state_;
    CanvasWidget* canvas_;
    QLabel* sizePanel_;
    QMenu* menu_ = nullptr;
    std::function<void()> listChanged_;
};

} // namespace qx
