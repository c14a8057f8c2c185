// The main window: menus, main/editing/layer toolbars, the canvas, the side panel with the layer
// list, the status bar, recent files, and settings read at start and written on close.
#pragma once

#include "app_state.h"
#include "file_commands.h"
#include "open_foreign.h"
#include "read_result.h"

#include <QMainWindow>
#include <QSize>
#include <QStringList>

#include <filesystem>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace qx {

class CanvasWidget;
class DevicePanel;
class DrawCommands;
class EditCommands;
class LayerCommands;
class MachiningCommands;
class OperateCommands;
class SettingsCommands;
class RecoveryKeeper;
class SidePanel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);

    // Opens path as the current drawing and puts it at the top of the recent files. A partial
    // read leaves the drawing unbound from the file (Save asks for a name); a file that cannot
    // be read leaves everything as it was.
    OpenOutcome FileOpen(const QString& path);
    // A drawing handed over by a later start: come to the front, then open it as File > Open
    // would, asking about unsaved changes first (empty path: only come to the front).
    void OpenHandedOver(const QString& path);
    // Writes the drawing to path; shows what went wrong and returns false on failure.
    bool WriteTo(const QString& path);
    // Full redraw; refresh of the layer list from the drawing's layer membership.
    void DrawAll();
    void CreateListItem();
    // One layer's row after its parameters changed (same texts as CreateListItem).
    void RefListItem(int layer);
    // Pictures of the layer toolbar, the layer list and the drawing-layer swatch, and the pens,
    // from the layer colours; the list keeps its order.
    void IniColor();
    // After the colours were replaced (factory settings): pictures, pens and list rebuilt, the
    // operator's layer order kept.
    void LoadColor();
    // Shields (unshields) the selected shapes and empties the selection.
    void Shield_Layer();
    void Unshield_Layer();

    CanvasWidget* Canvas() const { return canvas_; }
    EditCommands* Edits() const { return edit_; }
    RecoveryKeeper* Recovery() const { return recovery_; }
    // Reads path into the current drawing and starts placing what it brought.
    void ImportPath(const QString& path);
    SidePanel* Panel() const { return panel_; }
    DevicePanel* Device() const { return device_; }
    // The menu-bar menu with this object name ("mnuFile", "mnuEdit", "mnuSee", "mnuDraw",
    // "mnuOption", "mnuOperate", "mnuSet", "mnuHelp"), or nullptr.
    QMenu* MenuNamed(const char* name) const;
    // The main-toolbar key runs action and is enabled exactly while action is: one command,
    // one enabled state, whether it is started from a menu, a popup or the toolbar.
    void BindKey(const QString& key, QAction* action);
    AppState& State() { return state_; }
    // Table, grid and fit follow the system parameters after a controller has sent them or the
    // operator changed them.
    void FollowSystemParameters();
    // Where the desktop registration is written (the user's XDG data folder by default).
    void SetXdgDataHome(std::filesystem::path dir) { xdgDataHome_ = std::move(dir); }

signals:
    // The drawing was replaced (New, Open, an exported job, a restored recovery file): state that
    // belongs to the old drawing (open modeless dialogs, array settings) is dropped.
    void DrawingReplaced();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildToolbars();
    void BuildStatusBar();
    void LoadRecentFiles();
    void StoreRecentFiles();
    void ShowRecentFiles();
    // Asks to save unsaved changes; false when the operator cancels (or the save failed).
    bool AskToSave(bool withCancel);
    void NewDrawing();
    void Open();
    // Opens a chosen path and makes it the current file name unless nothing could be read.
    void OpenPath(const QString& path);
    void Import();
    void Save();
    bool SaveFile();
    void SaveAsPlt();
    void ShowAbout();
    void ShowReadProblems(const QString& path, const ReadResult& r);
    // Runs a read with the progress label shown and the preparation hooks bound to the settings.
    ReadResult ReadWithProgress(const std::function<ReadResult(const ForeignHooks&)>& read);
    // A job exported from the controller becomes the current drawing.
    void OpenExportedJob(const QByteArray& job);
    void ToolbarCommand(const QString& key);
    // Writes the .qxl association for a program that no installed desktop entry starts.
    void RegisterUninstalledProgram();
    // The edit menu, its keys and dialogs.
    void BuildEditCommands();
    // The command groups built on the edit core, each with its menu entries and toolbar keys.
    void BuildCommandGroups();

    AppState& state_;
    CanvasWidget* canvas_ = nullptr;
    SidePanel* panel_ = nullptr;
    DevicePanel* device_ = nullptr;
    EditCommands* edit_ = nullptr;
    RecoveryKeeper* recovery_ = nullptr;
    DrawCommands* draw_ = nullptr;
    LayerCommands* layerCommands_ = nullptr;
    MachiningCommands* machining_ = nullptr;
    SettingsCommands* settings_ = nullptr;
    OperateCommands* operate_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QLabel* statusPanels_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QString currentFile_;
    QStringList recent_;
    QMenu* fileMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QList<QAction*> recentActions_;
    QToolBar* mainBar_ = nullptr;
    std::filesystem::path xdgDataHome_;
    bool lastSaveOk_ = false;
    bool boundToFile_ = true;  // false after a partial read: Save must not replace that file
    QString pendingHandOver_;  // a handed-over path waiting for a modal dialog to close
    QSize shownTable_;         // table size (mm) the canvas shows
};

} // namespace qx
