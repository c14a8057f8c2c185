// Routing of port slots to the hardware port or the emulator's virtual port.
#include "port_switch.h"

namespace qx {

void PortSwitch::Listen(SerialPort* port)
{
    // Only the port that holds the open slot speaks for the switch; a closed one stays silent.
    if (port) port->SetEventHandler([this, port](PortEvent e) {
        if (port == open_) Notify(e);
    });
}

void PortSwitch::SetFallback(SerialPort* port)
{
    fallback_ = port;
    Listen(port);
}

void PortSwitch::Route(int portNo, SerialPort* port)
{
    if (portNo < 1 || portNo > PortSlotCount) return;
    routes_[static_cast<size_t>(portNo)] = port;
    Listen(port);
}

SerialPort* PortSwitch::RouteOf(int portNo) const
{
    if (portNo < 1 || portNo > PortSlotCount) return nullptr;
    SerialPort* p = routes_[static_cast<size_t>(portNo)];
    return p ? p : fallback_;
}

PortOpenResult PortSwitch::Open(int portNo)
{
    SerialPort* target = RouteOf(portNo);
    if (open_) open_->Close(); // one slot open at a time, as on a real machine
    open_ = nullptr;
    if (!target) return PortOpenResult::NoSuchPort;
    const PortOpenResult r = target->Open(portNo);
    if (r != PortOpenResult::Opened) return r;
    open_ = target;
    open_->SetReceiveThreshold(threshold_);
    return r;
}

void PortSwitch::Close()
{
    if (open_) open_->Close();
    open_ = nullptr;
}

void PortSwitch::SetRts(bool raised)
{
    if (open_) open_->SetRts(raised);
}

bool PortSwitch::Cts() { return open_ && open_->Cts(); }
bool PortSwitch::Dsr() { return open_ && open_->Dsr(); }
bool PortSwitch::Write(std::span<const uint8_t> bytes) { return open_ && open_->Write(bytes); }
size_t PortSwitch::BytesToWrite() { return open_ ? open_->BytesToWrite() : 0; }
size_t PortSwitch::BytesAvailable() { return open_ ? open_->BytesAvailable() : 0; }
std::vector<uint8_t> PortSwitch::ReadAll() { return open_ ? open_->ReadAll() : std::vector<uint8_t>{}; }

void PortSwitch::SetReceiveThreshold(size_t bytes)
{
    threshold_ = bytes;
    if (open_) open_->SetReceiveThreshold(bytes);
}

} // namespace qx
