// One serial port over several: each of the 16 slots is served by the port routed to it (the
// hardware port, or the virtual port cabled to the emulator), so the link sees a single port.
#pragma once

#include "serial_port.h"

#include <array>

namespace qx {

class PortSwitch : public SerialPort {
public:
    PortSwitch() = default;
    PortSwitch(const PortSwitch&) = delete;
    PortSwitch& operator=(const PortSwitch&) = delete;

    // Slots without a route of their own go to fallback; null means they do not exist.
    void SetFallback(SerialPort* port);
    void Route(int portNo, SerialPort* port);
    SerialPort* RouteOf(int portNo) const;

    PortOpenResult Open(int portNo) override;
    void Close() override;
    bool IsOpen() const override { return open_ != nullptr && open_->IsOpen(); }
    int PortNo() const override { return IsOpen() ? open_->PortNo() : 0; }
    void SetRts(bool raised) override;
    bool Cts() override;
    bool Dsr() override;
    bool Write(std::span<const uint8_t> bytes) override;
    size_t BytesToWrite() override;
    size_t BytesAvailable() override;
    std::vector<uint8_t> ReadAll() override;
    void SetReceiveThreshold(size_t bytes) override;

private:
    void Listen(SerialPort* port);

    SerialPort* fallback_ = nullptr;
    std::array<SerialPort*, PortSlotCount + 1> routes_{};
    SerialPort* open_ = nullptr; // the port that holds the open slot
    size_t threshold_ = 0;
};

} // namespace qx
