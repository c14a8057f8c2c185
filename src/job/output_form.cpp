// The output dialog's rules: rows and flags, box checks, extents and filter, the request.
#include "output_form.h"

#include "extents.h"
#include "layer_fields.h"
#include "machining_array.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qx {

namespace {

// Percent boxes show byte ÷ 2.55 to two decimals; two decimals always read back to the same byte.
std::string PercentText(uint8_t b) { return FormatNumber(std::nearbyint(b / 2.55 * 100) / 100); }

std::string TwoDecimals(double v)
{
    // Rounding can leave a negative zero, for example from -0.001; the comparison on the next line
    // replaces it with plain 0 so that no minus sign can be shown.
    const double r = std::nearbyint(v * 100) / 100;
    return FormatNumber(r == 0.0 ? 0.0 : r);
}

// Like TwoDecimals but to a thousandth; the spacing boxes use it for widths and heights.
std::string MmText(double v)
{
    const double r = std::nearbyint(v * 1000) / 1000;
    return FormatNumber(r == 0.0 ? 0.0 : r);
}

// A speed must be greater than 0 and representable in the record's float.
std::optional<float> PositiveFloat(const std::string& text)
{
    const std::optional<double> v = ParseNumber(text);
    if (!v || !(*v > 0) || *v > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*v);
}

std::optional<uint8_t> PercentByte(const std::string& text)
{
    const std::optional<double> v = ParseNumber(text);
    // The range is tested on the typed number before conversion, so 100.2 is refused rather than
    // brought down to 100.
    if (!v || *v < 0 || *v > 100) return std::nullopt;
    return ByteFromPercent(*v);
}

std::optional<uint8_t> WholeByte(const std::string& text)
{
    const std::optional<double> v = ParseNumber(text);
    // The test comes before rounding: 254.6 is stored as 255, but 255.3 and -0.2 are refused
    // although they would round into range.
    if (!v || *v < 0 || *v > 255) return std::nullopt;
    return static_cast<uint8_t>(std::nearbyint(*v)); // 0 … 255 after the range check
}

bool IsSelectedLive(uint8_t psw) { return (psw & psw::Selected) && !(psw & psw::Deleted); }

// A deleted tag never counts. Otherwise its own flag is enough, and failing that one live selected
// outline selects the whole tag.
bool TagSelected(const Drawing& d, const EngravingTag& tag)
{
    if (tag.PSW & psw::Deleted) return false;
    if (tag.PSW & psw::Selected) return true;
    // Entries are numbered from 1 and slot 0 is skipped. The loop is held by both Count and the
    // real size, so a Count that is too large cannot index past the vector; the other list loops
    // here do the same.
    for (int32_t i = 1; i <= tag.Count && i < static_cast<int32_t>(tag.Index.size()); ++i) {
        const int32_t n = tag.Index[static_cast<size_t>(i)];
        if (IsLivePoly(d, n) && (d.Poly(n).PSW & psw::Selected)) return true;
    }
    return false;
}

// Grows a bounding box over the boxes added to it. The any flag separates an empty result from a
// real one, so Result gives a default zSize instead of the 1e300 start values when nothing was
// added.
struct ExtentsBuilder {
    zSize e{-1e300, 1e300, -1e300, 1e300};
    bool any = false;
    void Add(double minx, double maxx, double miny, double maxy)
    {
        e.minx = std::min(e.minx, minx);
        e.maxx = std::max(e.maxx, maxx);
        e.miny = std::min(e.miny, miny);
        e.maxy = std::max(e.maxy, maxy);
        any = true;
    }
    void Add(const zSize& b) { Add(b.minx, b.maxx, b.miny, b.maxy); }
    zSize Result() const { return any ? e : zSize{}; }
};

} // namespace

std::string OutputRow::Label() const
{
    if (layer == MixedLayer) return "Cm";
    if (IsEngravingLayer(layer)) return "E" + std::to_string(layer - FirstEngravingLayer);
    return "C" + std::to_string(layer);
}

