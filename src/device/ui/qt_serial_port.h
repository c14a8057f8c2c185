// The serial port over QSerialPort for real hardware. Qt 6 has no modem-line signal, so CTS and
// DSR are polled by a 1 ms timer while the port is open; their changes and received data are
// reported from the Qt event loop.
#pragma once

#include "event_pump.h"
#include "port_table.h"
#include "serial_port.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

namespace qx {

class QtSerialPort : public QObject, public SerialPort {
public:
    // table maps slots to devices; the caller keeps it (and saves it when it changes).
    explicit QtSerialPort(const PortTable& table, QObject* parent = nullptr);

    PortOpenResult Open(int portNo) override;
    void Close() override;
    bool IsOpen() const override { return portNo_ != 0; }
    int PortNo() const override { return portNo_; }
    void SetRts(bool raised) override;
    bool Cts() override;
    bool Dsr() override;
    bool Write(std::span<const uint8_t> bytes) override;
    size_t BytesToWrite() override;
    size_t BytesAvailable() override;
    std::vector<uint8_t> ReadAll() override;
    void SetReceiveThreshold(size_t bytes) override { threshold_ = bytes; }

private:
    void PollLines();
    void OnReadyRead();

    const PortTable& table_;
    QSerialPort port_;
    QTimer lineTimer_;
    int portNo_ = 0;
    size_t threshold_ = 0;
};

// The clock and event pump of the Qt program: the millisecond tick and the Qt event loop, which
// waits for the next event (or the time given) instead of spinning.
class QtClock : public Clock {
public:
    QtClock() { timer_.start(); }
    int64_t NowMs() override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

class QtEventPump : public EventPump {
public:
    void ProcessEvents(int64_t maxWaitMs) override;
};

} // namespace qx
