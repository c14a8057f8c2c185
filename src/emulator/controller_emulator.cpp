// The emulated controller: link handshake, packet framing, command handling, store and motion.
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
#include "file_io.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qx {

namespace {

constexpr int64_t GraceNs = 2'000'000;     // bytes in flight after RTS falls
constexpr int64_t OfferGapNs = 1'000'000;  // CTS stays low at least this long before an offer
constexpr int64_t OfferLimitNs = 1'000'000'000;
constexpr size_t BlockBytes = 508;
constexpr size_t ChunkBytes = 128;
constexpr uint8_t StatusBlockAgain = '2';
constexpr uint8_t StatusBadPacket = 'E';
constexpr uint8_t StatusNoSpace = 'F';
constexpr const char* StoreFileName = "controller.store";
constexpr char StoreMagic[8] = {'Q', 'X', 'E', 'M', 'U', 'S', 'T', '1'};

// Length of each command packet, lead and end byte included; 0 for unknown commands.
size_t CommandLength(uint8_t cmd)
{
    switch (cmd) {
    case 0x01:
    case 0x14: return 30;
    case 0x07: return 25;
    case 0x09: return 36;
    case 0x0A:
    case 0x0F: return 5;
    case 0x0E:
    case 0x11: return 4;
    case 0x1C: return 31;
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x0D:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x19:
    case 0x1B:
    case 0x27:
    case 0x47:
    case 0x87: return 3;
    default: return 0;
    }
}

std::vector<uint8_t> Status(uint8_t s) { return {0xFF, s}; }

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void PutBE(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

int32_t BE(const uint8_t* b)
{
    return static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
}

} // namespace

std::array<uint8_t, 26> ControllerEmulator::DefaultSys()
{
    std::vector<uint8_t> v;
    PutLE(v, std::bit_cast<uint32_t>(24.0f), 4); // travel per revolution, mm
    PutLE(v, std::bit_cast<uint32_t>(0.0f), 4);  // engraving buffer
    PutLE(v, 6400, 2);
    PutLE(v, 6400, 2);
    PutLE(v, 1300, 2); // table, mm
    PutLE(v, 900, 2);
    v.resize(26, 0);
    std::array<uint8_t, 26> a{};
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

std::array<uint8_t, 33> ControllerEmulator::DefaultDev()
{
    // 266.67 steps/mm: speeds 20, 100, 200 mm/s, reset speed 100 mm/s; jog step 1 mm.
    std::vector<uint8_t> v;
    PutLE(v, 533, 2);
    PutLE(v, 2667, 2);
    PutLE(v, 5333, 2);
    v.push_back(0);                // light mode
    PutLE(v, 68267, 3);            // steps/mm × 256
    PutBE(v, 267);
    PutBE(v, 267);
    v.push_back(128);              // laser power
    PutBE(v, 0);
    PutBE(v, 0);
    PutBE(v, 0);
    PutLE(v, 2667, 2);
    std::array<uint8_t, 33> a{};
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

// ---- lines and framing -------------------------------------------------------------------

void ControllerEmulator::Attach(HostEnd* host) { host_ = host; }

void ControllerEmulator::Detach()
{
    if (rts_) OnRts(false);
    host_ = nullptr;
    if (phase_ == Phase::Offering) EndExchange();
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
    if (expectBlock_) return BlockBytes;
    if (packet_.size() < 2 || packet_[0] != 0xFF) return 0;
    return CommandLength(packet_[1]);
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
    } else if (wasBlock && p.size() >= 3 && p[0] == 0xFF && CommandLength(p[1]) == p.size() && p.back() == 0) {
        expectBlock_ = false; // a short command instead of a block: the download is left
        reply = Handle(p);
    } else if (wasBlock) {
        reply = Status(StatusBlockAgain);
    } else if (p.size() >= 2 && p[0] == 0xFF && p[1] == 0x09) {
        reply = Status('8');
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
            QueueUnsolicited({0x11, fileNo});
        }
    }
}

void ControllerEmulator::Leave() { QueueUnsolicited({0x1D, 0x1D, 0x1D}); }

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

// ---- commands ------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> ControllerEmulator::HandleBlock(const std::vector<uint8_t>& p)
{
    expectBlock_ = false;
    if (!dl_.active) return Status(StatusBadPacket);
    if (!storeValid_) return Status('/');
    if (files_.size() >= 240) return Status('1');
    if (faults.rejectBlocks > 0) {
        --faults.rejectBlocks;
        return Status(StatusBlockAgain);
    }
    if (UsedBlocks() + static_cast<int32_t>(dl_.data.size() / BlockBytes) + 1 > config_.capacityBlocks) return Status(StatusNoSpace);
    dl_.data.insert(dl_.data.end(), p.begin(), p.begin() + BlockBytes);
    return Status(0);
}

std::optional<std::vector<uint8_t>> ControllerEmulator::Handle(const std::vector<uint8_t>& p)
{
    if (expectBlock_ && p.size() >= BlockBytes) return HandleBlock(p);
    if (p.size() < 3 || p[0] != 0xFF) return std::nullopt; // not a command: no answer
    const uint8_t cmd = p[1];
    const size_t len = CommandLength(cmd);
    if (len == 0) return std::nullopt;
    if (p.size() < len || p[len - 1] != 0) return cmd == 0x09 ? Status('8') : Status(StatusBadPacket);

    auto current = std::find_if(files_.begin(), files_.end(), [&](const StoredFile& f) { return f.fileNo == currentNo_; });
    switch (cmd) {
    case 0x01:
        dl_ = Download{};
        dl_.active = true;
        std::copy(p.begin() + 2, p.begin() + 29, dl_.header.begin());
        expectBlock_ = true;
        return std::nullopt;
    case 0x02:
        if (dl_.active) expectBlock_ = true;
        return std::nullopt;
    case 0x03: {
        if (!storeValid_) return Status('/');
        if (!dl_.active || dl_.data.empty()) return Status(StatusBadPacket);
        StoredFile f;
        for (int no = 1; no <= 255 && f.fileNo == 0; ++no)
            if (std::none_of(files_.begin(), files_.end(), [&](const StoredFile& g) { return g.fileNo == no; }))
                f.fileNo = static_cast<uint8_t>(no);
        if (f.fileNo == 0) return Status('1');
        f.start = UsedBlocks();
        f.header = dl_.header;
        f.data = std::move(dl_.data);
        dl_ = Download{};
        files_.push_back(std::move(f));
        currentNo_ = files_.back().fileNo;
        Save();
        std::vector<uint8_t> a{0x03};
        const auto e = Entry(files_.back());
        a.insert(a.end(), e.begin(), e.end());
        return a;
    }
    case 0x04:
        if (current != files_.end()) {
            files_.erase(current);
            currentNo_ = 0;
            Compact();
            Save();
        }
        return std::nullopt;
    case 0x05: formatPending_ = true; return std::nullopt;
    case 0x06:
        if (!storeValid_) return Status('/');
        return FileTable();
    case 0x07: {
        for (const StoredFile& f : files_)
            if (f.fileNo == p[2]) return f.data;
        return std::nullopt;
    }
    case 0x08: {
        std::vector<uint8_t> a{0xB2};
        a.insert(a.end(), dev_.begin(), dev_.end());
        a[28] = config_.model == 2 ? 0x55 : 0x00;
        return a;
    }
    case 0x09: {
        const uint32_t scale = p[9] | (p[10] << 8) | (p[11] << 16);
        if (faults.rejectDevParams || scale == 0) return Status('8');
        std::copy(p.begin() + 2, p.begin() + 35, dev_.begin());
        Save();
        return Status(0);
    }
    case 0x0A:
        StopJog();
        if (p[3] == 0x22 || p[3] == 0x23) {
            jogAxis_ = p[2];
            jogDir_ = p[3] == 0x22 ? 1 : -1;
            jogStartNs_ = loop_.NowNs();
        }
        return std::nullopt;
    case 0x0D:
        if (current != files_.end() && !running_) Hold(1.0 * config_.runTimeScale);
        return std::nullopt;
    case 0x0E: laserOn_ = p[2] == 3; return std::nullopt;
    case 0x0F: {
        const int32_t step = BE(&dev_[14]);
        const int32_t d = p[3] == 0x20 ? step : (p[3] == 0x21 ? -step : 0);
        if (p[2] == 1) headX_ += d;
        if (p[2] == 2) headY_ += d;
        return std::nullopt;
    }
    case 0x11:
        for (const StoredFile& f : files_) {
            if (f.fileNo == p[2]) {
                currentNo_ = p[2];
                Save();
                return Status(0);
            }
        }
        return Status(StatusBadPacket);
    case 0x14:
        if (current == files_.end()) return Status(StatusBadPacket);
        std::copy(p.begin() + 2, p.begin() + 29, current->header.begin());
        Save();
        return Status(0);
    case 0x15: {
        SettleJog();
        std::vector<uint8_t> a{0x15};
        PutBE(a, headX_);
        PutBE(a, headY_);
        return a;
    }
    case 0x16:
        dl_ = Download{};
        expectBlock_ = false;
        return std::nullopt;
    case 0x17:
        StopJog();
        headX_ = BE(&dev_[19]);
        headY_ = BE(&dev_[23]);
        return std::nullopt;
    case 0x19: {
        std::vector<uint8_t> a{0x19};
        std::string name = config_.name;
        name.resize(16, ' ');
        a.insert(a.end(), name.begin(), name.end());
        a.push_back(config_.model);
        if (faults.identifyBytes > 0) a.resize(static_cast<size_t>(faults.identifyBytes), 0x20);
        return a;
    }
    case 0x1B: {
        std::vector<uint8_t> a{0x1B, 0x55};
        a.insert(a.end(), sys_.begin(), sys_.end());
        a.push_back(0xAA);
        a.push_back(0x00);
        return a;
    }
    case 0x1C:
        if (p[2] != 0x55 || p[29] != 0xAA) return Status(StatusBadPacket);
        std::copy(p.begin() + 3, p.begin() + 29, sys_.begin());
        Save();
        return Status(0);
    case 0x27:
        if (running_) {
            loop_.Cancel(runTimer_);
            FinishJob();
        }
        return std::nullopt;
    case 0x47:
        if (running_ && !paused_) {
            paused_ = true;
            runRemainingNs_ -= loop_.NowNs() - runStartedNs_;
            loop_.Cancel(runTimer_);
        }
        return std::nullopt;
    case 0x87:
        if (running_ && paused_) {
            paused_ = false;
            runStartedNs_ = loop_.NowNs();
            if (config_.runTimeScale > 0)
                runTimer_ = loop_.After(std::max<int64_t>(runRemainingNs_, 0), [this] { FinishJob(); });
        } else if (!running_ && current != files_.end()) {
            StartJob();
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

// ---- format and motion ---------------------------------------------------------------------

void ControllerEmulator::StartFormat()
{
    // Holds CTS, announces the capacity, marks each formatted block with a DSR change.
    const auto cap = static_cast<uint32_t>(config_.capacityBlocks);
    std::vector<uint8_t> message{0x05};
    PutLE(message, cap, 3);
    Transmit(std::move(message), true, [] {}); // answer faults apply: tests drop it
    const int64_t blockNs = 1'000'000'000 / config_.formatBlocksPerSecond;
    auto step = std::make_shared<std::function<void(int32_t)>>();
    *step = [this, blockNs, step](int32_t left) {
        if (left > 0) {
            SetDsr(!dsr_);
            loop_.After(blockNs, [step, left] { (*step)(left - 1); });
            return;
        }
        files_.clear();
        currentNo_ = 0;
        storeValid_ = true;
        dl_ = Download{};
        expectBlock_ = false;
        Save();
        SetDsr(running_ || holding_);
        EndExchange();
        *step = nullptr; // break the self-reference
    };
    loop_.After(blockNs, [step, cap] { (*step)(static_cast<int32_t>(cap)); });
}

void ControllerEmulator::StartJob()
{
    const auto current = std::find_if(files_.begin(), files_.end(), [&](const StoredFile& f) { return f.fileNo == currentNo_; });
    if (current == files_.end()) return;
    const double seconds = std::max(0.05, EstimateRunSeconds(current->data) * config_.runTimeScale);
    running_ = true;
    paused_ = false;
    runRemainingNs_ = static_cast<int64_t>(seconds * 1e9);
    runStartedNs_ = loop_.NowNs();
    if (config_.runTimeScale > 0) runTimer_ = loop_.After(runRemainingNs_, [this] { FinishJob(); });
    SetDsr(true);
}

void ControllerEmulator::FinishJob()
{
    running_ = false;
    paused_ = false;
    SetDsr(holding_);
}

void ControllerEmulator::Hold(double seconds)
{
    holding_ = true;
    SetDsr(true);
    loop_.After(static_cast<int64_t>(seconds * 1e9), [this] {
        holding_ = false;
        if (!running_) SetDsr(false);
    });
}

void ControllerEmulator::SettleJog()
{
    if (jogAxis_ == 0) return;
    // Top speed of manual moves: wire units of 10 steps/s.
    const double stepsPerS = (dev_[4] | (dev_[5] << 8)) * 10.0 * (config_.model == 2 ? 1.5 : 1.0);
    const double seconds = static_cast<double>(loop_.NowNs() - jogStartNs_) / 1e9;
    const auto d = static_cast<int32_t>(std::nearbyint(stepsPerS * seconds)) * jogDir_;
    if (jogAxis_ == 1) headX_ += d;
    if (jogAxis_ == 2) headY_ += d;
    jogStartNs_ = loop_.NowNs();
}

void ControllerEmulator::StopJog()
{
    SettleJog();
    jogAxis_ = 0;
    jogDir_ = 0;
}

double ControllerEmulator::EstimateRunSeconds(std::span<const uint8_t> job)
{
    // Walks the motion stream after the 32-byte signature, timing every move at the speed in
    // force: cut moves at the top speed (units of 10 steps/s), travel and sweeps at the timer
    // rates of the idle header and the engraving blocks. Unknown bytes end the walk.
    size_t i = job.size() >= 32 ? 32 : job.size();
    auto byte = [&](uint8_t& b) {
        if (i >= job.size()) return false;
        b = job[i++];
        return true;
    };
    auto w16 = [&](uint32_t& v) {
        uint8_t lo = 0, hi = 0;
        if (!byte(lo) || !byte(hi)) return false;
        v = lo | (hi << 8);
        return true;
    };
    auto u32 = [&](uint32_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!w16(lo) || !w16(hi)) return false;
        v = lo | (hi << 16);
        return true;
    };
    auto compact = [&](int32_t& v) {
        uint8_t h = 0;
        if (!byte(h)) return false;
        uint32_t u = (h & 4) ? 0xFFFFFFFFu : 0u;
        for (int k = 0; k < (h & 3); ++k) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            u = (u & ~(0xFFu << (8 * k))) | (uint32_t{b} << (8 * k));
        }
        v = static_cast<int32_t>(u);
        return true;
    };
    auto delta = [&](double& steps) {
        uint8_t h = 0;
        if (!byte(h)) return false;
        int32_t d[2] = {0, 0};
        for (int axis = 0; axis < 2; ++axis) {
            const int n = axis == 0 ? (h & 3) : ((h >> 4) & 3);
            const bool neg = axis == 0 ? (h & 4) : (h & 64);
            uint32_t u = neg ? 0xFFFFFFFFu : 0u;
            for (int k = 0; k < n; ++k) {
                uint8_t b = 0;
                if (!byte(b)) return false;
                u = (u & ~(0xFFu << (8 * k))) | (uint32_t{b} << (8 * k));
            }
            d[axis] = static_cast<int32_t>(u);
        }
        steps = std::max(std::fabs(static_cast<double>(d[0])), std::fabs(static_cast<double>(d[1])));
        return true;
    };
    double cutRate = 1000, travelRate = 4000, sweepRate = 4000; // steps/s
    double seconds = 0;
    uint8_t op = 0;
    while (byte(op)) {
        uint32_t a = 0, b = 0, t = 0;
        int32_t c = 0;
        double steps = 0;
        bool ok = true;
        switch (op) {
        case 0x87: {
            uint32_t t2 = 0, p = 0, q = 0, r = 0;
            ok = w16(a) && w16(b) && u32(t) && u32(t2) && w16(p) && w16(q) && w16(r);
            if (ok && t > 0 && r > 0) travelRate = r * 8e6 / t;
            break;
        }
        case 0x27: return seconds;
        case 0x47:
        case 0x03:
        case 0x83:
        case 0x0A: break;
        case 0x46:
        case 0x66: ok = w16(a); break;
        case 0x04:
        case 0x02: ok = w16(a); break;
        case 0x05:
            ok = w16(a);
            if (ok && a > 0) cutRate = a * 10.0;
            break;
        case 0x86:
            ok = byte(op);
            seconds += 0.001 * op;
            break;
        case 0x17:
        case 0x09:
            ok = delta(steps);
            seconds += steps / travelRate;
            break;
        case 0x19:
        case 0x29:
            ok = delta(steps);
            seconds += steps / cutRate;
            break;
        case 0x8A: {
            uint32_t idle = 0, start = 0, acc = 0, top = 0;
            ok = compact(c) && w16(idle) && w16(start) && w16(acc) && w16(top);
            if (ok && c > 0 && top > 0) sweepRate = top * 8e6 / c;
            break;
        }
        case 0x20:
        case 0x21:
            ok = compact(c);
            seconds += std::fabs(static_cast<double>(c)) / sweepRate;
            break;
        case 0x8B:
        case 0x0B:
        case 0x8C:
        case 0x0C: ok = compact(c); break;
        default: return seconds;
        }
        if (!ok) break;
    }
    return seconds;
}

// ---- store ---------------------------------------------------------------------------------

uint8_t ControllerEmulator::AddFile(const std::string& name, std::vector<uint8_t> data)
{
    StoredFile f;
    for (int no = 1; no <= 255 && f.fileNo == 0; ++no)
        if (std::none_of(files_.begin(), files_.end(), [&](const StoredFile& g) { return g.fileNo == no; }))
            f.fileNo = static_cast<uint8_t>(no);
    if (f.fileNo == 0) return 0;
    for (size_t k = 0; k < 16 && k < name.size(); ++k) f.header[k] = static_cast<uint8_t>(name[k]);
    f.header[16] = f.header[17] = f.header[18] = 1;
    if (data.empty()) data.resize(1, 0);
    data.resize((data.size() + BlockBytes - 1) / BlockBytes * BlockBytes, 0);
    f.data = std::move(data);
    f.start = UsedBlocks();
    files_.push_back(std::move(f));
    Save();
    return files_.back().fileNo;
}

int32_t ControllerEmulator::UsedBlocks() const
{
    int32_t used = 0;
    for (const StoredFile& f : files_) used += f.Blocks();
    return used;
}

void ControllerEmulator::Compact()
{
    int32_t start = 0;
    for (StoredFile& f : files_) {
        f.start = start;
        start += f.Blocks();
    }
}

std::array<uint8_t, 33> ControllerEmulator::Entry(const StoredFile& f) const
{
    std::array<uint8_t, 33> e{};
    e[0] = f.fileNo;
    e[1] = static_cast<uint8_t>(f.start & 0xFF);
    e[2] = static_cast<uint8_t>((f.start >> 8) & 0xFF);
    e[3] = static_cast<uint8_t>((f.start >> 16) & 0xFF);
    e[4] = static_cast<uint8_t>(f.Blocks() & 0xFF);
    e[5] = static_cast<uint8_t>((f.Blocks() >> 8) & 0xFF);
    std::copy(f.header.begin(), f.header.end(), e.begin() + 6);
    return e;
}

std::vector<uint8_t> ControllerEmulator::FileTable() const
{
    std::vector<uint8_t> a{0x06, config_.model};
    PutLE(a, static_cast<uint32_t>(config_.capacityBlocks), 3);
    a.insert(a.end(), 9, 0); // reserved
    a.push_back(currentNo_);
    for (const StoredFile& f : files_) {
        const auto e = Entry(f);
        a.insert(a.end(), e.begin(), e.end());
    }
    return a;
}

// The store file: magic, state, the two parameter images, then each file with its data.
void ControllerEmulator::Save() const
{
    if (config_.storeDir.empty()) return;
    ByteWriter w;
    for (char c : StoreMagic) w.U8(static_cast<uint8_t>(c));
    w.U8(storeValid_ ? 1 : 0);
    w.U8(currentNo_);
    for (uint8_t b : sys_) w.U8(b);
    for (uint8_t b : dev_) w.U8(b);
    w.U32(static_cast<uint32_t>(files_.size()));
    for (const StoredFile& f : files_) {
        w.U8(f.fileNo);
        for (uint8_t b : f.header) w.U8(b);
        w.U32(static_cast<uint32_t>(f.data.size()));
        for (uint8_t b : f.data) w.U8(b);
    }
    std::error_code ec;
    std::filesystem::create_directories(config_.storeDir, ec);
    WriteFileAtomically(config_.storeDir / StoreFileName, w.Bytes());
}

void ControllerEmulator::Load()
{
    if (config_.storeDir.empty()) return;
    const auto bytes = ReadWholeFile(config_.storeDir / StoreFileName);
    if (!bytes) return;
    ByteReader in(*bytes);
    for (char c : StoreMagic) {
        uint8_t b = 0;
        if (!in.U8(b) || b != static_cast<uint8_t>(c)) return;
    }
    uint8_t valid = 0, current = 0;
    std::array<uint8_t, 26> sys{};
    std::array<uint8_t, 33> dev{};
    uint32_t count = 0;
    bool ok = in.U8(valid) && in.U8(current);
    for (uint8_t& b : sys) ok = ok && in.U8(b);
    for (uint8_t& b : dev) ok = ok && in.U8(b);
    ok = ok && in.U32(count) && count <= 255;
    std::vector<StoredFile> files;
    for (uint32_t k = 0; ok && k < count; ++k) {
        StoredFile f;
        uint32_t size = 0;
        ok = in.U8(f.fileNo);
        for (uint8_t& b : f.header) ok = ok && in.U8(b);
        ok = ok && in.U32(size) && size <= in.Remaining() && size % BlockBytes == 0;
        for (uint32_t i = 0; ok && i < size; ++i) {
            uint8_t b = 0;
            ok = in.U8(b);
            f.data.push_back(b);
        }
        files.push_back(std::move(f));
    }
    if (!ok) {
        storeValid_ = false; // a damaged store must be formatted, as on the machine
        return;
    }
    storeValid_ = valid != 0;
    currentNo_ = current;
    sys_ = sys;
    dev_ = dev;
    files_ = std::move(files);
    Compact();
}

} // namespace qx
