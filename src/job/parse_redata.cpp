// The export parser: a job stream back into polylines.
#include "parse_redata.h"

#include "byte_io.h"
#include "job_encoding.h"
#include "job_file.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace qx {

namespace {

// More parameter sets than cut layers all land on the last cut layer, which keeps the first of
// them: layers beyond 7 are not cut layers.
constexpr int LastImportLayer = CutLayerCount - 1;

// The seven values whose sum tells one parameter set from the next.
struct LayerValues {
    int32_t start = 0, accel = 0, top = 0; // 16-bit values as read
    int32_t power1 = 0, power2 = 0, lead = 0, lag = 0;
    // The first cast makes the whole chain of additions 64-bit, so no int32_t overflow can occur
    // on the way.
    int64_t Sum() const { return int64_t{start} + accel + top + power1 + power2 + lead + lag; }
};

std::string At(size_t offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "offset 0x%zX", offset);
    return text;
}

// One Parser serves one parse. Run reads opcodes and hands compound commands to the other methods;
// the parameters they read stay in cur_ until overwritten, and EndPath turns them into a layer
// when a path is finished. The drawing and the settings are held by reference and must outlive the
// parser.
class Parser {
public:
    Parser(std::span<const std::byte> stream, size_t base, Drawing& d, const MachineSettings& m)
        : r_(stream), base_(base), d_(d), m_(m), xs_(m.PulsePerMmX()), ys_(m.PulsePerMmY())
    {
    }
    ReadResult Run();

private:
    bool Byte(uint8_t& b) { return r_.U8(b); }
    // Moves are relative, so each one shifts the running position; a failed read leaves it
    // unchanged.
    bool Move()
    {
        int32_t dx = 0, dy = 0;
        if (!ReadMove(r_, dx, dy)) return false;
        x_ += dx;
        y_ += dy;
        return true;
    }
    // Converts from the whole step count, so rounding does not add up from point to point.
    zPoint Here() const { return {static_cast<double>(x_) / xs_, static_cast<double>(y_) / ys_}; }
    bool CutPath();
    bool Engraving();
    bool IdleHeader();
    void AddPoint(zPolyLine* poly, bool merging);
    void EndPath(zPolyLine* poly);

    ByteReader r_;
    // Bytes in front of the stream, added to reader positions so that messages give offsets in the
    // file.
    size_t base_;
    Drawing& d_;
    const MachineSettings& m_;
    double xs_, ys_;
    int64_t x_ = 0, y_ = 0; // motor steps
    LayerValues cur_, prev_;
    int layer_ = -1;
    bool toggle_ = false; // opcode-41 merging, cleared once per parse
    bool cappedNoted_ = false;
    bool openPath_ = false; // the last polyline is a path still being read
    ReadResult result_;
};

bool Parser::IdleHeader()
{
    int32_t p = 0, q = 0, rr = 0;
    int32_t divisor = 0, unused = 0;
    // The short-circuit chain reads the fields in stream order and stops at the first failure. The
    // start and acceleration values also become current for later cut paths.
    if (!ReadW16(r_, cur_.start) || !ReadW16(r_, cur_.accel) || !r_.I32(divisor) || !r_.I32(unused) ||
        !ReadW16(r_, p) || !ReadW16(r_, q) || !ReadW16(r_, rr))
        return false;
    if (divisor != 0 && xs_ > 0) {
        zLayer& idle = d_.LayerPara[MixedLayer];
        // With divisor 8000 and 100 steps per mm the scale is 8000000 / 8000 / 100 = 10, so a raw
        // 50 is stored as 500.
        const double scale = 8000000.0 / divisor / xs_;
        idle.StartSpeed = static_cast<float>(p * scale);
        idle.Accel = static_cast<float>(q * scale);
        idle.TopSpeed = static_cast<float>(rr * scale);
    }
    return true;
}

