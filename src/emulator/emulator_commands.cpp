// The emulated controller's commands, by group: the download of a job, the file store, the
// parameters and identification, and motion. Each handler gets a whole packet whose length and
// end mark were checked, and returns the answer (or nothing, for commands without one).
#include "controller_emulator.h"

#include "byte_io.h"

#include <algorithm>

namespace qx {

namespace {

using namespace ctl;

std::vector<uint8_t> Status(uint8_t s) { return {Lead, s}; }

} // namespace

// Gives end() when no file is selected: FreeFileNo hands out numbers from 1, so the currentNo_ of
// 0 left by a delete matches no file it numbered. The iterator dies with the next push_back or
// erase on files_.
std::vector<StoredFile>::iterator ControllerEmulator::CurrentFile()
{
    return std::find_if(files_.begin(), files_.end(), [&](const StoredFile& f) { return f.fileNo == currentNo_; });
}

// Takes the lowest number not in use, so gaps left by deletes are filled first: with files 1, 2
// and 4 the answer is 3. The counter is an int because a uint8_t would wrap from 255 to 0 and the
// loop would not end.
uint8_t ControllerEmulator::FreeFileNo() const
{
    for (int no = 1; no <= 255; ++no) {
        if (std::none_of(files_.begin(), files_.end(), [&](const StoredFile& g) { return g.fileNo == no; }))
            return static_cast<uint8_t>(no);
    }
    return 0;
}

ControllerEmulator::Reply ControllerEmulator::Handle(const std::vector<uint8_t>& p)
{
    // A data block is raw bytes with no lead or end mark, so it must be recognised before the
    // command checks below. A shorter packet falls through, which lets a cancel get in while a
    // block is expected.
    if (expectBlock_ && p.size() >= JobBlockBytes) return HandleBlock(p);
    if (p.size() < 3 || p[0] != Lead) return std::nullopt; // not a command: no answer
    const uint8_t command = p[1];
    const size_t len = CommandLength(command);
    if (len == 0) return std::nullopt;
    // The size test comes first so that p[len - 1] stays inside the packet. Bytes after the end
    // mark are ignored.
    if (p.size() < len || p[len - 1] != EndMark)
        return Status(command == cmd::PutDevParam ? status::ParamRejected : status::BadPacket);

    switch (command) {
    case cmd::DownloadHeader:
    case cmd::DownloadMore:
    case cmd::DownloadEnd:
    case cmd::CancelDownload: return HandleDownload(p);
    case cmd::DeleteFile:
    case cmd::Format:
    case cmd::FileTable:
    case cmd::ExportFile:
    case cmd::SelectFile:
    case cmd::RenameFile: return HandleStore(p);
    case cmd::GetDevParam:
    case cmd::PutDevParam:
    case cmd::Identify:
    case cmd::GetSysParam:
    case cmd::PutSysParam: return HandleParams(p);
    default: return HandleMotion(p);
    }
}

// ---- download: header, blocks, end and cancel ---------------------------------------------

ControllerEmulator::Reply ControllerEmulator::HandleBlock(const std::vector<uint8_t>& p)
{
    // Cleared before any check, so a refused block uses up the expectation too: the host must
    // announce the repeat with DownloadMore. The refusals below leave the data gathered so far as
    // it was.
    expectBlock_ = false;
    if (!dl_.active) return Status(status::BadPacket);
    if (!storeValid_) return Status(status::StoreInvalid);
    if (files_.size() >= MaxFiles) return Status(status::StoreFull);
    if (faults.rejectBlocks > 0) {
        --faults.rejectBlocks;
        return Status(status::BlockAgain);
    }
    // UsedBlocks counts only stored files, so the blocks gathered so far and this one are added.
    // With a capacity of 100, 90 stored and 9 gathered, 90 + 9 + 1 = 100 still fits and the block
    // after it is refused.
    if (UsedBlocks() + static_cast<int32_t>(dl_.data.size() / JobBlockBytes) + 1 > config_.capacityBlocks)
        return Status(status::NoSpace);
    // Only the first JobBlockBytes are kept, so the data stays a whole number of blocks, which
    // Blocks() and the loader rely on.
    dl_.data.insert(dl_.data.end(), p.begin(), p.begin() + JobBlockBytes);
    return Status(status::Ok);
}

ControllerEmulator::Reply ControllerEmulator::HandleDownload(const std::vector<uint8_t>& p)
{
    switch (p[1]) {
    case cmd::DownloadHeader:
        // A new header throws away a download that was not ended.
        dl_ = Download{};
        dl_.active = true;
        std::copy(p.begin() + 2, p.begin() + 2 + StoredHeaderBytes, dl_.header.begin());
        // The first block follows the header directly; later ones each need a DownloadMore.
        expectBlock_ = true;
        return std::nullopt;
    case cmd::DownloadMore:
        if (dl_.active) expectBlock_ = true;
        return std::nullopt;
    case cmd::DownloadEnd: {
        if (!storeValid_) return Status(status::StoreInvalid);
        // The refusals in this case come before dl_ is touched, so the gathered data survives
        // them.
        if (!dl_.active || dl_.data.empty()) return Status(status::BadPacket);
        StoredFile f;
        f.fileNo = FreeFileNo();
        if (f.fileNo == 0) return Status(status::StoreFull);
        // The new file goes right behind the others, which works because Compact leaves no gaps:
        // after files of 3 and 5 blocks it starts at block 8. This must be read before the file
        // joins files_.
        f.start = UsedBlocks();
        f.header = dl_.header;
        f.data = std::move(dl_.data);
        dl_ = Download{};
        // An offset past the end of this file leaves the fault armed for a later, longer one; once
        // applied it is switched off.
        if (faults.corruptStoredByte >= 0 && static_cast<size_t>(faults.corruptStoredByte) < f.data.size()) {
            f.data[static_cast<size_t>(faults.corruptStoredByte)] ^= 0xFF;
            faults.corruptStoredByte = -1;
        }
        files_.push_back(std::move(f));
        currentNo_ = files_.back().fileNo;
        Save();
        std::vector<uint8_t> a{cmd::DownloadEnd};
        // The entry tells the host which number and start block the file was given.
        const auto e = Entry(files_.back());
        a.insert(a.end(), e.begin(), e.end());
        return a;
    }
    default: // CancelDownload
        dl_ = Download{};
        expectBlock_ = false;
        return std::nullopt;
    }
}

// ---- the file store ------------------------------------------------------------------------

ControllerEmulator::Reply ControllerEmulator::HandleStore(const std::vector<uint8_t>& p)
{
    const auto current = CurrentFile();
    switch (p[1]) {
    case cmd::DeleteFile:
        if (current != files_.end()) {
            files_.erase(current);
            // No file is selected after a delete, so Frame, Start and RenameFile find nothing
            // until a SelectFile or a finished download.
            currentNo_ = 0;
            Compact();
            Save();
        }
        return std::nullopt;
    // Only noted here: StartFormat does the work over clock time and sends its own message, hence
    // no answer.
    case cmd::Format: formatPending_ = true; return std::nullopt;
    case cmd::FileTable:
        if (!storeValid_) return Status(status::StoreInvalid);
        return FileTable();
    case cmd::ExportFile:
        // The data goes out bare, without a lead byte or code; an unknown number gets no answer at
        // all.
        for (const StoredFile& f : files_)
            if (f.fileNo == p[2]) return f.data;
        return std::nullopt;
    case cmd::SelectFile:
        for (const StoredFile& f : files_) {
            if (f.fileNo == p[2]) {
                currentNo_ = p[2];
                Save();
                return Status(status::Ok);
            }
        }
        return Status(status::BadPacket);
    default: // RenameFile
        if (current == files_.end()) return Status(status::BadPacket);
        // Replaces the whole header, so repeat, rows, columns and spacings change along with the
        // name.
        std::copy(p.begin() + 2, p.begin() + 2 + StoredHeaderBytes, current->header.begin());
        Save();
        return Status(status::Ok);
    }
}

// Skips the capacity and MaxFiles checks of a real download and leaves the current file as it is.
// Returns 0 when no number is free.
uint8_t ControllerEmulator::AddFile(const std::string& name, std::vector<uint8_t> data)
{
    StoredFile f;
    f.fileNo = FreeFileNo();
    if (f.fileNo == 0) return 0;
    for (size_t k = 0; k < JobNameBytes && k < name.size(); ++k) f.header[k] = static_cast<uint8_t>(name[k]);
    f.header[16] = f.header[17] = f.header[18] = 1; // repeat, rows, cols
    // One byte makes empty data round up to one block instead of none.
    if (data.empty()) data.resize(1, 0);
    // Rounds up to whole blocks with zero fill: with 512-byte blocks, 513 bytes become 1024.
    data.resize((data.size() + JobBlockBytes - 1) / JobBlockBytes * JobBlockBytes, 0);
    f.data = std::move(data);
    f.start = UsedBlocks();
    files_.push_back(std::move(f));
    Save();
    return files_.back().fileNo;
}

int32_t ControllerEmulator::UsedBlocks() const
{
    int32_t used = 0;
    for (const StoredFile& f : files_) used += f.Blocks();
    return used;
}

// Closes the gap after a delete by numbering start blocks anew in list order: files of 2, 3 and 4
// blocks start at 0, 2 and 5, and without the middle one the last starts at 2.
void ControllerEmulator::Compact()
{
    int32_t start = 0;
    for (StoredFile& f : files_) {
        f.start = start;
        start += f.Blocks();
    }
}

// A file's entry of the table: number, start block (3 bytes), blocks (2 bytes), header.
std::array<uint8_t, answer::NewFileBytes - 1> ControllerEmulator::Entry(const StoredFile& f) const
{
    std::vector<uint8_t> e{f.fileNo};
    PutU24(e, static_cast<uint32_t>(f.start));
    PutU16(e, static_cast<uint32_t>(f.Blocks()));
    e.insert(e.end(), f.header.begin(), f.header.end());
    std::array<uint8_t, answer::NewFileBytes - 1> a{};
    // The copy has no bound of its own, so the 1 + 3 + 2 + 27 = 33 bytes gathered must fit the
    // array.
    std::copy(e.begin(), e.end(), a.begin());
    return a;
}

// The table: model, capacity in blocks (3 bytes), 9 reserved bytes, the current file, the entries.
std::vector<uint8_t> ControllerEmulator::FileTable() const
{
    std::vector<uint8_t> a{cmd::FileTable, config_.model};
    PutU24(a, static_cast<uint32_t>(config_.capacityBlocks));
    a.insert(a.end(), 9, 0);
    // Lands at offset 14, after 1 + 1 + 3 + 9 bytes; the entries begin at 15.
    a.push_back(currentNo_);
    for (const StoredFile& f : files_) {
        const auto e = Entry(f);
        a.insert(a.end(), e.begin(), e.end());
    }
    return a;
}

// ---- parameters and identification ---------------------------------------------------------

ControllerEmulator::Reply ControllerEmulator::HandleParams(const std::vector<uint8_t>& p)
{
    switch (p[1]) {
    case cmd::GetDevParam: {
        std::vector<uint8_t> a{answer::DevParam};
        a.insert(a.end(), dev_.begin(), dev_.end());
        // The answer code sits at a[0], so this overrides byte 27 of the image, in the answer
        // only; dev_ keeps what was written.
        a[28] = config_.model == 2 ? arg::FastModel : 0x00;
        return a;
    }
    case cmd::PutDevParam: {
        // The image starts at p[2], so this is its byte 7 onward. A zero scale is refused before
        // dev_ changes.
        const uint32_t scale = GetLE(p, 9, 3); // steps per mm × 256
        if (faults.rejectDevParams || scale == 0) return Status(status::ParamRejected);
        std::copy(p.begin() + 2, p.begin() + 2 + DevImageBytes, dev_.begin());
        Save();
        return Status(status::Ok);
    }
    case cmd::Identify: {
        std::vector<uint8_t> a{cmd::Identify};
        std::string name = config_.name;
        // Cuts a longer name as well as padding a shorter one, which keeps the answer at 1 + 16 +
        // 1 = 18 bytes.
        name.resize(16, ' ');
        a.insert(a.end(), name.begin(), name.end());
        a.push_back(config_.model);
        if (faults.identifyBytes > 0) a.resize(static_cast<size_t>(faults.identifyBytes), 0x20);
        return a;
    }
    case cmd::GetSysParam: {
        std::vector<uint8_t> a{cmd::GetSysParam, arg::SysParamOpen};
        a.insert(a.end(), sys_.begin(), sys_.end());
        a.push_back(arg::SysParamClose);
        a.push_back(EndMark);
        return a;
    }
    default: // PutSysParam
        // The 26 image bytes lie at p[3] to p[28], between the two marks.
        if (p[2] != arg::SysParamOpen || p[29] != arg::SysParamClose) return Status(status::BadPacket);
        std::copy(p.begin() + 3, p.begin() + 3 + SysImageBytes, sys_.begin());
        Save();
        return Status(status::Ok);
    }
}

// ---- motion --------------------------------------------------------------------------------

ControllerEmulator::Reply ControllerEmulator::HandleMotion(const std::vector<uint8_t>& p)
{
    const bool haveFile = CurrentFile() != files_.end();
    switch (p[1]) {
    case cmd::Jog:
        // Books the distance of the jog under way before its axis and direction are replaced. Any
        // value other than the two run codes therefore just stops the head.
        StopJog();
        if (p[3] == arg::RunPlus || p[3] == arg::RunMinus) {
            jogAxis_ = p[2];
            jogDir_ = p[3] == arg::RunPlus ? 1 : -1;
            jogStartNs_ = loop_.NowNs();
        }
        return std::nullopt;
    case cmd::Frame:
        if (haveFile && !running_) Hold(1.0 * config_.runTimeScale);
        return std::nullopt;
    case cmd::Laser: laserOn_ = p[2] == arg::LaserOn; return std::nullopt;
    case cmd::Step: {
        const int32_t step = GetBE32(dev_, 14);
        const int32_t d = p[3] == arg::StepPlus ? step : (p[3] == arg::StepMinus ? -step : 0);
        if (p[2] == arg::AxisX) headX_ += d;
        if (p[2] == arg::AxisY) headY_ += d;
        return std::nullopt;
    }
    case cmd::GetPosition: {
        // Settles without stopping: the jog goes on, and its start time moves to now so no
        // distance is counted twice.
        SettleJog();
        std::vector<uint8_t> a{cmd::GetPosition};
        PutBE32(a, headX_);
        PutBE32(a, headY_);
        return a;
    }
    case cmd::Origin:
        // A jog left active would later add its travel on top of the origin.
        StopJog();
        headX_ = GetBE32(dev_, 19);
        headY_ = GetBE32(dev_, 23);
        return std::nullopt;
    case cmd::Stop:
        if (running_) {
            // Without this the old timer could still fire and end a job started later.
            loop_.Cancel(runTimer_);
            FinishJob();
        }
        return std::nullopt;
    case cmd::Pause:
        if (running_ && !paused_) {
            paused_ = true;
            // Keeps only the time still to run: a 10 s job paused after 4 s has 6 s left. running_
            // stays true and DSR stays held.
            runRemainingNs_ -= loop_.NowNs() - runStartedNs_;
            loop_.Cancel(runTimer_);
        }
        return std::nullopt;
    case cmd::Start:
        if (running_ && paused_) {
            paused_ = false;
            // Restarts the measurement, so a second pause subtracts only the time since this
            // resume.
            runStartedNs_ = loop_.NowNs();
            // With a scale of 0 no timer is set and the job lasts until Stop.
            if (config_.runTimeScale > 0)
                runTimer_ = loop_.After(std::max<int64_t>(runRemainingNs_, 0), [this] { FinishJob(); });
        } else if (!running_ && haveFile) {
            StartJob();
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace qx
