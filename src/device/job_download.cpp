// The download of a job over the link and the export of a stored file into a drawing.
#include "job_download.h"

#include "dqk_laser.h"
#include "extents.h"
#include "file_store.h"
#include "job_file.h"
#include "number_text.h"
#include "parse_redata.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace qx {

namespace {

// Compares whole byte strings, so nameBytes has to be in the form FileNameBytes gives: "001" is
// three digits followed by 13 NULs. Names that differ only after the 16th character count as the
// same name.
bool HoldsName(const DeviceLink& link, const std::string& nameBytes)
{
    return std::any_of(link.DevFiles.begin(), link.DevFiles.end(), [&](const zDevFile& f) { return f.Name == nameBytes; });
}

JobSendResult Ended(JobSendEnd end, std::string message = {})
{
    JobSendResult r;
    r.end = end;
    r.message = std::move(message);
    return r;
}

// A controller that stopped answering is a cable or power matter, not a download error number.
std::string TransferMessage(const BlockTransfer& sequence)
{
    if (sequence.LastOutcome().result == xr::NoDevice) return LinkFailedText;
    return sequence.OperatorMessage();
}

// Switches the status poll off for a scope and back to what it was.
class PollPause {
public:
    // The old value is saved in the initialiser list, before the body switches polling off. Pauses
    // can nest: DownloadJob's pause inside RunJobOutput's saves false and puts false back, so
    // polling stays off until the outer one ends.
    explicit PollPause(DeviceLink& link) : link_(link), was_(link.PollEnabled) { link_.PollEnabled = false; }
    ~PollPause() { link_.PollEnabled = was_; }
    PollPause(const PollPause&) = delete;
    PollPause& operator=(const PollPause&) = delete;

private:
    DeviceLink& link_;
    bool was_;
};

// The generator's progress and cancel, passed on to the output's progress.
class GenerationProgress : public JobProgress {
public:
    explicit GenerationProgress(OutputProgress& p) : p_(p) {}
    // Counts up before reporting, so the first step shows 1.
    void Advance() override { p_.Generated(++value_); }
    bool Cancelled() override { return p_.CancelRequested(); }

private:
    OutputProgress& p_;
    int32_t value_ = 0;
};

} // namespace

bool OutputDialogStaysOpen(const JobSendResult& r)
{
    switch (r.end) {
    case JobSendEnd::NotReady:
    case JobSendEnd::NothingToOutput:
    case JobSendEnd::NameTaken:
    case JobSendEnd::HeaderRefused:
    case JobSendEnd::GenerateFailed: return true;
    // Failed covers two cases. A failed exchange keeps the dialog open, while a status the
    // controller answered with (result Ok) closes it.
    case JobSendEnd::Failed: return r.last.result != xr::Ok;
    default: return false;
    }
}

// The answer routing sets DevStatus during Exchange, so it is read only afterwards. It is copied
// even when the exchange failed, which is why result has to be looked at before status.
PacketOutcome LinkDownload::Send(std::span<const uint8_t> packet)
{
    link_.SendBuf.assign(packet.begin(), packet.end());
    PacketOutcome o;
    o.result = link_.Exchange(ExchangeMode::Answer);
    o.status = link_.DevStatus;
    return o;
}

bool HasOutput(const Drawing& d) { return d.PolyCount > 0 || d.EngTagCount > 0 || d.BmpCount > 0; }

std::optional<std::string> NameTakenMessage(const DeviceLink& link, const std::string& typed)
{
    // The comparison uses the cut and padded bytes, but the message quotes the name in full as
    // typed.
    if (!HoldsName(link, FileNameBytes(typed))) return std::nullopt;
    return "指定的文件名" + typed + "已存在。请指定另一文件名。";
}

