// The ASCII DXF reader: the layer table, then LINE, CIRCLE, ARC, ELLIPSE, LWPOLYLINE, POLYLINE
// and SPLINE entities of the ENTITIES section, flattened into polylines.
//
// A DXF file is a sequence of pairs of lines: a group code, then its value. Codes are decided by
// their number, whatever blanks surround it ("  0", "0" and " 0 " are the same code). Each entity
// is built in a local polyline and appended only once the pair that ends it (the next code 0) has
// been read, so a file cut off or damaged inside an entity loses that entity and nothing before.
#include "dqk_laser.h"
#include "dxf_curves.h"
#include "reader_support.h"

#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

namespace qx {

namespace {

// Angles as the reader writes them (to 15 digits, like Pi and TwoPi).
constexpr double ThreePi = 9.42477796076937;           // an angle mirrored past π lands in the next turn
constexpr double FullTurnWithSlack = 6.28319530717958; // 2π + 1e-5: a longer span is taken back by a turn
constexpr double HalfPiFine = 1.570796326794895;       // a vertical major axis

// An angle of more than two turns names the same direction as its remainder in [0, 2π). Taking
// the whole turns off keeps a damaged file from flattening an arc round and round into millions
// of points; angles of ordinary files are left exactly as written.
double WithinTwoTurns(double a)
{
    if (!(std::fabs(a) > 2.0 * TwoPi)) return a;
    const double r = std::fmod(a, TwoPi);
    return r < 0.0 ? r + TwoPi : r;
}

} // namespace

namespace detail {

// E is taken by value: the closing arc passes pts[1], which growing pts would invalidate.
void BulgeArc(std::vector<zPoint>& pts, int32_t& sP, double b, zPoint E)
{
    const auto put = [&](const zPoint& q) {
        ++sP;
        pts.resize(static_cast<size_t>(sP) + 1);
        pts[static_cast<size_t>(sP)] = q;
    };
    const zPoint S = pts[static_cast<size_t>(sP)];
    const double dx = E.X - S.X;
    const double dy = E.Y - S.Y;
    const double chord = std::sqrt(dx * dx + dy * dy);
    const double h = chord / 2.0;
    const double s = std::fabs(b * h);
    const double R = (h * h + s * s) / (2.0 * s);
    if (chord == 0.0 || !std::isfinite(R) || R == 0.0) {
        put(E); // a bulge on a zero-length segment has no arc
        return;
    }

    // Centre: on the chord's perpendicular bisector, left of S -> E for an arc of less than a half
    // turn counter-clockwise (0 < b < 1) or more than a half turn clockwise (b < -1).
    const double mx = (S.X + E.X) / 2.0;
    const double my = (S.Y + E.Y) / 2.0;
    double cx = mx;
    double cy = my;
    if (b != 1.0 && b != -1.0) {
        const double rise = R * R - h * h;
        const double d = std::sqrt(rise > 0.0 ? rise : 0.0); // rounding may make it a hair below 0
        const bool left = (b > 0.0 && b < 1.0) || b < -1.0;
        const double side = left ? 1.0 : -1.0;
        if (std::fabs(S.X - E.X) < 1e-10) {
            cx = mx - side * d * (dy > 0.0 ? 1.0 : -1.0);
        } else {
            cx = mx - side * d * dy / chord;
            cy = my + side * d * dx / chord;
        }
    }

    double aS = dqkLaser::ArcCos((S.X - cx) / R);
    if (S.Y + 1e-8 < cy) aS = TwoPi - aS;
    double aE = dqkLaser::ArcCos((E.X - cx) / R);
    if (E.Y + 1e-8 < cy) aE = TwoPi - aE;

    double step = 0.02;
    if (b < 0.0) {
        step = -0.02;
        if (aS < aE) aE -= TwoPi;
    } else if (aS > aE) {
        aE += TwoPi;
    }
    // The sweep is below two turns, so the count bound never cuts a real arc.
    double a = aS;
    for (int i = 0; i < 1000 && (step > 0.0 ? a <= aE : a >= aE); ++i, a += step)
        put(zPoint{cx + R * std::cos(a), cy + R * std::sin(a)});
    put(E);
}

} // namespace detail

namespace {

using detail::AppendShape;
using detail::NewShape;
using detail::SamePoint;
using detail::Trim;

struct Pair {
    int code = 0;
    bool codeOk = false;
    std::string_view value;
    size_t line = 0; // 1-based line of the code
};

// Why reading stopped early; the entity being built is dropped.
struct DxfStop {
    size_t line;
    std::string what;
};

class PairReader {
public:
    explicit PairReader(std::string_view text) : text_(text) {}

