// File table decoding and the file store commands.
#include "file_store.h"

#include "byte_io.h"
#include "checked_round.h"
#include "controller_codes.h"
#include "number_text.h"
#include "parameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace qx {

namespace {

// Event rounds the controller gets to settle after deleting a file, before the table is read.
constexpr int DeleteSettleRounds = 301;

// The label while no table is known; InfoLabelText builds the same four lines with figures.
const char* const UnknownLabel = "总容量：未知\n\r已用空间：未知\n\r可用空间：未知\n\r当前文件大小：未知";

// One 33-byte entry; the spacings are signed in the full table and unsigned in a 0x03 answer.
zDevFile DecodeEntry(std::span<const uint8_t> e, bool signedSpacing)
{
    // The caller must pass at least 33 bytes, as no size is checked here. The layout is number,
    // start (3 bytes), blocks (2), name (16), three count bytes, two spacings (3 each) and work
    // time (2).
    zDevFile f;
    f.FileNo = e[0];
    f.Start = GetU24(e, 1);
    // Low byte first: 0x10 followed by 0x02 gives 0x0210, which is 528 blocks.
    f.Blocks = e[4] | (e[5] << 8);
    f.Name.assign(reinterpret_cast<const char*>(e.data() + 6), 16);
    f.Repeat = e[22];
    f.Rows = e[23];
    f.Cols = e[24];
    // Three bytes of 0xFF read as -1 when signed and as 16777215 when unsigned.
    f.RowSpacing = signedSpacing ? GetS24(e, 25) : GetU24(e, 25);
    f.ColSpacing = signedSpacing ? GetS24(e, 28) : GetU24(e, 28);
    f.WorkTime = e[31] | (e[32] << 8);
    return f;
}

// The key ties the tree to the file number: file 7 gets "F7". ShowCurrent and RenameCurrentFile
// look items up by it, and ChooseFile reads the number back out of it, so its form must stay the
// same in all of them.
ListItem FileItem(const zDevFile& f) { return ListItem{"F" + std::to_string(f.FileNo), FileNameText(f.Name), PicFile}; }

// A block is 512 bytes, half a KB, so 3 blocks show as 1.5KB.
std::string Kb(int64_t blocks) { return FormatNumber(static_cast<double>(blocks) * 0.5) + "KB"; }

// The end of the table decoding: select the current file's item, the free space and the label.
void ShowCurrent(DeviceLink& link)
{
    // Callers must have brought CurrentNo, CurrentSlot, Used and the tree up to date first, since
    // everything here is derived from them.
    zDevStore& s = link.DevStore;
    const std::string key = "F" + std::to_string(s.CurrentNo);
    // Index 0, the root, stays selected when no item carries the current file's key.
    int node = 0;
    for (size_t i = 0; i < link.DocTree.size(); ++i)
        if (link.DocTree[i].key == key) node = static_cast<int>(i);
    link.DocSelected = node;
    s.CurrentNode = static_cast<int16_t>(node);
    s.Free = s.Capacity - s.Used;
    int32_t currentBlocks = 0;
    // CurrentSlot counts from 1 and 0 means none, so it is checked before it is used as an index;
    // without a current file the size shows as 0.
    if (s.CurrentSlot >= 1 && s.CurrentSlot <= link.DevFiles.size()) currentBlocks = link.DevFiles[s.CurrentSlot - 1].Blocks;
    link.InfoLabel = InfoLabelText(s, currentBlocks);
    link.DocTreeVisible = true;
    link.Ui().FilesChanged();
}

std::vector<uint8_t> NameBytes(std::string_view typed)
{
    const std::string n = FileNameBytes(typed);
    return std::vector<uint8_t>(n.begin(), n.end());
}

// The low 24 bits of v, two's complement.
void PutI24(std::vector<uint8_t>& p, int64_t v) { PutU24(p, static_cast<uint32_t>(v)); }

// Wraps a typed count into one byte and turns 0 into 1: 256 gives 1, 300 gives 44 and -1 gives
// 255. The second modulo is needed because % keeps the sign of a negative number.
uint8_t CountByte(long long typed)
{
    const long long m = ((typed % 256) + 256) % 256;
    return m == 0 ? 1 : static_cast<uint8_t>(m);
}

} // namespace

