// The output dialog "数据输出" as plain data: the layer output order list with its 输出/暂停
// flags, the layer and idle-travel parameter boxes with their checks, the job properties, the
// "selected shapes only" filter with its start corner, and what "确定" hands to the job
// generator and the download.
#pragma once

#include "drawing.h"
#include "generate_job.h"
#include "job_file.h"
#include "settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx {

struct MachiningArray;

// Texts of the dialog that are not shared with the layer parameters dialog.
inline constexpr const char* NothingSelectedText = "未选择任何图形，请选择需要输出的图形后再指定此选项";
inline constexpr const char* NumberRequiredText = "此值必须为有效数字";
inline constexpr const char* PitchTooLargeText = "间距超出控制器的允许范围";
inline constexpr const char* ArrayExceedsTableText = "阵列加工范围超出工作台尺寸，是否继续输出？";
inline constexpr const char* ModeTwoWayText = "双向雕刻";
inline constexpr const char* ModeOneWayText = "单向雕刻";

inline constexpr int MaxArrayCountByte = 255; // repeat, rows and columns travel in one byte
// The header carries each pitch as 24-bit two's complement motor steps.
inline constexpr int32_t MaxPitchSteps = 0x7FFFFF;

// One row of the layer output order list.
struct OutputRow {
    int layer = 0;
    bool output = true; // "输出": NoOutput is 0
    bool pause = false; // "暂停": PauseOrDensity (cut, mixed) or LeadOrPause (engraving) not 0

    // "C0" … "C7", "Cm" for the mixed layer, "E0" … "E2" for the engraving layers.
    std::string Label() const;
    // "L" + layer: the row's key and the name of its picture.
    std::string Key() const { return "L" + std::to_string(layer); }
};

// The boxes of the two parameter frames, the idle-travel frame and the two "+" gap boxes.
enum class OutputBox {
    CutStartSpeed, CutAccel, CutTopSpeed, CutPower1, CutRamp1, CutPower2, CutRamp2, CutLead, CutOffDelay,
    EngStartSpeed, EngAccel, EngTopSpeed, EngPower1, EngPower2, EngDensity,
    IdleStartSpeed, IdleAccel, IdleTopSpeed,
    ExtraRowGap, ExtraColGap,
};

// Which parameter frame the selected row shows; None (the mixed layer, or no row) disables both.
enum class ParamFrame { None, Cut, Engraving };

enum class StartCorner { DrawingTopLeft, SelectionTopLeft }; // "全图左上角", "选中图左上角"

// What the generator and the download are given on "确定".
struct OutputRequest {
    JobOptions options;  // filter and start corner (SpeedFactor is the link's to set)
    std::string name;    // printable one-byte characters, 1 … 16
    DownloadProps props; // counts 1 … 255, spacings of the output extents and the extra gaps
};

enum class ConfirmCheck {
    Ready,
    NothingToOutput, // no polylines, engraving objects or bitmaps: "图形无效"
    NameEmpty,       // "确定" is disabled meanwhile; reached only when called regardless
    NameTaken,       // a stored file has this name: "指定的文件名" … "已存在。请指定另一文件名。"
    PitchTooLarge,   // a row or column pitch does not fit the header: PitchTooLargeText
};

struct ConfirmResult {
    ConfirmCheck check = ConfirmCheck::Ready;
    OutputRequest request;      // filled when Ready
    bool exceedsTable = false;  // ask ArrayExceedsTableText before sending; "no" sends nothing
};

// Anything selected that "仅输出选择图形" could output: a live selected polyline, a selected
// engraving object (or one of its outlines) or a selected bitmap.
bool HasOutputSelection(const Drawing& d);
// Extents of the selected polylines, engraving objects (their outlines) and bitmaps; zeros when
// nothing is selected.
zSize OutputSelectionExtents(const Drawing& d);

// Keeps the printable one-byte characters (space … '~') of typed UTF-8 text, at most 16.
std::string CleanJobName(std::string_view typed);
// The name is taken when a stored (NUL-padded) name equals it padded.
bool JobNameTaken(std::span<const std::string> storedNames, std::string_view name);
// Processing time as "H:MM:SS" (whole seconds, halves to even; negative or invalid reads 0).
std::string JobTimeText(double seconds);

