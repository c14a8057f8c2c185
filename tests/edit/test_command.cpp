// The command prompt: transitions and prompts, option letters, Enter defaults, typed values
// with their completion, the input filter and the evaluator.
#include "command.h"
#include "edit_fixture.h"
#include "edit_texts.h"
#include "expression.h"
#include "selection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx {
namespace {

using test::EditFixture;

TEST(Expression, ValuesAndRefusals)
{
    struct Case {
        const char* text;
        std::optional<double> left;
        std::optional<double> value;
    } cases[] = {
        {"45*2", {}, 90.0},
        {"-(3+4)*2", {}, -14.0},
        {"1+2*3", {}, 7.0},
        {".5", {}, 0.5},
        {"--5", {}, 5.0},
        {"+5", 10.0, 15.0},
        {"*2+1", 10.0, 21.0},
        {"-4", 10.0, 6.0},
        {"1/0", {}, std::nullopt},      // not finite
        {"1+", {}, std::nullopt},
        {"(1", {}, std::nullopt},
        {"2'3", {}, std::nullopt},
        {"1..2", {}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> v = Evaluate(c.text, c.left);
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value);
        }
    }
    EXPECT_FALSE(Evaluate(std::string(40, '(') + "1" + std::string(40, ')')));
    EXPECT_FALSE(Evaluate(std::string(300, '1')));
}

// Runs a move on the whole fixture: letters/Enter/typed text fed in order.
struct Session : EditFixture {
    EditEffect last;
    explicit Session(uint8_t command = cmd::Move)
    {
        SelectAll(d, s);
        last = StartEditCommand(d, s, command);
    }
    EditEffect Type(const std::string& text)
    {
        s.CommandLine.clear();
        for (char c : text) s.CommandLine.push_back(c); // the line holds what was typed
        return last = EvaluateCommandLine(d, s);
    }
};

TEST(CommandPrompt, StepsAndPromptsOfEachCommand)
{
    struct Case {
        uint8_t command;
        bool enterBase;
        uint8_t stepAfterBase;
    } cases[] = {
        {cmd::Move, true, 1},   {cmd::Move, false, 1},   {cmd::Copy, true, 1}, {cmd::Copy, false, 2},
        {cmd::MirrorLeftRight, true, 1}, {cmd::MirrorTopBottom, false, 1}, {cmd::Rotate, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command) * 10 + c.enterBase);
        Session t(c.command);
        EXPECT_EQ(t.s.EditStep, 0);
        EXPECT_EQ(PromptText(t.s), text::PromptBasePoint);
        if (c.enterBase) t.Type("");
        else PointerPress(t.d, t.s, {5, 5});
        EXPECT_EQ(t.s.EditStep, c.stepAfterBase);
        EXPECT_EQ(t.d.SelCount, 0); // the operation holds the shapes now
        EXPECT_EQ(t.s.Op.ShapeCount, 3);
        const char* prompts[] = {"", text::PromptDistance, text::PromptInsertion, text::PromptAngle};
        EXPECT_EQ(PromptText(t.s), prompts[c.stepAfterBase]);
    }
}

TEST(CommandPrompt, MoveWithTypedValues)
{
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        double dx, dy;
    } cases[] = {
        {"single number at the distance step", {"", "10"}, 10, 0},
        {"pair at the distance step", {"", "5,-5"}, 5, -5},
        {"empty parts count 0", {"", ",5"}, 0, 5},
        {"operators after the base", {"", "+3*2,-1"}, 6, -1},
        {"insertion point relative to the base", {"", "P"}, 0, 0}, // letter handled below
    };
    for (const Case& c : cases) {
        if (c.inputs.back() == "P") continue;
        SCOPED_TRACE(c.name);
        Session t;
        const auto before = t.Shapes();
        for (const std::string& in : c.inputs) t.Type(in);
        EXPECT_EQ(t.s.EditCommand, cmd::None);
        ASSERT_EQ(t.d.UndoCount, 1);
        for (int32_t n = 1; n <= t.d.PolyCount; ++n)
            for (int32_t i = 1; i <= before[size_t(n - 1)].PointCount; ++i) {
                EXPECT_DOUBLE_EQ(t.d.Poly(n).PointXY[size_t(i)].X, before[size_t(n - 1)].PointXY[size_t(i)].X + c.dx);
                EXPECT_DOUBLE_EQ(t.d.Poly(n).PointXY[size_t(i)].Y, before[size_t(n - 1)].PointXY[size_t(i)].Y + c.dy);
            }
    }
}

