// The drawing tools' state machine over EditStep 16-28, the shapes they add and their previews.
#include "draw_tools.h"

#include "command.h"
#include "dqk_laser.h"
#include "edit_texts.h"
#include "expression.h"
#include "extents.h"
#include "transform.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qx {

namespace {

// Squared distance in single precision, as every tolerance of the drawing is compared.
float SpanSq(zPoint a, zPoint b)
{
    // The subtraction and squares stay in double and only the sum is narrowed, so it compares
    // directly with float limits such as MinShapeSpanSq. A step of 0.06 by 0.05 mm gives 0.0061,
    // below 0.0064 (0.08 mm squared), and counts as too short.
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return static_cast<float>(dx * dx + dy * dy);
}

bool Finite(zPoint p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Touches neither the step nor the command line, so after a refused entry the typed text is still
// there to be corrected.
EditEffect Message(const char* text)
{
    EditEffect e;
    e.message = text;
    return e;
}

EditEffect NextStep(EditState& s, uint8_t next)
{
    // The typed text belongs to the step just finished; left in place it would be read as input
    // for the next one.
    s.EditStep = next;
    s.CommandLine.clear();
    EditEffect e;
    e.promptChanged = e.redraw = true;
    return e;
}

// The tool ends: idle again, the prompt panel hides; shapes it made stay.
EditEffect EndTool(EditState& s, EditEffect e = {})
{
    // Callers pass the result of AddExact or a Create function as e. That argument is evaluated
    // before this body runs, so the shape is built while EditCommand and Draw still hold the
    // tool's code, layer and points. Only the two flags below are forced; the others in e pass
    // through.
    s.EditCommand = cmd::None;
    s.EditStep = 0;
    s.Draw = DrawState{};
    s.CommandLine.clear();
    e.promptChanged = e.redraw = true;
    return e;
}

EditEffect ShapeAdded()
{
    EditEffect e;
    e.redraw = e.drawingChanged = e.completed = true;
    return e;
}

// Lists shape n (just appended) on its layer, widens the extents and records its addition for
// undo under the running tool's code.
void Commit(Drawing& d, const EditState& s, int32_t n)
{
    // Expects n to be the last slot, with its box already computed, because the extents are
    // widened from pRECT as it stands here.
    zPolyLine& p = d.Poly(n);
    AddToLayer(d, p.Layer & 7, n);
    WidenDrawSize(d, p.pRECT);
    zOperation op;
    op.OpCode = s.EditCommand;
    op.ShapeCount = 1;
    op.ShapeList.push_back(n);
    // Shapes are numbered from 1, so a shape that became number 5 was added to a drawing of 4.
    op.PolyCountBefore = n - 1;
    op.EngTagCountBefore = d.EngTagCount;
    PushUndo(d, std::move(op));
}

zPolyLine NewShape(const EditState& s, const char* suit, uint8_t pswBits)
{
    zPolyLine p;
    // The mask keeps the layer within 0 to 7, and the colour takes the same number.
    p.Layer = p.Color = static_cast<uint8_t>(s.Draw.Layer & 7);
    p.PSW = pswBits;
    p.Suit = suit;
    return p;
}

// A line segment or rectangle from its vertices (not cleaned: their points are the clicks).
EditEffect AddExact(Drawing& d, const EditState& s, const char* suit, uint8_t pswBits, std::initializer_list<zPoint> pts)
{
    zPolyLine p = NewShape(s, suit, pswBits);
    // Vertices are numbered from 1: the insert relies on a fresh polyline already holding the
    // unused slot 0, and PointCount leaves that slot out.
    p.PointXY.insert(p.PointXY.end(), pts.begin(), pts.end());
    p.PointCount = static_cast<int32_t>(pts.size());
    p.pRECT = VertexBox(p);
    UpdateSegmentLengths(p);
    Commit(d, s, AppendPolyLine(d, std::move(p)));
    return ShapeAdded();
}

// A flattened arc or ellipse: appended, cleaned like any new shape, and taken back when it
// collapses to fewer than two points. Returns its number, or 0 when nothing was added.
int32_t AddFlattened(Drawing& d, const EditState& s, const char* suit, std::vector<zPoint> pts, int32_t count)
{
    // Points occupy pts[1] to pts[count]. Everything is checked before the append, so a refusal
    // here leaves the drawing untouched.
    if (count < 2) return 0;
    for (int32_t i = 1; i <= count; ++i) {
        if (!Finite(pts[static_cast<size_t>(i)])) return 0;
    }
    zPolyLine p = NewShape(s, suit, 0);
    // Cuts off anything behind the last point, leaving slot 0 plus count points.
    pts.resize(static_cast<size_t>(count) + 1);
    p.PointXY = std::move(pts);
    p.PointCount = count;
    const int32_t n = AppendPolyLine(d, std::move(p));
    // The cleaning also lists what it cleaned as newly added; that list belongs to imports.
    LayerLists keep = std::move(d.NewLayerIndex);
    zSize box;
    NormalizePolyLines(d, n, box);
    d.NewLayerIndex = std::move(keep);
    if (d.Poly(n).PSW & psw::Deleted) {
        // The shape is still the last slot and Commit has not yet listed it on a layer or recorded
        // it for undo, so dropping the slot and lowering the count takes it back.
        d.PolyLines.pop_back();
        d.PolyCount -= 1;
        return 0;
    }
    return n;
}

EditEffect CreateArcShape(Drawing& d, const EditState& s, const zCircle& circle, bool reversed, bool fullCircle)
{
    dqkLaser lib;
    lib.minLine = s.Draw.MinLine;
    std::vector<zPoint> pts;
    int32_t count = 0;
    // A failed flattening or a collapsed shape returns an empty effect: the tool then ends without
    // a message and without an undo record.
    if (lib.ARCtoLINE(circle, pts, count) != GeomStatus::Ok) return {};
    const int32_t n = AddFlattened(d, s, "Arc", std::move(pts), count);
    if (n == 0) return {};
    zPolyLine& p = d.Poly(n);
    if (fullCircle) {
        p.Suit = "Circle";
        p.PSW |= psw::Closed;
        // Copies the first point over the last, so the outline closes exactly and not merely
        // within rounding.
        p.PointXY[static_cast<size_t>(p.PointCount)] = p.PointXY[1];
    }
    // The flattened points run counter-clockwise from Start. When ArcThroughPoints swapped the
    // ends, turning the list round makes it run from the first click to the second again; slot 0
    // stays out of the range.
    if (reversed) std::reverse(p.PointXY.begin() + 1, p.PointXY.begin() + 1 + p.PointCount);
    // Box and segment lengths are taken after the closing and the reversal, since both change the
    // points, and before Commit, which reads the box.
    p.pRECT = VertexBox(p);
    UpdateSegmentLengths(p);
    Commit(d, s, n);
    return ShapeAdded();
}

EditEffect CreateEllipseShape(Drawing& d, const EditState& s, const zEllipse& ellipse)
{
    dqkLaser lib;
    std::vector<zPoint> pts;
    int32_t count = 0;
    if (lib.EllipseTOLine(ellipse, pts, count) != GeomStatus::Ok) return {};
    const int32_t n = AddFlattened(d, s, "Ellipse", std::move(pts), count);
    if (n == 0) return {};
    Commit(d, s, n);
    return ShapeAdded();
}

double Distance(zPoint a, zPoint b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// Parametric angle of the pointer's direction from the ellipse centre.
double PointerEllipseAngle(const DrawState& t, zPoint p)
{
    // The parameter is not the plain direction unless A equals B: with A = 20 and B = 10, the
    // point seen at 45 degrees has a parameter of about 63.4 degrees. A is not zero here because
    // the EllipseAxes step refuses zero axes.
    return dqkLaser::ECSlope(dqkLaser::Slope(t.C.X, t.C.Y, p.X, p.Y), t.B / t.A);
}

// Points of the elliptic arc from t0 counter-clockwise to t1 (a full turn when they are equal).
std::vector<zPoint> SampleArc(zPoint c, double a, double b, double t0, double t1)
{
    // The loops bring t1 above t0 but at most one turn ahead. From 3 to 1 the sweep runs on to
    // about 7.28, and equal angles become a full circle, which the previews use by passing 0 and
    // 0.
    constexpr double Turn = 2.0 * 3.141592653589793;
    while (t1 <= t0) t1 += Turn;
    while (t1 - t0 > Turn) t1 -= Turn;
    // A full turn gets 128 chords, a quarter about 32, and the smallest arc 2. This serves the
    // rubber figures only; the shapes themselves are flattened by dqkLaser.
    const int steps = std::max(2, static_cast<int>(std::ceil((t1 - t0) / Turn * 128.0)));
    std::vector<zPoint> pts;
    pts.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + (t1 - t0) * i / steps;
        pts.push_back({c.X + a * std::cos(t), c.Y + b * std::sin(t)});
    }
    return pts;
}

} // namespace

std::optional<ThreePointArc> ArcThroughPoints(zPoint S, zPoint M, zPoint E)
{
    if (!Finite(S) || !Finite(M) || !Finite(E)) return std::nullopt;
    const double ax = M.X - S.X, ay = M.Y - S.Y; // S -> M
    const double bx = E.X - S.X, by = E.Y - S.Y; // S -> E
    const double aa = ax * ax + ay * ay, bb = bx * bx + by * by;
    // Twice the signed area of the triangle S, M, E. It is compared relative to the side lengths,
    // so the collinearity test does not depend on the size of the arc.
    const double cross = ax * by - ay * bx;
    // The limit of 0.05 mm² means ends less than about 0.22 mm apart.
    const bool full = SpanSq(S, E) < FullCircleSpanSq;
    // Collinear or coincident: the angle at S is below a billionth of a radian.
    const bool degenerate = aa == 0.0 || bb == 0.0 || std::abs(cross) <= 1e-9 * std::sqrt(aa * bb);

    ThreePointArc arc;
    double cx = 0.0, cy = 0.0;
    if (!degenerate) {
        // Circumcentre relative to S.
        const double den = 2.0 * cross;
        // For S (0,0), M (1,1), E (2,0): aa = 2, bb = 4, cross = -2 and den = -4, which gives the
        // centre (1,0) and a radius of 1.
        cx = S.X + (by * aa - ay * bb) / den;
        cy = S.Y + (ax * bb - bx * aa) / den;
    } else if (full && SpanSq(S, M) >= MinShapeSpanSq) {
        // Start and end on one spot: the circle with S-M as its diameter.
        cx = (S.X + M.X) / 2;
        cy = (S.Y + M.Y) / 2;
    } else {
        // Reached when the three points lie on a line, or when S and E coincide and M is also
        // within 0.08 mm of S, too close to span a diameter.
        return std::nullopt;
    }
    const double R = std::hypot(S.X - cx, S.Y - cy);
    if (!std::isfinite(R) || R <= 0.0) return std::nullopt;
    const double K = dqkLaser::Slope(cx, cy, S.X, S.Y);
    // Equal Start and End stand for the full turn; a partial arc gets its own End further down.
    arc.circle = zCircle{cx, cy, R, K, K};
    if (full) {
        arc.fullCircle = true; // counter-clockwise from S round to S
        return arc;
    }
    // If K < L the sweep does not cross zero, so M is missed below K or above L. If K > L it wraps
    // through zero and the missed part lies between L and K. In the half circle (0,0), (1,1),
    // (2,0), K is pi, L is 0 and M sits at pi/2, so the ends are swapped.
    const double L = dqkLaser::Slope(cx, cy, E.X, E.Y);
    const double KM = dqkLaser::Slope(cx, cy, M.X, M.Y);
    // Counter-clockwise from K to L passes M? Otherwise the arc runs from L to K.
    const bool outside = (K < L && (KM < K || KM > L)) || (K > L && L < KM && KM < K);
    arc.circle.End = L;
    if (outside) {
        std::swap(arc.circle.Start, arc.circle.End);
        arc.reversed = true;
    }
    return arc;
}

EditEffect StartDrawingTool(const Drawing& d, EditState& s, uint8_t command, uint8_t drawLayer, float minLine)
{
    // Indexed by command - cmd::Line, so the order must follow the codes from Line to Ellipse.
    static constexpr uint8_t first[] = {step::LineStart, step::RectFirst, step::ArcStart, step::CircleCentre,
                                        step::EllipseCentre};
    EditEffect e;
    // The range check also protects the table lookup below. A refused start leaves the whole state
    // as it was.
    if (s.Busy() || command < cmd::Line || command > cmd::Ellipse) {
        e.handled = false;
        return e;
    }
    s.EditCommand = command;
    s.EditStep = first[command - cmd::Line];
    s.Op = zOperation{};
    s.CommandLine.clear();
    s.CurrentShape = 0;
    // The reset has to come before the layer, tolerance and snap points are filled in. It also
    // clears PointerSeen, so no rubber figure appears until the pointer is reported.
    s.Draw = DrawState{};
    s.Draw.Layer = static_cast<uint8_t>(drawLayer & 7);
    s.Draw.MinLine = minLine;
    // A snapshot of the selection at this moment: segments drawn while the tool runs do not become
    // snap points.
    s.Draw.SnapPoints = BuildSnapPoints(d);
    e.promptChanged = e.redraw = true;
    return e;
}

std::vector<zPoint> BuildSnapPoints(const Drawing& d)
{
    std::vector<zPoint> pts;
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        const int32_t n = d.SelList[static_cast<size_t>(i)];
        // Selection entries that no longer name a shape are skipped.
        if (n < 1 || n > d.PolyCount) continue;
        const zPolyLine& p = d.Poly(n);
        // Bounded by the stored points less slot 0, so a PointCount that is too high cannot read
        // past the end.
        const int32_t count = std::min<int32_t>(p.PointCount, static_cast<int32_t>(p.PointXY.size()) - 1);
        if (count < 1) continue;
        if (count < 9) {
            pts.insert(pts.end(), p.PointXY.begin() + 1, p.PointXY.begin() + 1 + count);
        } else {
            pts.push_back(p.PointXY[1]);
            pts.push_back(p.PointXY[static_cast<size_t>(count)]);
        }
    }
    return pts;
}

