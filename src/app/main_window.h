// The main window: menus, main/editing/layer toolbars, the canvas, the side panel with the layer
// list, the status bar, recent files, and settings read at start and written on close.
#pragma once

#include "app_state.h"
#include "open_foreign.h"
#include "read_result.h"

#include <QMainWindow>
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
class EditCommands;
class RecoveryKeeper;
class SidePanel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);

    // Opens path as the current drawing and puts it at the top of the recent files.
    void FileOpen(const QString& path);
    // Writes the drawing to path; shows what went wrong and returns false on failure.
    bool WriteTo(const QString& path);
    // Full redraw; refresh of the layer list from the drawing's layer membership.
    void DrawAll();
    void CreateListItem();
    void IniColor();

    CanvasWidget* Canvas() const { return canvas_; }
    EditCommands* Edits() const { return edit_; }
    RecoveryKeeper* Recovery() const { return recovery_; }
    // Reads path into the current drawing and starts placing what it brought.
    void ImportPath(const QString& path);
    SidePanel* Panel() const { return panel_; }
    DevicePanel* Device() const { return device_; }
    // Where the desktop registration is written (the user's XDG data folder by default).
    void SetXdgDataHome(std::filesystem::path dir) { xdgDataHome_ = std::move(dir); }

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
    // The edit menu, its keys and dialogs.
    void BuildEditCommands();

    AppState& state_;
    CanvasWidget* canvas_ = nullptr;
    SidePanel* panel_ = nullptr;
    DevicePanel* device_ = nullptr;
    EditCommands* edit_ = nullptr;
    RecoveryKeeper* recovery_ = nullptr;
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
};

} // namespace qx