// Appends the current position to the path. A point after a 0x29 part that continues the line of
// the path's last two points replaces the last one (every second such point is tested).
void Parser::AddPoint(zPolyLine* poly, bool merging)
{
    if (poly == nullptr) return;
    const zPoint p = Here();
    // Points count from 1: index PointCount is the last point, which relies on a new zPolyLine
    // already holding an element 0.
    if (merging && toggle_ && poly->PointCount >= 2) {
        const zPoint& a = poly->PointXY[static_cast<size_t>(poly->PointCount - 1)];
        zPoint& b = poly->PointXY[static_cast<size_t>(poly->PointCount)];
        const double dx1 = b.X - a.X, dy1 = b.Y - a.Y;
        const double dx2 = p.X - b.X, dy2 = p.Y - b.Y;
        bool inLine = false;
        // Vertical pieces are handled apart because their slope would divide by zero. For (0,0),
        // (1,0) and a new (2,0) both slopes are 0, so the new point replaces (1,0).
        if (dx1 == 0 && dx2 == 0) inLine = true;
        else if (dx1 != 0 && dx2 != 0) inLine = std::fabs(dy1 / dx1 - dy2 / dx2) <= 0.000001;
        // Cleared whether or not the point was in line, so the next call takes the other branch,
        // appends and sets it again.
        toggle_ = false;
        if (inLine) {
            b = p;
            return;
        }
    } else {
        toggle_ = true;
    }
    poly->PointXY.push_back(p);
    ++poly->PointCount;
}

void Parser::EndPath(zPolyLine* poly)
{
    if (poly == nullptr) return;
    // Dropped before the layer logic, so a path with a single point opens no layer. The path must
    // be the last polyline, as pop_back removes it.
    if (poly->PointCount < 2) {
        d_.PolyLines.pop_back();
        --d_.PolyCount;
        return;
    }
    // The test for -1 makes the first kept path open layer 0 even when its values are all zero
    // like prev_.
    if (layer_ < 0 || cur_.Sum() != prev_.Sum()) {
        if (layer_ < LastImportLayer) {
            ++layer_;
            zLayer& rec = d_.LayerPara[static_cast<size_t>(layer_)];
            // With a divisor of 10 and 100 steps per mm the scale is 0.1, so a raw 2000 becomes
            // 200.
            const double scale = static_cast<double>(m_.System.SpeedDivisor > 0 ? m_.System.SpeedDivisor : 10) / xs_;
            rec.StartSpeed = static_cast<float>(cur_.start * scale);
            rec.Accel = static_cast<float>(cur_.accel * scale);
            rec.TopSpeed = static_cast<float>(cur_.top * scale);
            rec.Power1 = static_cast<uint8_t>(cur_.power1);
            rec.Power2 = static_cast<uint8_t>(cur_.power2);
            rec.LeadOrPause = static_cast<uint8_t>(cur_.lead);
            rec.LaserOffDelay = static_cast<uint8_t>(cur_.lag);
        } else if (!cappedNoted_) {
            cappedNoted_ = true;
            result_.Note("more than 8 parameter sets: the later ones are cut on layer 7");
        }
        // Only the latest set is remembered: sets A, B, A open layers 0, 1 and 2.
        prev_ = cur_;
    }
    poly->Layer = poly->Color = static_cast<uint8_t>(layer_);
}

// After opcode 3: the path's first point is the current position.
bool Parser::CutPath()
{
    zPolyLine fresh;
    fresh.Suit = "Polyline";
    fresh.PointXY.push_back(Here());
    fresh.PointCount = 1;
    d_.PolyLines.push_back(std::move(fresh));
    ++d_.PolyCount;
    // This pointer holds only while nothing is added to PolyLines, which is so until the path
    // ends.
    zPolyLine* poly = &d_.PolyLines.back();
    openPath_ = true;

    uint8_t b = 0;
    if (!Byte(b)) return false;
    if (b == 134) {
        uint8_t lead = 0;
        if (!Byte(lead)) return false;
        cur_.lead = lead;
    } else if ((b & 9) == 9) {
        // The mask needs bits 0 and 3 together: 9, 25 and 41 pass, while 8, 24 and 40 do not.
        if (!Move()) return false;
        AddPoint(poly, b == jobop::Brake);
    } else {
        // Not a path after all: it is dropped, its moves still followed.
        d_.PolyLines.pop_back();
        --d_.PolyCount;
        openPath_ = false;
        // The polyline is gone; null turns AddPoint and EndPath into no-ops while the loop runs on
        // to opcode 131.
        poly = nullptr;
    }
    for (;;) {
        if (!Byte(b)) return false;
        switch (b) {
        case 8: case 9: case 24: case 25: case 40: case 41: case 72:
            if (!Move()) return false;
            AddPoint(poly, b == jobop::Brake);
            break;
        case 134: {
            uint8_t lag = 0;
            if (!Byte(lag)) return false;
            // Each further 134 overwrites the value, so the last one before the end counts.
            cur_.lag = lag;
            break;
        }
        case jobop::TopSpeed: // the top speed sent again after a stop: not an opcode pair
            // The operand must be stepped over, or a byte of 131 in it would end the path.
            if (!r_.Skip(2)) return false;
            break;
        case 131:
            // Cleared before EndPath, which may remove the polyline itself; otherwise a later
            // failure in Run would remove another one.
            openPath_ = false;
            EndPath(poly);
            return true;
        default: break;
        }
    }
}

