#include "draw_commands.h"

#include "app_state.h"
#include "main_window.h"

namespace qx {

DrawCommands::DrawCommands(MainWindow& window, AppState& state) : QObject(&window), window_(window), state_(state) {}

} // namespace qx
