// The one link object: the controller on the open serial port, the packet exchange with its
// modem-line handshake, the routing of answers, the port scan and the device list, and the
// controller's file table as last read. Device commands put a packet into SendBuf, call
// Exchange and read RecvBuf, RecvLast and DevStatus.
#pragma once

#include "controller_codes.h"
#include "event_pump.h"
#include "link_ui.h"
#include "serial_port.h"
#include "settings.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qx {

// Results of Exchange; the other device routines pass them on. They stay plain numbers because
// the routines return either one of them or the controller's status byte in the same value, and
// the operator sees that value as the error number.
namespace xr {
inline constexpr int16_t Ok = 0;
inline constexpr int16_t NoDevice = 1;     // CTS did not fall before, or rise after, RTS; or no answer ended
inline constexpr int16_t StillTalking = 3; // an exchange was still marked as talking; nothing sent
inline constexpr int16_t Busy = 4;         // another exchange is in progress; nothing sent
inline constexpr int16_t Failed = 5;       // unexpected error; the link flags were reset
} // namespace xr

// How Exchange treats a packet.
enum class ExchangeMode {
    Answer,   // send and take the answer
    SendOnly, // send without awaiting an answer
};

// DevName slot texts (compared after trimming blanks).
inline constexpr const char* NameAnonymous = "匿名设备";
inline constexpr const char* NameNoDevice = "无设备";
inline constexpr const char* NameInUse = "已被占用";

// Pictures of the device list and the device-documents tree.
inline constexpr const char* PicPort = "S5";
inline constexpr const char* PicConnected = "S6";
inline constexpr const char* PicRefresh = "S7";
inline constexpr const char* PicFile = "S10";
inline constexpr const char* PicFolder = "S11";

inline constexpr size_t DevNameChars = 16;

// One item of the device list (drop-down) or of the device-documents tree.
struct ListItem {
    std::string key;
    std::string text;
    std::string picture;
    bool operator==(const ListItem&) const = default;
};

// One file of the controller's store.
struct zDevFile {
    uint8_t FileNo = 0;
    uint8_t Repeat = 0;
    uint8_t Rows = 0;
    uint8_t Cols = 0;
    int32_t Start = 0;      // 24 bits used
    int32_t Blocks = 0;     // 512-byte blocks, 16 bits used
    std::string Name = std::string(16, '\0'); // exactly 16 bytes, unused ones NUL
    int32_t RowSpacing = 0; // Y motor steps
    int32_t ColSpacing = 0; // X motor steps
    int32_t WorkTime = 0;   // seconds, 16 bits used
    bool operator==(const zDevFile&) const = default;
};

// The store as a whole, from the last file table.
struct zDevStore {
    uint8_t Model = 0;
    uint8_t Reserved1 = 0, Reserved2 = 0, Reserved3 = 0;
    int32_t Capacity = 0; // blocks
    int32_t Reserved4 = 0, Reserved5 = 0;
    int32_t Used = 0;
    int32_t Free = 0;
    uint8_t CurrentNo = 0;
    uint8_t CurrentSlot = 0;  // 1-based slot in DevFiles; 0 = none
    int16_t CurrentNode = 0;  // index of the current file's item in DocTree
};

// Timing of the link that is not a setting.
struct LinkTimeouts {
    int64_t ctsMs = 1000; // CTS must fall before, and rise after RTS, within this
    // An awaited answer ends when CTS falls. The controller's longest commands (formatting the
    // store, exporting a file) keep CTS raised for minutes but show life all the time (bytes,
    // DSR changes), so the wait runs out only after this long without any sign of life, or
    // after answerLimitMs in all; it then ends with xr::NoDevice.
    int64_t answerIdleMs = 10000;
    int64_t answerLimitMs = 3600000;
    int64_t writeLimitMs = 10000; // the output queue must drain within this (plus the wire time)
};

// Characters (UTF-8 code points) of text.
size_t CodePoints(std::string_view text);
// Pads text with blanks to 16 characters (UTF-8 code points), cutting longer text.
std::string PadName(std::string_view text);
// Text without leading and trailing blanks.
std::string TrimBlanks(std::string_view text);
// Converts bytes of the controller's code page (GBK) to UTF-8; NUL becomes a blank.
std::string FromDeviceCodePage(std::span<const uint8_t> bytes);

