// Exchange with its modem-line handshake, the serial event handler and the answer routing.
#include "device_link.h"

#include "file_store.h"

#include <iconv.h>

#include <exception>
#include <string_view>

namespace qx {

size_t CodePoints(std::string_view s)
{
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string PadName(std::string_view text)
{
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars <= DevNameChars;) {
        size_t len = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        if (chars == DevNameChars) break;
        out.append(text.substr(i, len));
        i += len;
        ++chars;
    }
    const size_t have = CodePoints(out);
    if (have < DevNameChars) out.append(DevNameChars - have, ' ');
    return out;
}

std::string TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string FromDeviceCodePage(std::span<const uint8_t> bytes)
{
    std::string in;
    for (uint8_t b : bytes) in.push_back(b == 0 ? ' ' : static_cast<char>(b));
    bool ascii = true;
    for (char c : in) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return in;
    std::string out(in.size() * 3 + 4, '\0');
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        char* src = in.data();
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        iconv_close(cd);
        if (r != static_cast<size_t>(-1)) {
            out.resize(out.size() - dstLeft);
            return out;
        }
    }
    // Not valid in the code page: keep the plain characters, mark the others.
    for (char& c : in)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return in;
}

DeviceLink::DeviceLink(SerialPort& port, Clock& clock, EventPump& pump, MachineSettings& machine, LinkUi& ui)
    : port_(port), clock_(clock), pump_(pump), machine_(machine), ui_(ui)
{
    for (std::string& slot : DevName) slot = PadName("");
    DevName[0] = PadName(TrimBlanks(machine_.System.PortText));
    port_.SetEventHandler([this](PortEvent e) { OnPortEvent(e); });
    ResetDocTree(*this);
}

int DeviceLink::CurrentPortNo() const
{
    const std::string t = TrimBlanks(DevName[0]);
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        if (n > 1000) return 0;
    }
    return n;
}

void DeviceLink::SetCurrentPortNo(int n)
{
    DevName[0] = PadName(std::to_string(n));
    machine_.System.PortText = DevName[0].substr(0, PortTextBytes);
}

void DeviceLink::Pause(int64_t ms)
{
    if (ms <= 0) return;
    const int64_t end = clock_.NowMs() + ms;
    while (clock_.NowMs() < end) pump_.ProcessEvents(end - clock_.NowMs());
}

void DeviceLink::ResetFlags()
{
    Talking = false;
    AwaitAnswer = false;
    answerPending_ = false;
    if (FileReceive) ReceiveFileOpen = false;
    FileReceive = false;
    CommLock = false;
    port_.SetRts(false);
}

int16_t DeviceLink::Exchange(ExchangeMode mode)
{
    // One exchange at a time.
    if (CommLock) return xr::Busy;
    CommLock = true;
    DevStatus = 0;
    if (Talking) {
        FileReceive = false;
        CommLock = false;
        return xr::StillTalking;
    }
    try {
        // The packet is taken now: while this exchange waits, events run, and a command started
        // from one of them (a button released during its press) may refill SendBuf before it is
        // refused as busy.
        const std::vector<uint8_t> packet = SendBuf;
        return ExchangeSteps(mode, packet);
    } catch (const std::exception&) {
        ResetFlags();
        return xr::Failed;
    }
}

int16_t DeviceLink::ExchangeSteps(ExchangeMode mode, const std::vector<uint8_t>& packet)
{
    // The controller must be idle (CTS dropped) before a packet is begun. Events are processed
    // here too, so that a message the controller offers on its own is taken and the line freed.
    port_.SetRts(false);
    const int64_t t0 = clock_.NowMs();
    while (port_.Cts()) {
        const int64_t now = clock_.NowMs();
        if (now > t0 + Timeouts.ctsMs) {
            CommLock = false;
            return xr::NoDevice;
        }
        if (!AwaitAnswer) port_.SetRts(false);
        pump_.ProcessEvents(t0 + Timeouts.ctsMs - now + 1);
    }

    // Discard stale input.
    RecvBuf = port_.ReadAll();
    RecvLast = -1;
    Talking = true;

    // Ask for attention and wait for CTS.
    const int64_t t1 = clock_.NowMs();
    port_.SetRts(true);
    if (!WaitFor([&] { return port_.Cts(); }, t1 + Timeouts.ctsMs)) {
        Talking = false;
        AwaitAnswer = false;
        port_.SetRts(false);
        if (FileReceive) ReceiveFileOpen = false;
        FileReceive = false;
        CommLock = false;
        if (DevOnline) MarkLost();
        return xr::NoDevice;
    }

    // Send, let the output queue drain, then keep RTS up for SendDelay.
    if (!port_.Write(packet)) throw std::runtime_error("write failed");
    const int64_t writeEnd = clock_.NowMs() + Timeouts.writeLimitMs + static_cast<int64_t>(packet.size());
    if (!WaitFor([&] { return port_.BytesToWrite() == 0; }, writeEnd)) throw std::runtime_error("output stuck");
    Pause(machine_.System.SendDelay);

    // The packet is out: release RTS.
    Talking = false;
    port_.SetRts(false);

    // A send-only exchange ends here.
    if (mode == ExchangeMode::SendOnly) {
        CommLock = false;
        return xr::Ok;
    }

    // The controller works and answers while it holds CTS. The line handler may take the
    // answer first; then this exchange is done even if CTS rises again for a message of its own.
    AwaitAnswer = true;
    answerPending_ = true;
    const int64_t t2 = clock_.NowMs();
    lastActivityMs_ = t2;
    size_t seen = port_.BytesAvailable();
    while (port_.Cts() && answerPending_) {
        const int64_t now = clock_.NowMs();
        const size_t avail = port_.BytesAvailable();
        if (avail != seen) {
            seen = avail;
            lastActivityMs_ = now;
        }
        if (now > lastActivityMs_ + Timeouts.answerIdleMs || now > t2 + Timeouts.answerLimitMs) {
            ResetFlags();
            return xr::NoDevice;
        }
        port_.SetRts(false);
        pump_.ProcessEvents(std::min(lastActivityMs_ + Timeouts.answerIdleMs, t2 + Timeouts.answerLimitMs) - now + 1);
    }

    // Take the answer unless the line handler did.
    if (answerPending_ && AwaitAnswer) {
        AwaitAnswer = false;
        answerPending_ = false;
        Pause(machine_.System.RecvDelay);
        TakeAnswer();
    }
    answerPending_ = false;

    CommLock = false;
    return xr::Ok;
}

