// What a batch command works on: the drawing, settings and library loaded from the data folder
// as QXLASER loads them at start, and opening a drawing into it.
#pragma once

#include "dqk_laser.h"
#include "drawing.h"
#include "settings.h"

#include <filesystem>
#include <iosfwd>
#include <string>

namespace qx {

struct CliSession {
    std::filesystem::path dataDir;
    Drawing drawing;
    MachineSettings machine;
    dqkLaser lib;

    explicit CliSession(std::filesystem::path dir);
};

// How a drawing is prepared beyond what Open does.
struct OpenOptions {
    bool optimise = false; // open as with OpenOrder 1: the cut order comes from the optimiser
    bool smooth = false;   // smooth every polyline after opening
};

// Opens path as Open does; reports problems on err. Returns CliOk, CliPartial or CliError.
int OpenInSession(CliSession& s, const std::string& path, std::ostream& err, const OpenOptions& options = {});

} // namespace qx