// Takes each stored byte as the code point of the same value and writes it as UTF-8, so 0xE9
// becomes the two bytes C3 A9. NUL bytes are dropped wherever they stand, which removes the
// padding.
std::string FileNameText(const std::string& name)
{
    std::string out;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) continue;
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// The reverse of FileNameText: decodes UTF-8 and stores one byte per character, so C3 A9 becomes
// 0xE9. A character above 0xFF is stored as NUL but still uses up one of the 16 places.
std::string FileNameBytes(std::string_view typed)
{
    std::string out;
    for (size_t i = 0; i < typed.size() && out.size() < 16;) {
        const auto lead = static_cast<unsigned char>(typed[i]);
        uint32_t cp = lead;
        size_t len = 1;
        // The lead byte tells the length of the sequence and holds the top bits of the code point;
        // the loop below adds six bits from each following byte.
        if (lead >= 0xF0) len = 4, cp = lead & 0x07;
        else if (lead >= 0xE0) len = 3, cp = lead & 0x0F;
        else if (lead >= 0xC0) len = 2, cp = lead & 0x1F;
        // The check against typed.size() keeps a sequence cut off at the end of the text from
        // being read past it.
        for (size_t k = 1; k < len && i + k < typed.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(typed[i + k]) & 0x3F);
        out.push_back(cp > 0xFF ? '\0' : static_cast<char>(cp));
        i += len;
    }
    // Names are compared and sent as exactly 16 bytes, so shorter ones are filled with NUL.
    out.resize(16, '\0');
    return out;
}

// Prints s.Free as stored, which is why ShowCurrent computes it before calling this.
std::string InfoLabelText(const zDevStore& s, int32_t currentBlocks)
{
    return "总容量：" + Kb(s.Capacity) + "\n\r已用空间：" + Kb(s.Used) + "\n\r可用空间：" + Kb(s.Free) + "\n\r当前文件大小：" +
           Kb(currentBlocks);
}

// Resets only what is displayed. DevFiles and DevStore keep their contents, so a caller that wants
// the files gone must clear them too, as Dev_Refresh does. The DeviceLink constructor also calls
// this.
void ResetDocTree(DeviceLink& link)
{
    link.DocTree = {ListItem{"F0", "设备文件夹", PicFolder}};
    link.DocSelected = 0;
    link.InfoLabel = UnknownLabel;
    link.Ui().FilesChanged();
}

void DecodeFileTable(DeviceLink& link, std::span<const uint8_t> a)
{
    link.DocTree = {ListItem{"F0", "设备文件夹", PicFolder}};
    link.DocSelected = 0;
    link.InfoLabel.clear();
    // The header takes bytes 0 to 14, so 15 bytes are the least that can be decoded. A shorter
    // answer leaves DevFiles and DevStore as they were.
    if (a.size() <= 14) {
        link.Ui().Message("读取文件表出错，请重试刷新");
        link.DocTreeVisible = true;
        link.Ui().FilesChanged();
        return;
    }
    zDevStore& s = link.DevStore;
    s.Model = a[1];
    // For other models the speed factor keeps its previous value.
    if (s.Model == 2) link.SpeedFactor = 1.5f;
    else if (s.Model == 3) link.SpeedFactor = 1.0f;
    s.Capacity = GetU24(a, 2);
    s.Reserved1 = a[5];
    s.Reserved2 = a[6];
    s.Reserved3 = a[7];
    s.Reserved4 = GetU24(a, 8);
    s.Reserved5 = GetU24(a, 11);
    s.CurrentNo = a[14];
    // Used is summed up and the slot searched for in the loop below, so both must start from zero.
    s.Used = 0;
    s.CurrentSlot = 0;
    // Entries of 33 bytes follow the 15-byte header, and an incomplete one at the end is ignored:
    // 86 bytes give (86 - 15) / 33 = 2 entries.
    const size_t count = (a.size() - 15) / 33;
    link.DevFiles.assign(count, zDevFile{});
    for (size_t k = 0; k < count; ++k) {
        zDevFile& f = link.DevFiles[k];
        f = DecodeEntry(a.subspan(15 + 33 * k, 33), true);
        s.Used += f.Blocks;
        link.DocTree.push_back(FileItem(f));
        // The slot is a single byte in which 0 means none. Without the limit, slot 256 would be
        // stored as 0.
        if (f.FileNo == s.CurrentNo) s.CurrentSlot = static_cast<uint8_t>(std::min<size_t>(k + 1, 255));
    }
    ShowCurrent(link);
}