bool Parser::Engraving()
{
    int32_t unused = 0;
    // Start speed and acceleration stay in force for the cut paths that follow.
    if (!ReadNumber(r_, unused) || !ReadW16(r_, unused) || !ReadW16(r_, cur_.start) || !ReadW16(r_, cur_.accel) ||
        !ReadW16(r_, unused))
        return false;
    // Nothing is drawn here; the moves are followed so that the next cut path starts at the right
    // position.
    for (;;) {
        uint8_t b = 0;
        if (!Byte(b)) return false;
        int32_t n = 0;
        switch (b) {
        case 9:
            if (!Move()) return false;
            break;
        case 32:
            if (!ReadNumber(r_, n)) return false;
            x_ += n;
            break;
        case 33:
            if (!ReadNumber(r_, n)) return false;
            x_ -= n;
            break;
        case 11: case 12: case 139: case 140:
            // The number is consumed to stay in step with the stream, but moves nothing.
            if (!ReadNumber(r_, n)) return false;
            break;
        case 10: return true;
        default: break;
        }
    }
}

ReadResult Parser::Run()
{
    // Keeps or creates element 0, which is not counted in PolyCount; paths start at index 1.
    d_.PolyLines.resize(1);
    d_.PolyCount = 0;
    for (;;) {
        const size_t at = r_.Pos();
        uint8_t op = 0;
        if (!Byte(op)) {
            result_.Stop(ReadStatus::Partial, "the data ends without its end command (" + At(base_ + at) + ")");
            break;
        }
        bool ok = true;
        uint8_t b = 0, unused = 0;
        switch (op) {
        case 2: ok = ReadW16(r_, cur_.accel); break;
        case 4: ok = ReadW16(r_, cur_.start); break;
        case 5: ok = ReadW16(r_, cur_.top); break;
        // The second byte is read and dropped. The assignment also runs after a failed read, but
        // the parse then stops below.
        case 70: ok = Byte(b) && Byte(unused); cur_.power1 = b; break;
        case 102: ok = Byte(b) && Byte(unused); cur_.power2 = b; break;
        case 135: ok = IdleHeader(); break;
        // Outside a path these opcodes only shift the position; in CutPath 8, 24, 40 and 72 add
        // points.
        case 8: case 23: case 24: case 40: case 56: case 72: ok = Move(); break;
        case 3: ok = CutPath(); break;
        case 138: ok = Engraving(); break;
        case 39: return result_;
        default: break;
        }
        if (!ok) {
            // A path cut off by the end of the data is dropped like any path without its end.
            if (openPath_) {
                d_.PolyLines.pop_back();
                --d_.PolyCount;
                openPath_ = false;
            }
            result_.Stop(ReadStatus::Partial, "the data ends inside the command at " + At(base_ + at));
            break;
        }
    }
    return result_;
}

} // namespace

ReadResult ParseReData(std::span<const std::byte> file, Drawing& d, const MachineSettings& m)
{
    // Checked before the parser exists, so a mismatch leaves the drawing untouched.
    if (!CheckSignature(file)) {
        ReadResult r;
        r.Stop(ReadStatus::NotThisFormat, "not a job of this program: the signature does not match");
        return r;
    }
    // With a 32-byte signature, the first stream byte is reported as offset 0x20.
    return Parser(file.subspan(SignatureBytes), SignatureBytes, d, m).Run();
}

} // namespace qx