zPoint SnapPointer(EditState& s, zPoint world, double viewScale)
{
    DrawState& t = s.Draw;
    t.Snapped = false;
    // Written as a negation so that a NaN scale is turned away along with zero and negative ones.
    if (!(viewScale > 0.0)) return world;
    // The pixel radius becomes millimetres: at 10 pixels per mm it is 3 mm, a squared limit of 9.
    // The strict comparison below leaves out a point exactly on the limit.
    const double limit = (SnapRadiusPx / viewScale) * (SnapRadiusPx / viewScale);
    double best = limit;
    for (const zPoint& q : t.SnapPoints) {
        const double dx = q.X - world.X, dy = q.Y - world.Y;
        const double dd = dx * dx + dy * dy;
        if (dd < best) {
            best = dd;
            t.SnapAt = q;
            t.Snapped = true;
        }
    }
    // SnapAt keeps its earlier value when nothing was near, so it counts only while Snapped is
    // set.
    return t.Snapped ? t.SnapAt : world;
}

EditEffect DrawingPress(Drawing& d, EditState& s, zPoint world)
{
    DrawState& t = s.Draw;
    t.Pointer = world;
    t.PointerSeen = true;
    switch (s.EditStep) {
    // The click's horizontal and vertical distances from the centre become the semi-axes: centre
    // (10,10) and click (15,4) give 5 and 6. A click level with the centre or straight above it
    // gives a zero axis, and the step stays.
    case step::EllipseAxes: return DrawingStep(d, s, std::abs(world.X - t.C.X), std::abs(world.Y - t.C.Y));
    case step::CircleRadius: return DrawingStep(d, s, Distance(t.C, world), 0.0);
    case step::EllipseStart:
    case step::EllipseEnd: return DrawingStep(d, s, PointerEllipseAngle(t, world), 0.0);
    default: return DrawingStep(d, s, world.X, world.Y);
    }
}

