// The serial port over a POSIX terminal device, for qxlaser-cli (no Qt): termios line settings,
// modem lines by ioctl, and a pump that watches the lines and the input while it waits.
#pragma once

#include "event_pump.h"
#include "port_table.h"
#include "serial_port.h"

#include <chrono>

namespace qx {

class PosixSerialPort : public SerialPort {
public:
    explicit PosixSerialPort(const PortTable& table) : table_(table) {}
    ~PosixSerialPort() override { Close(); }

    PortOpenResult Open(int portNo) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    int PortNo() const override { return portNo_; }
    void SetRts(bool raised) override;
    bool Cts() override;
    bool Dsr() override;
    bool Write(std::span<const uint8_t> bytes) override;
    size_t BytesToWrite() override;
    size_t BytesAvailable() override;
    std::vector<uint8_t> ReadAll() override;
    void SetReceiveThreshold(size_t bytes) override { threshold_ = bytes; }

    // Waits up to maxWaitMs (in slices of at most 1 ms, so line changes are seen promptly) and
    // reports line changes and received data.
    void Poll(int64_t maxWaitMs);

private:
    int Lines();

    const PortTable& table_;
    int fd_ = -1;
    int portNo_ = 0;
    size_t threshold_ = 0;
};

class SteadyClock : public Clock {
public:
    int64_t NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class PosixPump : public EventPump {
public:
    explicit PosixPump(PosixSerialPort& port) : port_(port) {}
    void ProcessEvents(int64_t maxWaitMs) override { port_.Poll(maxWaitMs); }

private:
    PosixSerialPort& port_;
};

} // namespace qx
