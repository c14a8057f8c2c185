// Our stand-in for the laser controller: it speaks the serial protocol through the modem-line
// handshake with byte timing on a SimLoop clock, keeps a file store (optionally persisted in a
// folder), holds its parameters, "runs" jobs with DSR held, and can be told to misbehave.
#pragma once

#include "controller_codes.h"
#include "emulator_store.h"
#include "run_estimate.h"
#include "sim_loop.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx {

// What the controller sees of the host end of the cable.
class HostEnd {
public:
    virtual ~HostEnd() = default;
    virtual void LinesChanged(bool cts, bool dsr) = 0; // which lines changed
    virtual void BytesArrived(std::span<const uint8_t> bytes) = 0;
};

struct EmulatorConfig {
    std::string name = "QX-EMULATOR";     // identify answer, padded to 16
    uint8_t model = 3;                    // 3: speed factor 1; 2: speed factor 1.5
    int32_t capacityBlocks = 16384;       // 512-byte blocks (8 MB)
    int32_t baud = 115200;                // 10 bits per byte on the wire
    int64_t rtsResponseNs = 0;            // RTS raised → CTS raised
    int64_t commandLatencyNs = 0;         // packet complete → answer begins
    int64_t formatBlocksPerSecond = 20000;
    double runTimeScale = 1.0;            // job run time multiplier; 0: a job runs until stopped
    std::filesystem::path storeDir;       // empty: the store lives in memory only
};

// Ways to misbehave, for tests.
struct EmulatorFaults {
    bool noAnswer = false; // ignores RTS: CTS never rises
    bool ctsStuck = false; // CTS held raised
    int rejectBlocks = 0;  // the next n data blocks get status "2"
    // The next file stored gets the byte at this offset of its data inverted (a memory fault the
    // download cannot see); negative: none.
    int64_t corruptStoredByte = -1;
    bool rejectDevParams = false; // device parameter writes get status "8"
    int identifyBytes = 0; // identify answer length when not 0 (18 is right)
    enum class Answer { Garbage, CutShort, Oversized, DropMiddle };
    struct AnswerFault {
        Answer kind;
        size_t bytes;
    };
    std::deque<AnswerFault> nextAnswers; // applied to the next answers in turn
    // After this many more packets, offer this message on its own at once.
    int unsolicitedAfterPackets = -1;
    std::vector<uint8_t> unsolicited;
};

class ControllerEmulator {
public:
    ControllerEmulator(SimLoop& loop, EmulatorConfig config = {});
    ControllerEmulator(const ControllerEmulator&) = delete;
    ControllerEmulator& operator=(const ControllerEmulator&) = delete;

