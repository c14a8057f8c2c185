// Loading the batch tool's state and opening drawings into it.
#include "cli_session.h"

#include "cli_commands.h"
#include "open_drawing.h"
#include "prep_hooks.h"

#include <ostream>

namespace qx {

CliSession::CliSession(std::filesystem::path dir) : dataDir(std::move(dir))
{
    LoadSettings(dataDir, drawing, machine, lib);
    ReadLayerFile(dataDir, drawing.LayerPara);
}

int OpenInSession(CliSession& s, const std::string& path, std::ostream& err, const OpenOptions& options)
{
    // Set before the hooks are built and the file is opened, because both are given machine. The
    // change stays in the session's settings.
    if (options.optimise) s.machine.System.OpenOrder = 1;
    ForeignHooks hooks = PrepHooks(s.machine);
    // The lambda holds s by reference, so hooks must not outlive the session.
    hooks.ReloadLayerPara = [&s](LayerParams& p) { ReadLayerFile(s.dataDir, p); };
    const ReadResult r = OpenDrawing(s.drawing, s.machine, s.lib, path, hooks);
    for (const std::string& m : r.messages) err << path << ": " << m << '\n';
    if (options.smooth) SmoothAll(s.drawing, SmoothSettings::From(s.machine.System));
    switch (r.status) {
    case ReadStatus::Complete: return CliOk;
    // The drawing holds what could be read, and callers may go on with it.
    case ReadStatus::Partial: return CliPartial;
    default: return CliError;
    }
}

} // namespace qx
