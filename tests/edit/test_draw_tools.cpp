// The drawing tools: the circle through three points, the typed and clicked steps of each tool
// with their prompts and Enter defaults, snapping, and undo of each new shape.
#include "command.h"
#include "draw_tools.h"
#include "edit_fixture.h"
#include "edit_texts.h"
#include "selection.h"
#include "transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qx {
namespace {

using test::EditFixture;

constexpr double Pi = std::numbers::pi;

// Every row goes through the same checks. The circle values of a refused row are placeholders,
// because the loop moves on before reading them. Worked row "shared x": the centre lies halfway
// along both chords, at x = 5 and y = 2.5, so the radius is sqrt(25 + 6.25) = sqrt(31.25).
TEST(ArcThroughPoints, CircleDirectionAndRefusals)
{
    struct Case {
        const char* name;
        zPoint S, M, E;
        bool arc;
        double cx, cy, r;
        // True where S and E count as one spot. In "closed, three points" they are 0.1 apart and M
        // still fixes the circle. In "closed, S on E" and "closed, in line" the span from S to M
        // serves as the diameter, so M at (0,10) gives centre (0,5) and radius 5.
        bool full;
    } cases[] = {
        {"upper half", {0, 0}, {5, 5}, {10, 0}, true, 5, 0, 5, false},
        {"lower half", {0, 0}, {5, -5}, {10, 0}, true, 5, 0, 5, false},
        // Neighbours sharing an x coordinate still fix one circle.
        {"shared x", {0, 0}, {0, 5}, {10, 0}, true, 5, 2.5, std::sqrt(31.25), false},
        {"shared y", {0, 0}, {10, 0}, {10, 10}, true, 5, 5, std::sqrt(50.0), false},
        {"collinear", {0, 0}, {5, 0}, {10, 0}, false, 0, 0, 0, false},
        {"collinear beyond", {0, 0}, {20, 20}, {10, 10}, false, 0, 0, 0, false},
        {"M on S", {0, 0}, {0, 0}, {10, 0}, false, 0, 0, 0, false},
        {"M on E", {0, 0}, {10, 0}, {10, 0}, false, 0, 0, 0, false},
        {"closed, three points", {0, 0}, {10, 0}, {0, 0.1}, true, 5, 0.05, std::hypot(5, 0.05), true},
        {"closed, S on E", {0, 0}, {0, 10}, {0, 0}, true, 0, 5, 5, true},
        {"closed, in line", {0, 0}, {10, 0}, {0.1, 0}, true, 5, 0, 5, true},
        {"closed, M on S", {0, 0}, {0, 0}, {0, 0}, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ThreePointArc> arc = ArcThroughPoints(c.S, c.M, c.E);
        // A failed ASSERT leaves the whole test, so later rows do not run. It also keeps a wrongly
        // empty result from being read below.
        ASSERT_EQ(arc.has_value(), c.arc);
        if (!arc) continue;
        EXPECT_NEAR(arc->circle.X, c.cx, 1e-9);
        EXPECT_NEAR(arc->circle.Y, c.cy, 1e-9);
        EXPECT_NEAR(arc->circle.R, c.r, 1e-9);
        EXPECT_EQ(arc->fullCircle, c.full);
    }
}

// Drives one tool the way the prompt does: typed lines, Enter, clicks.
struct Tool : EditFixture {
    // Effect of the latest start, typed line or click. Each step overwrites it, so check a message
    // before driving the tool further.
    EditEffect last;
    explicit Tool(uint8_t command, uint8_t layer = 2)
    {
        last = StartDrawingTool(d, s, command, layer, 0.0064f);
    }
    // Puts the text on the command line and evaluates it as one entered line. Returning the tool
    // lets a test chain its steps in the order a user would make them.
    Tool& Type(const std::string& text)
    {
        s.CommandLine = text;
        last = EvaluateCommandLine(d, s);
        return *this;
    }
    // An empty line stands for Enter: it takes the default where the step has one, and ends the
    // line tool.
    Tool& Enter() { return Type(""); }
    Tool& Click(double x, double y)
    {
        last = PointerPress(d, s, {x, y});
        return *this;
    }
    // Shapes are numbered from 1, so PolyCount is also the number of the last one. Assert that a
    // shape was added before using this, otherwise it returns one of the fixture's own shapes.
    const zPolyLine& Newest() const { return d.Poly(d.PolyCount); }
};

// Number of shapes in an untouched fixture. Tests count from here, so adding a shape to the
// fixture does not break them.
int32_t Base() { return EditFixture().d.PolyCount; }

TEST(DrawingTools, PromptsFollowTheSteps)
{
    struct Case {
        uint8_t command;
        // An empty string in this list is a press of Enter, not a missing input.
        std::vector<std::string> inputs; // typed before the prompt is read
        const char* prompt;
    } cases[] = {
        {cmd::Line, {}, text::PromptStartPoint},
        {cmd::Line, {"1,1"}, text::PromptNextPoint},
        {cmd::Line, {"1,1", "5,5"}, text::PromptNextPoint},
        {cmd::Rectangle, {}, text::PromptStartPoint},
        {cmd::Rectangle, {"1,1"}, text::PromptRectCorner},
        {cmd::Arc, {}, text::PromptArcStart},
        {cmd::Arc, {""}, text::PromptArcEnd},
        {cmd::Arc, {"", "10"}, text::PromptArcPoint},
        {cmd::Circle, {}, text::PromptCircleCentre},
        {cmd::Circle, {""}, text::PromptCircleRadius},
        {cmd::Ellipse, {}, text::PromptEllipseCentre},
        {cmd::Ellipse, {""}, text::PromptEllipseAxes},
        {cmd::Ellipse, {"", "0,5"}, text::PromptEllipseAxes}, // a zero semi-axis is ignored
        {cmd::Ellipse, {"", "20,10"}, text::PromptEllipseStartAngle},
        {cmd::Ellipse, {"", "20,10", ""}, text::PromptEllipseEndAngle},
    };
    for (const Case& c : cases) {
        // A new tool for each row, so the step reached depends on that row's inputs alone.
        Tool t(c.command);
        for (const std::string& in : c.inputs) t.Type(in);
        SCOPED_TRACE(testing::PrintToString(c.inputs));
        EXPECT_EQ(PromptText(t.s), c.prompt);
    }
}

TEST(DrawingTools, LineMakesSeparateSegmentsUntilEnter)
{
    Tool t(cmd::Line, 3);
    t.Enter(); // no default for the start point
    EXPECT_EQ(t.s.EditStep, step::LineStart);
    // A lone "10" is taken as the point 10,0. The next point is hypot(0.05, 0.05) = 0.071 mm from
    // it and is dropped, so four typed points give two segments instead of three.
    t.Type("0,0").Type("10").Type("10.05,0.05").Type("10,10");
    ASSERT_EQ(t.d.PolyCount, Base() + 2); // the point within 0.08 mm made nothing
    for (int32_t n : {Base() + 1, Base() + 2}) {
        const zPolyLine& p = t.d.Poly(n);
        EXPECT_EQ(p.Suit, "Line");
        EXPECT_EQ(p.PointCount, 2);
        EXPECT_EQ(p.Layer, 3);
        EXPECT_EQ(p.Color, 3);
        EXPECT_EQ(p.PSW, 0);
    }
    const LayerList& list = t.d.List(3);
    // Entry 0 of a layer list holds the number of entries, and the shape numbers follow from index
    // 1. The last two entries must therefore be the new segments in the order they were drawn.
    EXPECT_EQ(list[static_cast<size_t>(list[0]) - 1], Base() + 1);
    EXPECT_EQ(list[static_cast<size_t>(list[0])], Base() + 2);
    // Exactly 10, not 10.05: the dropped point must not become the start of the next segment.
    EXPECT_EQ(t.d.Poly(Base() + 2).PointXY[1].X, 10.0);
    EXPECT_EQ(t.d.Poly(Base() + 2).PointXY[2].Y, 10.0);
    EXPECT_EQ(t.s.EditStep, step::LineNext);
    t.Enter();
    EXPECT_FALSE(t.s.CommandRunning());
    EXPECT_EQ(t.d.DrawSize.maxx, 200.0); // widened, not shrunk

    const int32_t listed = t.d.List(3)[0];
    // Each segment has its own undo record, so one undo removes one segment and also takes its
    // number off the layer list.
    UndoLast(t.d, t.s);
    EXPECT_EQ(t.d.PolyCount, Base() + 1);
    EXPECT_EQ(t.d.List(3)[0], listed - 1);
    UndoLast(t.d, t.s);
    EXPECT_EQ(t.d.PolyCount, Base());
}

TEST(DrawingTools, EscKeepsTheSegmentsAlreadyMade)
{
    Tool t(cmd::Line);
    t.Type("0,0").Type("5,5");
    EscapeKey(t.d, t.s);
    EXPECT_FALSE(t.s.CommandRunning());
    EXPECT_EQ(t.d.PolyCount, Base() + 1);
    // Escape must also clear the pending start point, or a preview line would stay on screen with
    // no tool running.
    EXPECT_TRUE(RubberFigures(t.s).empty());
}

TEST(DrawingTools, RectangleIsAClosedFivePointPolyline)
{
    Tool t(cmd::Rectangle);
    t.Type("10,10").Type("60,40");
    EXPECT_FALSE(t.s.CommandRunning());
    ASSERT_EQ(t.d.PolyCount, Base() + 1);
    const zPolyLine& p = t.Newest();
    EXPECT_EQ(p.Suit, "Polyline");
    EXPECT_EQ(p.PSW, psw::Closed);
    EXPECT_EQ(p.Layer, 2);
    // Closing is stored twice, as the Closed flag and as a fifth point repeating the first. This
    // array counts from 0 while PointXY counts from 1, hence the i + 1 below.
    const zPoint want[] = {{10, 10}, {60, 10}, {60, 40}, {10, 40}, {10, 10}};
    ASSERT_EQ(p.PointCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.PointXY[static_cast<size_t>(i + 1)].X, want[i].X);
        EXPECT_EQ(p.PointXY[static_cast<size_t>(i + 1)].Y, want[i].Y);
    }
    EXPECT_EQ(p.pRECT.minx, 10.0);
    EXPECT_EQ(p.pRECT.maxy, 40.0);
    EXPECT_EQ(t.d.List(2)[static_cast<size_t>(t.d.List(2)[0])], t.d.PolyCount);

    // Enter puts the first corner at 0,0; a second corner on it makes nothing but ends the tool.
    Tool u(cmd::Rectangle);
    // The corners are about 0.071 mm apart. Unlike the line tool, which waits for another point,
    // the rectangle tool ends here.
    u.Enter().Type("0.05,0.05");
    EXPECT_FALSE(u.s.CommandRunning());
    EXPECT_EQ(u.d.PolyCount, Base());
}

TEST(DrawingTools, ThreePointArcRunsFromStartToEnd)
{
    for (const double my : {5.0, -5.0}) {
        SCOPED_TRACE(my);
        Tool t(cmd::Arc);
        // The tool asks for start, end and then a point on the arc, whereas ArcThroughPoints takes
        // that point second. Here the circle has centre (5,0) and radius 5, and the sign of the
        // third point's y chooses the half.
        t.Type("0,0").Type("10,0").Type("5," + std::to_string(my));
        ASSERT_EQ(t.d.PolyCount, Base() + 1);
        const zPolyLine& p = t.Newest();
        EXPECT_EQ(p.Suit, "Arc");
        EXPECT_EQ(p.PSW & psw::Closed, 0);
        EXPECT_NEAR(p.PointXY[1].X, 0.0, 1e-9);
        EXPECT_NEAR(p.PointXY[static_cast<size_t>(p.PointCount)].X, 10.0, 1e-9);
        for (int32_t i = 1; i <= p.PointCount; ++i) {
            const zPoint& q = p.PointXY[static_cast<size_t>(i)];
            EXPECT_NEAR(std::hypot(q.X - 5, q.Y), 5.0, 1e-9);
            // The product is not negative when both y values have the same sign, so one check
            // serves both halves. The small allowance covers the ends, where y is zero up to
            // rounding.
            EXPECT_GE(q.Y * my, -1e-9); // on M's side
        }
    }
}

TEST(DrawingTools, ThreePointArcClosedOrRefused)
{
    // Start and end on one spot in an empty drawing: a full circle all the same.
    Tool t(cmd::Arc);
    // The tool's progress is in the edit state, so the drawing can be swapped for an empty one
    // after the tool has started.
    t.d = Drawing{};
    t.Type("0,0").Type("0,0.1").Type("10,0");
    ASSERT_EQ(t.d.PolyCount, 1);
    const zPolyLine& p = t.Newest();
    EXPECT_EQ(p.Suit, "Circle");
    EXPECT_EQ(p.PSW, psw::Closed);
    // Compared exactly on purpose: the last point has to repeat the first, not merely come close
    // to it.
    EXPECT_EQ(p.PointXY[1].X, p.PointXY[static_cast<size_t>(p.PointCount)].X);
    EXPECT_EQ(p.PointXY[1].Y, p.PointXY[static_cast<size_t>(p.PointCount)].Y);
    EXPECT_GT(p.PointCount, 200);

    // Collinear points end the tool without a shape or an undo record.
    Tool u(cmd::Arc);
    // Read after the tool has started, so the comparison covers just the three typed points.
    const size_t undo = u.d.UndoStack.size();
    u.Type("0,0").Type("10,0").Type("5,0");
    EXPECT_FALSE(u.s.CommandRunning());
    EXPECT_EQ(u.d.PolyCount, Base());
    EXPECT_EQ(u.d.UndoStack.size(), undo);
}

TEST(DrawingTools, CircleByTypedOrClickedRadius)
{
    Tool t(cmd::Circle);
    t.Type("100,100").Type("10");
    ASSERT_EQ(t.d.PolyCount, Base() + 1);
    const zPolyLine& p = t.Newest();
    // The suit name does not follow the tool: this one yields "Arc", while a closed three-point
    // arc yields "Circle".
    EXPECT_EQ(p.Suit, "Arc");
    EXPECT_EQ(p.PSW, psw::Closed); // from the cleaning
    EXPECT_GT(p.PointCount, 200);
    for (int32_t i = 1; i <= p.PointCount; ++i) {
        const zPoint& q = p.PointXY[static_cast<size_t>(i)];
        EXPECT_NEAR(std::hypot(q.X - 100, q.Y - 100), 10.0, 1e-9);
    }

    Tool c(cmd::Circle);
    // The second click sets the radius by its distance from the centre: hypot(3, 4) = 5, so the
    // right edge lies at x = 5.
    c.Click(0, 0).Click(3, 4);
    ASSERT_EQ(c.d.PolyCount, Base() + 1);
    EXPECT_NEAR(c.Newest().pRECT.maxx, 5.0, 1e-9);

    // The typed text is worked out first, so "2-2" is a zero radius. A negative radius is refused
    // too, unlike a negative semi-axis of an ellipse.
    for (const char* radius : {"0", "-5", "2-2"}) {
        SCOPED_TRACE(radius);
        Tool z(cmd::Circle);
        z.Type("1,1").Type(radius);
        EXPECT_FALSE(z.s.CommandRunning());
        EXPECT_EQ(z.d.PolyCount, Base());
    }
}

TEST(DrawingTools, EllipseQuarterFromTypedAngles)
{
    Tool t(cmd::Ellipse);
    t.Type("0,0").Type("-20,10").Type("0").Type("90"); // a negative semi-axis counts by its size
    EXPECT_FALSE(t.s.CommandRunning());
    ASSERT_EQ(t.d.PolyCount, Base() + 1);
    const zPolyLine& p = t.Newest();
    EXPECT_EQ(p.Suit, "Ellipse");
    EXPECT_EQ(p.PSW & psw::Closed, 0);
    EXPECT_NEAR(p.PointXY[1].X, 20.0, 1e-9);
    EXPECT_NEAR(p.PointXY[1].Y, 0.0, 1e-9);
    const zPoint& last = p.PointXY[static_cast<size_t>(p.PointCount)];
    EXPECT_NEAR(last.X, 0.0, 1e-9);
    EXPECT_NEAR(last.Y, 10.0, 1e-9);
    EXPECT_NEAR(p.pRECT.maxx, 20.0, 1e-9);
    EXPECT_NEAR(p.pRECT.maxy, 10.0, 1e-9);

    // Clicks: the axes are the distances from the centre, equal angles a full ellipse.
    Tool c(cmd::Ellipse);
    // The second click gives semi-axes |0 - 10| = 10 and |15 - 10| = 5, hence the edges at x = 0
    // and y = 15. The last two clicks coincide and so give equal angles.
    c.Click(10, 10).Click(0, 15).Click(30, 10).Click(30, 10);
    ASSERT_EQ(c.d.PolyCount, Base() + 1);
    EXPECT_EQ(c.Newest().PSW, psw::Closed);
    // The nearest sample is at most 0.0045 rad from the true extreme, which costs about 10 *
    // 0.0045² / 2 = 0.0001 mm, well inside the tolerance.
    EXPECT_NEAR(c.Newest().pRECT.minx, 0.0, 1e-3); // samples every 0.009 rad
    EXPECT_NEAR(c.Newest().pRECT.maxy, 15.0, 1e-3);
}

TEST(DrawingTools, TypedInputErrorsKeepTheStep)
{
    Tool t(cmd::Rectangle);
    t.Type("a,1");
    EXPECT_EQ(t.last.message, text::InvalidCharacter);
    t.Type("+");
    EXPECT_EQ(t.last.message, text::InvalidCharacter);
    t.Type("1,(");
    EXPECT_EQ(t.last.message, text::SyntaxError);
    EXPECT_EQ(t.s.EditStep, step::RectFirst);
    // Each coordinate is an expression of its own. After three refused lines the tool still
    // accepts a good one, giving 10,10.
    t.Type("2*5,4+6");
    EXPECT_EQ(t.s.EditStep, step::RectSecond);
    EXPECT_EQ(t.s.Draw.S.X, 10.0);
    EXPECT_EQ(t.s.Draw.S.Y, 10.0);

    Tool c(cmd::Circle);
    c.Enter().Type("3,4");
    EXPECT_EQ(c.last.message, text::SyntaxError); // a radius is one number
    EXPECT_EQ(c.s.EditStep, step::CircleRadius);
}

TEST(DrawingTools, StartOnlyWhenIdle)
{
    EditFixture f;
    SelectAll(f.d, f.s);
    StartEditCommand(f.d, f.s, cmd::Move);
    EXPECT_FALSE(StartDrawingTool(f.d, f.s, cmd::Line, 0, 0.0064f).handled);
    EXPECT_EQ(f.s.EditCommand, cmd::Move);

    EditFixture g;
    // No command is running here, just a view step, and that alone must block the start.
    g.s.EditStep = 2; // the pan tool
    StartDrawingTool(g.d, g.s, cmd::Circle, 0, 0.0064f);
    EXPECT_FALSE(g.s.CommandRunning());
}

TEST(DrawingTools, SnapsToTheSelectedCorners)
{
    EditFixture f;
    // SnapPointer is given the edit state and no drawing, so the shape is selected before the tool
    // starts.
    SelectShape(f.d, f.rect);
    StartDrawingTool(f.d, f.s, cmd::Line, 0, 0.0064f);
    // 2 px per mm: 30 pixels are 15 mm.
    const zPoint near = SnapPointer(f.s, {45, 24}, 2.0);
    // The pointer is hypot(5, 4) = 6.4 mm from the corner (40,20), about 13 pixels at this zoom.
    // The second pointer is 28.3 mm away, or 57 pixels, and comes back unchanged.
    EXPECT_TRUE(f.s.Draw.Snapped);
    EXPECT_EQ(near.X, 40.0);
    EXPECT_EQ(near.Y, 20.0);
    const zPoint far = SnapPointer(f.s, {60, 40}, 2.0);
    EXPECT_FALSE(f.s.Draw.Snapped);
    EXPECT_EQ(far.X, 60.0);
    PointerPress(f.d, f.s, near);
    EXPECT_EQ(f.s.Draw.S.X, 40.0);
    EXPECT_EQ(f.s.Draw.S.Y, 20.0);

    // Long shapes offer only their ends.
    Drawing d;
    std::vector<zPoint> many;
    for (int i = 0; i < 12; ++i) many.push_back({static_cast<double>(i), 0});
    SelectShape(d, test::AddShape(d, many, 0));
    const std::vector<zPoint> snaps = BuildSnapPoints(d);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[1].X, 11.0);
}

