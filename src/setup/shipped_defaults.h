// The settings files shipped with the install, and the seeding of the user's data folder from
// them: a user without settings of his own starts from the shipped ones (a real table), and
// files he already has are never replaced.
#pragma once

#include "settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qx {

// Table size the shipped settings give, mm: the size the emulated controller reports.
inline constexpr int32_t ShippedTableWidth = 1300;
inline constexpr int32_t ShippedTableHeight = 900;

// The settings files a data folder is seeded with, in the shipped "defaults" folder.
inline constexpr const char* ShippedSettingsFiles[] = {LayerFileName, SettingsFileName};

// The install's share folder for a program in programDir (…/bin → …/share). The build tree
// mirrors that layout, so a program run from it finds the files staged there.
std::filesystem::path ShareDirBeside(const std::filesystem::path& programDir);
// The shipped settings files: <share>/qxlaser/defaults.
std::filesystem::path ShippedDefaultsDir(const std::filesystem::path& shareDir);

// The machine settings the install ships: the loading defaults with the table set.
MachineSettings ShippedMachineSettings();

struct SeedResult {
    std::vector<std::string> copied;   // file names copied from the shipped folder
    std::vector<std::string> problems; // what could not be done, for the caller to ignore or show
};

// Creates dataDir, copies each shipped settings file it lacks, then makes the folder and those
// files writable for the user (a copy of a read-only install would otherwise stay read-only).
SeedResult SeedDataFolder(const std::filesystem::path& dataDir, const std::filesystem::path& shippedDir);

} // namespace qx