JobSendResult DownloadJob(DeviceLink& link, std::span<const uint8_t> jobFile, const JobRequest& request,
                          DownloadProgress* progress)
{
    // A do-nothing progress object takes the place of a null pointer, so the rest can use p
    // without testing it.
    DownloadProgress none;
    DownloadProgress& p = progress != nullptr ? *progress : none;
    const std::string nameBytes = FileNameBytes(request.name);

    if (auto clash = NameTakenMessage(link, request.name)) {
        JobSendResult r = Ended(JobSendEnd::NameTaken, std::move(*clash));
        r.title = NameTakenTitle;
        r.name = request.name;
        return r;
    }
    const size_t blocks = JobBlockCount(jobFile.size());
    // A job that fills the store exactly is let through: with 10 blocks free, 10 pass and 11 end
    // in NoRoom.
    if (static_cast<int64_t>(blocks) > link.DevStore.Free) {
        JobSendResult r = Ended(JobSendEnd::NoRoom, NoRoomText);
        r.name = request.name;
        r.blocks = blocks;
        return r;
    }

    // No status exchange may come between the blocks.
    const PollPause noPolling(link);

    const MachineSettings& m = link.Machine();
    BlockTransfer sequence(DownloadHeader(nameBytes, request.props, m.PulsePerMmX(), m.PulsePerMmY()), jobFile);
    // Each block is shown as half a KB, so 7 blocks are announced as 3.5.
    p.Begin("正在传送数据……(共" + FormatNumber(static_cast<double>(blocks) * 0.5) + "KB)", sequence.ProgressMaximum());
    p.Advance(0);
    LinkDownload down(link);
    const TransferEnd end = RunTransfer(
        sequence, down, [&p] { return p.CancelRequested(); }, [&p](int32_t value) { p.Advance(value); });

    JobSendResult r;
    r.name = request.name;
    r.blocks = blocks;
    // Filled in for every end, because OutputDialogStaysOpen decides on last.result when the
    // transfer failed.
    r.last = sequence.LastOutcome();
    switch (end) {
    case TransferEnd::Done: {
        r.end = JobSendEnd::Done;
        // The end mark's answer carries the new entry; when it went astray the table is read
        // again so that the file is listed all the same.
        if (!HoldsName(link, nameBytes)) Dev_Refresh(link);
        // The clash check above makes the name identify the new file. If the table still lacks it
        // after the refresh, fileNo stays 0 and VerifyStoredJob reports Unread.
        for (const zDevFile& f : link.DevFiles)
            if (f.Name == nameBytes) r.fileNo = f.FileNo;
        break;
    }
    case TransferEnd::HeaderRefused:
        r.end = JobSendEnd::HeaderRefused;
        r.message = TransferMessage(sequence);
        break;
    case TransferEnd::StoreFull:
        r.end = JobSendEnd::StoreFull;
        r.message = sequence.OperatorMessage();
        break;
    case TransferEnd::StoreInvalid:
        // The message stays empty here, since Dev_Refresh itself turns to the operator about the
        // invalid store.
        r.end = JobSendEnd::StoreInvalid;
        Dev_Refresh(link);
        break;
    case TransferEnd::Cancelled: r.end = JobSendEnd::Cancelled; break;
    case TransferEnd::Failed:
    case TransferEnd::Running:
        r.end = JobSendEnd::Failed;
        r.message = TransferMessage(sequence);
        break;
    }
    return r;
}

// The export can only read the current file, so a new file that is not current, or has number 0,
// is Unread without any exchange. For a 1000-byte job read back as 1016 bytes, the first 1000 must
// match and the last 16 must be zero.
ReadBack VerifyStoredJob(DeviceLink& link, std::span<const uint8_t> jobFile, uint8_t fileNo)
{
    if (fileNo == 0 || link.DevStore.CurrentNo != fileNo) return ReadBack::Unread;
    const auto back = ExportCurrentFile(link);
    // The length test must come before std::equal, which reads jobFile.size() bytes from back
    // without checking its end. Nothing read is Unread; too few bytes are Different.
    if (!back || back->size() < jobFile.size()) return back ? ReadBack::Different : ReadBack::Unread;
    if (!std::equal(jobFile.begin(), jobFile.end(), back->begin())) return ReadBack::Different;
    const bool zeros = std::all_of(back->begin() + static_cast<std::ptrdiff_t>(jobFile.size()), back->end(),
                                   [](uint8_t b) { return b == 0; });
    return zeros ? ReadBack::Same : ReadBack::Different;
}

// The seed comes from the clock, so two calls with the same stream can give different files. A
// read-back must therefore be compared with the very buffer that was sent, not with a newly built
// one.
std::vector<uint8_t> JobFileBytes(std::span<const uint8_t> stream)
{
    const auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const Signature sig = MakeSignature(SeededNibbles(seed));
    std::vector<uint8_t> file(SignatureBytes + stream.size());
    std::copy(sig.begin(), sig.end(), file.begin());
    std::copy(stream.begin(), stream.end(), file.begin() + static_cast<std::ptrdiff_t>(SignatureBytes));
    return file;
}