TEST(DrawingTools, RubberFiguresFollowThePointer)
{
    Tool t(cmd::Rectangle);
    t.Type("0,0");
    EXPECT_TRUE(RubberFigures(t.s).empty()); // no pointer seen yet
    PointerMove(t.s, {20, 10});
    const auto rect = RubberFigures(t.s);
    ASSERT_EQ(rect.size(), 1u);
    ASSERT_EQ(rect[0].size(), 5u);
    // Preview points count from 0, unlike PointXY, so index 2 is the corner opposite the first.
    EXPECT_EQ(rect[0][2].X, 20.0);

    Tool a(cmd::Arc);
    a.Type("0,0").Type("10,0");
    PointerMove(a.s, {5, 5});
    const auto arc = RubberFigures(a.s);
    ASSERT_EQ(arc.size(), 1u);
    for (const zPoint& q : arc[0]) EXPECT_NEAR(std::hypot(q.X - 5, q.Y), 5.0, 1e-9);
    PointerMove(a.s, {5, 0}); // collinear: no preview
    EXPECT_TRUE(RubberFigures(a.s).empty());
}

TEST(EllipseAngle, QuarterTurnsAreExact)
{
    EXPECT_EQ(EllipseAngleFromDegrees(0, 0.5), 0.0);
    EXPECT_NEAR(EllipseAngleFromDegrees(90, 0.5), Pi / 2, 1e-12);
    // Results are brought into one positive turn: -90 becomes 270 degrees and 450 becomes 90.
    EXPECT_NEAR(EllipseAngleFromDegrees(-90, 0.5), 3 * Pi / 2, 1e-12);
    EXPECT_NEAR(EllipseAngleFromDegrees(450, 0.5), Pi / 2, 1e-12);
    // The second argument squeezes the ellipse's height, so the angle seen from the centre differs
    // from the ellipse's own parameter: tan 45° / 0.5 = 2, about 63.4 degrees.
    EXPECT_NEAR(EllipseAngleFromDegrees(45, 0.5), std::atan(2.0), 1e-12);
}

} // namespace
} // namespace qx
