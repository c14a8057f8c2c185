// Writing and reading WXZ exchange files.
#include "wxz_file.h"

#include "dqk_laser.h"
#include "extents.h"
#include "file_io.h"
#include "number_text.h"
#include "text_util.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// Turns a drawing into WXZ text and back, one value per line, with header values known only by
// their position. Extents, layer parameters and the home position come first, then shape records
// that each begin with a negative code. EncodeWxz emits only line and polyline records, while
// WxzReader also accepts arcs and ellipses and has the library flatten them. Header must run
// before Records, since no mark separates the two. A WxzStop ends the read, after which Run still
// normalises the shapes already added.
constexpr int CodeLine = -10;
constexpr int CodePolyline = -20;
constexpr int CodeArc = -30;
constexpr int CodeEllipse = -40;
constexpr int CodeSkipFive = -50;
constexpr int CodeEnd = -60;

constexpr int SpareGroups = 35;      // pen groups after the cut layers
// Header skips these and reads the remaining 35 - 32 = 3 groups, so the two constants must change
// together.
constexpr int SkippedSpareGroups = 32; // the last three carry engraving layers 8-10
// Three engraving layers of seven lines each and the two lines after them: 3 × 7 + 2 = 23.
constexpr int EngravingBlockLines = 23;

class WxzWriter {
public:
    void Line(const std::string& s)
    {
        text_ += s;
        text_ += "\r\n";
    }
    template <typename T> void Num(T v)
    {
        if constexpr (std::is_floating_point_v<T>) Line(FormatNumber(v));
        else Line(std::to_string(v));
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

} // namespace

std::string EncodeWxz(const Drawing& d, const MachineSettings& m)
{
    WxzWriter w;
    w.Num(d.DrawSize.minx);
    w.Num(d.DrawSize.maxx);
    w.Num(d.DrawSize.miny);
    w.Num(d.DrawSize.maxy);
    for (int layer = 0; layer < CutLayerCount; ++layer) {
        const zLayer& p = d.LayerPara[static_cast<size_t>(layer)];
        // LayerGroup reads these five lines back in the same order; one line more or less would
        // shift everything after it.
        w.Num(int{p.LeadOrPause});
        w.Num(int{p.Power1});
        w.Num(p.TopSpeed);
        w.Num(p.StartSpeed);
        w.Num(p.Accel);
    }
    for (int g = 0; g < SpareGroups; ++g) {
        for (int v : {0, 50, 200, 10, 10}) w.Num(v);
    }
    const zLayer& idle = d.LayerPara[MixedLayer];
    // StartSpeed comes before TopSpeed here, the reverse of the cut-layer groups above. Header
    // reads it in this order too.
    w.Num(idle.StartSpeed);
    w.Num(idle.TopSpeed);
    w.Num(idle.Accel);
    w.Num(0); // laser-off delay
    w.Num(m.System.ClosureComp);
    for (int layer = FirstEngravingLayer; layer <= LastEngravingLayer; ++layer) {
        const zLayer& p = d.LayerPara[static_cast<size_t>(layer)];
        w.Num(p.StartSpeed);
        w.Num(p.TopSpeed);
        w.Num(p.Accel);
        w.Num(int{p.Power1});
        // The stored density is a count of Y motor steps: at 24 mm and 6400 steps per revolution,
        // 20 is written as 0.075.
        w.Num(p.PauseOrDensity * m.MmPerPulseY()); // line spacing in mm
        w.Num(1);
        w.Num(1);
    }
    w.Num(1);
    w.Num(0.2);
    w.Num(m.DevParam.ResetX);
    w.Num(m.DevParam.ResetY);

    // LayerOrder and the layer lists keep their count in element 0 and their entries from 1.
    // Shapes leave in this layer order; engraving layers are passed over.
    for (int i = 1; i <= std::min<int>(d.LayerOrder[0], LayerCount); ++i) {
        const int layer = d.LayerOrder[static_cast<size_t>(i)];
        if (!IsCutLayer(layer) && layer != MixedLayer) continue;
        const LayerList& list = d.List(layer);
        for (int32_t k = 1; k <= list[0]; ++k) {
            const int32_t n = list[static_cast<size_t>(k)];
            if (!IsLivePoly(d, n)) continue;
            const zPolyLine& p = d.Poly(n);
            const int shield = (p.PSW & psw::Shielded) ? 1 : 0;
            // A two-point shape becomes a line record, which has no closed flag and no point count
            // because its reader branch takes exactly two points.
            w.Num(p.PointCount == 2 ? CodeLine : CodePolyline);
            // The upper bits can hold an engraving layer, so only the cut layer in bits 0 to 2 is
            // written.
            w.Num(p.Layer & 7);
            w.Num(shield);
            if (p.PointCount != 2) {
                w.Num((p.PSW & psw::Closed) ? -1 : 0); // boolean as -1 / 0
                w.Num(p.PointCount);
            }
            for (int32_t j = 1; j <= p.PointCount; ++j) {
                w.Num(p.PointXY[static_cast<size_t>(j)].X);
                w.Num(p.PointXY[static_cast<size_t>(j)].Y);
            }
        }
    }
    w.Num(CodeEnd);
    return w.Take();
}

std::string WriteWxz(const Drawing& d, const MachineSettings& m, const std::filesystem::path& path)
{
    const std::string text = EncodeWxz(d, m);
    return WriteFileAtomically(path, std::as_bytes(std::span(text.data(), text.size())));
}

namespace {

// Thrown inside the reader when a line is missing or not a number; ends the read.
struct WxzStop {
    std::string message;
};

// Keeps references and a view, so the drawing, settings, library and text must outlive it. The
// position is not rewound, so one reader serves one Run.
class WxzReader {
public:
    WxzReader(Drawing& d, MachineSettings& m, const dqkLaser& lib, std::string_view text)
        : d_(d), m_(m), lib_(lib), text_(text)
    {
    }