EditEffect DrawingStep(Drawing& d, EditState& s, double a, double b)
{
    DrawState& t = s.Draw;
    const zPoint P{a, b};
    EditEffect none;
    none.redraw = true;
    // A NaN or infinite value is dropped here, before it can reach the construction points or the
    // drawing.
    if (s.EditCommand < cmd::Line || !std::isfinite(a) || !std::isfinite(b)) return none;
    switch (s.EditStep) {
    case step::LineStart:
        t.S = P;
        return NextStep(s, step::LineNext);
    case step::LineNext: {
        s.CommandLine.clear();
        // Too short a segment is ignored and the start point kept, so a double click does not end
        // the chain. The step stays at LineNext; Enter on an empty command line ends the tool.
        if (SpanSq(t.S, P) <= MinShapeSpanSq) return none;
        EditEffect e = AddExact(d, s, "Line", 0, {t.S, P});
        t.S = P; // the next segment starts here
        return e;
    }
    case step::RectFirst:
        t.S = P;
        return NextStep(s, step::RectSecond);
    case step::RectSecond: {
        if (SpanSq(t.S, P) <= MinShapeSpanSq) return EndTool(s);
        const zPoint c1 = t.S;
        // Corners (0,0) and (10,5) give (0,0), (10,0), (10,5), (0,5), (0,0): the first corner is
        // repeated as a fifth point to close the outline.
        return EndTool(s, AddExact(d, s, "Polyline", psw::Closed, {c1, {P.X, c1.Y}, P, {c1.X, P.Y}, c1}));
    }
    case step::ArcStart:
        t.S = P;
        return NextStep(s, step::ArcEnd);
    case step::ArcEnd:
        t.E = t.M = P;
        return NextStep(s, step::ArcPoint);
    case step::ArcPoint: {
        t.M = P;
        const std::optional<ThreePointArc> arc = ArcThroughPoints(t.S, t.M, t.E);
        if (!arc) return EndTool(s);
        return EndTool(s, CreateArcShape(d, s, arc->circle, arc->reversed, arc->fullCircle));
    }
    case step::CircleCentre:
        t.C = P;
        return NextStep(s, step::CircleRadius);
    case step::CircleRadius:
        // A radius of 0 or less makes nothing; the tool ends either way.
        if (!(a > 0.0)) return EndTool(s);
        return EndTool(s, CreateArcShape(d, s, zCircle{t.C.X, t.C.Y, a, 0.0, 0.0}, false, false));
    case step::EllipseCentre:
        t.C = P;
        return NextStep(s, step::EllipseAxes);
    case step::EllipseAxes:
        // Typed semi-axes count by their size; a zero one is ignored and the step stays.
        if (a == 0.0 || b == 0.0) {
            s.CommandLine.clear();
            return none;
        }
        t.A = std::abs(a);
        t.B = std::abs(b);
        return NextStep(s, step::EllipseStart);
    case step::EllipseStart:
        // Already a parametric angle: DrawingPress and DrawingCommandLine both convert before
        // calling.
        t.StartE = a;
        return NextStep(s, step::EllipseEnd);
    case step::EllipseEnd:
        return EndTool(s, CreateEllipseShape(d, s, zEllipse{t.C.X, t.C.Y, t.A, t.B, t.StartE, a, 0.0}));
    default: return none;
    }
}