// Goes through the same three lists with the same conditions as OutputSelectionExtents; keep the
// two in step, or a selection could be accepted here and yet contribute no extents there.
bool HasOutputSelection(const Drawing& d)
{
    for (int32_t i = 1; i <= d.SelCount && i < static_cast<int32_t>(d.SelList.size()); ++i)
        if (IsLivePoly(d, d.SelList[static_cast<size_t>(i)])) return true;
    for (int32_t t = 1; t <= d.EngTagCount && t < static_cast<int32_t>(d.EngTags.size()); ++t)
        if (TagSelected(d, d.EngTags[static_cast<size_t>(t)])) return true;
    for (int32_t k = 1; k <= d.BmpCount && k < static_cast<int32_t>(d.BmpList.size()); ++k)
        if (IsSelectedLive(d.BmpList[static_cast<size_t>(k)].PSW)) return true;
    return false;
}

zSize OutputSelectionExtents(const Drawing& d)
{
    ExtentsBuilder b;
    for (int32_t i = 1; i <= d.SelCount && i < static_cast<int32_t>(d.SelList.size()); ++i) {
        const int32_t n = d.SelList[static_cast<size_t>(i)];
        if (IsLivePoly(d, n)) b.Add(d.Poly(n).pRECT);
    }
    for (int32_t t = 1; t <= d.EngTagCount && t < static_cast<int32_t>(d.EngTags.size()); ++t) {
        const EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
        // One selected outline brings in the whole tag: the loop below adds each live outline,
        // selected or not. An outline that is also in SelList is added twice, which does not
        // change a minimum or maximum.
        if (!TagSelected(d, tag)) continue;
        for (int32_t i = 1; i <= tag.Count && i < static_cast<int32_t>(tag.Index.size()); ++i) {
            const int32_t n = tag.Index[static_cast<size_t>(i)];
            if (IsLivePoly(d, n)) b.Add(d.Poly(n).pRECT);
        }
    }
    for (int32_t k = 1; k <= d.BmpCount && k < static_cast<int32_t>(d.BmpList.size()); ++k) {
        const bmpEngraving& bmp = d.BmpList[static_cast<size_t>(k)];
        // spX and spY are the low corner of the bitmap, with width and height added towards larger
        // coordinates.
        if (IsSelectedLive(bmp.PSW)) b.Add(bmp.spX, bmp.spX + bmp.beWidth, bmp.spY, bmp.spY + bmp.beHeight);
    }
    return b.Result();
}

std::string CleanJobName(std::string_view typed)
{
    std::string out;
    for (const char c : typed) {
        // The limit counts kept characters and not typed ones, so dropped characters use up none
        // of the 16 places.
        if (out.size() == JobNameBytes) break;
        if (c >= 0x20 && c <= 0x7E) out.push_back(c); // bytes of multi-byte characters are >= 0x80
    }
    return out;
}

bool JobNameTaken(std::span<const std::string> storedNames, std::string_view name)
{
    // Both sides must be in padded form, because std::string compares lengths too: "001" alone
    // would never equal a stored 16-byte name.
    const std::string padded = PadJobName(name);
    return std::any_of(storedNames.begin(), storedNames.end(), [&](const std::string& n) { return n == padded; });
}