    // The next pair; false at the end of the text (a code line without a value line counts as
    // the end).
    bool Next(Pair& p)
    {
        std::string_view codeLine;
        if (!Line(codeLine)) return false;
        p.line = line_;
        if (!Line(p.value)) return false;
        const std::string_view c = Trim(codeLine);
        const auto r = std::from_chars(c.data(), c.data() + c.size(), p.code);
        p.codeOk = !c.empty() && r.ec == std::errc() && r.ptr == c.data() + c.size();
        if (!p.codeOk) p.code = -1000000; // matches no code
        return true;
    }

    // Next pair inside an entity: the end of the file is an error there, and so is a code that is
    // not a number.
    Pair Must(std::string_view where)
    {
        Pair p;
        if (!Next(p)) throw DxfStop{line_, "the file ends inside " + std::string(where)};
        if (!p.codeOk) throw DxfStop{p.line, "group code is not a number"};
        return p;
    }

    size_t CurrentLine() const { return line_; }

private:
    bool Line(std::string_view& out)
    {
        if (pos_ >= text_.size()) return false;
        const size_t nl = text_.find('\n', pos_);
        const size_t end = nl == std::string_view::npos ? text_.size() : nl;
        out = text_.substr(pos_, end - pos_);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
        ++line_;
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 0;
};

bool IsName(const Pair& p, int code, std::string_view name) { return p.code == code && Trim(p.value) == name; }

double Real(const Pair& p)
{
    if (const auto v = detail::ParseReal(p.value)) return *v;
    throw DxfStop{p.line + 1, "malformed number \"" + std::string(Trim(p.value).substr(0, 40)) + "\""};
}

// Integer groups: the value rounded to the nearest whole number within lo … hi.
long long Whole(const Pair& p, double lo, double hi)
{
    const double v = std::nearbyint(Real(p));
    if (v < lo || v > hi) throw DxfStop{p.line + 1, "value out of range \"" + std::string(Trim(p.value)) + "\""};
    return static_cast<long long>(v);
}

// Cut layer of a colour in the layer table. A switched-off layer stores its colour negated and
// keeps the layer of the colour itself.
uint8_t TableLayer(long long c)
{
    if (c < 0) c = -c;
    if (c > 7) return 7;
    if (c == 7) return 0;
    return static_cast<uint8_t>(c);
}

// Cut layer of an entity's own colour; 256 (by layer) and every colour above 7 give 7.
uint8_t EntityLayer(long long c)
{
    if (c > 7) return 7;
    if (c == 7 || c <= 0) return 0;
    return static_cast<uint8_t>(c);
}

class DxfReader {
public:
    DxfReader(const dqkLaser& lib, std::string_view text, std::vector<zPolyLine>& polys, int32_t& pltID,
              ReaderProgress* progress)
        : lib_(lib), in_(text), polys_(polys), pltID_(pltID), progress_(progress), textSize_(text.size())
    {
    }

    ImportResult Run();

private:
    // State of the entity being read: cut layer and PSW from groups 8, 62 and 60.
    struct Entity {
        uint8_t layer = 0;
        uint8_t psw = 0;
    };

    bool FindEntities();
    void ReadTables();
    void ReadLayerRecord();
    void ReadEntities();

    // Handles 8 and 62 (and 60 unless noVisibility); true when the pair was one of them.
    bool Common(const Pair& p, Entity& e, bool noVisibility = false);
    bool EntityPair(const char* where, Pair& p, Entity* e, bool noVisibility = false);
    double NextValue(std::string_view where) { return Real(in_.Must(where)); }

    void Line();
    void Arc();
    void Ellipse();
    void LwPolyline();
    void Polyline();
    void Spline();
    void Skip();

