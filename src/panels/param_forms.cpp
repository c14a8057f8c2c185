// The cut, engraving, integrated and communication parameter dialogs as plain data.
#include "param_forms.h"

#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx {

namespace {

// The three checks must stay above the box tables, which copy them while being initialised;
// objects in one source file are initialised in order of definition.
const BoxCheck Positive{BoxRule::Positive};
const BoxCheck Percent{BoxRule::Percent};
const BoxCheck Byte{BoxRule::Byte};

// Text that is not a number counts as 0, so callers that must tell the two apart check the text
// first.
double Val(std::string_view text) { return ParseNumber(text).value_or(0.0); }
// Rounds, then clamps to the byte range: 300 becomes 255 and -1 becomes 0, where a bare cast could
// wrap or be undefined.
uint8_t ByteOf(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// Cut dialog: tab order follows the field table (box 7 after box 3, box 8 after box 4).
const std::vector<ParamBox> CutBoxes{
    {0, "初 速 度(mm/s)：", Positive}, {1, "加速度(mm/s^2)：", Positive}, {2, "最高速度(mm/s)：", Positive},
    {3, "激光功率1：", Percent},       {7, "", Percent},                 {4, "激光功率2：", Percent},
    {8, "", Percent},                  {5, "出光提前：", Byte},          {6, "关光延时：", Byte},
    {9, "初 速 度(mm/s)：", Positive}, {10, "加速度(mm/s^2)：", Positive}, {11, "最高速度(mm/s)：", Positive},
};
// Box numbers overlap with the cut table but differ in meaning: 5 is the line spacing here and the
// laser lead there. Text and Commit therefore branch on the dialog kind.
const std::vector<ParamBox> EngravingBoxes{
    {0, "初 速 度(mm/s)：", Positive}, {1, "加速度(mm/s^2)：", Positive}, {2, "最高速度(mm/s)：", Positive},
    {3, "激光功率1：", Percent},       {4, "激光功率2：", Percent},       {5, "雕刻密度：", Positive},
    {6, "初 速 度(mm/s)：", Positive}, {7, "加速度(mm/s^2)：", Positive}, {8, "最高速度(mm/s)：", Positive},
};

// The record field a speed box edits: 0 start speed, 1 acceleration, 2 top speed.
float& Speed(zLayer& r, int which) { return which == 0 ? r.StartSpeed : which == 1 ? r.Accel : r.TopSpeed; }
float SpeedOf(const zLayer& r, int which) { return which == 0 ? r.StartSpeed : which == 1 ? r.Accel : r.TopSpeed; }

// Confirm uses this for the layers' own speeds as well as for the idle speeds.
void CopyIdleSpeeds(const zLayer& from, zLayer& to)
{
    to.StartSpeed = from.StartSpeed;
    to.Accel = from.Accel;
    to.TopSpeed = from.TopSpeed;
}

} // namespace

// current is copied into work_, so edits reach the program's records only through Confirm.
// pulsePerMmY must not be zero, because the engraving spacing is divided by it.
LayerParamForm::LayerParamForm(LayerDialogKind kind, const LayerParams& current, double pulsePerMmY)
    : kind_(kind), work_(current), pulsePerMmY_(pulsePerMmY), layer_(FirstLayer())
{
}

const std::vector<ParamBox>& LayerParamForm::Boxes() const
{
    return kind_ == LayerDialogKind::Cut ? CutBoxes : EngravingBoxes;
}

// The search result is used without a test, so number must belong to this dialog's table.
const ParamBox& LayerParamForm::BoxOf(int number) const
{
    const auto& boxes = Boxes();
    return *std::find_if(boxes.begin(), boxes.end(), [number](const ParamBox& b) { return b.number == number; });
}

// Names count from 0 in either dialog, and their order matches the listIndex that ChooseLayer
// takes.
std::vector<std::string> LayerParamForm::LayerNames() const
{
    std::vector<std::string> names;
    const char* stem = kind_ == LayerDialogKind::Cut ? "切割层" : "雕刻层";
    for (int i = 0; i <= LastLayer() - FirstLayer(); ++i) names.push_back(stem + std::to_string(i));
    return names;
}

void LayerParamForm::ChooseLayer(int listIndex)
{
    // An index outside the list picks the nearest layer of this kind, so layer_ stays a valid
    // index into work_.
    layer_ = std::clamp(FirstLayer() + listIndex, FirstLayer(), LastLayer());
}

std::string LayerParamForm::Text(int n) const
{
    const zLayer& r = work_[static_cast<size_t>(layer_)];
    const zLayer& idle = work_[MixedLayer];
    const zLayer& shown = IsIdleBox(n) ? idle : r;
    // Maps an idle box to 0, 1 or 2 as for the layer's speeds: engraving box 7 is 7 - 6 = 1, the
    // idle acceleration. Idle boxes thus return on the next line, and the switches below handle
    // layer boxes alone.
    const int speed = IsIdleBox(n) ? n - FirstIdleBox() : n;
    if (speed <= 2) return FormatNumber(SpeedOf(shown, speed));
    if (kind_ == LayerDialogKind::Cut) {
        switch (n) {
        // One byte step is about 0.39 percent, so the rounded text still leads back to the same
        // byte: 128 shows as 50.2, and 50.2 * 2.55 = 128.01 is stored as 128.
        case 3: return BoxNumber(r.Power1 * 100.0 / 255.0, 2);
        case 4: return BoxNumber(r.Power2 * 100.0 / 255.0, 2);
        case 7: return BoxNumber(r.Ramp1 * 100.0 / 255.0, 2);
        case 8: return BoxNumber(r.Ramp2 * 100.0 / 255.0, 2);
        case 5: return std::to_string(r.LeadOrPause);
        default: return std::to_string(r.LaserOffDelay);
        }
    }
    switch (n) {
    case 3: return BoxNumber(r.Power1 / 2.55, 1);
    case 4: return BoxNumber(r.Power2 / 2.55, 1);
    // The spacing is stored in motor steps: 4 steps at 40 pulses per mm show as 0.1.
    default: return BoxNumber(r.PauseOrDensity / pulsePerMmY_, 4); // lines are spaced along Y
    }
}

// Checks the text, then converts it into the working record; Text is the reverse. A rejected text
// returns its message before anything is written, and nullopt means stored.
std::optional<std::string> LayerParamForm::Commit(int n, std::string_view text)
{
    if (auto message = CheckBoxText(BoxOf(n).check, text)) return message;
    const double v = Val(text);
    zLayer& r = work_[static_cast<size_t>(layer_)];
    if (IsIdleBox(n)) {
        // Idle speeds live in the mixed layer's record, so they are the same whichever layer is
        // selected.
        Speed(work_[MixedLayer], n - FirstIdleBox()) = static_cast<float>(v);
    } else if (n <= 2) {
        Speed(r, n) = static_cast<float>(v);
    } else if (kind_ == LayerDialogKind::Cut) {
        switch (n) {
        case 3: r.Power1 = ByteOf(v * 2.55); break;
        case 4: r.Power2 = ByteOf(v * 2.55); break;
        case 7: r.Ramp1 = ByteOf(v * 2.55); break;
        case 8: r.Ramp2 = ByteOf(v * 2.55); break;
        case 5: r.LeadOrPause = ByteOf(v); break;
        default: r.LaserOffDelay = ByteOf(v); break;
        }
    } else if (n == 3) {
        r.Power1 = ByteOf(v * 2.55);
    } else if (n == 4) {
        r.Power2 = ByteOf(v * 2.55);
    } else {
        // A spacing finer than one step still engraves every step row.
        const double steps = std::min(std::nearbyint(v * pulsePerMmY_), double(std::numeric_limits<int32_t>::max()));
        // The lower bound turns 0.001 mm at 40 pulses per mm, which rounds to 0 steps, into 1. The
        // upper bound above keeps the cast within int32_t.
        r.PauseOrDensity = static_cast<int32_t>(std::max(1.0, steps));
    }
    return std::nullopt;
}

int LayerParamForm::Mode() const { return work_[static_cast<size_t>(layer_)].EngraveMode & 1; }

// Changes the lowest bit and keeps the others: setting mode 1 on a stored 6 gives 7.
void LayerParamForm::SetMode(int mode)
{
    uint8_t& m = work_[static_cast<size_t>(layer_)].EngraveMode;
    m = static_cast<uint8_t>((m & ~1u) | (mode & 1));
}

int32_t LayerParamForm::Color() const { return work_[static_cast<size_t>(layer_)].LayerColor; }

// The return value tells the dialog whether the colour really changed and the program's flag must
// be raised.
bool LayerParamForm::SetColor(int32_t color)
{
    int32_t& c = work_[static_cast<size_t>(layer_)].LayerColor;
    if (c == color) return false;
    c = color;
    return true;
}

// Reads the file before writing it, so the layers of the other dialog keep their stored values.
// This dialog's layers are replaced as whole records.
std::string LayerParamForm::SaveDefaults(const std::filesystem::path& dataDir) const
{
    LayerParams stored;
    ReadLayerFile(dataDir, stored);
    for (int i = FirstLayer(); i <= LastLayer(); ++i) stored[static_cast<size_t>(i)] = work_[static_cast<size_t>(i)];
    // Both dialogs store the mixed layer's record, so the idle speeds in the file are those of the
    // last save.
    stored[MixedLayer] = work_[MixedLayer];
    return WriteLayerFile(dataDir, stored);
}

// Replaces whole working records, including fields without a box; Confirm later passes on just the
// fields it names. The selected layer stays the same, and the caller has to refresh its boxes.
void LayerParamForm::LoadDefaults(const std::filesystem::path& dataDir)
{
    LayerParams stored;
    ReadLayerFile(dataDir, stored);
    for (int i = FirstLayer(); i <= LastLayer(); ++i) work_[static_cast<size_t>(i)] = stored[static_cast<size_t>(i)];
    work_[MixedLayer] = stored[MixedLayer];
}

// Copies field by field instead of whole records, so fields the dialog does not edit, such as
// NoOutput, keep the value they have in target.
void LayerParamForm::Confirm(LayerParams& target) const
{
    for (int i = FirstLayer(); i <= LastLayer(); ++i) {
        const zLayer& w = work_[static_cast<size_t>(i)];
        zLayer& t = target[static_cast<size_t>(i)];
        CopyIdleSpeeds(w, t);
        t.Power1 = w.Power1;
        t.Power2 = w.Power2;
        t.LayerColor = w.LayerColor;
        t.EngraveMode = static_cast<uint8_t>((t.EngraveMode & ~1u) | (w.EngraveMode & 1u));
        // PauseOrDensity is a pause flag for cut layers and LeadOrPause is one for engraving
        // layers. Each branch copies the fields its dialog edits and leaves that flag alone.
        if (kind_ == LayerDialogKind::Cut) {
            t.Ramp1 = w.Ramp1;
            t.Ramp2 = w.Ramp2;
            t.LeadOrPause = w.LeadOrPause;
            t.LaserOffDelay = w.LaserOffDelay;
        } else {
            t.PauseOrDensity = w.PauseOrDensity;
        }
    }
    // Just the three speeds are taken over; the rest of the mixed layer's record is not edited
    // here.
    CopyIdleSpeeds(work_[MixedLayer], target[MixedLayer]);
}

const std::array<ParamBox, IntegratedBoxCount>& IntegratedBoxes()
{
    static const std::array<ParamBox, IntegratedBoxCount> boxes{{
        {0, "圆滑最小角度(度)：", {BoxRule::Angle}},
        {1, "圆滑最大公差(mm)：", {BoxRule::NotNegative}},
        {2, "切割闭合补偿(mm)：", {BoxRule::NotNegative}},
        {3, "节点最小间距(mm)：", {BoxRule::NotNegative}},
    }};
    return boxes;
}

IntegratedForm IntegratedTexts(const SystemSettings& s)
{
    IntegratedForm f;
    // The spacing is kept squared, so 0.25 is shown as 0.5. The max keeps a negative value away
    // from sqrt.
    f.texts = {FormatNumber(s.SmoothAngle), FormatNumber(s.SmoothTolerance), FormatNumber(s.ClosureComp),
               BoxNumber(std::sqrt(std::max(0.0f, s.NodeSpacingSq)), 5)};
    f.shownSpacing = f.texts[3];
    f.openOrder = s.OpenOrder & 1;
    // The choice is inverted: a non-zero setting is entry 0, and zero is entry 1.
    f.dstSmooth = s.DstSmooth != 0 ? 0 : 1;
    return f;
}

void StoreIntegrated(const IntegratedForm& f, SystemSettings& s)
{
    s.SmoothAngle = static_cast<float>(Val(f.texts[0]));
    s.SmoothTolerance = static_cast<float>(Val(f.texts[1]));
    s.ClosureComp = static_cast<float>(Val(f.texts[2]));
    // An untouched text is not squared back, because its rounding would shift the setting: 2 shows
    // as 1.41421, whose square is 1.99999.
    if (f.texts[3] != f.shownSpacing) {
        const double spacing = Val(f.texts[3]);
        s.NodeSpacingSq = static_cast<float>(spacing * spacing);
    }
    s.OpenOrder = static_cast<uint8_t>(f.openOrder & 1);
    // "On" is written as -1, so a setting that held another non-zero value is normalised.
    s.DstSmooth = f.dstSmooth == 0 ? int16_t{-1} : int16_t{0};
}

std::optional<std::string> CheckDelay(std::string_view text)
{
    if (auto message = CheckBoxText({BoxRule::NotNegative}, text)) return message;
    constexpr double most = std::numeric_limits<int32_t>::max();
    // The rounded value is compared because StoreDelays rounds too: 2147483647.4 passes, while
    // 2147483647.6 would no longer fit the cast.
    if (std::nearbyint(Val(text)) > most) return RangeText(0, most);
    return std::nullopt;
}

// The index in devNames is the port number, so entry 0 is skipped. " USB " at index 3 becomes port
// 3, "COM3", "USB".
std::vector<PortEntry> PortEntries(const std::vector<std::string>& devNames)
{
    std::vector<PortEntry> entries;
    for (size_t n = 1; n < devNames.size(); ++n) {
        std::string name = devNames[n];
        name.erase(0, name.find_first_not_of(' '));
        // For a name of spaces alone the line above has already erased everything; npos + 1 is
        // then 0, and erasing from 0 in an empty string is valid.
        name.erase(name.find_last_not_of(' ') + 1);
        if (name.empty()) continue;
        entries.push_back({static_cast<int>(n), "COM" + std::to_string(n), name});
    }
    return entries;
}

// Empty ports are left out of the entries, so the list index and the port number differ and a
// search is needed. -1 means the current port is not listed.
int PreselectedEntry(const std::vector<PortEntry>& entries, int currentPortNo)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].portNo == currentPortNo) return static_cast<int>(i);
    return -1;
}

// Expects texts that passed CheckDelay, which guarantees that the rounded values fit int32_t.
void StoreDelays(std::string_view recv, std::string_view send, SystemSettings& s)
{
    s.RecvDelay = static_cast<int32_t>(std::nearbyint(Val(recv)));
    s.SendDelay = static_cast<int32_t>(std::nearbyint(Val(send)));
}

} // namespace qx
