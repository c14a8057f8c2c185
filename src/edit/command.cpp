// The prompt state machine over EditCommand/EditStep.
#include "command.h"

#include "draw_tools.h"
#include "edit_texts.h"
#include "expression.h"
#include "extents.h"
#include "number_text.h"
#include "selection.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>

namespace qx {

namespace {

// Leads an edit command through its prompts and turns clicks, keys and typed expressions into the
// values of one pending operation. StartEditCommand begins at step 0, where a base point is fixed;
// steps 1 and 2 take a move and step 3 a turn, and ApplyOperation then carries it out. Scale and
// array take their values from dialogs instead. The shared EditState holds the step, the typed
// line and the operation, while the returned EditEffect tells the caller what to refresh or show.
// Commands from FirstDrawingTool on are passed to the drawing functions.
constexpr double HalfPi = std::numbers::pi / 2;

// Direction of (dx, dy): ±π/2 on the vertical, 0 for no offset, else the arctangent form.
double Direction(double dx, double dy)
{
    if (dx == 0.0) return dy == 0.0 ? 0.0 : std::copysign(HalfPi, dy);
    // The arctangent covers only the right half plane, so the left half adds π. Offset (-1, 1)
    // gives -π/4 + π = 3π/4, and (-1, -1) gives 5π/4, so results run from -π/2 to below 3π/2.
    const double a = std::atan(dy / dx);
    return dx > 0.0 ? a : std::numbers::pi + a;
}

zPoint Centre(const zSize& e) { return {(e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2}; }

// Used for refusals: no refresh is asked for and the state is not touched, so the typed line stays
// for correction.
EditEffect Message(const char* text)
{
    EditEffect e;
    e.message = text;
    return e;
}

// Common end of each way to choose a base point. The typed line is cleared so that its text is not
// read again as input for the next step.
EditEffect BaseFixed(Drawing& d, EditState& s, double x, double y, bool fromEnter)
{
    s.BaseFromEnter = fromEnter;
    SetBasePoint(d, s, x, y);
    s.CommandLine.clear();
    EditEffect e;
    e.redraw = e.promptChanged = e.selectionChanged = true;
    return e;
}

// The value of one part of typed input at the running step.
std::optional<double> PartValue(const EditState& s, const std::string& part, double reference, bool completes)
{
    if (!completes) return Evaluate(part);
    // An empty part counts as 0 and, like a part that starts with an operator, continues the
    // step's reference value.
    if (part.empty()) return reference;
    const char c = part[0];
    const bool number = std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '(';
    // A leading minus is a sign, except at step 1, where the reference is 0 and both readings
    // agree. At step 2 with base X 100, "+20" gives 120, "*2" gives 200, but "-20" gives -20.
    const bool absoluteMinus = c == '-' && s.EditStep != 1;
    if (number || absoluteMinus) return Evaluate(part);
    return Evaluate(part, reference);
}

} // namespace

// Command ids are compared by range here and in the handlers below: ids up to Rotate ask for a
// base point, ids from FirstDrawingTool on are drawing tools. A new id has to be placed in the
// range whose handling it needs.
std::string PromptText(const EditState& s)
{
    if (!s.CommandRunning()) return {};
    if (s.EditCommand >= cmd::FirstDrawingTool) return DrawingPrompt(s.EditStep);
    switch (s.EditStep) {
    case 0: return s.EditCommand <= cmd::Rotate ? text::PromptBasePoint : "";
    case 1: return text::PromptDistance;
    case 2: return text::PromptInsertion;
    case 3: return text::PromptAngle;
    default: return {};
    }
}

EditEffect StartEditCommand(Drawing& d, EditState& s, uint8_t command)
{
    // A refused selection returns before the command, step or typed line is changed.
    const std::string refused = CheckSelection(d, s);
    if (!refused.empty()) {
        EditEffect e;
        e.message = refused;
        return e;
    }
    SortSelectionByLayer(d);
    s.EditCommand = command;
    s.EditStep = 0;
    s.CommandLine.clear();
    s.BaseFromEnter = false;
    EditEffect e;
    e.promptChanged = true;
    if (command == cmd::Scale) {
        e.scaleDialog = true;
    } else if (command == cmd::Array) {
        // The extents are measured before SetBasePoint and stored after it, so the state keeps
        // those of the selection as the command found it. The base point is the upper left corner,
        // since Y points up.
        const zSize ext = PolySelectionExtents(d);
        SetBasePoint(d, s, ext.minx, ext.maxy);
        s.SelectionExtents = ext;
        e.arrayDialog = true;
    }
    return e;
}

EditEffect PointerPress(Drawing& d, EditState& s, zPoint world)
{
    EditEffect e;
    if (!s.CommandRunning()) return e;
    if (s.EditCommand >= cmd::FirstDrawingTool) return DrawingPress(d, s, world);
    switch (s.EditStep) {
    case 0:
        if (s.EditCommand <= cmd::Rotate) return BaseFixed(d, s, world.X, world.Y, false);
        break;
    case 1:
    case 2:
        // Steps 1 and 2 treat a click alike, as an offset from the base point: base (10, 10) and a
        // click at (40, 25) give a move of (30, 15).
        s.Op.MoveX = world.X - s.Op.BasePointX;
        s.Op.MoveY = world.Y - s.Op.BasePointY;
        return ApplyOperation(d, s);
    case 3:
        // The angle is added to the quarter turns already collected by OptionKey. The product of
        // the mirror signs is -1 when just one axis is mirrored, which reverses the sense of
        // turning; two mirrors cancel out.
        s.Op.TurnAngle += Direction(world.X - s.Op.BasePointX, world.Y - s.Op.BasePointY) * s.Op.MirrorX * s.Op.MirrorY;
        return ApplyOperation(d, s);
    default: break;
    }
    return e;
}

// Mirrors the arithmetic of PointerPress without applying anything. The angle goes to PreviewAngle
// and is overwritten on each move; adding it to TurnAngle would pile up with every pointer event.
void PointerMove(EditState& s, zPoint world)
{
    if (!s.CommandRunning()) return;
    if (s.EditCommand >= cmd::FirstDrawingTool) {
        s.Draw.Pointer = world;
        s.Draw.PointerSeen = true;
        return;
    }
    if (s.EditStep == 1 || s.EditStep == 2) {
        s.Op.MoveX = world.X - s.Op.BasePointX;
        s.Op.MoveY = world.Y - s.Op.BasePointY;
    } else if (s.EditStep == 3) {
        s.PreviewAngle = Direction(world.X - s.Op.BasePointX, world.Y - s.Op.BasePointY) * s.Op.MirrorX * s.Op.MirrorY;
    }
}

OpTransform PreviewTransform(const EditState& s)
{
    // Outside step 3 the preview angle is left out, because it may still hold the value of an
    // earlier turn.
    return MakeTransform(s.Op, s.EditStep == 3 ? s.PreviewAngle : 0.0);
}

EditEffect OptionKey(Drawing& d, EditState& s, char key)
{
    EditEffect none;
    none.handled = false;
    // A key that is not an option here comes back with handled set to false, so the caller can use
    // it otherwise. With two or more characters typed, keys no longer count as options.
    if (!s.CommandRunning() || s.CommandLine.size() > 1) return none;
    key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    EditEffect e;
    e.promptChanged = e.redraw = true;
    if (s.EditStep == 0 && s.EditCommand <= cmd::Rotate) {
        const zSize x = PolySelectionExtents(d);
        const double midx = (x.minx + x.maxx) / 2, midy = (x.miny + x.maxy) / 2;
        // The keys pick the centre, a corner or the middle of an edge of the selection's extents.
        // For x 0 to 100 and y 0 to 50, G gives (50, 25), E (0, 50) and J (100, 25).
        switch (key) {
        case 'G': return BaseFixed(d, s, midx, midy, false);
        case 'E': return BaseFixed(d, s, x.minx, x.maxy, false);
        case 'C': return BaseFixed(d, s, x.minx, x.miny, false);
        case 'U': return BaseFixed(d, s, x.maxx, x.maxy, false);
        case 'M': return BaseFixed(d, s, x.maxx, x.miny, false);
        case 'D': return BaseFixed(d, s, x.minx, midy, false);
        case 'J': return BaseFixed(d, s, x.maxx, midy, false);
        case 'T': return BaseFixed(d, s, midx, x.maxy, false);
        case 'B': return BaseFixed(d, s, midx, x.miny, false);
        default: return none;
        }
    }
    if (s.EditStep < 1 || s.EditStep > 3) return none;
    // P and D change only how typed numbers are read: as an offset at step 1, as a position at
    // step 2. V, H and the space bar alter the pending operation, which is not applied until a
    // click or a typed line completes the step.
    if (key == 'P' && s.EditStep == 1) s.EditStep = 2;
    else if (key == 'D' && s.EditStep == 2) s.EditStep = 1;
    else if (key == 'V') s.Op.MirrorX = -s.Op.MirrorX;
    else if (key == 'H') s.Op.MirrorY = -s.Op.MirrorY;
    else if (key == ' ') s.Op.TurnAngle += HalfPi * s.Op.MirrorX * s.Op.MirrorY;
    else return none;
    return e;
}

// Returns false and leaves the line as it was when no command runs, the character is not allowed
// or the line is full.
bool TypeChar(EditState& s, char c)
{
    if (!s.CommandRunning() || !IsCommandChar(c) || s.CommandLine.size() >= MaxExpressionLength) return false;
    s.CommandLine.push_back(c);
    return true;
}

// Completes the running step from the typed line. Each syntax error returns before the operation
// is changed, so the same step can be tried again.
EditEffect EvaluateCommandLine(Drawing& d, EditState& s)
{
    EditEffect e;
    if (s.EditCommand >= cmd::FirstDrawingTool) return DrawingCommandLine(d, s);
    if (!s.CommandRunning() || s.EditStep > 3 || (s.EditStep == 0 && s.EditCommand > cmd::Rotate)) return e;
    const std::string& line = s.CommandLine;
    if (line.empty()) {
        switch (s.EditStep) {
        case 0: {
            const zPoint c = Centre(PolySelectionExtents(d));
            return BaseFixed(d, s, c.X, c.Y, true);
        }
        case 1:
        case 2:
            // The move must be zeroed because PointerMove has left the last pointer offset in
            // these fields.
            s.Op.MoveX = s.Op.MoveY = 0.0;
            return ApplyOperation(d, s);
        default: return ApplyOperation(d, s); // rotation as it stands
        }
    }
    for (char c : line) {
        if (!IsCommandChar(c)) return Message(text::InvalidCharacter);
    }
    // A single character can only be a digit; a lone operator, bracket or comma is refused.
    if (line.size() == 1 && !std::isdigit(static_cast<unsigned char>(line[0]))) return Message(text::InvalidCharacter);

    if (s.EditStep == 3) {
        if (line.find(',') != std::string::npos) return Message(text::SyntaxError);
        const std::optional<double> degrees = Evaluate(line);
        if (!degrees) return Message(text::SyntaxError);
        // Typed degrees become radians and add to the turn so far: 90 adds π/2, or -π/2 with one
        // axis mirrored.
        s.Op.TurnAngle += *degrees * std::numbers::pi / 180.0 * s.Op.MirrorX * s.Op.MirrorY;
        return ApplyOperation(d, s);
    }

    const size_t comma = line.find(',');
    // A line without a comma is an X offset with Y kept. At step 2 with base (100, 30), "50"
    // becomes "+50" and "+0" and gives (150, 30), while "50,20" gives the position (50, 20) and
    // "50," gives (50, 30).
    const std::string xs = comma == std::string::npos ? "+" + line : line.substr(0, comma);
    const std::string ys = comma == std::string::npos ? "+0" : line.substr(comma + 1);
    double refX = 0.0, refY = 0.0;
    // The reference is the previous base point at step 0 and the current one at step 2; at step 1
    // it stays 0, so the parts are plain distances.
    if (s.EditStep == 0) {
        refX = s.PrevBaseX;
        refY = s.PrevBaseY;
    } else if (s.EditStep == 2) {
        refX = s.Op.BasePointX;
        refY = s.Op.BasePointY;
    }
    const std::optional<double> x = PartValue(s, xs, refX, true);
    const std::optional<double> y = PartValue(s, ys, refY, true);
    if (!x || !y) return Message(text::SyntaxError);
    switch (s.EditStep) {
    case 0: return BaseFixed(d, s, *x, *y, false);
    case 1:
        s.Op.MoveX = *x;
        s.Op.MoveY = *y;
        return ApplyOperation(d, s);
    default:
        // A typed position is turned into a move: base X 100 and position 150 give 50.
        s.Op.MoveX = *x - s.Op.BasePointX;
        s.Op.MoveY = *y - s.Op.BasePointY;
        return ApplyOperation(d, s);
    }
}

EditEffect EscapeKey(Drawing& d, EditState& s)
{
    EditEffect e;
    // The cancel result is kept and extended, so flags it raised reach the caller. The selection
    // is dropped even when no command was running.
    if (s.CommandRunning()) e = CancelCommand(d, s);
    s.EditStep = 0;
    DeselectAll(d, s);
    e.redraw = e.selectionChanged = e.promptChanged = true;
    return e;
}

EditEffect RightClick(Drawing& d, EditState& s)
{
    if (!s.CommandRunning()) {
        EditEffect e;
        e.popupMenu = true;
        return e;
    }
    return EscapeKey(d, s);
}

// Shapes from number first up to PolyCount are the new arrivals. With first 8 and PolyCount 12,
// shapes 8 to 12 are considered and 7 is recorded as the count before the import.
EditEffect BeginPlacement(Drawing& d, EditState& s, int32_t first, int32_t tagCountBefore)
{
    EditEffect e;
    ClearSelection(d);
    for (int32_t n = std::max(first, 1); n <= d.PolyCount; ++n) {
        if (IsLivePoly(d, n)) SelectShape(d, n);
    }
    e.redraw = e.drawingChanged = e.selectionChanged = e.promptChanged = true;
    if (d.SelCount == 0) {
        // Nothing usable arrived: drop the dead slots so the drawing is as before.
        s.EditCommand = cmd::PlaceImported;
        s.Op = zOperation{};
        s.Op.ShapeList.push_back(0);
        s.Op.PolyCountBefore = std::max(first, 1) - 1;
        s.Op.EngTagCountBefore = tagCountBefore;
        CancelCommand(d, s);
        return e;
    }
    const zSize ext = PolySelectionExtents(d);
    s.EditCommand = cmd::PlaceImported;
    // The new shapes are carried by their upper left corner. The returned effect can be ignored
    // because its flags are already set in e.
    BaseFixed(d, s, ext.minx, ext.maxy, false);
    s.Op.PolyCountBefore = std::max(first, 1) - 1;
    s.Op.EngTagCountBefore = tagCountBefore;
    s.Op.OpCode = cmd::PlaceImported;
    return e;
}

// Reads the longest plain decimal prefix and ignores the rest: "12.5mm" gives 12.5 and "1e3" gives
// 1. Text without a digit, such as "-." or an empty one, gives 0.
double LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t end = i;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    bool digits = false;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end, digits = true;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end, digits = true;
    }
    if (!digits) return 0.0;
    const std::optional<double> v = ParseNumber(text.substr(i, end - i));
    return v && std::isfinite(*v) ? *v : 0.0;
}

