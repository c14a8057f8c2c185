// Port slot table and device discovery.
#include "port_table.h"

#include "file_io.h"

#include <algorithm>
#include <set>

namespace qx {

namespace {

// Keeps a table from port slot to device path and finds the serial devices that can fill it. Load
// reads saved "n=path" lines into the slot array, Assign adds present devices that have no slot
// yet, and Save writes the occupied slots back in the same form. An empty string marks a free
// slot. Loading before assigning matters, because Assign fills whatever slots are free at that
// moment.
const std::string NoDevice;

} // namespace

const std::string& PortTable::DeviceFor(int slot) const
{
    // The result is a reference, so a slot out of range needs a string that outlives the call.
    if (slot < 1 || slot > PortSlotCount) return NoDevice;
    return devices_[slot];
}

int PortTable::SlotFor(const std::string& device) const
{
    for (int n = 1; n <= PortSlotCount; ++n)
        if (!device.empty() && devices_[n] == device) return n;
    return 0;
}

// SlotFor sees devices placed earlier in the same call, so a path listed twice gets one slot. With
// slots 1 and 3 taken, a new device gets 2; when all are taken the inner loop ends without storing
// it.
void PortTable::Assign(const std::vector<std::string>& present)
{
    for (const std::string& d : present) {
        if (d.empty() || SlotFor(d) != 0) continue;
        for (int n = 1; n <= PortSlotCount; ++n) {
            if (devices_[n].empty()) {
                devices_[n] = d;
                break;
            }
        }
    }
}

void PortTable::Load(const std::filesystem::path& file)
{
    const auto bytes = ReadWholeFile(file);
    // A file that cannot be read leaves the table as it was.
    if (!bytes) return;
    std::string text;
    for (std::byte b : *bytes) text.push_back(static_cast<char>(b));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        // The slot number must be one or two characters long: "12=/dev/ttyUSB0" has its sign at
        // index 2 and gives 1, then 12.
        if (eq == std::string::npos || eq == 0 || eq > 2) continue;
        int n = 0;
        bool digits = true;
        for (size_t i = 0; i < eq; ++i) {
            digits = digits && line[i] >= '0' && line[i] <= '9';
            n = n * 10 + (line[i] - '0');
        }
        std::string device = line.substr(eq + 1);
        while (!device.empty() && (device.back() == '\r' || device.back() == ' ')) device.pop_back();
        // The first line naming a device wins, while a later line for the same slot with another
        // device replaces the earlier one.
        if (digits && n >= 1 && n <= PortSlotCount && !device.empty() && SlotFor(device) == 0) devices_[n] = device;
    }
}

std::string PortTable::Save(const std::filesystem::path& file) const
{
    std::string text;
    for (int n = 1; n <= PortSlotCount; ++n)
        if (!devices_[n].empty()) text += std::to_string(n) + "=" + devices_[n] + "\n";
    std::vector<std::byte> bytes;
    for (char c : text) bytes.push_back(static_cast<std::byte>(c));
    return WriteFileAtomically(file, bytes);
}

std::vector<std::string> ListSerialDevices()
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::set<std::string> covered; // real devices already listed through a by-id link
    std::error_code ec;
    std::vector<fs::path> byId;
    for (const auto& e : fs::directory_iterator("/dev/serial/by-id", ec)) byId.push_back(e.path());
    // Directory order is unspecified; sorting makes new devices reach Assign in a repeatable
    // order.
    std::sort(byId.begin(), byId.end());
    for (const fs::path& p : byId) {
        out.push_back(p.string());
        // The by-id entries are links, so the resolved path, such as /dev/ttyUSB0, is what the tty
        // scan below compares against to avoid listing an adapter twice.
        covered.insert(fs::canonical(p, ec).string());
    }
    std::vector<std::string> ttys;
    for (const auto& e : fs::directory_iterator("/sys/class/tty", ec)) {
        const std::string name = e.path().filename().string();
        const bool usb = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        const bool onboard = name.rfind("ttyS", 0) == 0;
        if (!usb && !onboard) continue;
        // A ttyS without a bound driver of its own is a placeholder, not a port.
        if (onboard && !fs::exists(e.path() / "device" / "driver", ec)) continue;
        const std::string dev = "/dev/" + name;
        if (!covered.count(dev)) ttys.push_back(dev);
    }
    std::sort(ttys.begin(), ttys.end());
    out.insert(out.end(), ttys.begin(), ttys.end());
    return out;
}

} // namespace qx
