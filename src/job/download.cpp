// The download state machine.
#include "download.h"

namespace qx {

DownloadSequence::DownloadSequence(const std::array<uint8_t, DownloadHeaderBytes>& header, std::span<const uint8_t> file)
    : header_(header), file_(file), blocks_(JobBlockCount(file.size()))
{
}

// Building the packet changes nothing, so a block sent again is cut from the file afresh with the
// same block_.
std::vector<uint8_t> DownloadSequence::Packet() const
{
    switch (state_) {
    case State::Header: return {header_.begin(), header_.end()};
    case State::Block: {
        const auto b = JobBlock(file_, block_);
        return {b.begin(), b.end()};
    }
    case State::ResendMark:
    case State::Continue: return {0xFF, 0x02, 0x00};
    case State::CancelMark: return {0xFF, 0x16, 0x00};
    case State::EndMark: return {0xFF, 0x03, 0x00};
    case State::WaitIdle:
    case State::Finished: break;
    }
    return {};
}

void DownloadSequence::Answer(const PacketOutcome& outcome, bool cancelRequested)
{
    switch (state_) {
    case State::Header:
        last_ = outcome;
        // The header passes only when the exchange worked and the status is 0; either number alone
        // being non-zero ends the download before any block is sent.
        if (outcome.result != 0 || outcome.status != 0) Finish(DownloadEnd::HeaderRefused);
        else state_ = State::Block;
        break;
    case State::Block:
        last_ = outcome;
        ++progress_;
        // The link's result is tested first, because the status is used only when the exchange
        // itself succeeded.
        if (outcome.result != 0) {
            Finish(DownloadEnd::Failed);
        } else if (outcome.status == 0) {
            // The cancel flag is looked at only for an accepted block. When the controller asks
            // for the block again, the flag is read after the next attempt.
            if (cancelRequested) state_ = State::WaitIdle;
            else state_ = block_ + 1 < blocks_ ? State::Continue : State::EndMark;
        } else if (outcome.status == StatusBlockAgain) {
            // Undoes the increment above. If the second of three blocks is refused once, the
            // progress reads 1, 1, 2, 3.
            --progress_;
            state_ = State::ResendMark;
        } else if (outcome.status == StatusStoreFull) {
            Finish(DownloadEnd::StoreFull);
        } else if (outcome.status == StatusStoreInvalid) {
            Finish(DownloadEnd::StoreInvalid);
        } else {
            Finish(DownloadEnd::Failed);
        }
        break;
    case State::ResendMark: state_ = State::Block; break;
    case State::Continue:
        // This is the only place where the block index moves, after the continue mark has been
        // sent and before the next packet is built.
        ++block_;
        state_ = State::Block;
        break;
    case State::CancelMark: Finish(DownloadEnd::Cancelled); break;
    case State::EndMark: Finish(DownloadEnd::Done); break;
    case State::WaitIdle:
    case State::Finished: break;
    }
}

void DownloadSequence::IdleRound(bool linkBusy)
{
    // Calls in other states are ignored, so rounds are counted only once a cancel has been
    // accepted.
    if (state_ != State::WaitIdle) return;
    ++idleRounds_;
    if (idleRounds_ >= MinIdleRounds && !linkBusy) state_ = State::CancelMark;
}

std::string DownloadSequence::OperatorMessage() const
{
    switch (end_) {
    case DownloadEnd::StoreFull: return StoreFullText;
    case DownloadEnd::Failed: return std::string(DownloadErrorText) + ErrorNumberText + std::to_string(last_.status);
    default: return {};
    }
}

DownloadEnd RunDownload(DownloadSequence& sequence, DownloadLink& link, const std::function<bool()>& cancelled,
                        const std::function<void(int32_t)>& progress)
{
    using State = DownloadSequence::State;
    while (sequence.CurrentState() != State::Finished) {
        if (sequence.CurrentState() == State::WaitIdle) {
            // Waiting sends no packet: each pass lets events run, then counts one round with the
            // link's present state.
            link.ProcessEvents();
            sequence.IdleRound(link.Busy());
            continue;
        }
        const State before = sequence.CurrentState();
        const std::vector<uint8_t> packet = sequence.Packet();
        const PacketOutcome outcome = link.Send(packet);
        sequence.Answer(outcome, before == State::Block && cancelled && cancelled());
        // Progress is reported after Answer, so the listener gets the value with a refused block
        // already taken back.
        if (before == State::Block && progress) progress(sequence.ProgressValue());
        if (before == State::ResendMark) link.ProcessEvents();
    }
    return sequence.End();
}

} // namespace qx