double EllipseAngleFromDegrees(double degrees, double ratio)
{
    // fmod keeps the sign, hence the correction after it: 450 becomes 90, and -90 becomes 270. At
    // quarter turns direction and parameter coincide, so those return constants and avoid
    // rounding.
    double deg = std::fmod(degrees, 360.0);
    if (deg < 0.0) deg += 360.0;
    if (deg == 0.0) return 0.0;
    if (deg == 90.0) return Pi / 2.0;
    if (deg == 180.0) return Pi;
    if (deg == 270.0) return 3.0 * Pi / 2.0;
    return dqkLaser::ECSlope(deg * Pi / 180.0, ratio);
}

EditEffect DrawingCommandLine(Drawing& d, EditState& s)
{
    EditEffect e;
    if (s.EditCommand < cmd::Line) return e;
    // A copy, because DrawingStep may clear the command line while the text is still in use.
    const std::string line = s.CommandLine;
    if (line.empty()) {
        switch (s.EditStep) {
        case step::LineNext: return EndTool(s);
        case step::RectFirst:
        case step::ArcStart:
        case step::ArcEnd:
        case step::ArcPoint:
        case step::CircleCentre:
        case step::EllipseCentre:
        case step::EllipseStart:
        // Enter stands for the origin at a point step and for angle 0 at an ellipse angle step; 0
        // degrees is also parameter 0, so no conversion is needed.
        case step::EllipseEnd: return DrawingStep(d, s, 0.0, 0.0);
        default: return e; // no default at this step
        }
    }
    for (char c : line) {
        if (!IsCommandChar(c)) return Message(text::InvalidCharacter);
    }
    // A lone sign, bracket or comma is reported as a bad character and never reaches Evaluate.
    if (line.size() == 1 && !std::isdigit(static_cast<unsigned char>(line[0]))) return Message(text::InvalidCharacter);

    const size_t comma = line.find(',');
    if (s.EditStep == step::CircleRadius || s.EditStep == step::EllipseStart || s.EditStep == step::EllipseEnd) {
        // One number: the radius in mm or the angle in degrees.
        if (comma != std::string::npos) return Message(text::SyntaxError);
        const std::optional<double> v = Evaluate(line);
        if (!v) return Message(text::SyntaxError);
        // Cleared only once the value has been read, so a syntax error leaves the text for
        // correction.
        s.CommandLine.clear();
        if (s.EditStep == step::CircleRadius) return DrawingStep(d, s, *v, 0.0);
        return DrawingStep(d, s, EllipseAngleFromDegrees(*v, s.Draw.B / s.Draw.A), 0.0);
    }
    // X,Y; a single number is an x value with y 0.
    const std::string xs = comma == std::string::npos ? "+" + line : line.substr(0, comma);
    // "12,5" gives (12, 5) and "12" gives (12, 0). At the semi-axes step a single number therefore
    // has a zero second axis, which DrawingStep ignores.
    const std::string ys = comma == std::string::npos ? "+0" : line.substr(comma + 1);
    const std::optional<double> x = Evaluate(xs);
    const std::optional<double> y = Evaluate(ys);
    if (!x || !y) return Message(text::SyntaxError);
    s.CommandLine.clear();
    return DrawingStep(d, s, *x, *y);
}

