// qxlaser-cli's job commands.
#include "job_commands.h"

#include "cli_commands.h"
#include "cli_session.h"
#include "json_writer.h"
#include "cut_order.h"
#include "dqk_laser.h"
#include "drawing.h"
#include "extents.h"
#include "file_io.h"
#include "generate_job.h"
#include "job_decode.h"
#include "job_file.h"
#include "open_drawing.h"
#include "parse_redata.h"
#include "settings.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <span>
#include <cmath>
#include <ostream>

namespace qx {

namespace {



// Accepts the text only if all of it is one finite number. "12mm" fails because characters remain,
// and "inf" and "nan" fail on isfinite, since from_chars itself reads them. v may already be
// overwritten when the result is false, so use it only after success.
bool ParseNumber(const std::string& text, double& v)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// An empty file gives an empty vector, not nullopt, so callers can tell it from one that cannot be
// read; the message is already written when nullopt comes back.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, std::ostream& err)
{
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        err << path << ": cannot be read\n";
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(bytes->data());
    return std::vector<uint8_t>(p, p + bytes->size());
}


// Opens the drawing, optionally reorders it, then streams signature and job into the output file
// and prints a JSON summary. Errors go to err, so out carries nothing but the JSON.
int MakeJob(const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out,
            std::ostream& err)
{
    std::vector<std::string> files;
    bool optimise = false;
    double startX = 0, startY = 0;
    bool hasX = false, hasY = false;
    // args[0] is the command word itself, so parsing starts at 1.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--optimise") {
            optimise = true;
        } else if (args[i] == "--start-x" || args[i] == "--start-y") {
            double v = 0;
            if (i + 1 >= args.size() || !ParseNumber(args[i + 1], v)) {
                err << args[i] << " needs a number (mm)\n";
                return CliError;
            }
            (args[i] == "--start-x" ? startX : startY) = v;
            (args[i] == "--start-x" ? hasX : hasY) = true;
            // Steps over the value just read, which would otherwise be taken for a file name.
            ++i;
        } else {
            // Any other word counts as a file, so a mistyped option ends in the usage text through
            // the count of two below.
            files.push_back(args[i]);
        }
    }
    // The start point needs both coordinates or neither; one alone is refused.
    if (files.size() != 2 || hasX != hasY) {
        err << "usage:\n" << JobUsage;
        return CliError;
    }
    CliSession s(dataDir);
    // A status other than CliError lets the work go on and is kept for the exit status at the end.
    const int status = OpenInSession(s, files[0], err);
    if (status == CliError) return status;
    Drawing& d = s.drawing;
    if (optimise) {
        // The optimiser gets the present lists in NewLayerIndex and an empty LayerIndex, so the
        // copy must come before the clearing or the order would be lost.
        d.NewLayerIndex = d.LayerIndex;
        d.LayerIndex = Drawing::EmptyLists();
        OptimiseOrder(d, s.machine.System.NodeSpacingSq);
    }
    // Must come before the default start point, which is read from DrawSize: extents with minx 5
    // and maxy 80 start the job at (5, 80).
    CalcDrawSize(d);
    JobOptions opt;
    opt.start = hasX ? zPoint{startX, startY} : zPoint{d.DrawSize.minx, d.DrawSize.maxy};

    AtomicFile file(files[1]);
    // The seed is taken from the clock, so do not count on two runs over the same drawing giving
    // identical bytes.
    const auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const Signature sig = MakeSignature(SeededNibbles(seed));
    ByteWriter w(file);
    // The signature goes through the same writer ahead of the job, so w.Size() and the block count
    // below include it.
    for (uint8_t b : sig) w.U8(b);
    JobServices svc;
    svc.lib = &s.lib;
    const JobReport report = GenerateJob(d, s.machine, opt, svc, w);
    // Problems found while generating do not stop the file from being committed; they are listed
    // and turn the exit status into CliPartial.
    for (const std::string& p : report.problems) err << files[1] << ": " << p << '\n';
    if (const std::string problem = file.Commit(); !problem.empty()) {
        err << problem << '\n';
        return CliError;
    }
    JsonWriter j;
    j.Raw("{");
    j.Field("paths", report.paths);
    j.Field("engraving_objects", report.engravingObjects);
    j.Field("bytes", static_cast<double>(w.Size()));
    // The final true marks the last field of an object, which takes no comma; a field added after
    // it must take the flag over.
    j.Field("blocks", static_cast<double>(JobBlockCount(w.Size())), true);
    j.Raw("}\n");
    out << j.Take();
    return report.Ok() ? status : CliPartial;
}

// The session is opened for its machine settings, which both the decoding and the conversion to
// mm/s need. A malformed stream prints no statistics, only the error.
int Decode(const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out,
           std::ostream& err)
{
    if (args.size() != 2) {
        err << "usage:\n" << JobUsage;
        return CliError;
    }
    const auto bytes = ReadBytes(args[1], err);
    if (!bytes) return CliError;
    CliSession s(dataDir);
    const JobStats stats = DecodeJob(*bytes, s.machine);
    if (!stats.ok) {
        err << args[1] << ": malformed job stream: " << stats.error << '\n';
        return CliError;
    }
    out << JobStatsJson(stats, s.machine.PulsePerMmX(), s.machine.System.SpeedDivisor);
    return CliOk;
}

