#include "machining_commands.h"

#include "app_state.h"
#include "main_window.h"

namespace qx {

MachiningCommands::MachiningCommands(MainWindow& window, AppState& state) : QObject(&window), window_(window), state_(state) {}

} // namespace qx