    ReadResult Run()
    {
        // Taken before reading, so that normalising starts at the first polyline added here and
        // leaves earlier ones out.
        const int32_t first = d_.PolyCount + 1;
        ReadResult result;
        try {
            Header();
            Records();
        } catch (const WxzStop& stop) {
            // Nothing is rolled back: header values and whole shapes stored before the stop
            // remain.
            result.Stop(ReadStatus::Partial, stop.message);
        }
        zSize extents = d_.DrawSize;
        NormalizePolyLines(d_, first, extents);
        d_.DrawSize = extents;
        d_.NewLayerIndex = Drawing::EmptyLists();
        return result;
    }

private:
    // The next line, or nullopt at the end of the text.
    std::optional<std::string_view> NextLine()
    {
        if (pos_ >= text_.size()) return std::nullopt;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(pos_, end - pos_);
        // This may end up one past the text when the last line has no newline, which is why the
        // test above uses >=. A newline at the very end does not produce an extra empty line.
        pos_ = end + 1;
        ++lineNo_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    double Num()
    {
        const auto line = NextLine();
        // lineNo_ counts lines already taken, so the missing one is the next.
        if (!line) throw WxzStop{"the file ends early at line " + std::to_string(lineNo_ + 1)};
        const auto v = ParseNumber(*line);
        if (!v) throw WxzStop{"line " + std::to_string(lineNo_) + " is not a number: \"" + std::string(line->substr(0, 40)) + "\""};
        return *v;
    }

    // A boolean line: any non-zero number or the words True / False.
    bool Flag()
    {
        const auto line = NextLine();
        if (!line) throw WxzStop{"the file ends early at line " + std::to_string(lineNo_ + 1)};
        // Strips spaces and number signs from both ends, so #TRUE# reads as true. The -1 that
        // EncodeWxz writes for a closed shape passes through the number test below.
        std::string_view s = *line;
        while (!s.empty() && (s.front() == ' ' || s.front() == '#')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '#')) s.remove_suffix(1);
        if (EqualsNoCase(s, "true")) return true;
        if (EqualsNoCase(s, "false")) return false;
        const auto v = ParseNumber(s);
        if (!v) throw WxzStop{"line " + std::to_string(lineNo_) + " is not a boolean"};
        return *v != 0;
    }