ScaleStart ScaleDialogStart(const Drawing& d)
{
    ScaleStart st;
    st.extents = PolySelectionExtents(d);
    st.width = st.extents.maxx - st.extents.minx;
    st.height = st.extents.maxy - st.extents.miny;
    return st;
}

double ScaleBaseX(const zSize& e, int choice)
{
    // Choice 0 is the left edge, 2 the right edge, and any other value the middle.
    return choice == 0 ? e.minx : choice == 2 ? e.maxx : (e.minx + e.maxx) / 2;
}

double ScaleBaseY(const zSize& e, int choice)
{
    // Y points up: "上" is the top edge, the largest y; "下" the smallest.
    return choice == 0 ? e.maxy : choice == 2 ? e.miny : (e.miny + e.maxy) / 2;
}

EditEffect ApplyScale(Drawing& d, EditState& s, const std::string& baseX, const std::string& baseY,
                      const std::string& width, const std::string& height)
{
    // Width and height must be complete positive numbers, whereas the base coordinates below are
    // read leniently with LeadingNumber.
    const std::optional<double> w = ParseNumber(width);
    const std::optional<double> h = ParseNumber(height);
    if (!w || !h || !std::isfinite(*w) || !std::isfinite(*h) || *w <= 0.0 || *h <= 0.0)
        return Message(text::PositiveNumber);
    const ScaleStart st = ScaleDialogStart(d);
    // Resizing a width of 100 to 150 gives factor 1.5. A selection without extent in one
    // direction, such as a vertical line, keeps factor 1 there, which avoids dividing by zero.
    const double fx = st.width == 0.0 ? 1.0 : *w / st.width;
    const double fy = st.height == 0.0 ? 1.0 : *h / st.height;
    // Dividing by a tiny extent can overflow to infinity and a tiny target can underflow to 0, so
    // the factors are checked as well as the inputs.
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx <= 0.0 || fy <= 0.0) return Message(text::PositiveNumber);
    s.EditCommand = cmd::Scale;
    SetBasePoint(d, s, LeadingNumber(baseX), LeadingNumber(baseY));
    s.Op.FactorX = fx;
    s.Op.FactorY = fy;
    return ApplyOperation(d, s);
}

