// JSON text of a drawing; numbers at full double precision.
#include "dump_json.h"

#include "json_writer.h"

#include "dqk_laser.h"

#include <charconv>
#include <cmath>

namespace qx {

namespace {

// Slots first .. last of v (clamped to its size), for JSON arrays.
template <typename T> std::vector<T> Slots(const std::vector<T>& v, long long first, long long last)
{
    // Copies the slots, so the callers' lambdas work on the copy and not on the drawing. Both ends
    // are inclusive: first 1 and last 3 on a vector of 3 elements give elements 1 and 2, because
    // index 3 is past the end. A last below first gives an empty result.
    std::vector<T> out;
    for (long long i = std::max(0LL, first); i <= last && i < static_cast<long long>(v.size()); ++i)
        out.push_back(v[static_cast<size_t>(i)]);
    return out;
}

} // namespace

// Builds the text strictly in output order, with the commas between fields written by hand through
// Raw. A field added here therefore needs its own separator, or the JSON no longer parses.
std::string DumpDrawingJson(const Drawing& d)
{
    JsonWriter j;
    j.Raw("{");
    j.Key("polylines");
    j.Raw("[");
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const zPolyLine& p = d.Poly(n);
        if (n > 1) j.Raw(",\n");
        j.Raw("{");
        j.Key("n");
        j.Int(n);
        j.Raw(",");
        j.Key("suit");
        j.Str(p.Suit);
        j.Raw(",");
        j.Key("psw");
        j.Int(p.PSW);
        j.Raw(",");
        j.Key("layer");
        j.Int(p.Layer);
        j.Raw(",");
        j.Key("color");
        j.Int(p.Color);
        j.Raw(",");
        j.Key("points");
        // Points are numbered from 1, so PointCount is also the index of the last one and slot 0
        // is left out.
        j.Array(Slots(p.PointXY, 1, p.PointCount), [&](const zPoint& pt) {
            j.Raw("[");
            j.Num(pt.X);
            j.Raw(",");
            j.Num(pt.Y);
            j.Raw("]");
        });
        j.Raw("}");
    }
    j.Raw("],\n");
    j.Key("layer_index");
    j.Array(d.LayerIndex, [&](const LayerList& list) {
        // Element 0 of a list holds its count, so {2, 5, 7} prints as [5,7]. An empty list has no
        // count to read, hence the test before list[0].
        j.Array(Slots(list, 1, list.empty() ? 0 : list[0]), [&](int32_t m) { j.Int(m); });
    });
    j.Raw(",\n");
    j.Key("layer_order");
    j.Array(d.LayerOrder, [&](uint8_t b) { j.Int(b); });
    j.Raw(",\n");
    j.Key("draw_size");
    j.Raw("{");
    j.Key("maxx");
    j.Num(d.DrawSize.maxx);
    j.Raw(",");
    j.Key("minx");
    j.Num(d.DrawSize.minx);
    j.Raw(",");
    j.Key("maxy");
    j.Num(d.DrawSize.maxy);
    j.Raw(",");
    j.Key("miny");
    j.Num(d.DrawSize.miny);
    j.Raw("},\n");
    j.Key("eng_tags");
    // Tags and the Index list inside each tag are both numbered from 1, like the polylines.
    j.Array(Slots(d.EngTags, 1, d.EngTagCount), [&](const EngravingTag& t) {
        j.Raw("{");
        j.Key("layer");
        j.Int(t.Layer);
        j.Raw(",");
        j.Key("psw");
        j.Int(t.PSW);
        j.Raw(",");
        j.Key("miny");
        j.Num(t.miny);
        j.Raw(",");
        j.Key("maxy");
        j.Num(t.maxy);
        j.Raw(",");
        j.Key("index");
        j.Array(Slots(t.Index, 1, t.Count), [&](int32_t k) { j.Int(k); });
        j.Raw("}");
    });
    j.Raw(",\n");
    j.Key("bitmaps");
    j.Array(Slots(d.BmpList, 1, d.BmpCount), [&](const bmpEngraving& b) {
        j.Raw("{");
        j.Key("psw");
        j.Int(b.PSW);
        j.Raw(",");
        j.Key("layer");
        j.Int(b.Layer);
        j.Raw(",");
        j.Key("color");
        j.Int(b.Color);
        j.Raw(",");
        j.Key("clayer");
        j.Int(b.CLayer);
        j.Raw(",");
        j.Key("biWidth");
        j.Int(b.biWidth);
        j.Raw(",");
        j.Key("biHeight");
        j.Int(b.biHeight);
        j.Raw(",");
        j.Key("spX");
        j.Num(b.spX);
        j.Raw(",");
        j.Key("spY");
        j.Num(b.spY);
        j.Raw(",");
        j.Key("beWidth");
        j.Num(b.beWidth);
        j.Raw(",");
        j.Key("beHeight");
        j.Num(b.beHeight);
        j.Raw(",");
        j.Key("bmpData");
        // Rows start at 0 here, unlike the tags and polylines, and biHeight is itself included: a
        // height of 10 prints rows 0 to 10 if bmpData holds that many.
        j.Array(Slots(b.bmpData, 0, b.biHeight), [&](const blEngraving& row) {
            j.Raw("{");
            j.Key("pCount");
            j.Int(row.pCount);
            j.Raw(",");
            j.Key("pX");
            // The whole of pX is printed whatever pCount says, so a mismatch between the two shows
            // up in the dump. An empty pX gives a last index of -1 and so an empty array.
            j.Array(Slots(row.pX, 0, static_cast<long long>(row.pX.size()) - 1), [&](int32_t x) { j.Int(x); });
            j.Raw("}");
        });
        j.Raw("}");
    });
    j.Raw("}\n");
    return j.Take();
}

