// The per-user data folder that holds the settings files, shared by QXLASER and qxlaser-cli.
#pragma once

#include <filesystem>

namespace qx {

// $XDG_DATA_HOME/Kelmora/QXLASER, or ~/.local/share/Kelmora/QXLASER when XDG_DATA_HOME is unset.
std::filesystem::path DefaultDataDir();

} // namespace qx
