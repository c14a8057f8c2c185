// Shipped settings files and seeding the user's data folder.
#include "shipped_defaults.h"

namespace qx {

namespace fs = std::filesystem;

// Normalising works on the text alone: ".." parts are folded without looking at the disk or
// resolving links.
fs::path ShareDirBeside(const fs::path& programDir) { return (programDir / QX_SHARE_FROM_BIN).lexically_normal(); }

fs::path ShippedDefaultsDir(const fs::path& shareDir) { return shareDir / "qxlaser" / "defaults"; }

MachineSettings ShippedMachineSettings()
{
    MachineSettings m;
    // The defaults must be applied first, as the two table sizes then replace what they set.
    ApplySettingDefaults(m);
    m.System.TableWidth = ShippedTableWidth;
    m.System.TableHeight = ShippedTableHeight;
    return m;
}

SeedResult SeedDataFolder(const fs::path& dataDir, const fs::path& shippedDir)
{
    SeedResult result;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        result.problems.push_back(dataDir.string() + ": " + ec.message());
        return result;
    }
    // Permissions are only added, never removed, and a failure is recorded without stopping the
    // seeding. Its own error code keeps ec untouched.
    const auto makeWritable = [&](const fs::path& p, fs::perms perms) {
        std::error_code pec;
        fs::permissions(p, perms, fs::perm_options::add, pec);
        if (pec) result.problems.push_back(p.string() + ": " + pec.message());
    };
    // Done before the loop, because copying needs a folder that can be written and entered.
    makeWritable(dataDir, fs::perms::owner_all);
    for (const char* name : ShippedSettingsFiles) {
        const fs::path target = dataDir / name;
        // A file the user already has is never overwritten; it only gets its permissions topped up
        // below.
        if (!fs::exists(target, ec)) {
            const fs::path source = shippedDir / name;
            if (!fs::is_regular_file(source, ec)) continue; // nothing shipped: built-in defaults apply
            if (!fs::copy_file(source, target, fs::copy_options::skip_existing, ec)) {
                result.problems.push_back(target.string() + ": " + ec.message());
                continue;
            }
            result.copied.emplace_back(name);
        }
        // The copy takes over the source's mode, so a read-only shipped file would otherwise leave
        // settings that can't be saved.
        makeWritable(target, fs::perms::owner_read | fs::perms::owner_write);
    }
    return result;
}

} // namespace qx