std::string DrawingPrompt(uint8_t editStep)
{
    switch (editStep) {
    case step::LineStart:
    case step::RectFirst: return text::PromptStartPoint;
    case step::LineNext: return text::PromptNextPoint;
    case step::RectSecond: return text::PromptRectCorner;
    case step::ArcStart: return text::PromptArcStart;
    case step::ArcEnd: return text::PromptArcEnd;
    case step::ArcPoint: return text::PromptArcPoint;
    case step::CircleCentre: return text::PromptCircleCentre;
    case step::EllipseCentre: return text::PromptEllipseCentre;
    case step::EllipseAxes: return text::PromptEllipseAxes;
    case step::CircleRadius: return text::PromptCircleRadius;
    case step::EllipseStart: return text::PromptEllipseStartAngle;
    case step::EllipseEnd: return text::PromptEllipseEndAngle;
    default: return {};
    }
}

std::vector<std::vector<zPoint>> RubberFigures(const EditState& s)
{
    const DrawState& t = s.Draw;
    if (s.EditCommand < cmd::Line || !t.PointerSeen) return {};
    const zPoint P = t.Pointer;
    switch (s.EditStep) {
    case step::LineNext:
    case step::ArcEnd: return {{t.S, P}};
    case step::RectSecond: return {{t.S, {P.X, t.S.Y}, P, {t.S.X, P.Y}, t.S}};
    case step::ArcPoint: {
        // The pointer takes the place of the third point that has not been clicked yet. The
        // reversed flag is not needed, since the curve looks the same in either direction.
        const std::optional<ThreePointArc> arc = ArcThroughPoints(t.S, P, t.E);
        if (!arc) return {};
        const zCircle& c = arc->circle;
        return {SampleArc({c.X, c.Y}, c.R, c.R, c.Start, c.End)};
    }
    case step::CircleRadius: {
        const double r = Distance(t.C, P);
        return {{t.C, P}, SampleArc(t.C, r, r, 0.0, 0.0)};
    }
    case step::EllipseAxes: return {SampleArc(t.C, std::abs(P.X - t.C.X), std::abs(P.Y - t.C.Y), 0.0, 0.0)};
    // Before the end angle is known, the preview runs from the pointer's angle on to the end of
    // the turn at angle 0.
    case step::EllipseStart: return {{t.C, P}, SampleArc(t.C, t.A, t.B, PointerEllipseAngle(t, P), 2.0 * Pi)};
    case step::EllipseEnd: return {{t.C, P}, SampleArc(t.C, t.A, t.B, t.StartE, PointerEllipseAngle(t, P))};
    default: return {};
    }
}

} // namespace qx
