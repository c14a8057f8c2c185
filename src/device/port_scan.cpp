// Finding the controller: identify, the scan over all port slots, the connection probe and the
// operator's choice in the device list.
#include "device_link.h"
#include "file_store.h"
#include "parameters.h"

#include <string_view>

namespace qx {

namespace {

size_t CharCount(std::string_view s)
{
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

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

const std::vector<uint8_t> IdentifyPacket{0xFF, 0x19, 0x00};

bool IsIdentification(const DeviceLink& link) { return link.RecvLast == 17 && link.RecvBuf[0] == 0x19; }

ListItem RefreshItem() { return ListItem{"S", "刷新设备列表", PicRefresh}; }

} // namespace

bool DeviceLink::OpenPortSlot(int portNo)
{
    if (portNo < 1 || portNo > PortSlotCount) return false;
    return port_.Open(portNo) == PortOpenResult::Opened;
}

int16_t DeviceLink::ReadDeviceId()
{
    SendBuf = IdentifyPacket;
    const int16_t r = Exchange(ModeAnswer);
    const int n = port_.PortNo();
    if (n >= 1 && n <= PortSlotCount) {
        if (r != xr::Ok) DevName[n] = PadName(NameNoDevice);
        else if (!IsIdentification(*this)) DevName[n] = PadName(NameAnonymous);
    }
    return r;
}

void DeviceLink::ScanPorts()
{
    // 1–2
    PollEnabled = false;
    ScanningMark = "S";
    CountDsr = false;
    DevOnline = false;
    ui_.DeviceListChanged();
    try {
        port_.SetRts(false);
        port_.Close();
    } catch (...) {
    }

    // 3: what answers on each port.
    for (int n = 1; n <= PortSlotCount; ++n) {
        try {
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
            const int16_t r = Exchange(ModeAnswer);
            if (r != xr::Ok) DevName[n] = PadName(NameNoDevice);
            else if (!IsIdentification(*this)) DevName[n] = PadName(NameAnonymous);
            port_.Close();
        } catch (...) {
        }
    }

    // 4–5: the list.
    DeviceList.clear();
    DeviceListSelected = -1;
    std::vector<int> found;
    for (int n = 1; n <= PortSlotCount; ++n) {
        const std::string name = TrimBlanks(DevName[n]);
        if (CharCount(name) <= 2) continue;
        const std::string com = "COM" + std::to_string(n);
        if (name != NameNoDevice && name != NameInUse) found.push_back(n);
        DeviceList.push_back(ListItem{"P" + std::to_string(n), com + "(" + name + ")", PicPort});
    }

    // 6: choose a port.
    int chosen = 0;
    if (!found.empty()) {
        chosen = found.front();
        for (int n : found)
            if (n == CurrentPortNo()) chosen = n;
    } else {
        for (int n = 1; n <= PortSlotCount && chosen == 0; ++n) {
            const std::string name = TrimBlanks(DevName[n]);
            if (CharCount(name) > 2 && name != NameInUse) chosen = n;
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

    // 7: open it.
    const std::string key = "P" + std::to_string(chosen);
    for (size_t i = 0; i < DeviceList.size(); ++i)
        if (DeviceList[i].key == key) DeviceListSelected = static_cast<int>(i);
    try {
        OpenPortSlot(chosen);
    } catch (...) {
    }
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
    // 1: a running job keeps the controller busy.
    if (port_.Dsr()) return false;
    // 2–3: a short RTS probe.
    port_.SetRts(true);
    bool rose = false;
    for (int i = 0; i < 31 && !rose; ++i) {
        pump_.ProcessEvents(0);
        rose = port_.Cts();
    }
    if (!rose) {
        port_.SetRts(false);
        return false;
    }
    for (int i = 0; i < 31; ++i) {
        pump_.ProcessEvents(0);
        port_.SetRts(false);
    }
    // 4
    const int n = CurrentPortNo();
    if (n == 0) return false;
    // 5
    GetSysParam(*this, false);
    Pause(10);
    const int16_t r = GetDevParam(*this, machine_.DevParam, false);
    Pause(10);
    Dev_Refresh(*this);
    Pause(10);
    ReadDeviceId();
    // 6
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
    // 1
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
        // 2
        PollEnabled = false;
        bool opened = false;
        try {
            port_.SetRts(false);
            port_.Close();
            opened = OpenPortSlot(PortOfKey(key));
        } catch (...) {
        }
        if (!opened) {
            try {
                OpenPortSlot(PortOfKey(DeviceListTag));
            } catch (...) {
            }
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
        // 3
        ScanPorts();
    }
}

} // namespace qx
