// What the program holds for its whole run: the drawing, the machine settings, the library
// instance and the data folder. Owned by main and passed by reference.
#pragma once

#include "dqk_laser.h"
#include "drawing.h"
#include "machining_array.h"
#include "settings.h"

#include <filesystem>

namespace qx {

struct AppState {
    std::filesystem::path dataDir;
    Drawing drawing;
    MachineSettings machine;
    dqkLaser LaserLib;
    int DrawLayer = 0; // cut layer new shapes are drawn on
    // A layer colour changed in an open cut or engraving dialog: 0 none, 1 changed, 2 confirmed
    // (the pictures and pens are rebuilt when that dialog closes).
    int ColorChanged = 0;
    // The machining array (columns, rows, gaps): kept for the run, not in any file; reset by New
    // and Open.
    MachiningArray MachArray;
};

} // namespace qx
