// The block transfer state machine.
#include "block_transfer.h"

namespace qx {

// The header is copied, but file_ is only a view, so the file's bytes must outlive this object.
BlockTransfer::BlockTransfer(const std::array<uint8_t, DownloadHeaderBytes>& header, std::span<const uint8_t> file)
    : header_(header), file_(file), blocks_(JobBlockCount(file.size()))
{
}

std::vector<uint8_t> BlockTransfer::Packet() const
{
    switch (state_) {
    case State::Header: return {header_.begin(), header_.end()};
    case State::Block: {
        const auto b = JobBlock(file_, block_);
        return {b.begin(), b.end()};
    }
    // Both marks send the same bytes. They stay separate states because Answer moves on to the
    // next block only after Continue.
    case State::ResendMark:
    case State::Continue: return {ctl::Lead, ctl::cmd::DownloadMore, ctl::EndMark};
    case State::CancelMark: return {ctl::Lead, ctl::cmd::CancelDownload, ctl::EndMark};
    case State::EndMark: return {ctl::Lead, ctl::cmd::DownloadEnd, ctl::EndMark};
    case State::WaitIdle:
    case State::Finished: break;
    }
    return {};
}

void BlockTransfer::Answer(const PacketOutcome& outcome, bool cancelRequested)
{
    switch (state_) {
    case State::Header:
        last_ = outcome;
        if (outcome.result != 0 || outcome.status != 0) Finish(TransferEnd::HeaderRefused);
        else state_ = State::Block;
        break;
    case State::Block:
        // The outcome is stored for the header and the blocks only, so the answer to a mark never
        // replaces the one OperatorMessage reports.
        last_ = outcome;
        ++progress_;
        if (outcome.result != 0) {
            Finish(TransferEnd::Failed);
        } else if (outcome.status == 0) {
            resends_ = 0;
            // A cancel wins over both Continue and EndMark, so even an accepted last block ends in
            // the cancel mark. Without a cancel, a file of 3 blocks continues after indexes 0 and
            // 1 and ends after index 2.
            if (cancelRequested) state_ = State::WaitIdle;
            else state_ = block_ + 1 < blocks_ ? State::Continue : State::EndMark;
        } else if (outcome.status == ctl::status::BlockAgain) {
            // Takes back the step counted above, so a refused attempt leaves the progress where it
            // was.
            --progress_;
            if (cancelRequested) state_ = State::WaitIdle;
            else if (++resends_ > MaxResends) Finish(TransferEnd::Failed);
            else state_ = State::ResendMark;
        } else if (outcome.status == ctl::status::StoreFull) {
            Finish(TransferEnd::StoreFull);
        } else if (outcome.status == ctl::status::StoreInvalid) {
            Finish(TransferEnd::StoreInvalid);
        } else {
            Finish(TransferEnd::Failed);
        }
        break;
    case State::ResendMark: state_ = State::Block; break;
    case State::Continue:
        ++block_;
        state_ = State::Block;
        break;
    case State::CancelMark: Finish(TransferEnd::Cancelled); break;
    case State::EndMark: Finish(TransferEnd::Done); break;
    case State::WaitIdle:
    case State::Finished: break;
    }
}

void BlockTransfer::IdleRound(bool linkBusy)
{
    if (state_ != State::WaitIdle) return;
    ++idleRounds_;
    // Busy rounds count towards the minimum too, so a link that falls idle after the 51st round
    // gets the cancel mark in that same round.
    if (idleRounds_ >= MinIdleRounds && !linkBusy) state_ = State::CancelMark;
}

std::string BlockTransfer::OperatorMessage() const
{
    switch (end_) {
    case TransferEnd::StoreFull: return StoreFullText;
    case TransferEnd::HeaderRefused:
    case TransferEnd::Failed:
        // A failed exchange has no status of its own: its result is the number that says why.
        return std::string(DownloadErrorText) + ErrorNumberText +
               std::to_string(last_.result != 0 ? static_cast<int>(last_.result) : static_cast<int>(last_.status));
    default: return {};
    }
}

TransferEnd RunTransfer(BlockTransfer& sequence, TransferLink& link, const std::function<bool()>& cancelled,
                        const std::function<void(int32_t)>& progress)
{
    using State = BlockTransfer::State;
    while (sequence.CurrentState() != State::Finished) {
        if (sequence.CurrentState() == State::WaitIdle) {
            link.ProcessEvents();
            sequence.IdleRound(link.Busy());
            continue;
        }
        // Answer changes the state, so the state the packet was sent in is kept for the tests
        // after it.
        const State before = sequence.CurrentState();
        const std::vector<uint8_t> packet = sequence.Packet();
        const PacketOutcome outcome = link.Send(packet);
        // The cancel flag is read after Send returns, so a cancel raised during the exchange still
        // counts for this block. An empty function means no cancel.
        sequence.Answer(outcome, before == State::Block && cancelled && cancelled());
        if (before == State::Block && progress) progress(sequence.ProgressValue());
        if (before == State::ResendMark) link.ProcessEvents();
    }
    return sequence.End();
}

} // namespace qx