    void Add(zPolyLine&& p) { AppendShape(polys_, pltID_, std::move(p)); }
    void Progress()
    {
        if (progress_ != nullptr) progress_->PolylineCount(pltID_);
    }
    // A count from the file bounds nothing: reserve only what the remaining text could hold.
    size_t Plausible(long long n, size_t bytesPerItem) const
    {
        const size_t most = textSize_ / bytesPerItem + 1;
        return n < 0 ? 0 : std::min(static_cast<size_t>(n), most);
    }

    const dqkLaser& lib_;
    PairReader in_;
    std::vector<zPolyLine>& polys_;
    int32_t& pltID_;
    ReaderProgress* progress_;
    size_t textSize_;

    std::unordered_map<std::string, uint8_t> layers_; // name -> cut layer, first entry wins
    Pair cur_;                                       // the code-0 pair being dispatched
    std::map<std::string, int, std::less<>> skipped_;
    bool ended_ = false; // ENDSEC, SECTION or EOF reached
};

ImportResult DxfReader::Run()
{
    ImportResult result;
    try {
        if (!FindEntities()) {
            result.messages.push_back("no ENTITIES section; nothing was read");
            return result;
        }
        ReadEntities();
    } catch (const DxfStop& stop) {
        result.status = ImportStatus::Partial;
        result.messages.push_back("partly read: " + stop.what + " at line " + std::to_string(stop.line) +
                                  "; the shapes before it were kept");
    }
    if (!skipped_.empty()) {
        std::string list = "skipped entities:";
        for (const auto& [name, count] : skipped_) list += " " + name + " ×" + std::to_string(count);
        result.messages.push_back(list);
    }
    return result;
}

bool DxfReader::FindEntities()
{
    Pair p;
    while (in_.Next(p)) {
        if (IsName(p, 2, "ENTITIES")) return true;
        if (IsName(p, 2, "TABLES")) ReadTables();
    }
    return false;
}

void DxfReader::ReadTables()
{
    Pair p;
    bool pending = false; // p already holds the next pair (the one that ended a layer record)
    for (;;) {
        if (!pending && !in_.Next(p)) throw DxfStop{in_.CurrentLine(), "the file ends inside the TABLES section"};
        pending = false;
        if (IsName(p, 0, "ENDSEC")) return;
        if (p.code == 100 && Trim(p.value) == "AcDbLayerTableRecord") {
            // Name (2) and colour (62) up to the next code 0, whatever their order.
            std::string name;
            long long colour = 7;
            for (;;) {
                if (!in_.Next(p)) throw DxfStop{in_.CurrentLine(), "the file ends inside a layer record"};
                if (p.code == 0) break;
                if (p.code == 2) name = std::string(p.value);
                if (p.code == 62) colour = Whole(p, -32768, 32767);
            }
            layers_.emplace(std::move(name), TableLayer(colour));
            pending = true;
        }
    }
}

void DxfReader::ReadEntities()
{
    // Up to the first code 0 of the section.
    do {
        if (!in_.Next(cur_)) throw DxfStop{in_.CurrentLine(), "the file ends inside the ENTITIES section"};
    } while (cur_.code != 0);

    while (!ended_) {
        const std::string_view name = Trim(cur_.value);
        if (name == "ENDSEC" || name == "SECTION" || name == "EOF") return;
        if (name == "LINE") {
            Line();
        } else if (name == "CIRCLE" || name == "ARC") {
            Arc();
        } else if (name == "ELLIPSE") {
            Ellipse();
        } else if (name == "LWPOLYLINE") {
            LwPolyline();
        } else if (name == "POLYLINE") {
            Polyline();
        } else if (name == "SPLINE") {
            Spline();
        } else {
            ++skipped_[std::string(name.substr(0, 40))];
            Skip();
        }
    }
}

void DxfReader::Skip()
{
    do {
        if (!in_.Next(cur_)) throw DxfStop{in_.CurrentLine(), "the file ends inside the ENTITIES section"};
    } while (cur_.code != 0);
}

bool DxfReader::Common(const Pair& p, Entity& e, bool noVisibility)
{
    switch (p.code) {
    case 8:
        if (const auto it = layers_.find(std::string(p.value)); it != layers_.end()) e.layer = it->second;
        return true;
    case 62: e.layer = EntityLayer(Whole(p, -32768, 32767)); return true;
    case 60:
        if (noVisibility) return false;
        e.psw = static_cast<uint8_t>(Whole(p, 0, 255));
        return true;
    default: return false;
    }
}

// The next pair of the entity being read, or false at the code 0 that ends it (kept in cur_: it
// names the next entity). Layer, colour and (unless noVisibility) visibility pairs go to e when
// there is one; every other pair is handed back in p.
bool DxfReader::EntityPair(const char* where, Pair& p, Entity* e, bool noVisibility)
{
    for (;;) {
        p = in_.Must(where);
        if (p.code == 0) {
            cur_ = p;
            return false;
        }
        if (e == nullptr || !Common(p, *e, noVisibility)) return true;
    }
}

void DxfReader::Line()
{
    Entity e;
    zPoint a;
    zPoint b;
    Pair p;
    while (EntityPair("a LINE", p, &e)) {
        switch (p.code) {
        case 10: a.X = Real(p); break;
        case 20: a.Y = Real(p); break;
        case 11: b.X = Real(p); break;
        case 21: b.Y = Real(p); break;
        default: break;
        }
    }
    zPolyLine poly = NewShape("Line", e.layer);
    poly.PSW = e.psw;
    poly.PointXY = {zPoint{}, a, b};
    poly.PointCount = 2;
    Add(std::move(poly));
}

void DxfReader::Arc()
{
    const size_t startLine = cur_.line;
    Entity e;
    zCircle c;
    double extrusionZ = 1.0;
    Pair p;
    while (EntityPair("a CIRCLE or ARC", p, &e)) {
        switch (p.code) {
        case 10:
            c.X = Real(p);
            c.Y = NextValue("a CIRCLE or ARC"); // 20 follows 10
            break;
        case 40: c.R = Real(p); break;
        case 50: c.Start = WithinTwoTurns(Real(p) * Pi / 180.0); break;
        case 51: c.End = WithinTwoTurns(Real(p) * Pi / 180.0); break;
        case 230: extrusionZ = Real(p); break;
        default: break;
        }
    }
    if (extrusionZ < 0.0) {
        // Seen from below: mirror the arc about the Y axis.
        const auto mirror = [](double a) { return Pi - a < 0.0 ? ThreePi - a : Pi - a; };
        const double start = mirror(c.End);
        c.End = mirror(c.Start);
        c.Start = start;
        c.X *= extrusionZ;
    }
    zPolyLine poly = NewShape("Arc", e.layer);
    if (c.Start == c.End) {
        poly.Suit = "Circle";
        c.End += TwoPi;
    }
    if (lib_.ARCtoLINE(c, poly.PointXY, poly.PointCount) != GeomStatus::Ok)
        throw DxfStop{startLine, "a " + poly.Suit + " that cannot be flattened (radius " + std::to_string(c.R) + ")"};
    // A full turn ends where it started; the end angle's rounding (sin 2π ≈ -2e-16) must not
    // leave a circle open.
    if (poly.Suit == "Circle") poly.PointXY[static_cast<size_t>(poly.PointCount)] = poly.PointXY[1];
    poly.PSW = e.psw;
    if (SamePoint(poly.PointXY[1], poly.PointXY[static_cast<size_t>(poly.PointCount)])) poly.PSW |= psw::Closed;
    Add(std::move(poly));
    Progress();
}

void DxfReader::Ellipse()
{
    const size_t startLine = cur_.line;
    Entity e;
    zEllipse el;
    double majorX = 0.0;
    double majorY = 0.0;
    double ratio = 0.0;
    double start = 0.0;
    double end = 0.0;
    long long extrusion = 0;
    Pair p;
    while (EntityPair("an ELLIPSE", p, &e, true)) {
        switch (p.code) {
        case 10:
            // 10, 20, 30, 11, 21 in this order.
            el.xE = Real(p);
            el.yE = NextValue("an ELLIPSE");
            in_.Must("an ELLIPSE");
            majorX = NextValue("an ELLIPSE");
            majorY = NextValue("an ELLIPSE");
            break;
        case 40:
            // 40, 41, 42 in this order.
            ratio = Real(p);
            start = WithinTwoTurns(NextValue("an ELLIPSE"));
            end = WithinTwoTurns(NextValue("an ELLIPSE"));
            break;
        case 230: extrusion = Whole(p, -1e9, 1e9); break;
        default: break;
        }
    }
    if (majorX != 0.0) {
        el.conerE = std::atan(majorY / majorX);
        if (majorX < 0.0) el.conerE += Pi;
    } else {
        el.conerE = majorY > 0.0 ? HalfPiFine : -HalfPiFine;
    }
    el.aE = std::sqrt(majorX * majorX + majorY * majorY);
    el.bE = el.aE * ratio;
    if (extrusion == -1) {
        const double s = TwoPi - end;
        end = TwoPi - start;
        start = s;
    }
    if (end - start > 0.0) {
        if (end - start > FullTurnWithSlack) end -= TwoPi;
    } else {
        start -= TwoPi;
    }
    el.StartE = start;
    el.EndE = end;
    zPolyLine poly = NewShape("Ellipse", e.layer);
    if (lib_.EllipseTOLine(el, poly.PointXY, poly.PointCount) != GeomStatus::Ok)
        throw DxfStop{startLine, "an ELLIPSE that cannot be flattened"};
    if (SamePoint(poly.PointXY[1], poly.PointXY[static_cast<size_t>(poly.PointCount)])) poly.PSW |= psw::Closed;
    Add(std::move(poly));
    Progress();
}

// Vertices of a polyline entity with pending bulges.
class VertexList {
public:
    VertexList() : pts_(1) {}