class DeviceLink {
public:
    DeviceLink(SerialPort& port, Clock& clock, EventPump& pump, MachineSettings& machine, LinkUi& ui);
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // ---- link state -------------------------------------------------------------------
    std::vector<uint8_t> SendBuf;
    std::vector<uint8_t> RecvBuf;
    int32_t RecvLast = -1; // highest index in use; -1 when nothing was received
    bool CommLock = false;
    bool Talking = false;
    bool AwaitAnswer = false;
    bool FileReceive = false;
    bool DevOnline = false;
    bool CountDsr = false;
    int32_t DsrCount = 0;
    uint8_t DevStatus = 0;
    std::array<std::string, PortSlotCount + 1> DevName; // slot 0: current port number as text
    float SpeedFactor = 1.0f;
    std::string ScanningMark; // "S" while ScanPorts runs
    bool PollEnabled = false; // the status poll (machine control) runs only while set
    LinkTimeouts Timeouts;

    // The receive file of an export: bytes appended while FileReceive is set.
    std::vector<uint8_t> ReceiveFile;
    bool ReceiveFileOpen = false;

    // ---- device list ------------------------------------------------------------------
    std::vector<ListItem> DeviceList;
    int DeviceListSelected = -1;
    std::string DeviceListTag; // key of the item whose port is open

    // ---- file table -------------------------------------------------------------------
    std::vector<zDevFile> DevFiles; // slot k is DevFiles[k - 1]
    zDevStore DevStore;
    std::vector<ListItem> DocTree; // [0] is the root "F0"
    int DocSelected = 0;
    bool DocTreeVisible = true;
    std::string InfoLabel;
    int32_t ProgressMax = 0;
    int32_t ProgressValue = 0;
    bool ProgressVisible = false;

    // ---- the packet exchange -------------------------------------------------------------
    // Sends SendBuf through the modem-line handshake and, in Answer mode, takes the answer into
    // RecvBuf (routed by Data_traffic) with its status in DevStatus. Returns an xr:: result.
    int16_t Exchange(ExchangeMode mode);
    // The serial port's event handler (also runs while Exchange processes events).
    void OnPortEvent(PortEvent e);
    // Routes the answer in RecvBuf.
    void Data_traffic();
    int16_t ReadDeviceId();
    void ScanPorts();
    bool ConnectDevice();
    // Click on the device list item at index.
    void SelectDevice(int index);

    // Port number of slot 0 (0 when none).
    int CurrentPortNo() const;
    void SetCurrentPortNo(int n);

    // Processes events until pred() holds (true) or the clock passes deadlineMs (false).
    template <typename Pred> bool WaitFor(Pred pred, int64_t deadlineMs)
    {
        for (;;) {
            if (pred()) return true;
            const int64_t now = clock_.NowMs();
            if (now > deadlineMs) return false;
            pump_.ProcessEvents(deadlineMs - now + 1);
        }
    }
    // Waits ms milliseconds, processing events.
    void Pause(int64_t ms);

    SerialPort& Port() { return port_; }
    Clock& Clk() { return clock_; }
    EventPump& Pump() { return pump_; }
    MachineSettings& Machine() { return machine_; }
    const MachineSettings& Machine() const { return machine_; }
    LinkUi& Ui() { return ui_; }

private:
    int16_t ExchangeSteps(ExchangeMode mode, const std::vector<uint8_t>& packet);
    void ResetFlags();
    void TakeAnswer();
    void MarkLost();
    void SetDeviceItem(int portNo, const std::string& text, const char* picture);
    bool OpenPortSlot(int portNo);

    SerialPort& port_;
    Clock& clock_;
    EventPump& pump_;
    MachineSettings& machine_;
    LinkUi& ui_;
    bool answerPending_ = false; // this exchange's answer is still to be taken
    int64_t lastActivityMs_ = 0;
};

} // namespace qx
