// The 16 port slots (COM1 … COM16) mapped to the machine's serial devices by a saved table, so
// that a controller keeps its port number across restarts and re-plugging.
#pragma once

#include "serial_port.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace qx {

inline constexpr const char* PortTableFileName = "serial_ports.txt";

class PortTable {
public:
    // Slot n's device path ("" when none).
    const std::string& DeviceFor(int slot) const;
    int SlotFor(const std::string& device) const; // 0 when not mapped

    // Gives every present device a slot: a device keeps its saved slot; new ones take the lowest
    // free slot; devices beyond 16 are left out. Slots of absent devices stay reserved.
    void Assign(const std::vector<std::string>& present);

    // "n=path" lines; unreadable or odd lines are skipped.
    void Load(const std::filesystem::path& file);
    std::string Save(const std::filesystem::path& file) const;

private:
    std::array<std::string, PortSlotCount + 1> devices_;
};

// The serial devices of this machine: USB adapters by their stable /dev/serial/by-id names,
// then ttyUSB/ttyACM devices without one, then on-board ttyS ports that have hardware behind them.
std::vector<std::string> ListSerialDevices();

} // namespace qx