// Data_traffic calls this for a DownloadEnd answer of the expected size. Byte 0 is the command, so
// the entry starts at byte 1. The new file goes to the end of the list and becomes the current
// one.
void AppendFileEntry(DeviceLink& link, std::span<const uint8_t> a)
{
    const zDevFile f = DecodeEntry(a.subspan(1, 33), false);
    link.DevFiles.push_back(f);
    link.DevStore.Used += f.Blocks;
    link.DocTree.push_back(FileItem(f));
    link.DevStore.CurrentNo = f.FileNo;
    link.DevStore.CurrentSlot = static_cast<uint8_t>(std::min<size_t>(link.DevFiles.size(), 255));
    ShowCurrent(link);
}

// Reached when the controller reports a selection and also from ChooseFile, which passes an
// accepted choice through Data_traffic.
void CurrentFileChanged(DeviceLink& link, uint8_t fileNo)
{
    link.DevStore.CurrentNo = fileNo;
    // Without a table there is no slot to find, so just the number is recorded and the display
    // stays unchanged.
    if (link.DevFiles.empty()) return;
    for (size_t k = 0; k < link.DevFiles.size(); ++k)
        if (link.DevFiles[k].FileNo == fileNo) link.DevStore.CurrentSlot = static_cast<uint8_t>(std::min<size_t>(k + 1, 255));
    ShowCurrent(link);
}

// Clears the old list first, so that a failed exchange leaves an empty tree and the "unknown"
// label, not outdated files. The new table is decoded while Exchange runs, through Data_traffic
// and DecodeFileTable.
int16_t Dev_Refresh(DeviceLink& link)
{
    link.DevFiles.clear();
    ResetDocTree(link);
    link.SendBuf = {ctl::Lead, ctl::cmd::FileTable, ctl::EndMark};
    const int16_t r = link.Exchange(ExchangeMode::Answer);
    // FormatStore ends by calling Dev_Refresh again, so the two can alternate while the store
    // stays invalid; each round needs the operator's consent. The value returned is still the
    // result of the first exchange.
    if (link.DevStatus == ctl::status::StoreInvalid) FormatStore(link);
    return r;
}

void ChooseFile(DeviceLink& link, int index)
{
    if (index < 0 || index >= static_cast<int>(link.DocTree.size())) return;
    link.DocSelected = index;
    // A click on the root folder rereads the table.
    if (index == 0) {
        Dev_Refresh(link);
        return;
    }
    if (index == link.DevStore.CurrentNode) return;
    const std::string& key = link.DocTree[index].key;
    int no = 0;
    // Skips the leading "F" and reads the digits: "F12" gives 12.
    for (size_t i = 1; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])); ++i) no = no * 10 + (key[i] - '0');
    link.SendBuf = {ctl::Lead, ctl::cmd::SelectFile, static_cast<uint8_t>(no & 0xFF), ctl::EndMark};
    const int16_t r = link.Exchange(ExchangeMode::Answer);
    // The click has already moved the selection, so a failed or refused command must put it back
    // on the file that is still current.
    if (r != xr::Ok || link.DevStatus != 0) {
        link.DocSelected = link.DevStore.CurrentNode;
        link.Ui().FilesChanged();
        return;
    }
    // The accepted choice is presented as a SelectFile answer, so that it takes the same route as
    // a report from the controller. RecvLast must be at least 1, or Data_traffic ignores the
    // buffer.
    link.RecvBuf = {ctl::cmd::SelectFile, static_cast<uint8_t>(no & 0xFF)};
    link.RecvLast = 1;
    link.Data_traffic();
}

