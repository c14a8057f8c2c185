// qxlaser-cli's job commands: generate a job file from a drawing, decode a job file into
// statistics, and read a job file back into a drawing.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace qx {

inline constexpr const char* JobUsage =
    "       qxlaser-cli job IN OUT.job [--optimise] [--start-x X --start-y Y] [--data-dir DIR]\n"
    "       qxlaser-cli decode FILE.job [--data-dir DIR]\n"
    "       qxlaser-cli import-job IN.job OUT.qxl [--data-dir DIR]\n";

// True for the words this module handles ("job", "decode", "import-job").
bool IsJobCommand(const std::string& word);

// args start with the command word. Returns the exit status (0 done, 1 error, 2 partial input).
int RunJobCli(const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out,
              std::ostream& err);

// The JSON statistics of a decoded job (what "decode" prints).
struct JobStats;
std::string JobStatsJson(const JobStats& s, double pulsePerMmX, int32_t speedDivisor);

} // namespace qx