    void Skip(int lines)
    {
        // Skipped lines still go through Num, so text or an early end inside a skipped block stops
        // the read as well.
        for (int i = 0; i < lines; ++i) Num();
    }

    // Rounds, then clamps before the cast, because converting an out-of-range double to an integer
    // is undefined: 300 gives 255 and -4 gives 0.
    static uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }
    static int32_t Long(double v)
    {
        return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
    }

    void LayerGroup(int layer)
    {
        zLayer& p = d_.LayerPara[static_cast<size_t>(layer)];
        p.LeadOrPause = Byte(Num());
        // The group has a single power line, so both powers take it.
        p.Power1 = p.Power2 = Byte(Num());
        p.TopSpeed = static_cast<float>(Num());
        p.StartSpeed = static_cast<float>(Num());
        p.Accel = static_cast<float>(Num());
        // The file has no ramp lines; clearing them keeps values from an earlier drawing out of
        // the cut layers.
        if (IsCutLayer(layer)) p.Ramp1 = p.Ramp2 = 0;
    }

    void Header()
    {
        zSize& s = d_.DrawSize;
        s.minx = Num();
        s.maxx = Num();
        s.miny = Num();
        s.maxy = Num();
        for (int layer = 0; layer < CutLayerCount; ++layer) LayerGroup(layer);
        // 32 × 5 = 160 lines. The three groups after them fill engraving layers 8 to 10.
        Skip(SkippedSpareGroups * 5);
        for (int layer = FirstEngravingLayer; layer <= LastEngravingLayer; ++layer) LayerGroup(layer);
        zLayer& idle = d_.LayerPara[MixedLayer];
        idle.StartSpeed = static_cast<float>(Num());
        idle.TopSpeed = static_cast<float>(Num());
        idle.Accel = static_cast<float>(Num());
        const uint8_t offDelay = Byte(Num());
        // The idle-move acceleration and start speed replace those each cut layer just got from
        // its own group; power and TopSpeed stay per layer. This loop must therefore follow the
        // LayerGroup calls.
        for (int layer = 0; layer < CutLayerCount; ++layer) {
            zLayer& p = d_.LayerPara[static_cast<size_t>(layer)];
            p.LaserOffDelay = offDelay;
            p.Accel = idle.Accel;
            p.StartSpeed = idle.StartSpeed;
        }
        m_.System.ClosureComp = static_cast<float>(Num());
        Skip(EngravingBlockLines);
        const double homeX = Num();
        const double homeY = Num();
        m_.DevParam.ResetX = Long(homeX * m_.PulsePerMmX());
        m_.DevParam.ResetY = Long(homeY * m_.PulsePerMmY());
    }

    void Records()
    {
        // Reaching the end of the text without the end code also finishes normally. A number that
        // matches no code is passed over by itself, and the next line is tried as a code.
        while (const auto line = NextLine()) {
            const auto code = ParseNumber(*line);
            if (!code) throw WxzStop{"line " + std::to_string(lineNo_) + " is not a number"};
            if (*code == CodeEnd) return;
            if (*code == CodeSkipFive) Skip(5);
            else if (*code == CodeLine || *code == CodePolyline || *code == CodeArc || *code == CodeEllipse)
                Shape(static_cast<int>(*code));
        }
    }

