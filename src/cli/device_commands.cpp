// The "device" commands of qxlaser-cli over the same link the program uses. With --emulator the
// controller is the emulator with its store in a folder, on a virtual clock (no waiting); without
// it a real port is used through the saved port-slot table.
#include "device_commands.h"

#include "controller_emulator.h"
#include "cut_order.h"
#include "device_link.h"
#include "dqk_laser.h"
#include "drawing.h"
#include "extents.h"
#include "file_io.h"
#include "file_store.h"
#include "generate_job.h"
#include "job_download.h"
#include "job_file.h"
#include "machine_control.h"
#include "number_text.h"
#include "open_drawing.h"
#include "parameters.h"
#include "parse_redata.h"
#include "posix_serial_port.h"
#include "settings.h"
#include "sim_loop.h"
#include "text_util.h"
#include "virtual_port.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

#include <unistd.h>

namespace qx {

namespace {

// Same values as CliOk, CliError and CliPartial in cli_commands.h, since RunCli returns this
// status unchanged.
constexpr int CliOkStatus = 0;
constexpr int CliErrorStatus = 1;
constexpr int CliPartialStatus = 2;

// Messages go to the error stream; questions are answered with the preselected button, so a
// batch run never formats or deletes anything on its own.
class CliUi : public LinkUi {
public:
    explicit CliUi(std::ostream& err) : err_(err) {}
    void Message(const std::string& text, MsgIcon, const std::string&) override { err_ << text << '\n'; }
    bool Ask(const std::string& text, AskButtons, MsgIcon, bool defaultYes) override
    {
        err_ << text << (defaultYes ? " [yes]\n" : " [no]\n");
        return defaultYes;
    }

private:
    std::ostream& err_;
};

// The port, clock and pump for one run.
struct Connection {
    // Members are destroyed in reverse order: each pump or port goes before the table, loop or
    // port it was built on.
    PortTable table;
    std::unique_ptr<SimLoop> loop;
    std::unique_ptr<ControllerEmulator> emulator;
    std::unique_ptr<VirtualPort> virtualPort;
    std::unique_ptr<PosixSerialPort> posixPort;
    std::unique_ptr<PosixPump> posixPump;
    SteadyClock steady;
    // These three point into the members above and own nothing. steady lies inside the struct, so
    // a Connection must stay where it is once Wire has run.
    SerialPort* port = nullptr;
    Clock* clock = nullptr;
    EventPump* pump = nullptr;
};

struct Options {
    std::vector<std::string> words;
    // 0 when --port was not given; Connect then picks one itself.
    int portNo = 0;
    std::filesystem::path emulatorDir;
    bool emulator = false;
    // 0 when --file was not given; export then takes the controller's current file.
    int fileNo = 0;
    // send
    std::string name;
    DownloadProps props;
    bool optimise = false;
    bool verify = false;
};

int ParsePort(const std::string& text)
{
    // The prefix is optional and its case does not matter: COM3, com3 and 3 all give 3.
    std::string digits = EqualsNoCase(text.substr(0, std::min<size_t>(3, text.size())), "COM") ? text.substr(3) : text;
    const auto v = ParseNumber(digits);
    // 0 serves as the failure value because slots count from 1. A fraction such as 2.5 differs
    // from its whole part and is refused.
    if (!v || *v < 1 || *v > PortSlotCount || *v != static_cast<int>(*v)) return 0;
    return static_cast<int>(*v);
}

std::optional<Options> Parse(const std::vector<std::string>& args, std::ostream& err)
{
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each ++i below runs only when a value follows, which keeps the index inside args. The
        // value is taken as it is, even if it looks like an option.
        const bool hasValue = i + 1 < args.size();
        if (a == "--port") {
            o.portNo = hasValue ? ParsePort(args[++i]) : 0;
            if (o.portNo == 0) {
                err << "--port needs COM1 … COM16\n";
                return std::nullopt;
            }
        } else if (a == "--emulator") {
            if (!hasValue) {
                err << "--emulator needs a folder\n";
                return std::nullopt;
            }
            o.emulator = true;
            o.emulatorDir = args[++i];
        } else if (a == "--file") {
            const auto v = hasValue ? ParseNumber(args[++i]) : std::nullopt;
            if (!v || *v < 1 || *v > 255) {
                err << "--file needs a file number 1 … 255\n";
                return std::nullopt;
            }
            o.fileNo = static_cast<int>(*v);
        } else if (a == "--name") {
            if (!hasValue) {
                err << "--name needs a file name\n";
                return std::nullopt;
            }
            o.name = args[++i];
        } else if (a == "--repeat" || a == "--rows" || a == "--cols") {
            const auto v = hasValue ? ParseNumber(args[++i]) : std::nullopt;
            // NaN differs from itself after rounding and is refused with the fractions. The bound
            // of 1e9 keeps the conversion to long long in range, and 0 is accepted.
            if (!v || *v < 0 || *v != std::nearbyint(*v) || *v > 1e9) {
                err << a << " needs a whole number\n";
                return std::nullopt;
            }
            const auto n = static_cast<long long>(*v);
            (a == "--repeat" ? o.props.repeat : a == "--rows" ? o.props.rows : o.props.cols) = n;
        } else if (a == "--row-gap" || a == "--col-gap") {
            const auto v = hasValue ? ParseNumber(args[++i]) : std::nullopt;
            if (!v || !std::isfinite(*v)) {
                err << a << " needs a number (mm)\n";
                return std::nullopt;
            }
            (a == "--row-gap" ? o.props.extraRowMm : o.props.extraColMm) = *v;
        } else if (a == "--optimise") {
            o.optimise = true;
        } else if (a == "--verify") {
            o.verify = true;
        } else {
            // Unknown options land here as well and count as words, so "device files --foo" fails
            // the word count in RunDeviceCli.
            o.words.push_back(a);
        }
    }
    return o;
}

void Wire(Connection& c, const Options& o, const std::filesystem::path& dataDir)
{
    if (o.emulator) {
        // One loop is both clock and pump, so the link and the emulator share the same virtual
        // time.
        c.loop = std::make_unique<SimLoop>(SimLoop::Mode::Virtual);
        EmulatorConfig config;
        config.storeDir = o.emulatorDir;
        c.emulator = std::make_unique<ControllerEmulator>(*c.loop, config);
        c.virtualPort = std::make_unique<VirtualPort>(*c.loop);
        // Slot 1 is the same default that Connect opens for the emulator; the two must agree or
        // the port would find nothing plugged in.
        c.virtualPort->Plug(o.portNo != 0 ? o.portNo : 1, *c.emulator);
        c.port = c.virtualPort.get();
        c.clock = c.loop.get();
        c.pump = c.loop.get();
        return;
    }
    // Saved slots are loaded before the devices now present are assigned, and the table is stored
    // again so that the slot numbers carry over to the next run. The port is built once the table
    // is filled.
    c.table.Load(dataDir / PortTableFileName);
    c.table.Assign(ListSerialDevices());
    c.table.Save(dataDir / PortTableFileName);
    c.posixPort = std::make_unique<PosixSerialPort>(c.table);
    c.posixPump = std::make_unique<PosixPump>(*c.posixPort);
    c.port = c.posixPort.get();
    c.clock = &c.steady;
    c.pump = c.posixPump.get();
}

// Opens the chosen (or saved, or first answering) port and connects as the program does.
bool Connect(DeviceLink& link, const Options& o, std::ostream& err)
{
    int n = o.portNo;
    // An explicit port comes first, then slot 1 for the emulator, then the number the link holds.
    // If that port does not open, even one given with --port, the scan looks for another.
    if (n == 0 && o.emulator) n = 1;
    if (n == 0) n = link.CurrentPortNo();
    if (n != 0 && link.Port().Open(n) == PortOpenResult::Opened) {
        link.SetCurrentPortNo(n);
    } else {
        link.ScanPorts();
    }
    if (!link.Port().IsOpen()) {
        err << "无设备\n";
        return false;
    }
    link.DevOnline = link.ConnectDevice();
    if (!link.DevOnline) err << "设备没有响应\n";
    return link.DevOnline;
}

std::string Lines(std::string label)
{
    for (size_t at = label.find("\n\r"); at != std::string::npos; at = label.find("\n\r", at + 1)) label.replace(at, 2, "\n");
    return label;
}

void PrintFiles(const DeviceLink& link, std::ostream& out)
{
    out << "no\tname\tsize\trepeat\trows\tcols\ttime\tcurrent\n";
    for (const zDevFile& f : link.DevFiles) {
        // A block counts as half a KB, so 3 blocks print as 1.5KB.
        out << int{f.FileNo} << '\t' << FileNameText(f.Name) << '\t' << FormatNumber(f.Blocks * 0.5) << "KB\t"
            << int{f.Repeat} << '\t' << int{f.Rows} << '\t' << int{f.Cols} << '\t' << WorkTimeText(f.WorkTime) << '\t'
            << (f.FileNo == link.DevStore.CurrentNo ? "*" : "") << '\n';
    }
    out << Lines(link.InfoLabel) << '\n';
}

void PrintParams(const DeviceLink& link, std::ostream& out)
{
    const MachineSettings& m = link.Machine();
    const SystemSettings& s = m.System;
    const zDevParam& d = m.DevParam;
    out << "转距：" << FormatNumber(s.TravelPerRev) << "\nX轴细分步：" << s.StepsPerRevX << "\nY轴细分步：" << s.StepsPerRevY
        << "\n台面宽度(mm)：" << s.TableWidth << "\n台面高度(mm)：" << s.TableHeight << "\nX轴间隙(mm)：" << FormatNumber(s.GapX)
        << "\nY轴间隙(mm)：" << FormatNumber(s.GapY) << "\nX轴补偿范围：" << FormatNumber(s.CompRangeX)
        << "\nY轴补偿范围：" << FormatNumber(s.CompRangeY) << "\nX轴反向偏移：" << FormatNumber(s.ReverseOffsetX)
        << "\nY轴反向偏移：" << FormatNumber(s.ReverseOffsetY) << "\n雕刻缓冲(mm)：" << FormatNumber(s.EngraveBuffer) << '\n';
    // Pulse values are divided by the pulses per mm and rounded to two decimals: 1234 pulses at
    // 100 per mm print as 12.34. The laser power is rounded to one decimal, so a raw 128 prints as
    // 50.2 and 255 as 100.
    out << "点动步距：" << FormatNumber(std::nearbyint(d.JogStep / m.PulsePerMmX() * 100) / 100)
        << "\n初 速 度：" << FormatNumber(d.DevStartSpeed) << "\n加 速 度：" << FormatNumber(d.DevAccel)
        << "\n最高速度：" << FormatNumber(d.DevTopSpeed) << "\n复位速度：" << FormatNumber(d.ResetSpeed)
        << "\n复位坐标X：" << FormatNumber(std::nearbyint(d.ResetX / m.PulsePerMmX() * 100) / 100)
        << "\n复位坐标Y：" << FormatNumber(std::nearbyint(d.ResetY / m.PulsePerMmY() * 100) / 100)
        << "\n激光功率：" << FormatNumber(std::nearbyint(d.LaserPower / 2.55 * 10) / 10)
        << "\n控光模式：" << (d.LightMode != 0 ? "手动模式" : "自动模式") << "\nSpeedFactor: " << FormatNumber(link.SpeedFactor)
        << '\n';
}

// A bar on the terminal while blocks go out; nothing when the error stream is not a terminal.
class CliProgress : public DownloadProgress {
public:
    CliProgress(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    // Ends the line on every way out of Send; after an explicit Finish begun_ is false and this
    // does nothing.
    ~CliProgress() override { Finish(); }
    // Ends the bar's line before anything else is printed.
    void Finish()
    {
        if (terminal_ && begun_) err_ << std::endl;
        begun_ = false;
    }
    void Begin(const std::string& statusLine, int32_t maximum) override
    {
        // Advance divides by this, so an empty download still gets at least 1.
        maximum_ = std::max(maximum, 1);
        begun_ = true;
        if (terminal_) err_ << statusLine << '\n';
    }
    void Advance(int32_t value) override
    {
        if (!terminal_) return;
        constexpr int Width = 40;
        // The clamp keeps filled within 0 to 40, so neither string length goes negative. 25 of 100
        // gives 25 * 40 / 100 = 10 marks, and the 64-bit product cannot overflow.
        const int filled = static_cast<int>(static_cast<int64_t>(std::clamp(value, 0, maximum_)) * Width / maximum_);
        // The carriage return redraws the bar in place; without a newline the text needs the flush
        // to appear at once.
        err_ << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(Width - filled), ' ')
             << "] " << value << '/' << maximum_ << std::flush;
    }

private:
    std::ostream& err_;
    bool terminal_;
    int32_t maximum_ = 1;
    bool begun_ = false;
};

std::vector<uint8_t> ToBytes(const std::vector<std::byte>& data)
{
    std::vector<uint8_t> out(data.size());
    for (size_t i = 0; i < data.size(); ++i) out[i] = static_cast<uint8_t>(data[i]);
    return out;
}

// The job file of an opened drawing, made as "qxlaser-cli job" makes it: the whole drawing from
// its top-left corner, a fresh signature, then the motion data.
std::vector<uint8_t> JobFromDrawing(Drawing& d, const MachineSettings& m, const dqkLaser& lib, float speedFactor,
                                    std::ostream& err)
{
    // DrawSize must be current before the start point is read from it. With Y up, the largest y is
    // the top edge.
    CalcDrawSize(d);
    JobOptions opt;
    opt.start = zPoint{d.DrawSize.minx, d.DrawSize.maxy};
    opt.SpeedFactor = speedFactor;
    JobServices svc;
    svc.lib = &lib;
    JobReport report;
    const std::vector<uint8_t> stream = GenerateJobBytes(d, m, opt, svc, &report);
    // Problems are passed on but do not stop the job; what was generated is returned after the
    // signature.
    for (const std::string& p : report.problems) err << p << '\n';
    const auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const Signature sig = MakeSignature(SeededNibbles(seed));
    std::vector<uint8_t> file(sig.begin(), sig.end());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// device send FILE: the checks, the job (generated now, with the system parameters the checks
// read from the controller), the download.
int Send(DeviceLink& link, const Options& o, Drawing& drawing, dqkLaser& lib, std::ostream& out, std::ostream& err,
         bool terminal)
{
    const std::string path = o.words[1];
    MachineSettings& machine = link.Machine();
    std::optional<std::vector<uint8_t>> jobFile;
    int status = CliOkStatus;
    // A ready job file is sent byte for byte; any other file is opened as a drawing and turned
    // into a job later. --optimise therefore has no effect on a .job file.
    if (EndsWithNoCase(path, ".job")) {
        const auto bytes = ReadWholeFile(path);
        if (!bytes) {
            err << path << ": cannot be read\n";
            return CliErrorStatus;
        }
        jobFile = ToBytes(*bytes);
        if (!CheckSignature(std::span<const uint8_t>(*jobFile))) {
            err << path << ": not a job file (its signature is not ours)\n";
            return CliErrorStatus;
        }
    } else {
        const ReadResult r = OpenDrawing(drawing, machine, lib, path);
        for (const std::string& m : r.messages) err << path << ": " << m << '\n';
        // A partly read drawing goes on, and a download that succeeds then returns
        // CliPartialStatus instead of success.
        if (r.status == ReadStatus::NotThisFormat || r.status == ReadStatus::CannotOpen) return CliErrorStatus;
        if (r.status == ReadStatus::Partial) status = CliPartialStatus;
        if (!HasOutput(drawing)) {
            err << NothingToOutputText << '\n';
            return CliErrorStatus;
        }
        if (o.optimise) {
            // The order matters: the lists are saved into NewLayerIndex before LayerIndex is
            // emptied, otherwise OptimiseOrder would have none to work from.
            drawing.NewLayerIndex = drawing.LayerIndex;
            drawing.LayerIndex = Drawing::EmptyLists();
            OptimiseOrder(drawing, machine.System.NodeSpacingSq);
        }
    }
    // Connecting waits until the file has passed its checks, so an unusable file never opens the
    // port.
    if (!Connect(link, o, err)) return CliErrorStatus;

    JobRequest request;
    request.name = o.name;
    request.props = o.props;
    // The row and column spacings are the output's height and width.
    zSize extents;
    // A finished job comes without a drawing, so its size is found by parsing its motion data into
    // a scratch one.
    if (jobFile) {
        Drawing back;
        ParseReData(std::as_bytes(std::span(*jobFile)), back, machine);
        CalcDrawSize(back, extents);
    } else {
        CalcDrawSize(drawing, extents);
    }
    // For an output reaching from y 10 to y 60 the row spacing is 50 mm; --row-gap and --col-gap
    // stay separate in extraRowMm and extraColMm.
    request.props.rowSpacingMm = extents.maxy - extents.miny;
    request.props.colSpacingMm = extents.maxx - extents.minx;
    std::vector<uint8_t> sent;
    const JobSource source = [&](const DeviceLink& l) -> std::optional<std::vector<uint8_t>> {
        // The job is made when SendJob asks for it, since the speed factor comes from the
        // connected link. jobFile keeps the result, so a second call returns the same bytes and
        // signature, and a ready .job file passes straight through.
        if (!jobFile) {
            lib.PulseWidth = machine.MmPerPulseY(); // the checks may have changed the steps per mm
            jobFile = JobFromDrawing(drawing, machine, lib, l.SpeedFactor, err);
        }
        sent = *jobFile;
        return jobFile;
    };

    CliProgress progress(err, terminal);
    const JobSendResult r = SendJob(link, request, source, &progress);
    progress.Finish();
    if (!r.message.empty()) err << r.message << '\n';
    switch (r.end) {
    case JobSendEnd::Done:
        out << "file " << int{r.fileNo} << " \"" << r.name << "\": " << r.blocks << " blocks ("
            << FormatNumber(static_cast<double>(r.blocks) * 0.5) << "KB)\n";
        if (o.verify) {
            // Read the new file straight back; a batch run reports a mismatch and keeps the file.
            const ReadBack back = VerifyStoredJob(link, sent, r.fileNo);
            if (back != ReadBack::Same) {
                err << (back == ReadBack::Different ? VerifyMismatchText : VerifyUnreadText) << '\n';
                return CliErrorStatus;
            }
            out << "verified: the stored file equals the job\n";
        }
        return status;
    case JobSendEnd::HeaderRefused:
        err << "the controller did not take the download header (result " << r.last.result << ", status "
            << int{r.last.status} << ")\n";
        return CliErrorStatus;
    default: return CliErrorStatus;
    }
}

} // namespace

int RunDeviceCli(const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out,
                 std::ostream& err)
{
    const auto parsed = Parse(args, err);
    // Parse has already reported its own errors, so the usage text is printed just for a call
    // without a command.
    if (!parsed || parsed->words.empty()) {
        if (parsed) err << DeviceUsage;
        return CliErrorStatus;
    }
    const Options& o = *parsed;
    const std::string& command = o.words[0];

    Drawing drawing;
    MachineSettings machine;
    dqkLaser lib;
    LoadSettings(dataDir, drawing, machine, lib);
    ReadLayerFile(dataDir, drawing.LayerPara);

    Connection c;
    Wire(c, o, dataDir);
    CliUi ui(err);
    // Declared after everything it is given, so it is destroyed before the port, clock, pump and
    // ui.
    DeviceLink link(*c.port, *c.clock, *c.pump, machine, ui);

    if (command == "list" && o.words.size() == 1) {
        // Listing scans the ports without connecting to a controller, and finding none still
        // counts as success.
        link.ScanPorts();
        for (const ListItem& item : link.DeviceList)
            if (item.key != "S") out << item.text << '\n';
        return CliOkStatus;
    }
    const bool control = command == "start" || command == "pause" || command == "stop" || command == "origin" ||
                         command == "frame";
    // The word counts are fixed here, which lets Send and the export below read words[1] without
    // checking.
    const bool known = ((command == "files" || command == "params" || control) && o.words.size() == 1) ||
                       ((command == "export" || command == "send") && o.words.size() == 2);
    if (!known) {
        err << "unknown device command or wrong arguments: " << command << '\n' << DeviceUsage;
        return CliErrorStatus;
    }
    // Send connects by itself after checking the file, so it branches off before Connect. The
    // terminal test on the standard error descriptor says something about err only when err is
    // std::cerr; a string stream gets no bar.
    if (command == "send") return Send(link, o, drawing, lib, out, err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1);
    if (!Connect(link, o, err)) return CliErrorStatus;

    if (command == "files") {
        PrintFiles(link, out);
        return CliOkStatus;
    }
    if (command == "params") {
        PrintParams(link, out);
        return CliOkStatus;
    }
    if (control) {
        MachineControl mc(link);
        int16_t r = xr::Ok;
        if (command == "start") r = mc.Start();
        else if (command == "pause") r = mc.Pause();
        else if (command == "stop") r = mc.Stop();
        else if (command == "origin") r = mc.Origin();
        else r = mc.Frame();
        if (r != xr::Ok) err << "通讯失败，错误号：" << r << '\n';
        return r == xr::Ok ? CliOkStatus : CliErrorStatus;
    }
    // export
    const std::filesystem::path target = o.words[1];
    if (o.fileNo != 0) {
        // DocTree names files by F and number, so --file 7 looks for F7. ChooseFile needs the
        // position in the tree, not the file number. Without --file the current choice stands.
        const std::string key = "F" + std::to_string(o.fileNo);
        int index = -1;
        for (size_t i = 0; i < link.DocTree.size(); ++i)
            if (link.DocTree[i].key == key) index = static_cast<int>(i);
        if (index < 0) {
            err << "no file " << o.fileNo << " in the controller\n";
            return CliErrorStatus;
        }
        ChooseFile(link, index);
    }
    // The target's name decides the export: a drawing kind has the stored job turned back into a
    // drawing, any other name gets the raw bytes.
    if (KindOfPath(target.string()) != DrawingKind::Other) {
        const ReadResult r = ExportToDrawing(link, drawing);
        for (const std::string& m : r.messages) err << target.string() << ": " << m << '\n';
        // A partial result falls through both tests and is saved; the final return then reports it
        // as CliPartialStatus.
        if (r.status == ReadStatus::CannotOpen) return CliErrorStatus;
        if (r.status == ReadStatus::NotThisFormat) {
            err << target.string() << ": the stored file is not a job of ours; nothing imported\n";
            return CliErrorStatus;
        }
        if (const std::string problem = SaveDrawingAs(drawing, machine, target); !problem.empty()) {
            err << problem << '\n';
            return CliErrorStatus;
        }
        out << drawing.PolyCount << " paths\n";
        return r.status == ReadStatus::Complete ? CliOkStatus : CliPartialStatus;
    }
    // The bytes are complete before the target is touched, so a failed read leaves an existing
    // file alone.
    const auto bytes = ExportCurrentFile(link);
    if (!bytes) {
        err << "nothing exported: no current file, or the controller did not answer\n";
        return CliErrorStatus;
    }
    std::vector<std::byte> data;
    data.reserve(bytes->size());
    for (uint8_t b : *bytes) data.push_back(static_cast<std::byte>(b));
    if (const std::string problem = WriteFileAtomically(target, data); !problem.empty()) {
        err << problem << '\n';
        return CliErrorStatus;
    }
    out << bytes->size() << " bytes\n";
    return CliOkStatus;
}

} // namespace qx