TEST(CommandPrompt, InsertionPointAndBasePointCompletion)
{
    Session t;
    EXPECT_TRUE(OptionKey(t.d, t.s, 'C').handled); // bottom-left corner (0, 0)
    EXPECT_EQ(t.s.Op.BasePointX, 0.0);
    EXPECT_TRUE(OptionKey(t.d, t.s, 'p').handled);
    EXPECT_EQ(t.s.EditStep, 2);
    EXPECT_EQ(PromptText(t.s), text::PromptInsertion);
    t.Type("+10,+0"); // 10 right of the base point
    EXPECT_DOUBLE_EQ(t.d.Poly(t.rect).pRECT.minx, 10.0);

    // At the base step a leading operator continues the previous base point (0, 0 here).
    Session u;
    u.s.PrevBaseX = 100;
    u.s.PrevBaseY = 50;
    u.Type("+5");
    EXPECT_EQ(u.s.Op.BasePointX, 105.0);
    EXPECT_EQ(u.s.Op.BasePointY, 50.0);
    EXPECT_EQ(u.s.EditStep, 1);
}

TEST(CommandPrompt, RefusalsKeepTheStepAndTheText)
{
    struct Case {
        uint8_t step; // 1 = distance, 3 = angle
        const char* text;
        const char* message;
    } cases[] = {
        {1, "1a", text::InvalidCharacter}, {1, "+", text::InvalidCharacter}, {3, "9x0", text::InvalidCharacter},
        {3, "5,5", text::SyntaxError},     {1, "1/0", text::SyntaxError},    {1, "3,,4", text::SyntaxError},
        {1, "(2", text::SyntaxError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Session t(c.step == 3 ? cmd::Rotate : cmd::Move);
        t.Type("");
        const auto before = t.Shapes();
        const EditEffect e = t.Type(c.text);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(t.s.EditStep, c.step);
        EXPECT_EQ(t.s.CommandLine, c.text);
        EXPECT_EQ(t.d.UndoCount, 0);
        EXPECT_TRUE(test::SameGeometry(t.d.Poly(1), before[0]));
    }
}

TEST(CommandPrompt, OptionLettersOnlyWithShortLine)
{
    Session t;
    t.s.CommandLine = "12";
    EXPECT_FALSE(OptionKey(t.d, t.s, 'E').handled);
    EXPECT_EQ(t.s.EditStep, 0);
    t.s.CommandLine.clear();
    EXPECT_FALSE(OptionKey(t.d, t.s, 'Z').handled);
    EXPECT_TRUE(OptionKey(t.d, t.s, 'E').handled);
    EXPECT_EQ(t.s.Op.BasePointX, 0.0);   // minx
    EXPECT_EQ(t.s.Op.BasePointY, 100.0); // maxy of the diagonal
    EXPECT_FALSE(TypeChar(t.s, 'a'));
    EXPECT_TRUE(TypeChar(t.s, '('));
    EXPECT_EQ(t.s.CommandLine, "(");
}

TEST(CommandPrompt, SpaceTwiceThenClickTurnsHalfAround)
{
    Session t;
    t.Type(""); // base = centre (100, 50)
    OptionKey(t.d, t.s, ' ');
    OptionKey(t.d, t.s, ' ');
    PointerPress(t.d, t.s, {100, 50}); // no displacement
    // (100,0)–(200,100) turned half around (100,50) becomes (100,100)–(0,0).
    EXPECT_DOUBLE_EQ(t.d.Poly(t.diag).PointXY[1].X, 100.0);
    EXPECT_DOUBLE_EQ(t.d.Poly(t.diag).PointXY[1].Y, 100.0);
    EXPECT_DOUBLE_EQ(t.d.Poly(t.diag).PointXY[2].X, 0.0);
}

TEST(CommandPrompt, RotateTypedDegreesAboutBottomLeft)
{
    Session t(cmd::Rotate);
    OptionKey(t.d, t.s, 'C'); // (0, 0)
    EXPECT_EQ(t.s.EditStep, 3);
    t.Type("45*2");
    const zPolyLine& r = t.d.Poly(t.rect);
    EXPECT_EQ(r.PointXY[2].X, 0.0); // (40,0) -> (0,40) exactly
    EXPECT_EQ(r.PointXY[2].Y, 40.0);
}

TEST(CommandPrompt, StartRefusals)
{
    EditFixture f;
    EXPECT_EQ(StartEditCommand(f.d, f.s, cmd::Move).message, text::SelectFirst);
    EXPECT_EQ(f.s.EditCommand, cmd::None);
    SelectAll(f.d, f.s);
    StartEditCommand(f.d, f.s, cmd::Move);
    EXPECT_EQ(StartEditCommand(f.d, f.s, cmd::Copy).message, text::CommandPending);
    EXPECT_EQ(f.s.EditCommand, cmd::Move);
}

TEST(CommandPrompt, EscapeAndRightClick)
{
    Session t;
    t.Type("");
    EscapeKey(t.d, t.s);
    EXPECT_EQ(t.s.EditCommand, cmd::None);
    EXPECT_EQ(t.s.EditStep, 0);
    EXPECT_EQ(t.d.UndoCount, 0);
    EXPECT_EQ(PromptText(t.s), "");
    EXPECT_TRUE(RightClick(t.d, t.s).popupMenu);
    Session u;
    EXPECT_FALSE(RightClick(u.d, u.s).popupMenu);
    EXPECT_EQ(u.s.EditCommand, cmd::None);
    EXPECT_EQ(u.d.SelCount, 0);
}

TEST(Placement, ImportIsPlacedByTopLeftAndEscRemovesIt)
{
    EditFixture f;
    const int32_t first = f.d.PolyCount + 1;
    test::AddShape(f.d, {{10, 10}, {30, 10}, {30, 40}}, 1);
    test::AddShape(f.d, {{0, 0}, {0.01, 0.01}, {0, 0}}, 1); // collapses to nothing when normalised
    BeginPlacement(f.d, f.s, first, 0);
    EXPECT_EQ(f.d.SelCount, 0);
    EXPECT_EQ(f.s.EditCommand, cmd::PlaceImported);
    EXPECT_EQ(f.s.EditStep, 2);
    EXPECT_EQ(f.s.Op.ShapeList, std::vector<int32_t>{first}); // only the live one
    EXPECT_EQ(f.s.Op.BasePointX, 10.0);
    EXPECT_EQ(f.s.Op.BasePointY, 40.0);
    EditFixture g = f;
    // Typed insertion point: the top-left corner lands there.
    g.s.CommandLine = "100,50";
    EvaluateCommandLine(g.d, g.s);
    EXPECT_EQ(g.d.Poly(first).pRECT.minx, 100.0);
    EXPECT_EQ(g.d.Poly(first).pRECT.maxy, 50.0);
    EXPECT_EQ(g.d.UndoCount, 1);
    UndoLast(g.d, g.s);
    EXPECT_EQ(g.d.PolyCount, first - 1);
    // Esc during placement removes the imported shapes.
    EscapeKey(f.d, f.s);
    EXPECT_EQ(f.d.PolyCount, first - 1);
    EXPECT_EQ(f.d.List(1)[0], 0);
    EXPECT_EQ(f.d.UndoCount, 0);
}

TEST(Placement, NothingLiveStartsNothing)
{
    EditFixture f;
    const int32_t first = f.d.PolyCount + 1;
    test::AddShape(f.d, {{0, 0}, {0.01, 0.01}, {0, 0}}, 1);
    BeginPlacement(f.d, f.s, first, 0);
    EXPECT_EQ(f.s.EditCommand, cmd::None);
    EXPECT_EQ(f.d.PolyCount, first - 1);
}

TEST(ScaleDialog, RefusesBadFactorsAndKeepsBaseEdges)
{
    EditFixture f;
    SelectShape(f.d, f.rect); // 40 x 20 at (0, 0)
    StartEditCommand(f.d, f.s, cmd::Scale);
    const ScaleStart st = ScaleDialogStart(f.d);
    EXPECT_EQ(st.width, 40.0);
    for (const char* bad : {"0", "-2", "abc", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ApplyScale(f.d, f.s, "0", "0", bad, "10").message, text::PositiveNumber);
        EXPECT_EQ(f.s.EditCommand, cmd::Scale);
        EXPECT_EQ(f.d.SelCount, 1);
    }
    // Base "左"/"上": left edge and top edge stay.
    const double bx = ScaleBaseX(st.extents, 0), by = ScaleBaseY(st.extents, 0);
    EXPECT_EQ(by, 20.0);
    ApplyScale(f.d, f.s, std::to_string(bx), std::to_string(by), "80", "10");
    const zSize& r = f.d.Poly(f.rect).pRECT;
    EXPECT_DOUBLE_EQ(r.minx, 0);
    EXPECT_DOUBLE_EQ(r.maxx, 80);
    EXPECT_DOUBLE_EQ(r.maxy, 20);
    EXPECT_DOUBLE_EQ(r.miny, 10);
    EXPECT_DOUBLE_EQ(f.d.Poly(f.rect).PointXY[0].X, 6400.0); // first segment now 80 long
    EXPECT_EQ(f.s.EditCommand, cmd::None);
}

TEST(ArrayDialog, CountsMustBeWholeAndCapped)
{
    EditFixture f;
    SelectShape(f.d, f.rect);
    StartEditCommand(f.d, f.s, cmd::Array);
    for (const char* bad : {"0", "1.5", "-1", "x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ApplyArrayDialog(f.d, f.s, bad, "2", -20, 40).message, text::WholeCount);
    }
    EXPECT_EQ(ApplyArrayDialog(f.d, f.s, "2000", "2000", -20, 40).message, text::ArrayTooLarge);
    CloseEditDialog(f.d, f.s); // cancel: the shape is selected again
    EXPECT_EQ(f.d.SelCount, 1);
    EXPECT_EQ(f.s.EditCommand, cmd::None);
}

} // namespace
} // namespace qx
