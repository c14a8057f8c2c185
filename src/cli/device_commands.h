// qxlaser-cli's "device" commands: the controller on a serial port or the emulator.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace qx {

inline constexpr const char* DeviceUsage =
    "       qxlaser-cli device list|files|params [--port COMn | --emulator DIR]\n"
    "       qxlaser-cli device start|pause|stop|origin|frame [--port COMn | --emulator DIR]\n"
    "       qxlaser-cli device send FILE [--name NAME] [--repeat N] [--rows R] [--cols C] [--row-gap MM]\n"
    "                               [--col-gap MM] [--optimise] [--verify] [--port COMn | --emulator DIR]\n"
    "                               (FILE: a drawing, made into a job as \"job\" does, or a .job file;\n"
    "                               --verify reads the new file back and compares it with the job)\n"
    "       qxlaser-cli device export OUT [--file N] [--port COMn | --emulator DIR]\n"
    "                               (OUT: .qxl or .wxz reads the job back into a drawing; else the raw job)\n";

// args are the words after "device". Returns the exit status (0 done, 1 error).
int RunDeviceCli(const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out,
                 std::ostream& err);

} // namespace qx
