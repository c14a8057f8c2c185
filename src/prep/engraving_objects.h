// Engraving objects on the drawing: creating a vector engraving object from the selected closed
// shapes, deleting engraving objects, and the bitmap properties as plain data.
#pragma once

#include "drawing.h"
#include "settings.h"

#include <optional>
#include <string>
#include <vector>

namespace qx {

class dqkLaser;

// Where the scan lines of a vector engraving object come from (the library in the program).
class ScanLineMaker {
public:
    virtual ~ScanLineMaker() = default;
    virtual void CreateEngraving(std::vector<EngravingLine>& lines, int32_t& lineCount, EngravingTag& tag,
                                 std::vector<zPolyLine>& polyLines, double spacingMm) = 0;
};

// The library's scan lines.
class LibraryScanLines : public ScanLineMaker {
public:
    explicit LibraryScanLines(const dqkLaser& lib) : lib_(lib) {}
    void CreateEngraving(std::vector<EngravingLine>& lines, int32_t& lineCount, EngravingTag& tag,
                         std::vector<zPolyLine>& polyLines, double spacingMm) override;

private:
    const dqkLaser& lib_;
};

inline constexpr const char* ZeroDensityText = "雕刻密度为零，请将雕刻参数设为有效值";
inline constexpr const char* NoEngravingSelectedText = "请选定雕刻对象";
inline constexpr const char* SizeMustBePositiveText = "请输入大于 0 的有效数字";

enum class EngravingOutcome {
    NothingSelected, // no polyline selected: nothing happens
    ZeroDensity,     // message ZeroDensityText, nothing created
    NoScanLines,     // the tag is dropped again; the selection is cleared, nothing shielded
    Created,         // tag appended to EngTags and to the layer list; outlines shielded
};

// Line spacing of an engraving layer in mm: PauseOrDensity steps × Y travel per step.
double EngravingSpacing(const Drawing& d, const MachineSettings& m, int layer);

// "生成雕刻对象": a vector engraving object on engraving layer 8-10 from the selected shapes.
// The caller closes the layer parameters dialog first and redraws (preview, layer panel) after.
EngravingOutcome CreateEngravingObject(Drawing& d, const MachineSettings& m, int layer, ScanLineMaker& scanLines);

// "删除雕刻对象": deletes the selected engraving objects; the outlines of vector objects become
// ordinary cut shapes again. Returns false (message NoEngravingSelectedText) when none is
// selected. Clears the selection.
bool DeleteEngravingObjects(Drawing& d);

// One burning segment of the preview on the canvas: a pixel row and two columns.
struct PreviewSegment {
    int64_t row = 0;
    int64_t fromColumn = 0;
    int64_t toColumn = 0;
};

// The scan lines last computed (EngLines) as canvas segments for the tag's preview, with the
// view's scale (pixels per mm) and origin (pixels). Drawn with the pen of the tag's Color.
std::vector<PreviewSegment> EngravingPreview(const Drawing& d, const EngravingTag& tag, double spacingMm, double viewScale,
                                             double viewOriginX, double viewOriginY);

// One scan-line segment of the F7 view, in mm, drawn with the pen of layer `pen`.
struct ScanSegment {
    zPoint from;
    zPoint to;
    int pen = 0;
};

struct EngravingLinesView {
    std::vector<ScanSegment> segments;
    bool zeroSpacing = false; // an object was skipped: its layer's spacing is not above 0
};

// The scan lines of the selected live engraving objects: tags through the scan-line maker at
// their layer's spacing, bitmaps from their pixel runs. Objects whose layer has no valid spacing
// are skipped and reported once. Nothing is stored but the last computed EngLines.
EngravingLinesView ShowEngravingLines(Drawing& d, const MachineSettings& m, ScanLineMaker& scanLines);

// Before the bitmap properties are shown for the selection: the first selected bitmap becomes
// SelEngList(0) (0 when only vector objects are selected). False when no engraving object is
// selected, and nothing is shown.
bool ChooseBitmapForProperties(Drawing& d);

// The bitmap properties dialog ("位图属性") as data.
struct BitmapProperties {
    int32_t bitmap = 0;       // SelEngList(0) when opened; 0 = no bitmap, the fields stay empty
    std::string width;        // Text7, mm
    std::string height;       // Text8, mm
    bool keepRatio = true;    // Check2 "按比例调整"
    std::string x;            // Text1, lower-left corner, mm
    std::string y;            // Text2
    int engravingLayer = 0;   // Combo2 index: layer 8 + index
    int cutLayer = 0;         // Combo1 index: CLayer
    bool frameCut = false;    // Check1 "外宽切割" (PSW bit 7)
    bool positive = false;    // Option2 "阳雕" (PSW bit 6); Option1 "阴雕" otherwise
};

BitmapProperties LoadBitmapProperties(const Drawing& d);

// Typing in the width (or height) box: a value not above 0 gives SizeMustBePositiveText;
// with keepRatio the other box follows the stored bitmap's ratio.
std::optional<std::string> BitmapWidthTyped(const Drawing& d, BitmapProperties& p);
std::optional<std::string> BitmapHeightTyped(const Drawing& d, BitmapProperties& p);

// "确定": stores the fields into the bitmap and recomputes DrawSize. Both close the dialog:
// SelEngList(0) := 0.
void StoreBitmapProperties(Drawing& d, const BitmapProperties& p);
// "确定" with the checks: a width or height not above 0 returns SizeMustBePositiveText and
// changes nothing (the dialog stays open). Otherwise the fields are stored; a new engraving
// layer moves the bitmap's entry from its old layer list to the end of the new one.
std::optional<std::string> ConfirmBitmapProperties(Drawing& d, const BitmapProperties& p);
void CloseBitmapProperties(Drawing& d);

} // namespace qx
