// The cut, engraving, integrated and communication parameter dialogs as plain data: their boxes
// in tab order with labels and checks, the working copy of the layer records, and what "确定"
// stores.
#pragma once

#include "box_rules.h"
#include "layer.h"
#include "settings.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// One input box: the box number (its control is "Text1(<number>)"), its label and its rule.
struct ParamBox {
    int number;
    const char* label; // "" for a box that follows the previous one after a "+"
    BoxCheck check;
};

// ---- "切割参数" and "雕刻参数" -----------------------------------------------------------

enum class LayerDialogKind { Cut, Engraving };

inline constexpr const char* IdleFrameText = "空程速度";
inline constexpr std::array<const char*, 2> CutModes{"切割模式", "划线模式"};
inline constexpr std::array<const char*, 2> EngravingModes{"双向雕刻", "单向雕刻"};

// Edits a working copy of the dialog's layer records and of the idle-travel record 11; only
// "确定" (Confirm) writes into the program's records.
class LayerParamForm {
public:
    LayerParamForm(LayerDialogKind kind, const LayerParams& current, double pulsePerMmY);

    LayerDialogKind Kind() const { return kind_; }
    // Boxes in tab order; the mode list comes after the box ModeAfter().
    const std::vector<ParamBox>& Boxes() const;
    int ModeAfter() const { return kind_ == LayerDialogKind::Cut ? 6 : 5; }
    // Boxes of the idle-travel frame (record 11).
    bool IsIdleBox(int number) const { return number >= FirstIdleBox(); }
    int FirstIdleBox() const { return kind_ == LayerDialogKind::Cut ? 9 : 6; }
    const char* ModeLabel() const { return kind_ == LayerDialogKind::Cut ? "输出模式：" : "雕刻方式："; }
    const std::array<const char*, 2>& ModeTexts() const
    {
        return kind_ == LayerDialogKind::Cut ? CutModes : EngravingModes;
    }

    // The layer list: "切割层0" … "切割层7" or "雕刻层0" … "雕刻层2".
    std::vector<std::string> LayerNames() const;
    void ChooseLayer(int listIndex);
    int ChosenLayer() const { return layer_; } // record number

    std::string Text(int number) const;
    // Checks text; an accepted value is stored at once into the working copy.
    std::optional<std::string> Commit(int number, std::string_view text);
    int Mode() const;
    void SetMode(int mode);
    int32_t Color() const;
    // True when colour differs from the chosen layer's and was taken.
    bool SetColor(int32_t color);

    // "设为默认值": the layer defaults file with this dialog's records replaced; "" or what went
    // wrong.
    std::string SaveDefaults(const std::filesystem::path& dataDir) const;
    // "读取默认值": this dialog's records from the layer defaults file.
    void LoadDefaults(const std::filesystem::path& dataDir);

    // "确定": copies the fields this dialog edits (for record 11 the three idle speeds), never
    // whole records, so the output and pause flags kept elsewhere stay as they are.
    void Confirm(LayerParams& target) const;

    const LayerParams& Work() const { return work_; }

private:
    int FirstLayer() const { return kind_ == LayerDialogKind::Cut ? 0 : FirstEngravingLayer; }
    int LastLayer() const { return kind_ == LayerDialogKind::Cut ? CutLayerCount - 1 : LastEngravingLayer; }
    const ParamBox& BoxOf(int number) const;

    LayerDialogKind kind_;
    LayerParams work_;
    double pulsePerMmY_;
    int layer_;
};

// ---- "综合参数" --------------------------------------------------------------------------

inline constexpr int IntegratedBoxCount = 4;
inline constexpr std::array<const char*, 2> OpenOrderTexts{"源作图顺序", "自动优化顺序"};
inline constexpr std::array<const char*, 2> YesNoTexts{"是", "否"};
inline constexpr const char* OpenOrderLabel = "图形打开排序方案：";
inline constexpr const char* DstSmoothLabel = "DST打开自动圆滑：";

// Smoothing angle, smoothing tolerance, closure compensation, node spacing.
const std::array<ParamBox, IntegratedBoxCount>& IntegratedBoxes();

struct IntegratedForm {
    std::array<std::string, IntegratedBoxCount> texts;
    int openOrder = 0; // index into OpenOrderTexts
    int dstSmooth = 1; // index into YesNoTexts
    std::string shownSpacing; // node spacing as opened
};
IntegratedForm IntegratedTexts(const SystemSettings& s);
// Stores the six values; the node spacing only when its text changed (squaring the 5-decimal
// root again would drift).
void StoreIntegrated(const IntegratedForm& f, SystemSettings& s);

// ---- "通信设置" --------------------------------------------------------------------------

inline constexpr std::array<const char*, 2> CommLabels{"接收缓冲时间(ms)：", "发送缓冲时间(ms)："};
inline constexpr const char* PortListLabel = "可用端口号COM：";
inline constexpr const char* OnlineLabel = "在线设备(编号)：";
inline constexpr const char* ScanRunningText = "正在搜索设备，请稍候再试";

// Not below 0 (a text that is no number gets the same message) and within 32 bits.
std::optional<std::string> CheckDelay(std::string_view text);

struct PortEntry {
    int portNo = 0;
    std::string text;   // "COM" n
    std::string device; // trimmed DevName text
};
// One entry per port slot 1 … 16 whose DevName text is not empty.
std::vector<PortEntry> PortEntries(const std::vector<std::string>& devNames);
// The entry of the port currently open, or -1.
int PreselectedEntry(const std::vector<PortEntry>& entries, int currentPortNo);
// Delays from their checked texts, rounded to whole ms.
void StoreDelays(std::string_view recv, std::string_view send, SystemSettings& s);

} // namespace qx
