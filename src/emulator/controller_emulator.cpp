// The emulated controller's link side: handshake, packet framing, answers and messages of its
// own. The commands are in emulator_commands.cpp, timed work in emulator_motion.cpp, the run-time
// estimate in run_estimate.cpp and the store file in emulator_store.cpp.
//
// Handshake as the controller sees it:
//
//   host RTS  __/‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾\________________________
//   our CTS   ___/‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾\____
//   host TX       [ packet ]
//   our TX                            [ answer ]
//
// A packet is taken when it is complete by its command's length and RTS has fallen; when RTS
// falls first, the bytes still on the wire get a short grace before the packet is judged short.
// A message of our own is offered by raising CTS while idle and sent once RTS rises.
#include "controller_emulator.h"

#include "byte_io.h"

#include <algorithm>
#include <bit>

namespace qx {

namespace {

constexpr int64_t GraceNs = 2'000'000;     // bytes in flight after RTS falls
constexpr int64_t OfferGapNs = 1'000'000;  // CTS stays low at least this long before an offer
constexpr int64_t OfferLimitNs = 1'000'000'000;
constexpr size_t ChunkBytes = 128;         // the answer reaches the host in pieces of this size

std::vector<uint8_t> Status(uint8_t s) { return {ctl::Lead, s}; }

} // namespace

std::array<uint8_t, SysImageBytes> ControllerEmulator::DefaultSys()
{
    std::vector<uint8_t> v;
    PutF32(v, 24.0f); // travel per revolution, mm
    PutF32(v, 0.0f);  // engraving buffer
    PutU16(v, 6400);  // steps per revolution, X and Y
    PutU16(v, 6400);
    PutU16(v, 1300); // table, mm
    PutU16(v, 900);
    v.resize(SysImageBytes, 0);
    std::array<uint8_t, SysImageBytes> a{};
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

std::array<uint8_t, DevImageBytes> ControllerEmulator::DefaultDev()
{
    // 266.67 steps/mm: speeds 20, 100, 200 mm/s, reset speed 100 mm/s; jog step 1 mm.
    std::vector<uint8_t> v;
    PutU16(v, 533);
    PutU16(v, 2667);
    PutU16(v, 5333);
    v.push_back(0);      // light mode
    PutU24(v, 68267);    // steps/mm × 256
    PutBE32(v, 267);
    PutBE32(v, 267);
    v.push_back(128);    // laser power
    PutBE32(v, 0);
    PutBE32(v, 0);
    PutBE32(v, 0);
    PutU16(v, 2667);
    std::array<uint8_t, DevImageBytes> a{};
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

ControllerEmulator::ControllerEmulator(SimLoop& loop, EmulatorConfig config)
    : loop_(loop), config_(std::move(config)), sys_(DefaultSys()), dev_(DefaultDev())
{
    if (config_.baud <= 0) config_.baud = 115200;
    if (config_.formatBlocksPerSecond <= 0) config_.formatBlocksPerSecond = 20000;
    Load();
}

// Lines and framing.

void ControllerEmulator::Attach(HostEnd* host)
{
    if (cableOut_) unplugged_ = host; // reaches us once the cable is back
    else host_ = host;
}

void ControllerEmulator::Detach()
{
    if (rts_) OnRts(false);
    host_ = nullptr;
    if (phase_ == Phase::Offering) EndExchange();
}

void ControllerEmulator::PullCable(bool out)
{
    if (out == cableOut_) return;
    if (out) {
        unplugged_ = host_;
        Detach(); // RTS seen falling: a packet under way is judged short and its answer lost
        cableOut_ = true;
    } else {
        cableOut_ = false;
        host_ = unplugged_;
        unplugged_ = nullptr;
    }
}

void ControllerEmulator::SetCts(bool raised)
{
    if (cts_ == raised) return;
    cts_ = raised;
    if (host_ && !faults.ctsStuck) host_->LinesChanged(true, false);
}

void ControllerEmulator::SetDsr(bool raised)
{
    if (dsr_ == raised) return;
    dsr_ = raised;
    if (host_) host_->LinesChanged(false, true);
}

size_t ControllerEmulator::ExpectedLength() const
{
    if (expectBlock_) return JobBlockBytes;
    if (packet_.size() < 2 || packet_[0] != ctl::Lead) return 0;
    return ctl::CommandLength(packet_[1]);
}

void ControllerEmulator::OnRts(bool raised)
{
    if (raised == rts_) return;
    rts_ = raised;
    if (faults.noAnswer) return;
    switch (phase_) {
    case Phase::Idle:
        if (raised && host_) {
            phase_ = Phase::Receiving;
            packet_.clear();
            const uint64_t id = exchangeId_;
            loop_.After(config_.rtsResponseNs, [this, id] {
                if (phase_ == Phase::Receiving && exchangeId_ == id) SetCts(true);
            });
        }
        break;
    case Phase::Receiving:
        if (raised) break;
        if (packet_.empty()) {
            EndExchange();
        } else if (ExpectedLength() != 0 && packet_.size() >= ExpectedLength()) {
            Process(true);
        } else {
            const uint64_t id = exchangeId_;
            loop_.After(GraceNs, [this, id] {
                if (phase_ == Phase::Receiving && exchangeId_ == id && !rts_) Process(false);
            });
        }
        break;
    case Phase::Offering:
        if (raised && !unsolicitedQueue_.empty()) {
            phase_ = Phase::Unsolicited;
            std::vector<uint8_t> message = std::move(unsolicitedQueue_.front());
            unsolicitedQueue_.pop_front();
            Transmit(std::move(message), false, [this] { EndExchange(); });
        }
        break;
    default: break;
    }
}

void ControllerEmulator::OnBytes(std::span<const uint8_t> bytes)
{
    if (phase_ != Phase::Receiving) return; // nobody asked to talk: line noise
    packet_.insert(packet_.end(), bytes.begin(), bytes.end());
    const size_t expected = ExpectedLength();
    if (expected != 0 && packet_.size() >= expected && !rts_) Process(true);
}

void ControllerEmulator::Process(bool complete)
{
    phase_ = Phase::Working;
    std::vector<uint8_t> p = std::move(packet_);
    packet_.clear();
    packets.push_back(p);
    if (faults.unsolicitedAfterPackets > 0 && --faults.unsolicitedAfterPackets == 0) QueueUnsolicited(faults.unsolicited);

    std::optional<std::vector<uint8_t>> reply;
    const bool wasBlock = expectBlock_;
    if (complete) {
        reply = Handle(p);
    } else if (wasBlock && p.size() >= 3 && p[0] == ctl::Lead && ctl::CommandLength(p[1]) == p.size() &&
               p.back() == ctl::EndMark) {
        expectBlock_ = false; // a short command instead of a block: the download is left
        reply = Handle(p);
    } else if (wasBlock) {
        reply = Status(ctl::status::BlockAgain);
    } else if (p.size() >= 2 && p[0] == ctl::Lead && p[1] == ctl::cmd::PutDevParam) {
        reply = Status(ctl::status::ParamRejected);
    }
    if (formatPending_) {
        formatPending_ = false;
        StartFormat();
        return;
    }
    loop_.After(config_.commandLatencyNs, [this, reply = std::move(reply)]() mutable {
        if (reply) Transmit(std::move(*reply), true, [this] { EndExchange(); });
        else EndExchange();
    });
}

void ControllerEmulator::Transmit(std::vector<uint8_t> bytes, bool isAnswer, std::function<void()> done)
{
    if (isAnswer && !faults.nextAnswers.empty()) {
        const EmulatorFaults::AnswerFault f = faults.nextAnswers.front();
        faults.nextAnswers.pop_front();
        switch (f.kind) {
        case EmulatorFaults::Answer::Garbage:
            bytes.assign(std::max<size_t>(f.bytes, 1), 0);
            for (uint8_t& b : bytes) {
                garbageSeed_ = garbageSeed_ * 1103515245u + 12345u;
                b = static_cast<uint8_t>(garbageSeed_ >> 16);
            }
            break;
        case EmulatorFaults::Answer::CutShort: bytes.resize(bytes.size() - std::min(f.bytes, bytes.size())); break;
        case EmulatorFaults::Answer::Oversized: bytes.insert(bytes.end(), f.bytes, 0x5A); break;
        case EmulatorFaults::Answer::DropMiddle: {
            const size_t n = std::min(f.bytes, bytes.size());
            const size_t at = (bytes.size() - n) / 2;
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        }
    }
    int64_t t = std::max(loop_.NowNs(), txBusyUntil_);
    for (size_t off = 0; off < bytes.size(); off += ChunkBytes) {
        const size_t n = std::min(ChunkBytes, bytes.size() - off);
        t += static_cast<int64_t>(n) * ByteTimeNs();
        std::vector<uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(off),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(off + n));
        loop_.At(t, [this, piece = std::move(piece)] {
            if (host_) host_->BytesArrived(piece);
        });
    }
    txBusyUntil_ = t;
    loop_.At(t, std::move(done));
}

void ControllerEmulator::EndExchange()
{
    phase_ = Phase::Idle;
    ++exchangeId_;
    SetCts(false);
    if (!unsolicitedQueue_.empty()) loop_.After(OfferGapNs, [this] { TryOffer(); });
}

void ControllerEmulator::TryOffer()
{
    if (phase_ != Phase::Idle || rts_ || !host_ || unsolicitedQueue_.empty() || faults.noAnswer) return;
    phase_ = Phase::Offering;
    SetCts(true);
    const uint64_t id = exchangeId_;
    loop_.After(OfferLimitNs, [this, id] {
        // Nobody acknowledged: give the message up.
        if (phase_ == Phase::Offering && exchangeId_ == id) {
            if (!unsolicitedQueue_.empty()) unsolicitedQueue_.pop_front();
            EndExchange();
        }
    });
}

void ControllerEmulator::QueueUnsolicited(std::vector<uint8_t> message)
{
    unsolicitedQueue_.push_back(std::move(message));
    if (phase_ == Phase::Idle) loop_.After(OfferGapNs, [this] { TryOffer(); });
}

void ControllerEmulator::PanelSelect(uint8_t fileNo)
{
    for (const StoredFile& f : files_) {
        if (f.fileNo == fileNo) {
            currentNo_ = fileNo;
            Save();
            QueueUnsolicited({ctl::cmd::SelectFile, fileNo});
        }
    }
}

void ControllerEmulator::Leave() { QueueUnsolicited({ctl::answer::Leave, ctl::answer::Leave, ctl::answer::Leave}); }

void ControllerEmulator::InvalidateStore()
{
    storeValid_ = false;
    Save();
}

void ControllerEmulator::SetHead(int32_t x, int32_t y)
{
    headX_ = x;
    headY_ = y;
}
void ControllerEmulator::Save() const { SaveStore(config_.storeDir, storeValid_, currentNo_, sys_, dev_, files_); }

void ControllerEmulator::Load()
{
    StoreImage image;
    switch (LoadStore(config_.storeDir, image)) {
    case StoreLoad::Absent: break;
    case StoreLoad::Damaged: storeValid_ = false; break; // a damaged store must be formatted, as on the machine
    case StoreLoad::Loaded:
        storeValid_ = image.valid;
        currentNo_ = image.currentNo;
        sys_ = image.sys;
        dev_ = image.dev;
        files_ = std::move(image.files);
        Compact();
        break;
    }
}

} // namespace qx