// Reads the input buffer into RecvBuf and hands it to the receive file or the routing.
void DeviceLink::TakeAnswer()
{
    RecvBuf = port_.ReadAll();
    RecvLast = static_cast<int32_t>(RecvBuf.size()) - 1;
    if (RecvBuf.empty()) return;
    if (FileReceive) {
        ReceiveFile.insert(ReceiveFile.end(), RecvBuf.begin(), RecvBuf.end());
        FileReceive = false;
        ReceiveFileOpen = false;
    } else {
        Data_traffic();
    }
}

void DeviceLink::OnPortEvent(PortEvent e)
{
    lastActivityMs_ = clock_.NowMs();
    switch (e) {
    case PortEvent::CtsChanged:
        if (port_.Cts()) {
            if (Talking) return; // Exchange is waiting for this rise after raising RTS
            // The controller wants to send on its own: discard stale input (RecvBuf may still
            // hold the answer the running exchange has just taken) and acknowledge.
            (void)port_.ReadAll();
            AwaitAnswer = true;
            port_.SetRts(true);
        } else if (AwaitAnswer) {
            AwaitAnswer = false;
            answerPending_ = false;
            Pause(machine_.System.RecvDelay);
            TakeAnswer();
            port_.SetRts(false);
        }
        break;
    case PortEvent::DataReceived: {
        if (!FileReceive) return;
        std::vector<uint8_t> bytes = port_.ReadAll();
        if (bytes.empty()) return;
        RecvBuf = std::move(bytes);
        RecvLast = static_cast<int32_t>(RecvBuf.size()) - 1;
        ReceiveFile.insert(ReceiveFile.end(), RecvBuf.begin(), RecvBuf.end());
        break;
    }
    case PortEvent::DsrChanged:
        if (CountDsr) ++DsrCount;
        break;
    }
}

void DeviceLink::Data_traffic()
{
    DevStatus = 0;
    if (RecvLast < 1) return;
    const std::span<const uint8_t> a(RecvBuf.data(), static_cast<size_t>(RecvLast) + 1);
    switch (a[0]) {
    case ctl::cmd::DownloadEnd:
        if (a.size() == ctl::answer::NewFileBytes) AppendFileEntry(*this, a);
        break;
    case ctl::cmd::FileTable: DecodeFileTable(*this, a); break;
    case ctl::cmd::SelectFile: CurrentFileChanged(*this, a[1]); break;
    case ctl::cmd::Identify:
        if (a.size() == ctl::answer::IdentifyBytes) {
            const int n = port_.PortNo();
            if (n >= 1 && n <= PortSlotCount) DevName[n] = PadName(FromDeviceCodePage(a.subspan(1, 16)));
        }
        break;
    case ctl::answer::Leave:
        if (a.size() >= 3 && a[1] == ctl::answer::Leave && a[2] == ctl::answer::Leave) {
            DevOnline = false;
            ui_.DeviceListChanged();
        }
        break;
    case ctl::Lead:
        DevStatus = a[1];
        if (DevStatus == ctl::status::StoreInvalid) {
            ui_.Message("存储器无效，请格式化！");
        } else if (DevStatus == ctl::status::ParamRejected) {
            ui_.Message("设备参数验证失败，导致失败的原因可能是“通讯设置……”中“发送缓冲时间”的值太小，请增加1mS试试看");
        }
        break;
    default: break; // the caller reads RecvBuf itself
    }
}

void DeviceLink::MarkLost()
{
    DevOnline = false;
    const int n = CurrentPortNo();
    if (n >= 1 && n <= PortSlotCount) {
        SetDeviceItem(n, "COM" + std::to_string(n) + "(" + NameNoDevice + ")", PicPort);
        DevName[n] = PadName(NameNoDevice);
    }
    ui_.DeviceListChanged();
}

void DeviceLink::SetDeviceItem(int portNo, const std::string& text, const char* picture)
{
    const std::string key = "P" + std::to_string(portNo);
    for (ListItem& item : DeviceList) {
        if (item.key == key) {
            item.text = text;
            item.picture = picture;
        }
    }
}

} // namespace qx
