// The port, clock and event pump behind the program's link: the machine's serial devices in their
// saved slots and, when enabled, the controller emulator in the first free slot with its store in
// the data folder. The emulator runs on the real clock, driven from the Qt event loop.
#pragma once

#include "controller_emulator.h"
#include "port_switch.h"
#include "port_table.h"
#include "qt_serial_port.h"
#include "sim_loop.h"
#include "virtual_port.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace qx {

inline constexpr const char* EmulatorStoreFolder = "emulator";

struct LinkHostOptions {
    std::filesystem::path dataDir;
    bool serialPorts = true; // the machine's serial devices
    bool emulator = true;    // the emulated controller in a free slot
};

class LinkHost : public QObject {
public:
    explicit LinkHost(const LinkHostOptions& options, QObject* parent = nullptr);
    ~LinkHost() override;
    LinkHost(const LinkHost&) = delete;
    LinkHost& operator=(const LinkHost&) = delete;

    SerialPort& Port() { return switch_; }
    Clock& Clk() { return clock_; }
    EventPump& Pump() { return pump_; }
    ControllerEmulator* Emulator() { return emulator_.get(); }
    int EmulatorSlot() const { return emulatorSlot_; }

private:
    // Waits in the Qt event loop while the emulator is idle; while it has work scheduled, a round
    // takes the window events at once and sleeps only until the emulator's next action.
    class HostPump : public EventPump {
    public:
        void ProcessEvents(int64_t maxWaitMs) override;
        SimLoop* sim = nullptr;

    private:
        QtEventPump qt_;
    };

    // The virtual port as the link sees it. On the real clock the port counts its output as sent
    // once the wire time has passed, while the delivery to the emulator is an action of the loop
    // that may not have run yet; an RTS drop in between would end the exchange before the packet
    // arrives. So "queue empty" first lets the due deliveries run.
    class Cable : public SerialPort {
    public:
        Cable(VirtualPort& port, SimLoop& sim);
        PortOpenResult Open(int portNo) override { return port_.Open(portNo); }
        void Close() override { port_.Close(); }
        bool IsOpen() const override { return port_.IsOpen(); }
        int PortNo() const override { return port_.PortNo(); }
        void SetRts(bool raised) override { port_.SetRts(raised); }
        bool Cts() override { return port_.Cts(); }
        bool Dsr() override { return port_.Dsr(); }
        bool Write(std::span<const uint8_t> bytes) override { return port_.Write(bytes); }
        size_t BytesToWrite() override;
        size_t BytesAvailable() override { return port_.BytesAvailable(); }
        std::vector<uint8_t> ReadAll() override { return port_.ReadAll(); }
        void SetReceiveThreshold(size_t bytes) override { port_.SetReceiveThreshold(bytes); }

    private:
        VirtualPort& port_;
        SimLoop& sim_;
    };

    void Drive();

    PortTable table_;
    std::unique_ptr<QtSerialPort> serial_;
    std::unique_ptr<SimLoop> sim_;
    std::unique_ptr<ControllerEmulator> emulator_;
    std::unique_ptr<VirtualPort> virtual_;
    std::unique_ptr<Cable> cable_;
    PortSwitch switch_;
    QtClock clock_;
    HostPump pump_;
    QTimer driver_; // runs the emulator's due work while the program waits for nothing
    int emulatorSlot_ = 0;
};

} // namespace qx