std::string JobTimeText(double seconds)
{
    const double s = std::nearbyint(seconds);
    // The bounds are tested before the cast, since converting NaN or a huge double to an integer
    // is undefined; NaN fails s > 0 and reads 0. The upper bound also keeps the text well inside
    // the buffer. 3725 seconds give 1:02:05.
    const long long total = (s > 0 && s < 1e12) ? static_cast<long long>(s) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// Keeps references to the drawing and the settings, so both must outlive the form. The array and
// the stored names are only read here, which is why Confirm takes a list of names again.
OutputForm::OutputForm(Drawing& d, const MachineSettings& m, const MachiningArray& array,
                       std::span<const std::string> storedNames)
    : d_(d), m_(m)
{
    // Slot 0 holds the number of entries and the layers follow from slot 1; a free slot ends the
    // list early even if the count says more.
    const int count = d.LayerOrder[0];
    for (int i = 1; i <= count && i < static_cast<int>(d.LayerOrder.size()); ++i) {
        const int layer = d.LayerOrder[static_cast<size_t>(i)];
        if (layer == FreeLayerSlot) break;
        if (layer >= LayerCount) continue; // a damaged order byte names no layer
        const zLayer& r = d.LayerPara[static_cast<size_t>(layer)];
        OutputRow row;
        row.layer = layer;
        row.output = r.NoOutput == 0;
        // The pause flag lives in a different field for engraving layers, where PauseOrDensity
        // holds the line spacing in steps. TogglePause must make the same choice, or it would
        // overwrite that spacing.
        row.pause = IsEngravingLayer(layer) ? r.LeadOrPause != 0 : r.PauseOrDensity != 0;
        rows_.push_back(row);
    }
    if (!rows_.empty()) selected_ = 0;

    name_ = DefaultJobName(storedNames);
    arrayRows_ = CountInRange(array.ArrayRows);
    arrayCols_ = CountInRange(array.ArrayCols);
    extraRowMm_ = std::isfinite(array.ArrayRowGap) ? array.ArrayRowGap : 0.0;
    extraColMm_ = std::isfinite(array.ArrayColGap) ? array.ArrayColGap : 0.0;

    // The whole drawing is measured once, at opening; UpdateExtents later reuses this result and
    // only measures the selection again. It must be filled before the call below copies it.
    CalcDrawSize(d, drawExtents_);
    UpdateExtents();
}

void OutputForm::SelectRow(int row)
{
    if (row >= 0 && row < static_cast<int>(rows_.size())) selected_ = row;
}

void OutputForm::ToggleOutput(int row)
{
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    OutputRow& r = rows_[static_cast<size_t>(row)];
    r.output = !r.output;
    // The record stores the opposite sense of the row's flag: 1 means the layer is left out.
    d_.LayerPara[static_cast<size_t>(r.layer)].NoOutput = r.output ? 0 : 1;
    NoteChange(d_);
}

void OutputForm::TogglePause(int row)
{
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    OutputRow& r = rows_[static_cast<size_t>(row)];
    r.pause = !r.pause;
    zLayer& rec = d_.LayerPara[static_cast<size_t>(r.layer)];
    if (IsEngravingLayer(r.layer)) rec.LeadOrPause = r.pause ? 1 : 0;
    else rec.PauseOrDensity = r.pause ? 1 : 0;
    NoteChange(d_);
}

void OutputForm::MoveRow(int from, int to)
{
    const int n = static_cast<int>(rows_.size());
    // to may equal n, meaning a drop below the last row, while from must name an existing row.
    if (from < 0 || from >= n || to < 0 || to > n) return;
    if (to == from) return;
    // A copy goes in at the target position, then the dragged row leaves: dropped below itself
    // the row lands just before the target row.
    const OutputRow moved = rows_[static_cast<size_t>(from)];
    rows_.insert(rows_.begin() + to, moved);
    // Inserting above the dragged row pushes it down by one. With A B C D, moving 3 to 1 gives A D
    // B C D and index 4 is removed; moving 0 to 2 gives A B A C D and index 0 is removed, leaving
    // B A C D with the moved row at 1.
    const int removeAt = to < from ? from + 1 : from;
    rows_.erase(rows_.begin() + removeAt);
    selected_ = to < from ? to : to - 1;
    WriteLayerOrder();
}

// Rebuilds the whole order from rows_: count in slot 0, layers from slot 1, the rest free. Entries
// that the constructor skipped are therefore gone after the first move.
void OutputForm::WriteLayerOrder()
{
    LayerOrderBytes order;
    order.fill(FreeLayerSlot);
    order[0] = static_cast<uint8_t>(rows_.size());
    for (size_t i = 0; i < rows_.size() && i + 1 < order.size(); ++i) order[i + 1] = static_cast<uint8_t>(rows_[i].layer);
    // A drop just below the row itself leaves the list as it was, and this comparison then avoids
    // reporting a change to the drawing.
    if (order != d_.LayerOrder) {
        d_.LayerOrder = order;
        NoteChange(d_);
    }
}

int OutputForm::ShownLayer() const
{
    return selected_ < 0 ? -1 : rows_[static_cast<size_t>(selected_)].layer;
}

ParamFrame OutputForm::Frame() const
{
    const int layer = ShownLayer();
    if (IsCutLayer(layer)) return ParamFrame::Cut;
    if (IsEngravingLayer(layer)) return ParamFrame::Engraving;
    return ParamFrame::None;
}

std::string OutputForm::FrameTitle() const
{
    return Frame() == ParamFrame::None ? std::string() : LayerCaption(ShownLayer());
}

int32_t OutputForm::FrameColor() const
{
    const zLayer* r = ShownRecord();
    return r ? r->LayerColor : 0;
}

const zLayer* OutputForm::ShownRecord() const
{
    const int layer = ShownLayer();
    // The pointer refers into the drawing's own layer table, so it shows later edits at once; null
    // means that no row is selected.
    return layer < 0 ? nullptr : &d_.LayerPara[static_cast<size_t>(layer)];
}

// Needs a selected row: a layer of -1 would turn into a huge index. Commit and SetEngraveMode
// check the frame before they call it.
zLayer& OutputForm::Shown() { return d_.LayerPara[static_cast<size_t>(ShownLayer())]; }

namespace {

// This and IsEngBox compare enumerator positions, so a new box must be declared between the first
// and last member of its group in OutputBox.
bool IsCutBox(OutputBox b) { return b >= OutputBox::CutStartSpeed && b <= OutputBox::CutOffDelay; }
bool IsEngBox(OutputBox b) { return b >= OutputBox::EngStartSpeed && b <= OutputBox::EngDensity; }

} // namespace

std::string OutputForm::Text(OutputBox box) const
{
    // The idle-travel values are kept in the mixed layer's record. They and the gaps are answered
    // before the frame check because they do not depend on the selected row.
    const zLayer& idle = d_.LayerPara[MixedLayer];
    switch (box) {
    case OutputBox::IdleStartSpeed: return FormatNumber(idle.StartSpeed);
    case OutputBox::IdleAccel: return FormatNumber(idle.Accel);
    case OutputBox::IdleTopSpeed: return FormatNumber(idle.TopSpeed);
    case OutputBox::ExtraRowGap: return FormatNumber(extraRowMm_);
    case OutputBox::ExtraColGap: return FormatNumber(extraColMm_);
    default: break;
    }
    const ParamFrame frame = Frame();
    // A box whose frame is disabled shows empty text. Past this line a cut or engraving frame is
    // active, so a row is selected and ShownRecord is not null.
    if ((IsCutBox(box) && frame != ParamFrame::Cut) || (IsEngBox(box) && frame != ParamFrame::Engraving)) return {};
    const zLayer& r = *ShownRecord();
    switch (box) {
    case OutputBox::CutStartSpeed:
    case OutputBox::EngStartSpeed: return FormatNumber(r.StartSpeed);
    case OutputBox::CutAccel:
    case OutputBox::EngAccel: return FormatNumber(r.Accel);
    case OutputBox::CutTopSpeed:
    case OutputBox::EngTopSpeed: return FormatNumber(r.TopSpeed);
    case OutputBox::CutPower1:
    case OutputBox::EngPower1: return PercentText(r.Power1);
    case OutputBox::CutPower2:
    case OutputBox::EngPower2: return PercentText(r.Power2);
    case OutputBox::CutRamp1: return PercentText(r.Ramp1);
    case OutputBox::CutRamp2: return PercentText(r.Ramp2);
    case OutputBox::CutLead: return std::to_string(r.LeadOrPause);
    case OutputBox::CutOffDelay: return std::to_string(r.LaserOffDelay);
    case OutputBox::EngDensity: return TwoDecimals(DensityFromSteps(r.PauseOrDensity, m_.PulsePerMmY()));
    default: return {};
    }
}

std::optional<std::string> OutputForm::CheckGap(double gapMm, double spacingMm, double pulsePerMm) const
{
    // This is the same sum that DownloadHeader scales and packs into 24 bits, so the pitch is
    // limited as a whole and not the gap alone. At 100 steps per mm the limit is 83886.07 mm.
    const double steps = std::nearbyint((spacingMm + gapMm) * pulsePerMm);
    // The negated comparison also refuses NaN, for which a plain greater-than test would be false.
    if (!(std::fabs(steps) <= MaxPitchSteps)) return std::string(PitchTooLargeText);
    return std::nullopt;
}

std::optional<std::string> OutputForm::Commit(OutputBox box, const std::string& text)
{
    // This has to come before any parsing: a density shown with two decimals could otherwise be
    // read back as a different number of steps just by leaving the box.
    if (text == Text(box)) return std::nullopt;
    const ParamFrame frame = Frame();
    if ((IsCutBox(box) && frame != ParamFrame::Cut) || (IsEngBox(box) && frame != ParamFrame::Engraving))
        return std::nullopt; // the frame is disabled: nothing to store

    // Stores and reports a change only when the value differs. The empty optional it returns means
    // accepted, in line with the messages that the helpers below return on refusal.
    const auto changed = [&](auto& field, auto value) {
        if (field != value) {
            field = value;
            NoteChange(d_);
        }
        return std::optional<std::string>();
    };
    const auto speed = [&](float& field) {
        const auto v = PositiveFloat(text);
        return v ? changed(field, *v) : std::optional<std::string>(MustBePositiveText);
    };
    const auto percent = [&](uint8_t& field) {
        const auto v = PercentByte(text);
        return v ? changed(field, *v) : std::optional<std::string>(MustBePercentText);
    };
    const auto byte = [&](uint8_t& field) {
        const auto v = WholeByte(text);
        return v ? changed(field, *v) : std::optional<std::string>(ByteRangeTipText);
    };
    // Unlike the layer helpers this one does not call NoteChange, as the gap belongs to the form
    // and not to the drawing. A negative gap is accepted as long as the resulting pitch fits.
    const auto gap = [&](double& field, double spacingMm, double pulsePerMm) -> std::optional<std::string> {
        const std::optional<double> v = ParseNumber(text);
        if (!v) return std::string(NumberRequiredText);
        if (auto bad = CheckGap(*v, spacingMm, pulsePerMm)) return bad;
        field = *v;
        return std::nullopt;
    };

    zLayer& idle = d_.LayerPara[MixedLayer];
    switch (box) {
    case OutputBox::IdleStartSpeed: return speed(idle.StartSpeed);
    case OutputBox::IdleAccel: return speed(idle.Accel);
    case OutputBox::IdleTopSpeed: return speed(idle.TopSpeed);
    case OutputBox::ExtraRowGap: return gap(extraRowMm_, extents_.maxy - extents_.miny, m_.PulsePerMmY());
    case OutputBox::ExtraColGap: return gap(extraColMm_, extents_.maxx - extents_.minx, m_.PulsePerMmX());
    default: break;
    }
    zLayer& r = Shown();
    switch (box) {
    case OutputBox::CutStartSpeed:
    case OutputBox::EngStartSpeed: return speed(r.StartSpeed);
    case OutputBox::CutAccel:
    case OutputBox::EngAccel: return speed(r.Accel);
    case OutputBox::CutTopSpeed:
    case OutputBox::EngTopSpeed: return speed(r.TopSpeed);
    case OutputBox::CutPower1:
    case OutputBox::EngPower1: return percent(r.Power1);
    case OutputBox::CutPower2:
    case OutputBox::EngPower2: return percent(r.Power2);
    case OutputBox::CutRamp1: return percent(r.Ramp1);
    case OutputBox::CutRamp2: return percent(r.Ramp2);
    case OutputBox::CutLead: return byte(r.LeadOrPause);
    case OutputBox::CutOffDelay: return byte(r.LaserOffDelay);
    case OutputBox::EngDensity: {
        // A line spacing must be at least one motor step once rounded, or the scan never advances.
        // (StepsFromDensity would raise a value under half a step to one step; here it is refused.)
        const std::optional<double> v = ParseNumber(text);
        if (!v || !(*v > 0) || !(std::nearbyint(*v * m_.PulsePerMmY()) >= 1)) return std::string(MustBePositiveText);
        const int32_t steps = StepsFromDensity(*v, m_.PulsePerMmY());
        if (steps < 1) return std::string(MustBePositiveText);
        return changed(r.PauseOrDensity, steps);
    }
    default: return std::nullopt;
    }
}

int OutputForm::EngraveMode() const
{
    const zLayer* r = ShownRecord();
    // Only bit 0 is read, so the list position is 0 or 1 whatever else the byte holds;
    // SetEngraveMode writes the byte back with the other bits cleared.
    return r ? (r->EngraveMode & 1) : 0;
}

void OutputForm::SetEngraveMode(int position)
{
    if (Frame() != ParamFrame::Engraving) return;
    const auto mode = static_cast<uint8_t>(position & 1);
    zLayer& r = Shown();
    if (r.EngraveMode != mode) {
        r.EngraveMode = mode;
        NoteChange(d_);
    }
}

std::string OutputForm::RowSpacingText() const { return MmText(extents_.maxy - extents_.miny); }
std::string OutputForm::ColSpacingText() const { return MmText(extents_.maxx - extents_.minx); }

void OutputForm::UpdateExtents()
{
    // The selection's extents apply only when both the filter and its corner option are on. With
    // the filter on and the drawing's corner chosen, spacing and start point still come from the
    // whole drawing.
    extents_ = selectedOnly_ && corner_ == StartCorner::SelectionTopLeft ? OutputSelectionExtents(d_) : drawExtents_;
}

std::optional<std::string> OutputForm::SetSelectedOnly(bool on)
{
    // A refused request also switches the filter off if it was on before, and the extents follow
    // so that they match the new state.
    if (on && !HasOutputSelection(d_)) {
        selectedOnly_ = false;
        UpdateExtents();
        return std::string(NothingSelectedText);
    }
    selectedOnly_ = on;
    UpdateExtents();
    return std::nullopt;
}

void OutputForm::SetCorner(StartCorner c)
{
    // The corner keeps its value while the filter is off, so switching the filter on again brings
    // back the earlier choice.
    if (!selectedOnly_) return;
    corner_ = c;
    UpdateExtents();
}

bool OutputForm::ArrayExceedsTable() const
{
    const double height = extents_.maxy - extents_.miny;
    const double width = extents_.maxx - extents_.minx;
    // n copies have n - 1 pitches plus one full copy: 3 rows of 100 mm with a 5 mm gap take 2 ×
    // 105 + 100 = 310 mm.
    const double tallY = (arrayRows_ - 1) * (height + extraRowMm_) + height;
    const double wideX = (arrayCols_ - 1) * (width + extraColMm_) + width;
    const int32_t tableW = m_.System.TableWidth;
    const int32_t tableH = m_.System.TableHeight;
    // A table size of 0 or less switches off the check for that direction.
    return (tableH > 0 && tallY > tableH) || (tableW > 0 && wideX > tableW);
}

// Checks run in a fixed order and the first failure returns at once, leaving the request at its
// defaults; callers must look at check before using it. Nothing in the form or drawing is changed.
ConfirmResult OutputForm::Confirm(std::span<const std::string> storedNames) const
{
    ConfirmResult result;
    if (d_.PolyCount <= 0 && d_.EngTagCount <= 0 && d_.BmpCount <= 0) {
        result.check = ConfirmCheck::NothingToOutput;
        return result;
    }
    if (name_.empty()) {
        result.check = ConfirmCheck::NameEmpty;
        return result;
    }
    // The names are compared again here because the list may differ from the one that the default
    // name was chosen against.
    if (JobNameTaken(storedNames, name_)) {
        result.check = ConfirmCheck::NameTaken;
        return result;
    }
    // The extents may have changed since a gap was typed (selection only, corner).
    if (CheckGap(extraRowMm_, extents_.maxy - extents_.miny, m_.PulsePerMmY()) ||
        CheckGap(extraColMm_, extents_.maxx - extents_.minx, m_.PulsePerMmX())) {
        result.check = ConfirmCheck::PitchTooLarge;
        return result;
    }
    OutputRequest& q = result.request;
    q.options.filter = Filter();
    // The start point comes from the same extents_ as the spacings below, so the job and its
    // download header describe the same box.
    q.options.start = Start();
    q.name = name_;
    q.props.repeat = repeat_;
    q.props.rows = arrayRows_;
    q.props.cols = arrayCols_;
    q.props.rowSpacingMm = extents_.maxy - extents_.miny;
    q.props.extraRowMm = extraRowMm_;
    q.props.colSpacingMm = extents_.maxx - extents_.minx;
    q.props.extraColMm = extraColMm_;
    // An array larger than the table is no failure: check stays Ready and the request is filled,
    // leaving the decision to the caller.
    result.exceedsTable = ArrayExceedsTable();
    return result;
}

} // namespace qx