    void Shape(int code)
    {
        // Remembered now, since lineNo_ moves on with each value and the message below should
        // point at the shape's code.
        const int shapeLine = lineNo_;
        zPolyLine p;
        // Keeps the layer within 0 to 7 by its low three bits: 9 becomes 1.
        const uint8_t layer = static_cast<uint8_t>(Long(Num()) & 7);
        p.Layer = p.Color = layer;
        p.PSW = psw::Mixed;
        // Only 1 shields, unlike the closed flag, where every non-zero number counts.
        if (Long(Num()) == 1) p.PSW |= psw::Shielded;

        auto point = [&] {
            const double x = Num();
            const double y = Num();
            return zPoint{x, y};
        };
        GeomStatus status = GeomStatus::Ok;
        switch (code) {
        case CodeLine:
            p.Suit = "Line";
            p.PointXY.push_back(point());
            p.PointXY.push_back(point());
            p.PointCount = 2;
            break;
        case CodePolyline: {
            p.Suit = "PolyLine";
            const bool closed = Flag();
            const double n = Num();
            // The upper bound leaves room for the extra closing vertex: 2147483646 + 1 still fits
            // in PointCount.
            if (n < 0 || n > 2147483646.0) throw WxzStop{"line " + std::to_string(lineNo_) + ": bad point count"};
            // Points are appended one at a time, so a count larger than the lines that follow ends
            // in a WxzStop when the text runs out, not in one huge allocation.
            for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) p.PointXY.push_back(point());
            p.PointCount = static_cast<int32_t>(n);
            if (closed) {
                p.PSW |= psw::Closed;
                if (p.PointCount >= 1) {
                    // Slot 0 is no vertex, so PointXY[1] is the first one. Four points with the
                    // closed flag set become five vertices, the last equal to the first.
                    p.PointXY.push_back(p.PointXY[1]);
                    ++p.PointCount;
                }
            }
            break;
        }
        case CodeArc: {
            p.Suit = "Arc";
            const bool clockwise = Flag();
            zCircle c;
            c.X = Num();
            c.Y = Num();
            c.R = Num();
            c.Start = Num();
            c.End = Num();
            status = lib_.ARCtoLINE(c, p.PointXY, p.PointCount);
            // The library works from counter-clockwise angles, so a clockwise arc is turned round
            // afterwards. Slot 0 stays in place because it is no vertex.
            if (clockwise) std::reverse(p.PointXY.begin() + 1, p.PointXY.end());
            break;
        }
        default: {
            p.Suit = "Ellipse";
            zEllipse e;
            // One line before the centre and one after the semi-axes are not used but must be
            // consumed. The rotation precedes the two angles, unlike the field order of zEllipse.
            Skip(1);
            e.xE = Num();
            e.yE = Num();
            e.aE = Num();
            e.bE = Num();
            Skip(1);
            e.conerE = Num();
            e.StartE = Num();
            e.EndE = Num();
            status = lib_.EllipseTOLine(e, p.PointXY, p.PointCount);
            break;
        }
        }
        // Thrown before the append below. As p is local until then, a shape that is cut short or
        // cannot be flattened never reaches the drawing.
        if (status != GeomStatus::Ok)
            throw WxzStop{"the shape at line " + std::to_string(shapeLine) + " cannot be flattened"};
        const int32_t number = AppendPolyLine(d_, std::move(p));
        // The shape is listed under the mixed layer, in step with its Mixed bit, while p.Layer
        // still names the cut layer it uses.
        AddToLayer(d_, MixedLayer, number);
    }

    Drawing& d_;
    MachineSettings& m_;
    const dqkLaser& lib_;
    std::string_view text_;
    size_t pos_ = 0;
    int lineNo_ = 0;
};

} // namespace

ReadResult ReadWxzText(Drawing& d, MachineSettings& m, const dqkLaser& lib, std::string_view text)
{
    return WxzReader(d, m, lib, text).Run();
}

ReadResult ReadWxz(Drawing& d, MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path)
{
    // The text view below points into these bytes, so they must stay alive until the read returns.
    // A file that cannot be read leaves d and m untouched.
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        ReadResult r;
        r.Stop(ReadStatus::CannotOpen, "cannot open " + path.string());
        return r;
    }
    return ReadWxzText(d, m, lib, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace qx
