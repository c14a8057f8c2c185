// A job file downloaded into the controller's store over the link, from the checks before it to
// the new file's table entry, and a stored file exported back into a drawing.
#pragma once

#include "device_link.h"
#include "block_transfer.h"
#include "drawing.h"
#include "generate_job.h"
#include "read_result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx {

// Texts of the download that the caller shows to the operator.
inline constexpr const char* NothingToOutputText = "图形无效";
inline constexpr const char* NoRoomText = "存储器空间不足！";
inline constexpr const char* NameTakenTitle = "重命名文件是出错";
inline constexpr const char* LinkFailedText = "通讯失败！请检查通讯线是否正确连接";
inline constexpr const char* ProcessingText = "正在处理数据……………";
inline constexpr const char* GenerateFailedText = "生成加工数据时出错，没有下载任何数据";
inline constexpr const char* JobProblemsText = "生成加工数据时发现以下问题：";
inline constexpr const char* GoOnQuestionText = "是否继续下载？";
inline constexpr const char* VerifyMismatchText = "回读校验失败：控制器中保存的文件与下载的数据不一致";
inline constexpr const char* VerifyUnreadText = "回读校验失败：无法从控制器读回新文件";
inline constexpr const char* DeleteFileQuestionText = "是否删除该文件？";

// The job module's download link over the device link: each packet is one Exchange with an
// answer, and the status is DevStatus as the answer routing left it.
class LinkDownload : public TransferLink {
public:
    explicit LinkDownload(DeviceLink& link) : link_(link) {}
    PacketOutcome Send(std::span<const uint8_t> packet) override;
    bool Busy() const override { return link_.Talking || link_.AwaitAnswer; }
    void ProcessEvents() override { link_.Pump().ProcessEvents(0); }

private:
    DeviceLink& link_;
};

// Told how the transfer goes; every method has a harmless default.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    // The transfer begins: "正在传送数据……(共…KB)" and the bar's maximum (blocks + 1), value 0.
    virtual void Begin(const std::string& statusLine, int32_t maximum)
    {
        (void)statusLine;
        (void)maximum;
    }
    // The bar's value: one per block attempt, back by one for a block sent again.
    virtual void Advance(int32_t value) { (void)value; }
    // Asked after each block attempt (and during generation): the operator pressed "取消".
    virtual bool CancelRequested() { return false; }
};

// Told how the whole output goes, from the generation to the read-back check.
class OutputProgress : public DownloadProgress {
public:
    // Generation begins: ProcessingText and the bar's maximum (shapes + bitmaps + engraving objects).
    virtual void Generating(const std::string& statusLine, int32_t maximum)
    {
        (void)statusLine;
        (void)maximum;
    }
    // The bar during generation, once per shape or object; window events may run here.
    virtual void Generated(int32_t value) { (void)value; }
    // The job file is complete and nothing is sent yet (its run time can be estimated).
    virtual void JobReady(std::span<const uint8_t> jobFile) { (void)jobFile; }
    // A yes/no question; true goes on.
    virtual bool Ask(const std::string& text, bool defaultYes)
    {
        (void)text;
        return defaultYes;
    }
};

// What the job is stored as. An empty name takes the default ("001", "002", …) against the table.
struct JobRequest {
    std::string name; // as typed (UTF-8); sent one byte per character, at most 16
    DownloadProps props;
};

enum class JobSendEnd {
    Done,           // stored; the table holds the new file, which is the current file
    NotReady,       // the checks before a download refused (they told the operator themselves)
    NothingToOutput, // the job source had nothing: NothingToOutputText
    NameTaken,      // a stored file has that name: message and NameTakenTitle, nothing sent
    NoRoom,         // more blocks than the store has free: NoRoomText, nothing sent
    HeaderRefused,  // the header was not taken: the download error with its number
    StoreFull,      // status "1": StoreFullText
    StoreInvalid,   // status "/": the table was read again, which offers formatting
    Failed,         // another status: "下载数据出错，请重试错误号：" n; a lost controller: LinkFailedText
    Cancelled,      // FF 16 00 was sent after the block in progress, or nothing was sent at all
    GenerateFailed, // the generator stopped on an error: GenerateFailedText, nothing sent
    VerifyFailed,   // stored, but the file read back differs (or could not be read)
};

