// The download of a job over the link and the export of a stored file into a drawing.
#include "job_download.h"

#include "extents.h"
#include "file_store.h"
#include "job_file.h"
#include "number_text.h"
#include "parse_redata.h"

#include <algorithm>

namespace qx {

namespace {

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

} // namespace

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
    if (!HoldsName(link, FileNameBytes(typed))) return std::nullopt;
    return "指定的文件名" + typed + "已存在。请指定另一文件名。";
}

JobSendResult DownloadJob(DeviceLink& link, std::span<const uint8_t> jobFile, const JobRequest& request,
                          DownloadProgress* progress)
{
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
    if (static_cast<int64_t>(blocks) > link.DevStore.Free) {
        JobSendResult r = Ended(JobSendEnd::NoRoom, NoRoomText);
        r.name = request.name;
        r.blocks = blocks;
        return r;
    }

    // No status exchange may come between the blocks.
    const bool polling = link.PollEnabled;
    link.PollEnabled = false;

    const MachineSettings& m = link.Machine();
    BlockTransfer sequence(DownloadHeader(nameBytes, request.props, m.PulsePerMmX(), m.PulsePerMmY()), jobFile);
    p.Begin("正在传送数据……(共" + FormatNumber(static_cast<double>(blocks) * 0.5) + "KB)", sequence.ProgressMaximum());
    p.Advance(0);
    LinkDownload down(link);
    const TransferEnd end = RunTransfer(
        sequence, down, [&p] { return p.CancelRequested(); }, [&p](int32_t value) { p.Advance(value); });

    JobSendResult r;
    r.name = request.name;
    r.blocks = blocks;
    r.last = sequence.LastOutcome();
    switch (end) {
    case TransferEnd::Done: {
        r.end = JobSendEnd::Done;
        // The end mark's answer carries the new entry; when it went astray the table is read
        // again so that the file is listed all the same.
        if (!HoldsName(link, nameBytes)) Dev_Refresh(link);
        for (const zDevFile& f : link.DevFiles)
            if (f.Name == nameBytes) r.fileNo = f.FileNo;
        break;
    }
    case TransferEnd::HeaderRefused: r.end = JobSendEnd::HeaderRefused; break;
    case TransferEnd::StoreFull:
        r.end = JobSendEnd::StoreFull;
        r.message = sequence.OperatorMessage();
        break;
    case TransferEnd::StoreInvalid:
        r.end = JobSendEnd::StoreInvalid;
        Dev_Refresh(link);
        break;
    case TransferEnd::Cancelled: r.end = JobSendEnd::Cancelled; break;
    case TransferEnd::Failed:
    case TransferEnd::Running:
        r.end = JobSendEnd::Failed;
        r.message = sequence.OperatorMessage();
        break;
    }
    link.PollEnabled = polling;
    return r;
}

JobSendResult SendJob(DeviceLink& link, const JobRequest& request, const JobSource& source, DownloadProgress* progress)
{
    if (!CheckBeforeDownload(link)) return Ended(JobSendEnd::NotReady);
    JobRequest req = request;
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
    if (!bytes) {
        r.Stop(ReadStatus::CannotOpen, "nothing was exported: no current file, or the controller did not answer");
        return r;
    }
    return JobToDrawing(std::as_bytes(std::span(*bytes)), d, link.Machine());
}

ReadResult JobToDrawing(std::span<const std::byte> job, Drawing& d, const MachineSettings& m)
{
    ResetDrawing(d);
    ReadResult r = ParseReData(job, d, m);
    if (d.PolyCount > 0) {
        zSize box;
        NormalizePolyLines(d, 1, box);
        d.LayerIndex = d.NewLayerIndex;
        d.NewLayerIndex = Drawing::EmptyLists();
    }
    RebuildLayerOrder(d);
    CalcDrawSize(d);
    return r;
}

} // namespace qx
