// A main window for widget tests: its settings and data live in a fresh folder, and it is shown
// at a fixed size so that views and dialogs lay out as on a screen.
#pragma once

#include "app_state.h"
#include "main_window.h"
#include "qt_wait.h"
#include "test_paths.h"

#include <QCoreApplication>
#include <QSize>

#include <memory>

namespace qx::test {

struct TestWindow {
    TempDir dir;
    AppState state;
    std::unique_ptr<MainWindow> window;

    explicit TestWindow(QSize size = QSize(1200, 800))
    {
        UseTestSettings(dir.Path());
        state.dataDir = dir.Path();
        window = std::make_unique<MainWindow>(state);
        window->SetXdgDataHome(dir / "xdg");
        window->resize(size);
        window->show();
        QCoreApplication::processEvents();
    }
};

} // namespace qx::test
