// The machining array (the job repeated as a grid of copies over the material): its settings and
// the editing rules of its dialog ("阵列切割参数") as plain data.
#pragma once

#include "drawing.h"

#include <functional>
#include <string>

namespace qx {

// Program-wide, not stored in any file; all zero after a new drawing or opening a file.
struct MachiningArray {
    int16_t ArrayCols = 0;     // copies along X; 0 = not set
    int16_t ArrayRows = 0;     // copies along Y (downwards); 0 = not set
    double ArrayColGap = 0.0;  // mm
    double ArrayRowGap = 0.0;  // mm

    bool operator==(const MachiningArray&) const = default;
};

inline constexpr int MaxArrayCount = 254;

// The dialog opens only over a drawing with at least one polyline or bitmap.
inline bool CanOpenArrayDialog(const Drawing& d) { return d.PolyCount > 0 || d.BmpCount > 0; }

// Editing is live: every change goes into the settings at once and the canvas is redrawn
// (onRedraw) whenever a total changes, so the preview follows the typing.
class ArrayDialog {
public:
    // Loading: DrawSize must be current. Counts of 0 show (and become) 1.
    ArrayDialog(MachiningArray& settings, const zSize& drawSize, int32_t tableWidth, int32_t tableHeight,
                std::function<void()> onRedraw = {});

    // The boxes as typed or shown.
    std::string text1;  // "列数："
    std::string text4;  // "列间隔："
    std::string text6;  // "单列宽度(X)：" (read only)
    std::string text2;  // "行数："
    std::string text5;  // "行间隔："
    std::string text7;  // "单行高度(Y)：" (read only)
    std::string text3;  // "材料宽度(X)："
    std::string text10; // "材料宽度(Y)："
    std::string totalWidth;  // "总宽度："
    std::string totalHeight; // "总高度："

    // A count is clamped to 1 … 254 and written back at once; an emptied box is left empty while
    // the operator types and stores 1 when the focus leaves it (LeaveText1/LeaveText2).
    void SetText1(const std::string& text);
    void SetText2(const std::string& text);
    void LeaveText1();
    void LeaveText2();
    void SetText4(const std::string& text);
    void SetText5(const std::string& text);
    void SetText3(const std::string& text) { text3 = text; }
    void SetText10(const std::string& text) { text10 = text; }

    void AutoFill();  // "自动布满"
    void Confirm();   // "确定": the settings stay
    void Cancel();    // "取消" or closed otherwise: the settings as on opening

private:
    void UpdateTotalWidth();
    void UpdateTotalHeight();
    void Redraw();

    MachiningArray& settings_;
    MachiningArray saved_;
    double width_ = 0;   // W, mm
    double height_ = 0;  // H, mm
    bool totalsVisible_ = false;
    std::function<void()> onRedraw_;
};

// Value of the number a text starts with; 0 when it starts with none.
double LeadingValue(const std::string& text);

} // namespace qx
