// The commands of qxlaser-cli.
#include "cli_commands.h"

#include "cli_session.h"

#include "data_dir.h"
#include "device_commands.h"
#include "dqk_laser.h"
#include "drawing.h"
#include "dump_json.h"
#include "job_commands.h"
#include "open_drawing.h"
#include "prep_hooks.h"
#include "text_util.h"
#include "parameters.h"
#include "settings.h"

#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>

namespace qx {

namespace {

constexpr const char* DrawingUsage =
    "usage: qxlaser-cli dump [--optimise] [--smooth] FILE [--data-dir DIR]\n"
    "       qxlaser-cli convert IN OUT [--data-dir DIR]       (OUT: .qxl, .wxz or .plt)\n"
    "       qxlaser-cli engrave FILE [--data-dir DIR]         (scan lines of each engraving object)\n"
    "       qxlaser-cli factory-password [--data-dir DIR]     (new factory password, one line on stdin)\n";

// Every command of the tool, as --help and a wrong call show them.
std::ostream& Usage(std::ostream& s) { return s << DrawingUsage << JobUsage << DeviceUsage; }

// Stores the first line of in as the factory login's password (kept only as a salted hash).
int SetPasswordFromInput(const std::filesystem::path& dataDir, std::istream& in, std::ostream& out, std::ostream& err)
{
    std::string password;
    std::getline(in, password);
    // getline removes only the newline, so a line ended by CR LF would otherwise leave a carriage
    // return in the password. A line holding nothing else counts as empty and changes nothing.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        err << "factory-password: no password on standard input; nothing changed\n";
        return CliError;
    }
    // The error code overload keeps a failure from throwing, and ec is not looked at; the text
    // returned by SetFactoryPassword decides the outcome, empty meaning success.
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (const std::string problem = SetFactoryPassword(dataDir, password); !problem.empty()) {
        err << "factory-password: " << problem << '\n';
        return CliError;
    }
    out << "factory password changed\n";
    return CliOk;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // With this empty stream factory-password finds no line and ends in CliError.
    std::istringstream none;
    return RunCli(args, none, out, err);
}

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> positional;
    std::filesystem::path dataDir = DefaultDataDir();
    OpenOptions dumpOptions;
    for (size_t i = 0; i < args.size(); ++i) {
        // These two switches count only after the word dump. For other commands they stay in
        // positional, so that the device parser can read its own --optimise.
        if (!positional.empty() && positional[0] == "dump" && (args[i] == "--optimise" || args[i] == "--smooth")) {
            (args[i] == "--optimise" ? dumpOptions.optimise : dumpOptions.smooth) = true;
        } else if (args[i] == "--data-dir") {
            if (i + 1 >= args.size()) {
                Usage(err << "--data-dir needs a folder\n");
                return CliError;
            }
            // Taking the value here also skips it in the loop, so it never reaches positional. The
            // option may stand anywhere, and the last one given wins.
            dataDir = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            Usage(out);
            return CliOk;
        } else {
            // Unknown options are kept too: they either reach the device and job commands or upset
            // the word counts below and end in the usage text.
            positional.push_back(args[i]);
        }
    }
    if (positional.empty()) {
        Usage(err);
        return CliError;
    }

    const std::string& command = positional[0];
    if (command == "factory-password" && positional.size() == 1) return SetPasswordFromInput(dataDir, in, out, err);
    // The device commands get the words after device, while the job commands get their own name as
    // well.
    if (command == "device") return RunDeviceCli({positional.begin() + 1, positional.end()}, dataDir, out, err);
    if (IsJobCommand(command)) return RunJobCli(positional, dataDir, out, err);
    if (command == "dump" && positional.size() == 2) {
        CliSession s(dataDir);
        const int status = OpenInSession(s, positional[1], err, dumpOptions);
        // CliPartial goes on: what could be read is still dumped, and the status tells the caller
        // it is incomplete.
        if (status == CliError) return status;
        out << DumpDrawingJson(s.drawing);
        return status;
    }
    if (command == "convert" && positional.size() == 3) {
        CliSession s(dataDir);
        const int status = OpenInSession(s, positional[1], err);
        if (status == CliError) return status;
        // The suffix .plt is settled first because it goes through SavePLT; other names must be of
        // a kind KindOfPath knows. The check comes before any writing, so a wrong name creates no
        // output.
        const bool plot = EndsWithNoCase(positional[2], ".plt");
        if (!plot && KindOfPath(positional[2]) == DrawingKind::Other) {
            err << positional[2] << ": the output must end in .qxl, .wxz or .plt\n";
            return CliError;
        }
        const std::string problem = plot ? s.lib.SavePLT(positional[2], s.drawing.PolyLines)
                                         : SaveDrawingAs(s.drawing, s.machine, positional[2]);
        if (!problem.empty()) {
            err << problem << '\n';
            return CliError;
        }
        return status;
    }
    if (command == "engrave" && positional.size() == 2) {
        CliSession s(dataDir);
        const int status = OpenInSession(s, positional[1], err);
        if (status == CliError) return status;
        out << EngravingLinesJson(s.drawing, s.lib, s.machine.MmPerPulseY());
        return status;
    }
    // A known command with the wrong number of words also ends here, since dump, convert, engrave
    // and factory-password test the count together with the name.
    Usage(err << "unknown command or wrong arguments: " << command << '\n');
    return CliError;
}

} // namespace qx
