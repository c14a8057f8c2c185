// The virtual serial port between the link and emulated controllers.
#include "virtual_port.h"

#include <algorithm>

namespace qx {

// Simulates the host's side of a serial cable, passing control lines and bytes between the link
// and the controller in the open slot. Written bytes reach the controller after their wire time
// through a timed loop action, while received bytes are buffered and announced by posted events.
// Opening and closing both advance a generation number, which queued deliveries and events compare
// with their own so that nothing from an earlier opening takes effect. Slot numbers start at 1,
// and port number 0 means closed.
VirtualPort::VirtualPort(SimLoop& loop) : loop_(loop) { slots_.fill(Slot::Absent); }

VirtualPort::~VirtualPort() { Close(); }

void VirtualPort::SetSlot(int n, Slot state)
{
    if (n < 1 || n > PortSlotCount) return;
    slots_[n] = state;
    if (state != Slot::Device) devices_[n] = nullptr;
}

void VirtualPort::Plug(int n, ControllerEmulator& controller)
{
    if (n < 1 || n > PortSlotCount) return;
    slots_[n] = Slot::Device;
    devices_[n] = &controller;
}

void VirtualPort::Unplug(int n)
{
    if (n < 1 || n > PortSlotCount) return;
    if (n == portNo_) {
        if (devices_[n]) devices_[n]->Detach();
        const bool ctsWas = devices_[n] && devices_[n]->Cts();
        // The port still counts as open, but writes fail and both input lines read low until Close
        // and a new Open, even if a controller is plugged in again. The generation stays the same,
        // so the event posted below still gets through.
        gone_ = true;
        if (ctsWas) PostEvent(PortEvent::CtsChanged);
    }
    slots_[n] = Slot::Absent;
    devices_[n] = nullptr;
}

ControllerEmulator* VirtualPort::DeviceAt(int n) const
{
    return (n >= 1 && n <= PortSlotCount) ? devices_[n] : nullptr;
}

PortOpenResult VirtualPort::Open(int n)
{
    if (n < 1 || n > PortSlotCount || slots_[n] == Slot::Absent) return PortOpenResult::NoSuchPort;
    if (slots_[n] == Slot::InUse) return PortOpenResult::InUse;
    // An Empty slot passes these checks and opens without a controller.
    if (portNo_ != 0) return PortOpenResult::Failed; // one port at a time
    portNo_ = n;
    gone_ = false;
    ++generation_;
    rts_ = false;
    input_.clear();
    // Zero turns data events off until SetReceiveThreshold is called for this opening.
    threshold_ = 0;
    txBusyUntil_ = loop_.NowNs();
    if (devices_[n]) devices_[n]->Attach(this);
    return PortOpenResult::Opened;
}

void VirtualPort::Close()
{
    if (portNo_ == 0) return;
    // RTS falls before the detach so that the controller still sees it drop. After an unplug it
    // has already been detached.
    if (!gone_ && devices_[portNo_]) {
        devices_[portNo_]->OnRts(false);
        devices_[portNo_]->Detach();
    }
    portNo_ = 0;
    gone_ = false;
    ++generation_;
    rts_ = false;
    input_.clear();
}

void VirtualPort::SetRts(bool raised)
{
    if (portNo_ == 0) return;
    if (raised == rts_) return;
    rts_ = raised;
    // The controller sees the line at once; its reaction takes its own time.
    if (!gone_ && devices_[portNo_]) devices_[portNo_]->OnRts(raised);
}

bool VirtualPort::Cts()
{
    return portNo_ != 0 && !gone_ && devices_[portNo_] && devices_[portNo_]->Cts();
}

bool VirtualPort::Dsr()
{
    return portNo_ != 0 && !gone_ && devices_[portNo_] && devices_[portNo_]->Dsr();
}

int64_t VirtualPort::ByteTimeNs() const
{
    const ControllerEmulator* d = (portNo_ != 0) ? devices_[portNo_] : nullptr;
    // Without a controller a byte takes ten bit times at 115200 baud, 86805 ns after integer
    // division.
    return d ? d->ByteTimeNs() : 10'000'000'000LL / 115200;
}

bool VirtualPort::Write(std::span<const uint8_t> bytes)
{
    if (portNo_ == 0 || gone_) return false;
    // A write made while the line is busy starts when the previous one ends: at 86805 ns per byte,
    // two 10-byte writes at time 0 arrive at 868050 and 1736100 ns. Each block is delivered whole
    // at its end time.
    const int64_t start = std::max(loop_.NowNs(), txBusyUntil_);
    txBusyUntil_ = start + static_cast<int64_t>(bytes.size()) * ByteTimeNs();
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    const uint64_t gen = generation_;
    const int n = portNo_;
    loop_.At(txBusyUntil_, [this, gen, n, copy = std::move(copy)] {
        if (gen == generation_ && !gone_ && devices_[n]) devices_[n]->OnBytes(copy);
    });
    return true;
}

size_t VirtualPort::BytesToWrite()
{
    if (portNo_ == 0 || gone_) return 0;
    const int64_t left = txBusyUntil_ - loop_.NowNs();
    if (left <= 0) return 0;
    // Rounds up so that a partly sent byte still counts: 100000 ns left at 86805 ns per byte gives
    // 2.
    return static_cast<size_t>((left + ByteTimeNs() - 1) / ByteTimeNs());
}

std::vector<uint8_t> VirtualPort::ReadAll()
{
    std::vector<uint8_t> out;
    out.swap(input_);
    return out;
}

void VirtualPort::PostEvent(PortEvent e)
{
    const uint64_t gen = generation_;
    loop_.Post([this, gen, e] {
        if (gen != generation_) return;
        if (e == PortEvent::DataReceived) {
            dataEventPending_ = false;
            // The buffer may have been read since the event was queued, so the threshold is
            // checked again and an outdated event is dropped.
            if (threshold_ == 0 || input_.size() < threshold_) return;
        }
        Notify(e);
    });
}

void VirtualPort::LinesChanged(bool cts, bool dsr)
{
    // The flags say which lines changed, not their levels; the receiver reads those through Cts
    // and Dsr.
    if (cts) PostEvent(PortEvent::CtsChanged);
    if (dsr) PostEvent(PortEvent::DsrChanged);
}

void VirtualPort::BytesArrived(std::span<const uint8_t> bytes)
{
    if (portNo_ == 0 || gone_) return;
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    if (threshold_ > 0 && input_.size() >= threshold_ && !dataEventPending_) {
        dataEventPending_ = true;
        PostEvent(PortEvent::DataReceived);
    }
}

} // namespace qx