JobSendResult RunJobOutput(DeviceLink& link, Drawing& d, dqkLaser& lib, const OutputJob& job, OutputProgress& progress)
{
    if (!HasOutput(d)) return Ended(JobSendEnd::NothingToOutput, NothingToOutputText);
    const PollPause noPolling(link);
    if (!CheckBeforeDownload(link)) return Ended(JobSendEnd::NotReady);
    // Checked before the generation so that no job is computed for a name that cannot be used.
    // DownloadJob checks the name again before sending.
    if (auto clash = NameTakenMessage(link, job.request.name)) {
        JobSendResult r = Ended(JobSendEnd::NameTaken, std::move(*clash));
        r.title = NameTakenTitle;
        r.name = job.request.name;
        return r;
    }

    // The job is made in memory: a cancel or an error leaves nothing behind and sends nothing.
    std::vector<uint8_t> file;
    JobReport report;
    try {
        // Works on a copy because job is const and the speed factor comes from the link.
        JobOptions options = job.options;
        options.SpeedFactor = link.SpeedFactor;
        lib.PulseWidth = link.Machine().MmPerPulseY(); // the checks may have changed the steps per mm
        GenerationProgress generated(progress);
        JobServices services;
        services.lib = &lib;
        services.progress = &generated;
        progress.Generating(ProcessingText, d.PolyCount + d.BmpCount + d.EngTagCount);
        const std::vector<uint8_t> stream = GenerateJobBytes(d, link.Machine(), options, services, &report);
        // The second test catches a cancel that came after the generator last asked. The stream is
        // dropped in both cases.
        if (report.cancelled || progress.CancelRequested()) {
            JobSendResult r = Ended(JobSendEnd::Cancelled);
            r.name = job.request.name;
            return r;
        }
        file = JobFileBytes(stream);
    } catch (const std::exception&) {
        return Ended(JobSendEnd::GenerateFailed, GenerateFailedText);
    }

    // What the generator could not write as asked is put to the operator before anything is sent.
    if (!report.problems.empty()) {
        std::string text = JobProblemsText;
        for (const std::string& p : report.problems) text += "\n" + p;
        text += "\n";
        text += GoOnQuestionText;
        // The default is yes, so a progress class that does not override Ask goes on with the
        // download despite the problems.
        if (!progress.Ask(text, true)) {
            JobSendResult r = Ended(JobSendEnd::Cancelled);
            r.name = job.request.name;
            return r;
        }
    }
    progress.JobReady(file);

    JobSendResult r = DownloadJob(link, file, job.request, &progress);
    // The read-back runs only after a complete download, and only when the job asks for it.
    if (r.end != JobSendEnd::Done || !job.verify) return r;
    const ReadBack back = VerifyStoredJob(link, file, r.fileNo);
    if (back == ReadBack::Same) return r;
    r.end = JobSendEnd::VerifyFailed;
    r.message = back == ReadBack::Different ? VerifyMismatchText : VerifyUnreadText;
    // DeleteCurrentFile asks nothing and acts on whatever file is current, so the numbers are
    // compared first. The default answer is no: without an Ask override the file is kept.
    if (link.DevStore.CurrentNo == r.fileNo && progress.Ask(r.message + "\n" + DeleteFileQuestionText, false)) {
        DeleteCurrentFile(link);
        // Judged by the table as refreshed after the delete, so a file that is still listed leaves
        // deleted false.
        r.deleted = std::none_of(link.DevFiles.begin(), link.DevFiles.end(),
                                 [&](const zDevFile& f) { return f.FileNo == r.fileNo; });
    }
    return r;
}

JobSendResult SendJob(DeviceLink& link, const JobRequest& request, const JobSource& source, DownloadProgress* progress)
{
    if (!CheckBeforeDownload(link)) return Ended(JobSendEnd::NotReady);
    JobRequest req = request;
    // The default name is chosen only after the checks, from the table as they left it, and goes
    // through the same clash check as a typed one.
    if (req.name.empty()) {
        std::vector<std::string> names;
        names.reserve(link.DevFiles.size());
        for (const zDevFile& f : link.DevFiles) names.push_back(f.Name);
        req.name = DefaultJobName(names);
    }
    if (auto clash = NameTakenMessage(link, req.name)) {
        JobSendResult r = Ended(JobSendEnd::NameTaken, std::move(*clash));
        r.title = NameTakenTitle;
        r.name = req.name;
        return r;
    }
    // An empty source function counts as having no job, just like one that returns nullopt or no
    // bytes.
    std::optional<std::vector<uint8_t>> job = source ? source(link) : std::nullopt;
    if (!job || job->empty()) {
        JobSendResult r = Ended(JobSendEnd::NothingToOutput, NothingToOutputText);
        r.name = req.name;
        return r;
    }
    return DownloadJob(link, *job, req, progress);
}

ReadResult ExportToDrawing(DeviceLink& link, Drawing& d)
{
    ReadResult r;
    const auto bytes = ExportCurrentFile(link);
    // Returns before the drawing is touched, so a failed export leaves d as it was.
    if (!bytes) {
        r.Stop(ReadStatus::CannotOpen, "nothing was exported: no current file, or the controller did not answer");
        return r;
    }
    return JobToDrawing(std::as_bytes(std::span(*bytes)), d, link.Machine());
}

// The drawing is cleared before parsing, so its old content is gone even when the bytes cannot be
// read.
ReadResult JobToDrawing(std::span<const std::byte> job, Drawing& d, const MachineSettings& m)
{
    ResetDrawing(d);
    ReadResult r = ParseReData(job, d, m);
    if (d.PolyCount > 0) {
        zSize box;
        // The box is not used afterwards; CalcDrawSize works out the extents below.
        NormalizePolyLines(d, 1, box);
        // The new lists become the drawing's layer index and are then emptied, so the same entries
        // are not held in both places.
        d.LayerIndex = d.NewLayerIndex;
        d.NewLayerIndex = Drawing::EmptyLists();
    }
    // Both steps also run when there are no polylines or parsing failed, and the parser's result
    // is returned unchanged.
    RebuildLayerOrder(d);
    CalcDrawSize(d);
    return r;
}

} // namespace qx
