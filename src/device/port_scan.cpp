// Finding the controller: identify, the scan over all port slots, the connection probe and the
// operator's choice in the device list.
#include "device_link.h"
#include "file_store.h"
#include "parameters.h"

#include <string_view>

namespace qx {

namespace {

// The port number in characters 2 … 4 of a device-list key ("P12" → 12); 0 when none.
int PortOfKey(const std::string& key)
{
    int n = 0;
    for (size_t i = 1; i < key.size() && i < 4; ++i) {
        if (key[i] < '0' || key[i] > '9') break;
        n = n * 10 + (key[i] - '0');
    }
    return n;
}

const std::vector<uint8_t> IdentifyPacket{ctl::Lead, ctl::cmd::Identify, ctl::EndMark};

bool IsIdentification(const DeviceLink& link)
{
    return link.RecvLast + 1 == static_cast<int32_t>(ctl::answer::IdentifyBytes) && link.RecvBuf[0] == ctl::cmd::Identify;
}

ListItem RefreshItem() { return ListItem{"S", "刷新设备列表", PicRefresh}; }

// Event rounds the connection probe waits for CTS to follow RTS, and then keeps RTS low so the
// controller sees the probe end.
constexpr int ProbeRounds = 31;

} // namespace

bool DeviceLink::OpenPortSlot(int portNo)
{
    if (portNo < 1 || portNo > PortSlotCount) return false;
    return port_.Open(portNo) == PortOpenResult::Opened;
}

int16_t DeviceLink::ReadDeviceId()
{
    SendBuf = IdentifyPacket;
    const int16_t r = Exchange(ExchangeMode::Answer);
    const int n = port_.PortNo();
    if (n >= 1 && n <= PortSlotCount) {
        if (r != xr::Ok) DevName[n] = PadName(NameNoDevice);
        else if (!IsIdentification(*this)) DevName[n] = PadName(NameAnonymous);
    }
    return r;
}

void DeviceLink::ScanPorts()
{
    // Stop the poll, mark the scan and let go of the current port.
    PollEnabled = false;
    ScanningMark = "S";
    CountDsr = false;
    DevOnline = false;
    ui_.DeviceListChanged();
    port_.SetRts(false);
    port_.Close();

    // What answers on each port. The port reports failures by its results (it never throws);
    // Exchange turns its own failures into a result code.
    for (int n = 1; n <= PortSlotCount; ++n) {
        const PortOpenResult opened = port_.Open(n);
        if (opened == PortOpenResult::InUse) {
            DevName[n] = PadName(NameInUse);
            continue;
        }
        if (opened != PortOpenResult::Opened) {
            DevName[n] = PadName("");
            continue;
        }
        pump_.ProcessEvents(0);
        SendBuf = IdentifyPacket;
        const int16_t r = Exchange(ExchangeMode::Answer);
        if (r != xr::Ok) DevName[n] = PadName(NameNoDevice);
        else if (!IsIdentification(*this)) DevName[n] = PadName(NameAnonymous);
        port_.Close();
    }

    // The device list: every port with a name, then the refresh item.
    DeviceList.clear();
    DeviceListSelected = -1;
    std::vector<int> found;
    for (int n = 1; n <= PortSlotCount; ++n) {
        const std::string name = TrimBlanks(DevName[n]);
        if (CodePoints(name) <= 2) continue;
        const std::string com = "COM" + std::to_string(n);
        if (name != NameNoDevice && name != NameInUse) found.push_back(n);
        DeviceList.push_back(ListItem{"P" + std::to_string(n), com + "(" + name + ")", PicPort});
    }

    // Choose a port: the current one if a controller answers there, else the first that answers,
    // else the first that exists and is free.
    int chosen = 0;
    if (!found.empty()) {
        chosen = found.front();
        for (int n : found)
            if (n == CurrentPortNo()) chosen = n;
    } else {
        for (int n = 1; n <= PortSlotCount && chosen == 0; ++n) {
            const std::string name = TrimBlanks(DevName[n]);
            if (CodePoints(name) > 2 && name != NameInUse) chosen = n;
        }
    }
    if (chosen == 0) {
        ui_.Message("没有可用的端口资源，请关闭一个其它占用端口资源的程序再运行本应用程序，\r\n"
                    "如果还不能解决问题请重新启动计算机后再运行本应用程序。\r\n"
                    "如个重启计算机后还不能解决问题，请打开计算机的硬件设备管理器，检查并解决串口资源问题。",
                    MsgIcon::Error);
        DevName[0] = PadName("0");
        machine_.System.PortText = DevName[0];
        DeviceList.push_back(RefreshItem());
        DeviceListSelected = static_cast<int>(DeviceList.size()) - 1;
        DeviceListTag.clear();
        DevOnline = false;
        ScanningMark.clear();
        PollEnabled = true;
        ui_.DeviceListChanged();
        return;
    }

    // Open it.
    const std::string key = "P" + std::to_string(chosen);
    for (size_t i = 0; i < DeviceList.size(); ++i)
        if (DeviceList[i].key == key) DeviceListSelected = static_cast<int>(i);
    OpenPortSlot(chosen);
    SetCurrentPortNo(chosen);
    DeviceListTag = key;
    DevOnline = false;
    DeviceList.push_back(RefreshItem());
    ScanningMark.clear();
    PollEnabled = true;
    ui_.DeviceListChanged();
}

bool DeviceLink::ConnectDevice()
{
    // A running job keeps the controller busy.
    if (port_.Dsr()) return false;
    // A short RTS probe: CTS must follow within a few event rounds.
    port_.SetRts(true);
    bool rose = false;
    for (int i = 0; i < ProbeRounds && !rose; ++i) {
        pump_.ProcessEvents(0);
        rose = port_.Cts();
    }
    if (!rose) {
        port_.SetRts(false);
        return false;
    }
    for (int i = 0; i < ProbeRounds; ++i) {
        pump_.ProcessEvents(0);
        port_.SetRts(false);
    }
    const int n = CurrentPortNo();
    if (n == 0) return false;
    // Read the controller's parameters, file table and name.
    GetSysParam(*this, false);
    Pause(10);
    const int16_t r = GetDevParam(*this, machine_.DevParam, false);
    Pause(10);
    Dev_Refresh(*this);
    Pause(10);
    ReadDeviceId();
    // Online only when the device parameters were read.
    if (r != 0) return false;
    if (n <= PortSlotCount) SetDeviceItem(n, "COM" + std::to_string(n) + "(" + TrimBlanks(DevName[n]) + ")", PicConnected);
    ui_.DeviceListChanged();
    return true;
}

void DeviceLink::SelectDevice(int index)
{
    if (index < 0 || index >= static_cast<int>(DeviceList.size())) return;
    auto reselectTag = [&] {
        for (size_t i = 0; i < DeviceList.size(); ++i)
            if (DeviceList[i].key == DeviceListTag) DeviceListSelected = static_cast<int>(i);
        ui_.DeviceListChanged();
    };
    // Interrupting a running exchange or scan needs the operator's consent.
    if (DevOnline && (Talking || AwaitAnswer || ScanningMark == "S")) {
        if (!ui_.Ask("通讯正在进行中，建议等待通讯完成后再操作。\r\n确实要终止当前通讯吗？", AskButtons::YesNo,
                     MsgIcon::Warning, false)) {
            reselectTag();
            return;
        }
    }
    DeviceListSelected = index;
    const std::string key = DeviceList[index].key;
    if (!key.empty() && key[0] == 'P') {
        // A port: switch to it (back to the previous one when it cannot be opened) and connect.
        PollEnabled = false;
        port_.SetRts(false);
        port_.Close();
        const bool opened = OpenPortSlot(PortOfKey(key));
        if (!opened) {
            OpenPortSlot(PortOfKey(DeviceListTag));
            reselectTag();
        } else {
            SetCurrentPortNo(PortOfKey(key));
            DeviceListTag = key;
        }
        pump_.ProcessEvents(0);
        DevOnline = ConnectDevice();
        PollEnabled = true;
        ui_.DeviceListChanged();
    } else if (key == "S") {
        // The refresh item: scan again.
        ScanPorts();
    }
}

} // namespace qx
