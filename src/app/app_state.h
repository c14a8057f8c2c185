// What the program holds for its whole run: the drawing, the machine settings, the library
// instance and the data folder. Owned by main and passed by reference.
#pragma once

#include "dqk_laser.h"
#include "drawing.h"
#include "settings.h"

#include <filesystem>

namespace qx {

struct AppState {
    std::filesystem::path dataDir;
    Drawing drawing;
    MachineSettings machine;
    dqkLaser LaserLib;
    int DrawLayer = 0; // cut layer new shapes are drawn on
};

} // namespace qx
