// The HPGL plot file reader: pen selection and pen-up / pen-down moves become polylines.
//
// Commands are separated by ";" and each line ends one too. "PU x y" starts a polyline at (x, y),
// "PD x y x y …" adds points to it, "SPn" selects the cut layer n - 1 for the polylines that
// follow. Besides those, "PA x,y" moves along with the pen as the last PU or PD left it (up:
// a new polyline starts there; down: points are added), which plotter drivers use after a bare
// "PU;". Pen-down points before the file's first polyline are ignored: they would otherwise land
// on a shape the drawing already had. Coordinates are plotter units, 40 to the millimetre.
#include "dqk_laser.h"
#include "reader_support.h"

namespace qx {

namespace {

using detail::AppendShape;
using detail::LeadingNumber;
using detail::NewShape;
using detail::SamePoint;

constexpr double UnitsPerMm = 39.9999984251969;

struct PltStop {
    size_t line;
    std::string what;
};

class PltReader {
public:
    PltReader(std::vector<zPolyLine>& polys, int32_t& pltID, ReaderProgress* progress)
        : polys_(polys), pltID_(pltID), progress_(progress)
    {
    }

    ImportResult Run(std::string_view text);

private:
    void Command(std::string_view c);
    void Start(const zPoint& p);
    void Close();
    void Add(const zPoint& p);
    // Coordinates separated by blanks and commas, read pairwise (an odd last value is ignored).
    std::vector<zPoint> Pairs(std::string_view text) const;
    double Mm(std::string_view text) const
    {
        const auto v = LeadingNumber(text);
        if (!v) throw PltStop{line_, "coordinate out of range"};
        return *v / UnitsPerMm;
    }

    std::vector<zPolyLine>& polys_;
    int32_t& pltID_;
    ReaderProgress* progress_;
    bool started_ = false; // this file has started a polyline (slot pltID_)
    int32_t count_ = 0;    // points of the current polyline
    uint8_t penLayer_ = 0;
    bool penDown_ = false;
    bool sawMove_ = false;
    size_t line_ = 0;
};

ImportResult PltReader::Run(std::string_view text)
{
    ImportResult result;
    try {
        size_t pos = 0;
        while (pos < text.size()) {
            // Lines end at CR LF, CR or LF.
            size_t end = pos;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
            const std::string_view lineText = text.substr(pos, end - pos);
            ++line_;
            pos = end;
            if (pos < text.size() && text[pos] == '\r') ++pos;
            if (pos < text.size() && text[pos] == '\n') ++pos;

            size_t start = 0;
            while (start <= lineText.size()) {
                size_t semi = lineText.find(';', start);
                if (semi == std::string_view::npos) semi = lineText.size();
                Command(lineText.substr(start, semi - start));
                start = semi + 1;
            }
        }
    } catch (const PltStop& stop) {
        result.status = ImportStatus::Partial;
        result.messages.push_back("partly read: " + stop.what + " at line " + std::to_string(stop.line) +
                                  "; the shapes before it were kept");
    }
    if (started_) Close();
    if (!sawMove_) result.messages.push_back("no pen-up or pen-down moves; nothing was read");
    return result;
}

void PltReader::Command(std::string_view c)
{
    while (!c.empty() && detail::IsBlank(c.front())) c.remove_prefix(1);
    if (c.size() <= 2) {
        // Bare PU / PD only set the pen; they start nothing.
        if (c == "PU") penDown_ = false;
        if (c == "PD") penDown_ = true;
        return;
    }
    const std::string_view op = c.substr(0, 2);
    std::string_view rest = c.substr(2);
    if (op == "PU") {
        sawMove_ = true;
        penDown_ = false;
        while (!rest.empty() && detail::IsBlank(rest.front())) rest.remove_prefix(1);
        // X up to the first space (else the first comma), Y the next ten characters.
        size_t sep = rest.find(' ');
        if (sep == std::string_view::npos) sep = rest.find(',');
        const std::string_view xText = rest.substr(0, sep);
        const std::string_view yText = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1, 10);
        Start(zPoint{Mm(xText), Mm(yText)});
    } else if (op == "PD") {
        sawMove_ = true;
        penDown_ = true;
        for (const zPoint& p : Pairs(rest)) Add(p);
    } else if (op == "PA") {
        const std::vector<zPoint> pts = Pairs(rest);
        if (pts.empty()) return;
        sawMove_ = true;
        if (penDown_) {
            for (const zPoint& p : pts) Add(p);
        } else {
            Start(pts.back());
        }
    } else if (op == "SP") {
        const char digit = rest.front();
        const int p = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
        penLayer_ = static_cast<uint8_t>(p == 0 ? 0 : p - 1);
    }
}

std::vector<zPoint> PltReader::Pairs(std::string_view text) const
{
    std::vector<double> values;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t') ++j;
        if (j > i) values.push_back(Mm(text.substr(i, j - i)));
        i = j;
    }
    std::vector<zPoint> pts;
    for (size_t k = 0; k + 1 < values.size(); k += 2) pts.push_back(zPoint{values[k], values[k + 1]});
    return pts;
}

void PltReader::Start(const zPoint& p)
{
    if (started_) Close();
    zPolyLine poly = NewShape("Polyline", penLayer_);
    poly.PointXY.push_back(p);
    AppendShape(polys_, pltID_, std::move(poly));
    started_ = true;
    count_ = 1;
    if (progress_ != nullptr) progress_->PolylineCount(pltID_);
}

void PltReader::Add(const zPoint& p)
{
    if (!started_) return; // before the file's first polyline
    polys_[static_cast<size_t>(pltID_)].PointXY.push_back(p);
    ++count_;
}

void PltReader::Close()
{
    zPolyLine& poly = polys_[static_cast<size_t>(pltID_)];
    poly.PointCount = count_;
    if (SamePoint(poly.PointXY[static_cast<size_t>(count_)], poly.PointXY[1])) poly.PSW = psw::Closed;
}

} // namespace

ImportResult dqkLaser::Openplt(std::span<const std::byte> FileData, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                               ReaderProgress* progress) const
{
    ImportResult result;
    if (!detail::ValidCount(pltID, result)) return result;
    return PltReader(qkPolyLine, pltID, progress).Run(detail::AsText(FileData));
}

ImportResult dqkLaser::Openplt(const std::filesystem::path& FileName, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                               ReaderProgress* progress) const
{
    ImportResult result;
    const auto bytes = detail::ReadFileForImport(FileName, result);
    if (!bytes) return result;
    return Openplt(std::span<const std::byte>(*bytes), qkPolyLine, pltID, progress);
}

} // namespace qx