std::optional<FileProps> CurrentFileProps(const DeviceLink& link)
{
    const zDevStore& s = link.DevStore;
    // Number 0 or a slot outside the list means there is no current file, and then nothing is
    // returned.
    if (s.CurrentNo == 0 || s.CurrentSlot < 1 || s.CurrentSlot > link.DevFiles.size()) return std::nullopt;
    const zDevFile& f = link.DevFiles[s.CurrentSlot - 1];
    const MachineSettings& m = link.Machine();
    FileProps p;
    p.name = FileNameText(f.Name);
    p.workTime = WorkTimeText(f.WorkTime);
    p.repeat = f.Repeat;
    p.rows = f.Rows;
    p.cols = f.Cols;
    // Motor steps divided by steps per mm: 400 steps at 80 per mm give 5 mm.
    p.rowSpacingMm = f.RowSpacing / m.PulsePerMmY();
    p.colSpacingMm = f.ColSpacing / m.PulsePerMmX();
    return p;
}

std::string FileSizeLine(const DeviceLink& link)
{
    const zDevStore& s = link.DevStore;
    if (s.CurrentNo == 0 || s.CurrentSlot < 1 || s.CurrentSlot > link.DevFiles.size()) return "出错，错误号";
    return "文件大小：" + Kb(link.DevFiles[s.CurrentSlot - 1].Blocks);
}