struct JobSendResult {
    JobSendEnd end = JobSendEnd::Failed;
    std::string message; // the text for the operator; empty when there is none to show
    std::string title;   // the message box title, when it has one
    std::string name;    // the name the job was sent under
    PacketOutcome last;  // result and status of the exchange that ended the transfer
    size_t blocks = 0;   // 508-byte blocks of the job file
    uint8_t fileNo = 0;  // the new file's number when Done
    bool deleted = false; // VerifyFailed: the operator had the file deleted
};

// The output dialog stays open (its settings kept, "确定" usable again) after these ends: the
// checks or the name refused, the header was not taken, or the controller was lost.
bool OutputDialogStaysOpen(const JobSendResult& r);

// The drawing has something a job can be made of: polylines, engraving objects or bitmaps.
bool HasOutput(const Drawing& d);

// "指定的文件名" … "已存在。请指定另一文件名。" when a stored file has the typed name, else nullopt.
std::optional<std::string> NameTakenMessage(const DeviceLink& link, const std::string& typed);

// Downloads a finished job file (signature and motion data) under request: the name check, the
// room check, the header, the blocks with their resend on status "2", the end mark whose answer
// adds the new file to the table (read again when that answer did not arrive), or cancel.
// Status polling is off meanwhile and comes back as it was.
JobSendResult DownloadJob(DeviceLink& link, std::span<const uint8_t> jobFile, const JobRequest& request,
                          DownloadProgress* progress = nullptr);

// Makes the job file once the checks have passed (so that it sees the system parameters they
// read from the controller); nullopt or empty when there is nothing to output.
using JobSource = std::function<std::optional<std::vector<uint8_t>>(const DeviceLink&)>;

// The new file read back right after its download and compared byte for byte with the job file
// (the store keeps whole blocks: what follows the job must be zeros).
enum class ReadBack { Same, Different, Unread };
ReadBack VerifyStoredJob(DeviceLink& link, std::span<const uint8_t> jobFile, uint8_t fileNo);

// What "确定" of the output dialog sends.
struct OutputJob {
    JobRequest request; // name as typed, header values
    JobOptions options; // filter and start corner; the speed factor is the link's
    bool verify = true; // read the new file back and compare it
};

// "确定" of the output dialog: the checks before a download (again: the table or the machine may
// have changed since the dialog opened), the name against the table as read now, the job made in
// memory (cancel stops it and nothing is sent; an error stops with GenerateFailedText), the
// generator's problems put to the operator, the download, then the read-back check whose failure
// offers to delete the file. Status polling is off throughout and comes back as it was.
JobSendResult RunJobOutput(DeviceLink& link, Drawing& d, dqkLaser& lib, const OutputJob& job, OutputProgress& progress);

// The job file: a fresh signature (filler nibbles seeded from the clock) and the motion data.
std::vector<uint8_t> JobFileBytes(std::span<const uint8_t> stream);

// The whole download: the checks before a download, the default name when none is given, the
// name check, the job from source, then DownloadJob.
JobSendResult SendJob(DeviceLink& link, const JobRequest& request, const JobSource& source,
                      DownloadProgress* progress = nullptr);

// Exports the current file and reads it into d as a new drawing: the polylines are normalised
// and enter their layers, the layer order is rebuilt and the extents computed. CannotOpen when
// nothing was exported (no current file, or the exchange failed); NotThisFormat, with an empty
// drawing, when the file does not carry our signature.
ReadResult ExportToDrawing(DeviceLink& link, Drawing& d);

// The drawing step of ExportToDrawing for job bytes already at hand.
ReadResult JobToDrawing(std::span<const std::byte> job, Drawing& d, const MachineSettings& m);

} // namespace qx