    // The cable: the virtual port attaches when it opens this controller's slot.
    void Attach(HostEnd* host);
    void Detach();
    void OnRts(bool raised);
    void OnBytes(std::span<const uint8_t> bytes);
    bool Cts() const { return !cableOut_ && (cts_ || faults.ctsStuck); }
    bool Dsr() const { return !cableOut_ && dsr_; }
    int64_t ByteTimeNs() const { return 10'000'000'000LL / config_.baud; }

    // The front panel and the power switch.
    void PanelSelect(uint8_t fileNo); // sends 0x11 on its own
    void Leave();                     // sends 1D 1D 1D
    void QueueUnsolicited(std::vector<uint8_t> message);
    void InvalidateStore();           // the store needs formatting (status "/")
    // The cable pulled out (true) and plugged back in (false): while it is out the host's lines
    // and bytes do not reach us and ours do not reach it; a packet cut off is dropped.
    void PullCable(bool out);

    // State for tests and the CLI.
    EmulatorFaults faults;
    std::vector<std::vector<uint8_t>> packets; // every packet taken, in order
    const std::vector<StoredFile>& Files() const { return files_; }
    uint8_t CurrentNo() const { return currentNo_; }
    bool Running() const { return running_; }
    bool Paused() const { return paused_; }
    bool LaserOn() const { return laserOn_; }
    int32_t HeadX() const { return headX_; }
    int32_t HeadY() const { return headY_; }
    void SetHead(int32_t x, int32_t y);
    std::array<uint8_t, SysImageBytes>& SysParams() { return sys_; }
    std::array<uint8_t, DevImageBytes>& DevParams() { return dev_; }
    const EmulatorConfig& Config() const { return config_; }
    // Adds a file as if downloaded (for tests that need a full store).
    uint8_t AddFile(const std::string& name, std::vector<uint8_t> data);

private:
    enum class Phase { Idle, Receiving, Working, Offering, Unsolicited };
    struct Download {
        bool active = false;
        std::array<uint8_t, StoredHeaderBytes> header{};
        std::vector<uint8_t> data;
    };
    using Reply = std::optional<std::vector<uint8_t>>; // nothing: the command has no answer

    void SetCts(bool raised);
    void SetDsr(bool raised);
    size_t ExpectedLength() const;
    void Process(bool complete);
    // Command handling (emulator_commands.cpp): Handle checks a packet's length and end mark and
    // hands it to its command group.
    Reply Handle(const std::vector<uint8_t>& p);
    Reply HandleBlock(const std::vector<uint8_t>& p);
    Reply HandleDownload(const std::vector<uint8_t>& p);
    Reply HandleStore(const std::vector<uint8_t>& p);
    Reply HandleParams(const std::vector<uint8_t>& p);
    Reply HandleMotion(const std::vector<uint8_t>& p);
    std::vector<StoredFile>::iterator CurrentFile();
    uint8_t FreeFileNo() const; // 0 when every number is taken
    void Transmit(std::vector<uint8_t> bytes, bool isAnswer, std::function<void()> done);
    void EndExchange();
    void TryOffer();
    void StartFormat();
    void StartJob();
    void FinishJob();
    void Hold(double seconds); // DSR held for a motion (frame)
    void StopJog();
    void SettleJog(); // adds the jog distance so far to the head position
    std::vector<uint8_t> FileTable() const;
    std::array<uint8_t, ctl::answer::NewFileBytes - 1> Entry(const StoredFile& f) const;
    int32_t UsedBlocks() const;
    void Compact();
    void Load();
    void Save() const;
    static std::array<uint8_t, SysImageBytes> DefaultSys();
    static std::array<uint8_t, DevImageBytes> DefaultDev();

    SimLoop& loop_;
    EmulatorConfig config_;
    HostEnd* host_ = nullptr;
    HostEnd* unplugged_ = nullptr; // the host end while the cable is out
    bool cableOut_ = false;
    Phase phase_ = Phase::Idle;
    bool rts_ = false;
    bool cts_ = false;
    bool dsr_ = false;
    bool expectBlock_ = false;
    bool formatPending_ = false;
    uint64_t exchangeId_ = 0;
    int64_t txBusyUntil_ = 0;
    std::vector<uint8_t> packet_;
    std::deque<std::vector<uint8_t>> unsolicitedQueue_;
    Download dl_;
    bool storeValid_ = true;
    uint8_t currentNo_ = 0;
    std::vector<StoredFile> files_;
    std::array<uint8_t, SysImageBytes> sys_;
    std::array<uint8_t, DevImageBytes> dev_;
    // Motion.
    bool running_ = false;
    bool paused_ = false;
    int64_t runRemainingNs_ = 0;
    int64_t runStartedNs_ = 0;
    uint64_t runTimer_ = 0;
    bool holding_ = false;
    bool laserOn_ = false;
    int32_t headX_ = 0;
    int32_t headY_ = 0;
    int jogAxis_ = 0; // 0 none
    int jogDir_ = 0;
    int64_t jogStartNs_ = 0;
    uint32_t garbageSeed_ = 12345;
};

} // namespace qx
