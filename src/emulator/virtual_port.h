// A serial port wired to emulated controllers: 16 slots, each absent, held by another program,
// empty, or cabled to a ControllerEmulator. Bytes take their wire time on the SimLoop clock and
// port events are posted to the loop like window events.
#pragma once

#include "controller_emulator.h"
#include "serial_port.h"
#include "sim_loop.h"

#include <array>

namespace qx {

class VirtualPort : public SerialPort, private HostEnd {
public:
    enum class Slot { Absent, InUse, Empty, Device };

    explicit VirtualPort(SimLoop& loop);
    ~VirtualPort() override;

    // Slot set-up (tests, CLI). Plugging a controller makes the slot a Device slot.
    void SetSlot(int portNo, Slot state);
    void Plug(int portNo, ControllerEmulator& controller);
    // The cable is pulled or the adapter removed: the slot disappears, an open port goes dead.
    void Unplug(int portNo);
    ControllerEmulator* DeviceAt(int portNo) const;

    PortOpenResult Open(int portNo) override;
    void Close() override;
    bool IsOpen() const override { return portNo_ != 0; }
    int PortNo() const override { return portNo_; }
    void SetRts(bool raised) override;
    bool Cts() override;
    bool Dsr() override;
    bool Write(std::span<const uint8_t> bytes) override;
    size_t BytesToWrite() override;
    size_t BytesAvailable() override { return input_.size(); }
    std::vector<uint8_t> ReadAll() override;
    void SetReceiveThreshold(size_t bytes) override { threshold_ = bytes; }

    bool Rts() const { return rts_; }

private:
    void LinesChanged(bool cts, bool dsr) override;
    void BytesArrived(std::span<const uint8_t> bytes) override;
    void PostEvent(PortEvent e);
    int64_t ByteTimeNs() const;

    SimLoop& loop_;
    std::array<Slot, PortSlotCount + 1> slots_{};
    std::array<ControllerEmulator*, PortSlotCount + 1> devices_{};
    int portNo_ = 0;
    bool gone_ = false;
    uint64_t generation_ = 0; // events of an earlier opening are dropped
    bool rts_ = false;
    int64_t txBusyUntil_ = 0;
    std::vector<uint8_t> input_;
    size_t threshold_ = 0;
    bool dataEventPending_ = false;
};

} // namespace qx