EditEffect ApplyArrayDialog(Drawing& d, EditState& s, const std::string& rows, const std::string& columns,
                            double rowPitch, double columnPitch)
{
    const std::optional<double> r = ParseNumber(rows);
    const std::optional<double> c = ParseNumber(columns);
    const auto whole = [](const std::optional<double>& v) {
        // Fractions such as 2.5 are refused, and the upper bound lets the counts fit the 32-bit
        // fields below.
        return v && std::isfinite(*v) && *v >= 1.0 && *v == std::floor(*v) && *v <= 1e9;
    };
    if (!whole(r) || !whole(c)) return Message(text::WholeCount);
    const auto n = static_cast<int64_t>(s.Op.ShapeList.size());
    const auto cells = static_cast<int64_t>(*r) * static_cast<int64_t>(*c);
    // The original shapes fill one cell, so only the others need copies: 3 rows by 4 columns of 5
    // shapes make 11 * 5 = 55 new ones.
    if ((cells - 1) * n > MaxArrayShapes) return Message(text::ArrayTooLarge);
    // For an array the mirror fields carry the column and row counts instead of signs, and the
    // move fields carry the pitches.
    s.Op.MirrorX = static_cast<int32_t>(*c);
    s.Op.MirrorY = static_cast<int32_t>(*r);
    s.Op.MoveX = std::isfinite(columnPitch) ? columnPitch : 0.0;
    s.Op.MoveY = std::isfinite(rowPitch) ? rowPitch : 0.0;
    s.Op.TurnAngle = 0.0;
    s.Op.FactorX = s.Op.FactorY = 1.0;
    return ApplyArray(d, s);
}

EditEffect CloseEditDialog(Drawing& d, EditState& s)
{
    EditEffect e;
    if (s.EditCommand == cmd::Array) {
        // The shapes taken for the array are selected again.
        const std::vector<int32_t> shapes = s.Op.ShapeList;
        for (int32_t n : shapes) {
            // Deleted shapes and those already selected are skipped, so no shape is selected
            // twice.
            if (IsLivePoly(d, n) && !(d.Poly(n).PSW & psw::Selected)) SelectShape(d, n);
        }
        UpdateSelectionExtents(d, s);
        // The selection list is read from index 1, and a current shape of 0 stands for none.
        s.CurrentShape = d.SelCount > 0 ? d.SelList[1] : 0;
    }
    s.EditCommand = cmd::None;
    s.EditStep = 0;
    // This empties the shape list too, so it has to come after the reselection above.
    s.Op = zOperation{};
    e.redraw = e.promptChanged = e.selectionChanged = true;
    return e;
}

} // namespace qx
