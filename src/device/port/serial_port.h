// The serial port as the link sees it: open a numbered port slot, drive RTS, watch CTS and DSR,
// write bytes, read what arrived, and be told of line changes and received data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qx {

inline constexpr int PortSlotCount = 16; // COM1 … COM16

enum class PortOpenResult {
    Opened,
    InUse,      // the port exists but another program holds it
    NoSuchPort, // nothing is mapped to this slot
    Failed,     // any other error
};

enum class PortEvent {
    CtsChanged,
    DsrChanged,
    DataReceived, // only while a receive threshold is set: at least that many bytes wait
};

// Every implementation applies 115200 baud, no parity, 8 data bits, 1 stop bit, binary input and
// no driver handshaking when it opens a port. No method throws: failures show in the results
// (a refused open, a failed write, a port that reads as closed). Events are delivered on the thread that processes
// events (the event pump), never from inside a call the link makes.
class SerialPort {
public:
    using EventHandler = std::function<void(PortEvent)>;

    virtual ~SerialPort() = default;

    virtual PortOpenResult Open(int portNo) = 0; // 1 … 16
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual int PortNo() const = 0; // 0 when closed

    virtual void SetRts(bool raised) = 0;
    virtual bool Cts() = 0;
    virtual bool Dsr() = 0;

    // Queues bytes for sending; false when the port is closed or gone.
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    virtual size_t BytesToWrite() = 0;
    virtual size_t BytesAvailable() = 0;
    virtual std::vector<uint8_t> ReadAll() = 0;
    // 0: no DataReceived events; n: an event whenever at least n bytes wait.
    virtual void SetReceiveThreshold(size_t bytes) = 0;

    void SetEventHandler(EventHandler handler) { handler_ = std::move(handler); }

protected:
    void Notify(PortEvent e)
    {
        if (handler_) handler_(e);
    }
    // For ports that poll the modem lines: LinesAtOpen records the lines without an event,
    // LinesPolled reports each line that changed since the last look.
    void LinesAtOpen(bool cts, bool dsr)
    {
        seenCts_ = cts;
        seenDsr_ = dsr;
    }
    void LinesPolled(bool cts, bool dsr)
    {
        if (cts != seenCts_) {
            seenCts_ = cts;
            Notify(PortEvent::CtsChanged);
        }
        if (dsr != seenDsr_) {
            seenDsr_ = dsr;
            Notify(PortEvent::DsrChanged);
        }
    }

private:
    EventHandler handler_;
    bool seenCts_ = false;
    bool seenDsr_ = false;
};

} // namespace qx