// Text with a colon is read as hours, minutes and optional seconds, other text as plain seconds:
// "1:30" gives 5400, "1:02:03" gives 3723 and "90" gives 90. Parts that are not numbers count as
// 0, and anything after a third part is ignored.
int32_t WorkTimeSeconds(std::string_view text)
{
    double total = 0;
    if (text.find(':') != std::string_view::npos) {
        double parts[3] = {0, 0, 0};
        int n = 0;
        size_t start = 0;
        while (n < 3) {
            const size_t colon = text.find(':', start);
            const auto v = ParseNumber(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
            parts[n++] = v.value_or(0);
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
        total = n == 2 ? parts[0] * 3600 + parts[1] * 60 : parts[0] * 3600 + parts[1] * 60 + parts[2];
    } else {
        total = ParseNumber(text).value_or(0);
    }
    total = std::nearbyint(total);
    // The work time travels as 16 bits, so longer times are held at 65535 seconds, which is
    // 18:12:15.
    return static_cast<int32_t>(std::clamp(total, 0.0, 65535.0));
}

std::string WorkTimeText(int32_t seconds)
{
    // Negative times show as 0, and the clock wraps after a day: 86400 seconds show as 0:00:00.
    const int32_t s = std::max(seconds, 0) % 86400;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

RenameOutcome RenameCurrentFile(DeviceLink& link, const FileProps& p)
{
    zDevStore& s = link.DevStore;
    if (s.CurrentNo == 0 || s.CurrentSlot < 1 || s.CurrentSlot > link.DevFiles.size()) return RenameOutcome::NoCurrentFile;
    // The name must not be another file's.
    const std::string name = FileNameBytes(p.name);
    // Names are compared in their stored 16-byte form, so two that differ only after the sixteenth
    // character clash. The current file is left out, which lets its other values be changed under
    // the same name.
    for (size_t k = 0; k < link.DevFiles.size(); ++k) {
        if (k + 1 != s.CurrentSlot && link.DevFiles[k].Name == name) {
            link.Ui().Message("无法重命名" + p.name + ";指定的文件与现有文件重名。请指定另一文件名。", MsgIcon::Error,
                              "重命名文件是出错");
            return RenameOutcome::NameClash;
        }
    }
    // The packet: name, counts, spacings in steps and the work time.
    MachineSettings& m = link.Machine();
    const uint8_t repeat = CountByte(p.repeat);
    const uint8_t rows = CountByte(p.rows);
    const uint8_t cols = CountByte(p.cols);
    // The extra distance is added in mm before the conversion, so the sum is rounded to steps just
    // once. PutI24 then sends the low 24 bits.
    const auto rowSteps = RoundClamped<int64_t>((p.rowSpacingMm + p.extraRowMm) * m.PulsePerMmY(), INT32_MIN, INT32_MAX, 0);
    const auto colSteps = RoundClamped<int64_t>((p.colSpacingMm + p.extraColMm) * m.PulsePerMmX(), INT32_MIN, INT32_MAX, 0);
    const int32_t seconds = WorkTimeSeconds(p.workTime);
    std::vector<uint8_t> packet{ctl::Lead, ctl::cmd::RenameFile};
    const std::vector<uint8_t> nb = NameBytes(p.name);
    packet.insert(packet.end(), nb.begin(), nb.end());
    packet.push_back(repeat);
    packet.push_back(rows);
    packet.push_back(cols);
    PutI24(packet, rowSteps);
    PutI24(packet, colSteps);
    PutU16(packet, static_cast<uint32_t>(seconds));
    packet.push_back(ctl::EndMark);
    link.SendBuf = packet;
    // Remembered before the exchange, because events run during it and a new table could replace
    // DevFiles and move the current slot.
    const uint8_t fileNo = link.DevFiles[s.CurrentSlot - 1].FileNo;
    const int16_t r = link.Exchange(ExchangeMode::Answer);
    // The answer may have been a new table; update the file by its number, if still there.
    auto it = std::find_if(link.DevFiles.begin(), link.DevFiles.end(), [&](const zDevFile& g) { return g.FileNo == fileNo; });
    // The local copy changes only after the controller has accepted the command, so a refused
    // rename leaves the old values on display.
    if (r == xr::Ok && link.DevStatus == 0 && it != link.DevFiles.end()) {
        zDevFile& f = *it;
        f.Name = name;
        f.WorkTime = seconds;
        f.Repeat = repeat;
        f.Rows = rows;
        f.Cols = cols;
        f.RowSpacing = static_cast<int32_t>(rowSteps & 0xFFFFFF);
        f.ColSpacing = static_cast<int32_t>(colSteps & 0xFFFFFF);
        const std::string key = "F" + std::to_string(f.FileNo);
        for (ListItem& item : link.DocTree)
            if (item.key == key) item.text = FileNameText(f.Name);
        link.Ui().FilesChanged();
    }
    return RenameOutcome::Sent;
}

void DeleteCurrentFile(DeviceLink& link)
{
    // The packet carries no file number; the command applies to the controller's current file.
    link.SendBuf = {ctl::Lead, ctl::cmd::DeleteFile, ctl::EndMark};
    if (link.Exchange(ExchangeMode::Answer) != xr::Ok) return;
    for (int i = 0; i < DeleteSettleRounds; ++i) link.Pump().ProcessEvents(0);
    Dev_Refresh(link);
}

void FormatStore(DeviceLink& link)
{
    // The operator must confirm.
    if (!link.Ui().Ask("警告：格式化将丢失设备存储器上的所有数据。\r\n惹想格式化单击“确定”，惹想退出单击“取消”。",
                       AskButtons::OkCancel, MsgIcon::Warning, false))
        return;
    // Send the command and count the DSR changes that mark the formatted blocks.
    link.DsrCount = 0;
    // OnPortEvent counts DSR changes only while this is set, so it is switched on before the
    // command goes out. Each way out of the function from here switches it off again.
    link.CountDsr = true;
    link.SendBuf = {ctl::Lead, ctl::cmd::Format, ctl::EndMark};
    // Sent without waiting for an answer, so that the loops below can show progress while the
    // controller holds CTS.
    if (link.Exchange(ExchangeMode::SendOnly) != xr::Ok) {
        link.CountDsr = false;
        return;
    }
    SerialPort& port = link.Port();
    Clock& clock = link.Clk();
    // The controller shows life by DSR changes; waits end when it goes silent for too long.
    int64_t lastChange = clock.NowMs();
    int32_t lastCount = link.DsrCount;
    // Besides testing, this records the time of the latest DSR change, so it has to be called in
    // each round. The idle limit then runs from the last progress, not from the start of
    // formatting.
    auto alive = [&] {
        const int64_t now = clock.NowMs();
        if (link.DsrCount != lastCount) {
            lastCount = link.DsrCount;
            lastChange = now;
        }
        return now <= lastChange + link.Timeouts.answerIdleMs;
    };
    // Waits at most until just after the idle limit would expire, and at least 1 ms, so that alive
    // can notice the silence.
    auto waitSlice = [&] { link.Pump().ProcessEvents(std::max<int64_t>(1, lastChange + link.Timeouts.answerIdleMs - clock.NowMs() + 1)); };

    // Wait for the first progress, then show the capacity.
    while (port.Cts() && link.DsrCount <= 10 && alive()) waitSlice();
    // The wait above also ends when CTS drops or the controller goes silent; the progress display
    // is then skipped.
    if (port.Cts() && link.DsrCount > 10) {
        link.Ui().ShowDevicePanel();
        link.RecvBuf = port.ReadAll();
        link.RecvLast = static_cast<int32_t>(link.RecvBuf.size()) - 1;
        std::string label = "正在格式化………\n\r";
        // Upper end of the progress bar when the controller has not sent its capacity.
        int32_t capacity = 0x80000;
        if (link.RecvBuf.size() == 4) {
            // Capacity in blocks, low byte first after the leading byte: 0x00, 0x10, 0x00 give
            // 4096 blocks, shown as 2048KB.
            capacity = link.RecvBuf[1] + link.RecvBuf[2] * 256 + link.RecvBuf[3] * 65536;
            label += "总容量：" + FormatNumber(capacity * 0.5) + "KB";
        } else {
            label += "总容量：未知";
        }
        label += "\n\r已完成：";
        link.ProgressMax = capacity;
        link.ProgressValue = 0;
        link.ProgressVisible = true;
        link.InfoLabel = label;
        link.Ui().FilesChanged();
        // Show the progress until the controller drops CTS.
        while (port.Cts() && alive()) {
            waitSlice();
            // Each DSR change counts as one finished block of half a KB, so 100 changes show as
            // 50KB.
            link.InfoLabel = label + FormatNumber(link.DsrCount * 0.5) + "KB";
            // The count may pass the capacity, so the bar is held at its maximum.
            link.ProgressValue = std::min(link.DsrCount, link.ProgressMax);
            link.Ui().FilesChanged();
        }
    }
    // Done (or silent): read the new table.
    link.CountDsr = false;
    link.ProgressVisible = false;
    Dev_Refresh(link);
    if (link.DevStatus == 0) link.Ui().Message("格式化完成");
}

bool CheckBeforeDownload(DeviceLink& link)
{
    LinkUi& ui = link.Ui();
    // A running job keeps the controller busy.
    if (link.Port().Dsr()) {
        ui.Message("设备正在运行");
        return false;
    }
    // The controller must answer; a changed name means another controller is on the port.
    GetSysParam(link, false);
    const int n = link.Port().PortNo();
    // Copied before ReadDeviceId, because an Identify answer overwrites this very slot. A port
    // outside the slots gives an empty text both times and so counts as unchanged.
    const std::string before = (n >= 1 && n <= PortSlotCount) ? link.DevName[n] : std::string();
    if (link.ReadDeviceId() != xr::Ok) {
        ui.Message("设备没有响应");
        return false;
    }
    const std::string after = (n >= 1 && n <= PortSlotCount) ? link.DevName[n] : std::string();
    // Read the file table again when the controller changed or no free space is known.
    if (before != after || link.DevStore.Free == 0) {
        // The request is sent directly and not through Dev_Refresh, so that a failed exchange or a
        // bad status can be reported here and stop the download. The answer still reaches
        // DecodeFileTable through Data_traffic.
        link.SendBuf = {ctl::Lead, ctl::cmd::FileTable, ctl::EndMark};
        if (link.Exchange(ExchangeMode::Answer) != xr::Ok) {
            ui.Message("通讯失败，连接超时。请重试");
            return false;
        }
        if (link.DevStatus == ctl::status::StoreInvalid) {
            FormatStore(link);
            // Formatting does not resume the download; the operator has to start it again.
            return false;
        }
        if (link.DevStatus != 0) {
            ui.Message("通讯失败，未知错误。请重试");
            return false;
        }
    }
    // A full store takes no further file.
    if (link.DevFiles.size() >= ctl::MaxFiles) {
        // The download is refused whichever button is chosen, even after the store has been
        // formatted.
        if (ui.Ask("文件数已超出额定范围(最多240个)！如果要进入格式化请单击“确定”，如果要自行删除过时文件请单击“取消”",
                   AskButtons::OkCancel, MsgIcon::None, true))
            FormatStore(link);
        return false;
    }
    // There must be room.
    if (link.DevStore.Free != 0) return true;
    ui.Message("通讯失败！请检查通讯线是否正确连接");
    return false;
}

std::optional<std::vector<uint8_t>> ExportCurrentFile(DeviceLink& link)
{
    // The current file must be the one selected in the tree.
    const zDevStore& s = link.DevStore;
    if (link.DevFiles.empty() || s.CurrentSlot < 1 || s.CurrentSlot > link.DevFiles.size()) return std::nullopt;
    // CurrentNode is an index kept from an earlier ShowCurrent and the tree may have been rebuilt
    // since, so the item's key is compared with the current number as well.
    if (s.CurrentNode < 0 || s.CurrentNode >= static_cast<int>(link.DocTree.size()) ||
        link.DocTree[s.CurrentNode].key != "F" + std::to_string(s.CurrentNo))
        return std::nullopt;
    const zDevFile& f = link.DevFiles[s.CurrentSlot - 1];
    // The request names the file by number, position, size and name.
    link.Port().SetReceiveThreshold(512);
    std::vector<uint8_t> packet{ctl::Lead, ctl::cmd::ExportFile, f.FileNo};
    PutI24(packet, f.Start);
    PutU16(packet, static_cast<uint32_t>(f.Blocks));
    packet.insert(packet.end(), f.Name.begin(), f.Name.end());
    packet.push_back(ctl::EndMark);
    link.SendBuf = packet;
    // The blocks arrive while the exchange waits; they go into the receive file.
    link.ReceiveFile.clear();
    link.ReceiveFileOpen = true;
    // Must be set before the exchange. It makes OnPortEvent append arriving bytes to ReceiveFile
    // and TakeAnswer add the rest, where otherwise the data would be routed as a command answer.
    link.FileReceive = true;
    const int16_t r = link.Exchange(ExchangeMode::Answer);
    std::optional<std::vector<uint8_t>> out;
    // The bytes are handed over only after a complete exchange; a file cut short by an error is
    // dropped and nothing is returned.
    if (r == xr::Ok) out = std::move(link.ReceiveFile);
    // Cleared here as well because Exchange can return early, for instance when CTS does not fall,
    // with the flag still set. Later answers would then end up in the receive file.
    link.FileReceive = false;
    link.ReceiveFileOpen = false;
    link.ReceiveFile.clear();
    link.Port().SetReceiveThreshold(0);
    return out;
}

} // namespace qx