    void Reset(size_t reserve)
    {
        pts_.assign(1, zPoint{});
        pts_.reserve(reserve + 1);
        w_ = 0;
        bulge_ = 0.0;
    }
    void Vertex(const zPoint& v)
    {
        if (bulge_ != 0.0 && w_ >= 1) {
            detail::BulgeArc(pts_, w_, bulge_, v);
        } else {
            ++w_;
            pts_.resize(static_cast<size_t>(w_) + 1);
            pts_[static_cast<size_t>(w_)] = v;
        }
        bulge_ = 0.0;
    }
    void Bulge(double b) { bulge_ = b; }

    // Finishes the shape: the closing bulge arc, the visibility bit and the closing point.
    void Finish(zPolyLine& poly, uint8_t psw, uint8_t visibility)
    {
        if (bulge_ != 0.0 && psw == psw::Closed && w_ >= 1) detail::BulgeArc(pts_, w_, bulge_, pts_[1]);
        psw |= visibility;
        pts_.resize(static_cast<size_t>(w_) + 1);
        if ((psw & psw::Closed) && w_ >= 1 && !SamePoint(pts_[static_cast<size_t>(w_)], pts_[1])) {
            pts_.push_back(pts_[1]);
            ++w_;
        }
        poly.PointXY = std::move(pts_);
        poly.PointCount = w_;
        poly.PSW = psw;
    }

private:
    std::vector<zPoint> pts_;
    int32_t w_ = 0;
    double bulge_ = 0.0;
};

void DxfReader::LwPolyline()
{
    Entity e;
    uint8_t pswValue = 0;
    VertexList v;
    Pair p;
    while (EntityPair("an LWPOLYLINE", p, &e, true)) {
        if (p.code == 60) {
            e.psw = static_cast<uint8_t>(Whole(p, 0, 255));
            pswValue = e.psw;
            continue;
        }
        switch (p.code) {
        case 70:
            if (Whole(p, -1e9, 1e9) == 1) pswValue = psw::Closed;
            break;
        case 90: v.Reset(Plausible(Whole(p, 0, 2147483647.0), 16)); break;
        case 10: {
            const double x = Real(p);
            v.Vertex(zPoint{x, NextValue("an LWPOLYLINE")});
            break;
        }
        case 42: v.Bulge(Real(p)); break;
        default: break;
        }
    }
    zPolyLine poly = NewShape("PolyLine", e.layer);
    v.Finish(poly, pswValue, e.psw);
    Add(std::move(poly));
    Progress();
}

void DxfReader::Polyline()
{
    Entity e;
    uint8_t pswValue = 0;
    VertexList v;
    // The POLYLINE header: its 10/20 is no vertex.
    Pair p;
    while (EntityPair("a POLYLINE", p, &e, true)) {
        if (p.code == 60) {
            e.psw = static_cast<uint8_t>(Whole(p, 0, 255));
            pswValue = e.psw;
            continue;
        }
        if (p.code == 70) {
            const long long flags = Whole(p, -1e9, 1e9);
            pswValue = (flags == 1 || flags == 9) ? psw::Closed : e.psw;
        }
    }
    // VERTEX entities up to SEQEND (or up to any other entity when SEQEND is missing).
    for (;;) {
        const std::string_view name = Trim(cur_.value);
        if (name == "VERTEX") {
            while (EntityPair("a VERTEX", p, nullptr)) {
                if (p.code == 10) {
                    const double x = Real(p);
                    v.Vertex(zPoint{x, NextValue("a VERTEX")});
                } else if (p.code == 42) {
                    v.Bulge(Real(p));
                }
            }
            continue;
        }
        if (name == "SEQEND") Skip();
        break;
    }
    zPolyLine poly = NewShape("PolyLine", e.layer);
    v.Finish(poly, pswValue, e.psw);
    Add(std::move(poly));
    Progress();
}

void DxfReader::Spline()
{
    Entity e;
    int flags = 0;
    int degree = 3; // files without 71 are read as cubic
    std::vector<double> knots;
    std::vector<zPoint> ctrl;
    std::vector<double> weights;
    Pair p;
    while (EntityPair("a SPLINE", p, &e)) {
        switch (p.code) {
        case 70: flags = static_cast<int>(Whole(p, -1e9, 1e9) & 3); break;
        case 71: degree = static_cast<int>(Whole(p, 0, 255)); break;
        case 72:
            knots.clear();
            knots.reserve(Plausible(Whole(p, 0, 2147483647.0), 8));
            break;
        case 40: knots.push_back(Real(p)); break;
        case 73:
            ctrl.clear();
            weights.clear();
            ctrl.reserve(Plausible(Whole(p, 0, 2147483647.0), 24));
            break;
        case 10: {
            const double x = Real(p);
            ctrl.push_back(zPoint{x, NextValue("a SPLINE")});
            in_.Must("a SPLINE"); // 30
            break;
        }
        case 41: weights.push_back(Real(p)); break;
        default: break;
        }
    }

    zPolyLine poly = NewShape("Spline", e.layer);
    bool made = false;
    if (knots.size() > 4) {
        const double last = knots.back();
        const double scale = 2.0 * (last > 1.0 ? last : 1.0);
        made = detail::EvalSpline(knots, ctrl, weights, degree, scale, poly.PointXY);
        if (made) {
            poly.PSW = e.psw;
            if (flags == 1 || flags == 3) {
                poly.PSW |= psw::Closed;
                if (!SamePoint(poly.PointXY.back(), poly.PointXY[1])) poly.PointXY.push_back(poly.PointXY[1]);
            }
        }
    }
    if (!made && ctrl.size() >= 2) {
        poly.PointXY.assign(1, zPoint{});
        poly.PointXY.insert(poly.PointXY.end(), ctrl.begin(), ctrl.end());
        poly.PSW = e.psw;
        made = true;
    }
    if (made) {
        poly.PointCount = static_cast<int32_t>(poly.PointXY.size()) - 1;
        Add(std::move(poly));
    }
    Progress();
}

constexpr std::string_view BinaryDxfMagic = "AutoCAD Binary DXF";

} // namespace

ImportResult dqkLaser::opendxf(std::span<const std::byte> FileData, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                               ReaderProgress* progress) const
{
    ImportResult result;
    if (!detail::ValidCount(pltID, result)) return result;
    std::string_view text = detail::AsText(FileData);
    if (text.starts_with(BinaryDxfMagic)) {
        result.status = ImportStatus::Refused;
        result.messages.push_back("binary DXF cannot be read; save the drawing as ASCII DXF");
        return result;
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3); // UTF-8 byte order mark
    return DxfReader(*this, text, qkPolyLine, pltID, progress).Run();
}

ImportResult dqkLaser::opendxf(const std::filesystem::path& FileName, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                               ReaderProgress* progress) const
{
    ImportResult result;
    const std::string name = FileName.string();
    if (!detail::EndsWithLetters(name, "DXF")) {
        result.status = ImportStatus::Refused;
        result.messages.push_back("not a DXF file name: " + name);
        return result;
    }
    const auto bytes = detail::ReadFileForImport(FileName, result);
    if (!bytes) return result;
    return opendxf(std::span<const std::byte>(*bytes), qkPolyLine, pltID, progress);
}

} // namespace qx