int ImportJob(const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& err)
{
    if (args.size() != 3) {
        err << "usage:\n" << JobUsage;
        return CliError;
    }
    // Tested before any reading, so a wrong extension costs no work and leaves the output
    // untouched.
    if (KindOfPath(args[2]) == DrawingKind::Other) {
        err << args[2] << ": the output must end in .qxl or .wxz\n";
        return CliError;
    }
    const auto bytes = ReadBytes(args[1], err);
    if (!bytes) return CliError;
    CliSession s(dataDir);
    Drawing& d = s.drawing;
    ResetDrawing(d);
    const ReadResult r = ParseReData(std::as_bytes(std::span(*bytes)), d, s.machine);
    for (const std::string& m : r.messages) err << args[1] << ": " << m << '\n';
    // Other statuses carry on, so a partly read job is still saved as a drawing and reported as
    // CliPartial at the end.
    if (r.status == ReadStatus::NotThisFormat || r.status == ReadStatus::CannotOpen) return CliError;
    if (d.PolyCount > 0) {
        zSize box;
        NormalizePolyLines(d, 1, box);
        // The lists to keep are in NewLayerIndex after normalising; they are moved to LayerIndex
        // before the layer order is rebuilt and the drawing saved.
        d.LayerIndex = d.NewLayerIndex;
        d.NewLayerIndex = Drawing::EmptyLists();
    }
    RebuildLayerOrder(d);
    CalcDrawSize(d);
    if (const std::string problem = SaveDrawingAs(d, s.machine, args[2]); !problem.empty()) {
        err << problem << '\n';
        return CliError;
    }
    return r.status == ReadStatus::Complete ? CliOk : CliPartial;
}

} // namespace

// Keep these words in step with the branches of RunJobCli: a word accepted only here would end
// there in CliError without a message.
bool IsJobCommand(const std::string& word) { return word == "job" || word == "decode" || word == "import-job"; }

std::string JobStatsJson(const JobStats& s, double pulsePerMmX, int32_t speedDivisor)
{
    // Converts controller speed units to mm/s; a divisor of zero or less counts as 10. With
    // divisor 10 and 100 pulses per mm the factor is 0.1, so 200 units print as 20. pulsePerMmX
    // must not be zero.
    const double toMmPerS = (speedDivisor > 0 ? speedDivisor : 10) / pulsePerMmX;
    JsonWriter j;
    j.Raw("{\n  ");
    j.Field("signature", s.signature ? 1 : 0);
    j.Field("paths", s.paths);
    j.Field("segment_parts", s.segmentParts);
    j.Field("cut_mm", s.cutMm);
    j.Field("idle_mm", s.idleMm);
    j.Raw("\n  ");
    j.Field("engraving_objects", s.engravingObjects);
    j.Field("sweeps", s.sweeps);
    j.Field("sweep_mm", s.sweepMm);
    j.Field("burned_mm", s.burnMm);
    j.Field("pauses", s.pauses);
    j.Raw("\n  ");
    j.Key("parameter_sets");
    j.Raw("[");
    for (size_t i = 0; i < s.parameterSets.size(); ++i) {
        const CutParameterSet& p = s.parameterSets[i];
        j.Raw(i == 0 ? "\n    {" : ",\n    {");
        j.Field("power1", p.power1);
        j.Field("ramp1", p.ramp1);
        j.Field("power2", p.power2);
        j.Field("ramp2", p.ramp2);
        j.Field("start_speed", p.startUnits * toMmPerS);
        j.Field("accel", p.accelUnits * toMmPerS);
        j.Field("top_speed", p.topUnits * toMmPerS);
        j.Field("lead", p.lead);
        j.Field("lag", p.lag);
        j.Field("paths", p.paths);
        j.Field("cut_mm", p.cutMm, true);
        j.Raw("}");
    }
    // Without parameter sets the bracket closes on the same line, giving [].
    j.Raw(s.parameterSets.empty() ? "],\n  " : "\n  ],\n  ");
    j.Key("time_s");
    j.Raw("{");
    j.Field("cut", s.cutSeconds);
    j.Field("idle", s.idleSeconds);
    j.Field("engrave", s.engraveSeconds);
    j.Field("dwell", s.dwellSeconds);
    j.Field("total", s.TotalSeconds(), true);
    j.Raw("}\n}\n");
    return j.Take();
}

int RunJobCli(const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out,
              std::ostream& err)
{
    if (args.empty()) return CliError;
    if (args[0] == "job") return MakeJob(args, dataDir, out, err);
    if (args[0] == "decode") return Decode(args, dataDir, out, err);
    if (args[0] == "import-job") return ImportJob(args, dataDir, err);
    return CliError;
}

} // namespace qx
