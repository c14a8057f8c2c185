// The command prompt: starting edit commands, the prompt of each step, pointer presses and
// moves, option letters, the typed command line with its Enter defaults, Esc and right click,
// the scale and array dialogs' values, and the placement of imported shapes. Every entry point
// takes world millimetres and returns what the window has to do.
#pragma once

#include "edit_state.h"
#include "transform.h"

#include <string>

namespace qx {

// The prompt of the running step ("" when no command runs or the step has none).
std::string PromptText(const EditState& s);

// Starts move, copy, the mirrors, rotate, scale or array on the selection (after the checks).
EditEffect StartEditCommand(Drawing& d, EditState& s, uint8_t command);

// Left press while a command runs.
EditEffect PointerPress(Drawing& d, EditState& s, zPoint world);
// Pointer move while a command runs: the displacement or the rotation preview follows it.
void PointerMove(EditState& s, zPoint world);
// The running operation as it would be applied now (for the preview copies).
OpTransform PreviewTransform(const EditState& s);

// An option letter (upper case) or ' ' while a command runs; handled = false when it means
// nothing here (or the command line holds more than one character).
EditEffect OptionKey(Drawing& d, EditState& s, char key);

// Characters the command line takes: the apostrophe, parentheses, * + , - . / and digits.
inline bool IsCommandChar(char c) { return c >= 39 && c <= 57; }
// Appends c to the command line when it is one of them; false otherwise.
bool TypeChar(EditState& s, char c);

// Enter in the command line: the step's default on an empty line, else the typed values.
EditEffect EvaluateCommandLine(Drawing& d, EditState& s);

// Esc: ends the running command (a placement removes the imported shapes) and deselects.
EditEffect EscapeKey(Drawing& d, EditState& s);
// Right button released: ends the command and deselects; with nothing running the edit menu.
EditEffect RightClick(Drawing& d, EditState& s);

// Starts placing the shapes an import appended from slot first on: the live ones among them are
// selected and follow the pointer by their top-left corner. Without live shapes nothing starts
// (and the dead slots are dropped again).
EditEffect BeginPlacement(Drawing& d, EditState& s, int32_t first, int32_t tagCountBefore);

// Leading-number reading of a dialog box: the number the text starts with, 0 when none.
double LeadingNumber(const std::string& text);

// Scale dialog. The start size and base choices come from the selection's extents.
struct ScaleStart {
    zSize extents;
    double width = 0.0, height = 0.0; // mm
};
ScaleStart ScaleDialogStart(const Drawing& d);
// Base X for "左" (0), "中" (1), "右" (2); base Y for "上" (0, lowest y), "中" (1), "下" (2, highest y).
double ScaleBaseX(const zSize& e, int choice);
double ScaleBaseY(const zSize& e, int choice);
// OK: a width or height that is no number or not above 0 is refused (message, nothing changes,
// the dialog stays). Otherwise the selection is scaled about the base point.
EditEffect ApplyScale(Drawing& d, EditState& s, const std::string& baseX, const std::string& baseY,
                      const std::string& width, const std::string& height);
// Array dialog OK: counts must be whole numbers of at least 1 and the copies within the cap.
EditEffect ApplyArrayDialog(Drawing& d, EditState& s, const std::string& rows, const std::string& columns,
                            double rowPitch, double columnPitch);
// Closing the scale or array dialog without OK: the selection is as before.
EditEffect CloseEditDialog(Drawing& d, EditState& s);

} // namespace qx