// The dialog's state over the program-wide drawing. Accepted box values, flag toggles and the
// dragged order go into d.LayerPara and d.LayerOrder at once, so they stay whether the dialog
// ends with "确定" or "取消".
class OutputForm {
public:
    // Opening: rows from LayerOrder, the first row selected, the whole drawing's extents and
    // filter, the default name against storedNames (the controller's NUL-padded names), repeat 1,
    // rows, columns and gaps from the machining array (a count of 0 shows as 1).
    OutputForm(Drawing& d, const MachineSettings& m, const MachiningArray& array,
               std::span<const std::string> storedNames);

    // Layer output order list.
    const std::vector<OutputRow>& Rows() const { return rows_; }
    int SelectedRow() const { return selected_; }
    // A press on a row outside the flag icons: the row becomes the selected one and its layer is
    // shown. Out of range is ignored.
    void SelectRow(int row);
    // A press on a flag icon: the flag flips and goes into the layer's record; the selected row
    // stays as it was.
    void ToggleOutput(int row);
    void TogglePause(int row);
    // A drop of row `from` on row `to` (Rows().size() for below the last row): the row moves there,
    // becomes the selected row, and LayerOrder is rewritten from the list. Same place: nothing.
    void MoveRow(int from, int to);

    // Parameter frames.
    ParamFrame Frame() const;
    int ShownLayer() const; // layer of the selected row, -1 when there is none
    std::string FrameTitle() const; // "切割层" n or "雕刻层" (n − 8); empty for None
    int32_t FrameColor() const;     // LayerColor of the shown layer
    // What a box shows for the shown layer (idle boxes: record 11).
    std::string Text(OutputBox box) const;
    // A box left after editing: the message when the text is refused (the box keeps the focus
    // and nothing is stored), else nullopt with the value stored. A text equal to what the box
    // shows stores nothing, so an untouched box never loses precision to its display rounding.
    std::optional<std::string> Commit(OutputBox box, const std::string& text);
    int EngraveMode() const; // list position: 0 "双向雕刻", 1 "单向雕刻"
    void SetEngraveMode(int position);

    // Job properties.
    const std::string& Name() const { return name_; }
    void SetName(std::string_view typed) { name_ = CleanJobName(typed); }
    bool ConfirmEnabled() const { return !name_.empty(); }
    int Repeat() const { return repeat_; }
    int ArrayRows() const { return arrayRows_; }
    int ArrayCols() const { return arrayCols_; }
    void SetRepeat(int n) { repeat_ = CountInRange(n); }
    void SetArrayRows(int n) { arrayRows_ = CountInRange(n); }
    void SetArrayCols(int n) { arrayCols_ = CountInRange(n); }
    double ExtraRowGap() const { return extraRowMm_; }
    double ExtraColGap() const { return extraColMm_; }
    // Read-only spacing boxes: height and width of the output extents.
    std::string RowSpacingText() const;
    std::string ColSpacingText() const;

    // "仅输出选择图形": turning it on with nothing selected gives NothingSelectedText and leaves
    // it off.
    bool SelectedOnly() const { return selectedOnly_; }
    std::optional<std::string> SetSelectedOnly(bool on);
    bool CornerEnabled() const { return selectedOnly_; }
    StartCorner Corner() const { return corner_; }
    void SetCorner(StartCorner c); // ignored while the corner options are disabled
    const zSize& Extents() const { return extents_; }
    OutputFilter Filter() const { return selectedOnly_ ? OnlySelected : WholeDrawing; }
    zPoint Start() const { return zPoint{extents_.minx, extents_.maxy}; }

    // "确定": the checks that need no controller, then the request.
    ConfirmResult Confirm(std::span<const std::string> storedNames) const;
    // The array (rows − 1 pitches plus one copy, likewise for columns) is larger than the table.
    bool ArrayExceedsTable() const;

    static int CountInRange(int n) { return n < 1 ? 1 : (n > MaxArrayCountByte ? MaxArrayCountByte : n); }

private:
    zLayer& Shown();
    const zLayer* ShownRecord() const;
    void UpdateExtents();
    std::optional<std::string> CheckGap(double gapMm, double spacingMm, double pulsePerMm) const;
    void WriteLayerOrder();

    Drawing& d_;
    const MachineSettings& m_;
    std::vector<OutputRow> rows_;
    int selected_ = -1;
    std::string name_;
    int repeat_ = 1;
    int arrayRows_ = 1;
    int arrayCols_ = 1;
    double extraRowMm_ = 0;
    double extraColMm_ = 0;
    bool selectedOnly_ = false;
    StartCorner corner_ = StartCorner::DrawingTopLeft;
    zSize drawExtents_;
    zSize extents_;
};

} // namespace qx
