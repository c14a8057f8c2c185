// The block transfer of a job file into the controller as a state machine: the header, the
// 508-byte blocks with their resend and continue marks, cancel and the end mark. It talks to an
// abstract link (send a packet, get the result and the status) so that the device module's job
// download (device/job_download.h), the output dialog and the tests can drive it.
#pragma once

#include "controller_codes.h"
#include "job_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qx {

// Texts the operator sees at the end of a download.
inline constexpr const char* StoreFullText =
    "文件数已超出额定范围(最多240个)！请删除部分没用的文件或执行格式化操作进行全面清除";
inline constexpr const char* DownloadErrorText = "下载数据出错，请重试";
inline constexpr const char* ErrorNumberText = "错误号：";

// What one exchange gave: the link's result code (0 = answered) and the answer's status byte.
struct PacketOutcome {
    int16_t result = 0;
    uint8_t status = 0;
};

// The link as the download needs it.
class TransferLink {
public:
    virtual ~TransferLink() = default;
    // Sends the packet and waits for the answer (the exchange with an answer).
    virtual PacketOutcome Send(std::span<const uint8_t> packet) = 0;
    // An exchange is still talking or awaiting an answer.
    virtual bool Busy() const { return false; }
    // Lets pending window events run.
    virtual void ProcessEvents() {}
};

enum class TransferEnd {
    Running,
    Done,          // every block taken and the end mark sent
    HeaderRefused, // the header was not taken: show OperatorMessage(), the dialog stays open
    StoreFull,     // status "1": show StoreFullText
    StoreInvalid,  // status "/": refresh the file table (which offers formatting)
    Failed,        // another status, a failed exchange or too many resends: show OperatorMessage()
    Cancelled,     // cancel mark sent after the block in progress
};

class BlockTransfer {
public:
    enum class State {
        Header,     // send the 30-byte header
        Block,      // send block Block()
        ResendMark, // FF 02 00 before the same block again (status "2")
        Continue,   // FF 02 00: more data follows
        WaitIdle,   // cancelled: wait until the link is idle (at least 51 rounds)
        CancelMark, // FF 16 00
        EndMark,    // FF 03 00 after the last block
        Finished,
    };

    BlockTransfer(const std::array<uint8_t, DownloadHeaderBytes>& header, std::span<const uint8_t> file);

    State CurrentState() const { return state_; }
    TransferEnd End() const { return end_; }
    // The packet to send in the current state (empty while waiting or finished).
    std::vector<uint8_t> Packet() const;
    // The outcome of sending Packet(); cancelRequested is the dialog's cancel flag.
    void Answer(const PacketOutcome& outcome, bool cancelRequested);
    // One round of waiting in WaitIdle, with whether the link is still busy.
    void IdleRound(bool linkBusy);

    size_t Block() const { return block_; }
    size_t BlockCount() const { return blocks_; }
    // Progress: one per block attempt, back by one for each block sent again; maximum blocks + 1.
    int32_t ProgressValue() const { return progress_; }
    int32_t ProgressMaximum() const { return static_cast<int32_t>(blocks_) + 1; }
    // The status and result behind a Failed or HeaderRefused end, and the message for it: the
    // download error with the exchange's own result when the exchange failed, else with the status.
    PacketOutcome LastOutcome() const { return last_; }
    std::string OperatorMessage() const;

    static constexpr int MinIdleRounds = 51;
    // A block refused this many times in a row ends the download: a controller that keeps
    // answering "2" must not hold the program forever.
    static constexpr int MaxResends = 20;

private:
    void Finish(TransferEnd e)
    {
        state_ = State::Finished;
        end_ = e;
    }

    std::array<uint8_t, DownloadHeaderBytes> header_;
    std::span<const uint8_t> file_;
    size_t blocks_;
    size_t block_ = 0;
    State state_ = State::Header;
    TransferEnd end_ = TransferEnd::Running;
    int32_t progress_ = 0;
    int idleRounds_ = 0;
    int resends_ = 0; // of the current block, in a row
    PacketOutcome last_;
};

// Drives the sequence over link to its end. cancelled is asked after each block; progress hears
// the progress value after each change.
TransferEnd RunTransfer(BlockTransfer& sequence, TransferLink& link, const std::function<bool()>& cancelled = {},
                        const std::function<void(int32_t)>& progress = {});

} // namespace qx