// Runs CreateEngraving tag by tag and prints each result at once, because d.EngLines is one buffer
// handed to every call. The drawing cannot be const, as that buffer and the polylines are passed
// for the call to work on.
std::string EngravingLinesJson(Drawing& d, const dqkLaser& lib, double mmPerStepY)
{
    JsonWriter j;
    j.Raw("{");
    j.Key("tags");
    j.Raw("[");
    // Skipped tags make t > 1 useless as a test for the comma, so a flag records whether an object
    // was already written.
    bool firstTag = true;
    for (int32_t t = 1; t <= d.EngTagCount; ++t) {
        EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
        if ((tag.PSW & psw::Deleted) || !IsEngravingLayer(tag.Layer)) continue;
        // With a PauseOrDensity of 2 and 0.05 mm per step, the scan lines lie 0.1 mm apart.
        const double spacing = d.LayerPara[tag.Layer].PauseOrDensity * mmPerStepY;
        int32_t count = 0;
        const GeomStatus status = lib.CreateEngraving(d.EngLines, count, tag, d.PolyLines, spacing);
        if (!firstTag) j.Raw(",\n");
        firstTag = false;
        j.Raw("{");
        j.Key("tag");
        j.Int(t);
        j.Raw(",");
        j.Key("layer");
        j.Int(tag.Layer);
        j.Raw(",");
        j.Key("spacing");
        j.Num(spacing);
        j.Raw(",");
        j.Key("ok");
        // A failed status does not end the dump: the tag is still written with "ok" false, along
        // with the lines that count covers.
        j.Raw(status == GeomStatus::Ok ? "true" : "false");
        j.Raw(",");
        j.Key("lines");
        j.Raw("[");
        bool firstLine = true;
        // count is the index of the last line, so it is included; the size test keeps the loop
        // inside the buffer.
        for (int32_t i = 0; i <= count && i < static_cast<int32_t>(d.EngLines.size()); ++i) {
            const EngravingLine& line = d.EngLines[static_cast<size_t>(i)];
            if (line.pCount < 1) continue; // pCount is the index of the last position
            if (!firstLine) j.Raw(",");
            firstLine = false;
            j.Raw("{");
            j.Key("i");
            j.Int(i);
            j.Raw(",");
            j.Key("y");
            j.Num(tag.miny + i * spacing);
            j.Raw(",");
            j.Key("x");
            j.Array(Slots(line.pX, 0, line.pCount), [&](double x) { j.Num(x); });
            j.Raw("}");
        }
        j.Raw("]}");
    }
    j.Raw("]}\n");
    return j.Take();
}

} // namespace qx
