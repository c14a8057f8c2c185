// Machining array settings and their dialog rules.
#include "machining_array.h"

#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qx {

namespace {

// Rounds, then limits the count while it is still a double, so the cast to int16_t cannot
// overflow: 1000 gives 254, and 0.4, negative values and NaN give 1.
int16_t ClampCount(double v)
{
    const double r = std::nearbyint(v);
    if (!(r >= 1)) return 1;
    return static_cast<int16_t>(std::min<double>(r, MaxArrayCount));
}

std::string TwoDecimals(double v) { return FormatNumber(std::nearbyint(v * 100) / 100); }

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

} // namespace

// Parsing stops at the first character that does not belong to the number, so "12.5mm" gives 12.5.
// The decimal separator is a point whatever the locale, because from_chars ignores it.
double LeadingValue(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (i < text.size() && text[i] == '+') ++i;
    double v = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
    // from_chars also reads words such as "inf" and "nan"; the finite check turns those into 0
    // before they reach the totals.
    if (r.ec != std::errc{} || !std::isfinite(v)) return 0;
    return v;
}

ArrayDialog::ArrayDialog(MachiningArray& settings, const zSize& drawSize, int32_t tableWidth, int32_t tableHeight,
                         std::function<void()> onRedraw)
    : settings_(settings), saved_(settings), onRedraw_(std::move(onRedraw))
{
    width_ = drawSize.maxx - drawSize.minx;
    height_ = drawSize.maxy - drawSize.miny;
    // The totals stay hidden while the boxes are filled, so filling does not redraw.
    totalsVisible_ = false;
    // The copy's size must be in place before the setters run, because they compute the totals
    // from these two boxes. The setters also write into settings_, so the values are read from
    // saved_, which keeps the state from opening for Cancel.
    text6 = TwoDecimals(width_);
    text7 = TwoDecimals(height_);
    SetText4(FormatNumber(saved_.ArrayColGap));
    SetText5(FormatNumber(saved_.ArrayRowGap));
    SetText1(std::to_string(saved_.ArrayCols == 0 ? 1 : saved_.ArrayCols));
    SetText2(std::to_string(saved_.ArrayRows == 0 ? 1 : saved_.ArrayRows));
    text3 = std::to_string(tableWidth);
    text10 = std::to_string(tableHeight);
    totalsVisible_ = true;
}

void ArrayDialog::Redraw()
{
    if (totalsVisible_ && onRedraw_) onRedraw_();
}

// The gap is counted after every column, including the last: 3 columns of 100 mm with a gap of 5
// give 315. Comparing the formatted text avoids a redraw when the shown total stays the same.
void ArrayDialog::UpdateTotalWidth()
{
    const std::string total = FormatNumber(settings_.ArrayCols * (LeadingValue(text6) + LeadingValue(text4)));
    if (total == totalWidth) return;
    totalWidth = total;
    Redraw();
}

void ArrayDialog::UpdateTotalHeight()
{
    const std::string total = FormatNumber(settings_.ArrayRows * (LeadingValue(text5) + LeadingValue(text7)));
    if (total == totalHeight) return;
    totalHeight = total;
    Redraw();
}

void ArrayDialog::SetText1(const std::string& text)
{
    // While the box is empty the setting keeps its last count, and the total is not recomputed.
    if (Blank(text)) {
        text1.clear();
        return;
    }
    settings_.ArrayCols = ClampCount(LeadingValue(text));
    text1 = std::to_string(settings_.ArrayCols); // the clamped value is written back
    UpdateTotalWidth();
}

void ArrayDialog::SetText2(const std::string& text)
{
    if (Blank(text)) {
        text2.clear();
        return;
    }
    settings_.ArrayRows = ClampCount(LeadingValue(text));
    text2 = std::to_string(settings_.ArrayRows);
    UpdateTotalHeight();
}

void ArrayDialog::LeaveText1()
{
    if (Blank(text1)) SetText1("1");
}

void ArrayDialog::LeaveText2()
{
    if (Blank(text2)) SetText2("1");
}

// Unlike the counts, the text is kept exactly as typed, so a half-entered number such as "2." is
// not rewritten under the cursor.
void ArrayDialog::SetText4(const std::string& text)
{
    text4 = text;
    settings_.ArrayColGap = LeadingValue(text);
    UpdateTotalWidth();
}

void ArrayDialog::SetText5(const std::string& text)
{
    text5 = text;
    settings_.ArrayRowGap = LeadingValue(text);
    UpdateTotalHeight();
}

void ArrayDialog::AutoFill()
{
    // Across: the real quotient rounded down.
    const double pitchX = width_ + settings_.ArrayColGap;
    double cols = 1;
    // A material width of 1000 with a pitch of 95 + 5 gives 10 columns. A pitch near 0 keeps the
    // single column, and a negative quotient is raised to 1 by ClampCount.
    if (std::fabs(pitchX) > 0.01) cols = std::floor(LeadingValue(text3) / pitchX);
    // Downwards: both rounded to whole millimetres first, then divided as whole numbers.
    const double pitchY = height_ + settings_.ArrayRowGap;
    double rows = 1;
    if (!(std::fabs(pitchY) < 0.01)) {
        const double material = std::nearbyint(LeadingValue(text10));
        const double pitch = std::nearbyint(pitchY);
        // A pitch such as 0.3 passes the test above but rounds to 0, so it is caught here before
        // the division.
        rows = (pitch == 0 || !std::isfinite(pitch)) ? 1 : std::trunc(material / pitch);
    }
    // Redraws are held back while both counts change, so the canvas is drawn once with the final
    // grid instead of once per count.
    const bool visible = totalsVisible_;
    totalsVisible_ = false;
    SetText1(std::to_string(ClampCount(cols)));
    SetText2(std::to_string(ClampCount(rows)));
    totalsVisible_ = visible;
    Redraw();
}

void ArrayDialog::Confirm()
{
    if (onRedraw_) onRedraw_();
}

// Restores counts and gaps together, including a count of 0 that the constructor had turned into
// 1. The redraw is unconditional because the box texts and totals are not updated here.
void ArrayDialog::Cancel()
{
    settings_ = saved_;
    if (onRedraw_) onRedraw_();
}

} // namespace qx
