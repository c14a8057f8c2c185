// Wiring of the hardware port and the emulator behind one port switch.
#include "link_host.h"

#include <algorithm>

namespace qx {

namespace {

constexpr int BusyDriveMs = 1;  // emulator work is due: byte times are well below this
constexpr int IdleDriveMs = 20; // nothing scheduled; new work comes from the link's own waits

} // namespace

void LinkHost::HostPump::ProcessEvents(int64_t maxWaitMs)
{
    if (sim) sim->ProcessEvents(0); // port events the emulator posted
    if (!sim || sim->Idle()) {
        qt_.ProcessEvents(maxWaitMs);
        return;
    }
    // The emulator has work scheduled: take the window events without waiting, then let the loop
    // sleep to its next action (at most 1 ms) and run it. The emulator schedules some work
    // relative to the last action (format steps, byte times), so one action per round must not
    // cost more than that action's own time.
    qt_.ProcessEvents(0);
    sim->ProcessEvents(std::min<int64_t>(maxWaitMs, BusyDriveMs));
}

LinkHost::Cable::Cable(VirtualPort& port, SimLoop& sim) : port_(port), sim_(sim)
{
    port_.SetEventHandler([this](PortEvent e) { Notify(e); });
}

size_t LinkHost::Cable::BytesToWrite()
{
    const size_t left = port_.BytesToWrite();
    if (left != 0) return left;
    // Posted events may come first; then the timed actions now due, the delivery among them.
    for (int i = 0; i < 3; ++i) sim_.ProcessEvents(0);
    return 0;
}

LinkHost::LinkHost(const LinkHostOptions& options, QObject* parent) : QObject(parent)
{
    if (options.serialPorts) {
        table_.Load(options.dataDir / PortTableFileName);
        table_.Assign(ListSerialDevices());
        table_.Save(options.dataDir / PortTableFileName);
        serial_ = std::make_unique<QtSerialPort>(table_);
        switch_.SetFallback(serial_.get());
    }
    if (options.emulator) {
        for (int n = 1; n <= PortSlotCount && emulatorSlot_ == 0; ++n)
            if (table_.DeviceFor(n).empty()) emulatorSlot_ = n;
    }
    if (emulatorSlot_ != 0) {
        sim_ = std::make_unique<SimLoop>(SimLoop::Mode::RealTime);
        EmulatorConfig config;
        config.storeDir = options.dataDir / EmulatorStoreFolder;
        emulator_ = std::make_unique<ControllerEmulator>(*sim_, config);
        virtual_ = std::make_unique<VirtualPort>(*sim_);
        virtual_->Plug(emulatorSlot_, *emulator_);
        cable_ = std::make_unique<Cable>(*virtual_, *sim_);
        switch_.Route(emulatorSlot_, cable_.get());
        pump_.sim = sim_.get();
        driver_.setTimerType(Qt::PreciseTimer);
        driver_.setInterval(IdleDriveMs);
        connect(&driver_, &QTimer::timeout, this, [this] { Drive(); });
        driver_.start();
    }
}

LinkHost::~LinkHost()
{
    driver_.stop();
    switch_.Close();
    // The ports go before the emulator and its loop, which they refer to.
    cable_.reset();
    virtual_.reset();
    emulator_.reset();
    sim_.reset();
    serial_.reset();
}

void LinkHost::Drive()
{
    sim_->ProcessEvents(0);
    sim_->ProcessEvents(0);
    const int interval = sim_->Idle() ? IdleDriveMs : BusyDriveMs;
    if (driver_.interval() != interval) driver_.setInterval(interval);
}

} // namespace qx
