// The main window: File menu, recent files, a view of the drawing, settings read at start and
// written on close.
#pragma once

#include "app_state.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QMenu;

namespace qx {

class DrawingView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);

    // Opens path as the current drawing and puts it at the top of the recent files.
    void FileOpen(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void LoadRecentFiles();
    void StoreRecentFiles();
    void ShowRecentFiles();
    void NewDrawing();
    void Open();
    void Save();
    bool SaveFile();
    bool AskToSave();
    bool WriteTo(const QString& path);
    void DrawingChanged();

    AppState& state_;
    DrawingView* view_ = nullptr;
    QString currentFile_;
    QStringList recent_;
    QMenu* fileMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QList<QAction*> recentActions_;
};

} // namespace qx
