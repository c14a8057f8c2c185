// Recovery record codec. Every count is checked against the bytes left before anything is
// allocated, so a damaged file is refused rather than trusted.
#include "recovery.h"

#include "byte_io.h"
#include "file_io.h"
#include "layer.h"
#include "layer_io.h"

#include <cstring>

namespace qx {

namespace {

// Turns a drawing and its undo history into one flat byte record and back, and reads or writes
// that record as a file. The record carries no field names, so EncodeRecovery and DecodeRecovery
// must name the same fields in the same order and width; a change to one needs the same change in
// the other. Decoding goes through Reader, whose ok flag collects failures, and fills a local
// Drawing that replaces the caller's only after the last check. These eight bytes open the record
// and are compared before anything else is read.
constexpr char Magic[8] = {'Q', 'X', 'R', 'C', 'V', 'R', '0', '1'};

void Points(ByteWriter& w, const std::vector<zPoint>& pts)
{
    w.U32(static_cast<uint32_t>(pts.size()));
    for (const zPoint& p : pts) {
        w.F64(p.X);
        w.F64(p.Y);
    }
}

void Size(ByteWriter& w, const zSize& s)
{
    w.F64(s.maxx);
    w.F64(s.minx);
    w.F64(s.maxy);
    w.F64(s.miny);
}

// Writes the whole vector, element 0 included, behind its own length: the list {2, 7, 9} is stored
// as 3, 2, 7, 9 and takes 16 bytes.
void Ints(ByteWriter& w, const std::vector<int32_t>& v)
{
    w.U32(static_cast<uint32_t>(v.size()));
    for (int32_t x : v) w.I32(x);
}

// Wraps ByteReader with a failure flag that never returns to true. Once a read has failed, later
// ones touch nothing and yield 0, so the decoder can read a run of fields and test ok once
// afterwards.
class Reader {
public:
    explicit Reader(std::span<const std::byte> b) : r_(b) {}
    bool ok = true;

    uint8_t U8()
    {
        uint8_t v = 0;
        // The test of ok comes first, so nothing more is read from r_ after a failure.
        ok = ok && r_.U8(v);
        return v;
    }
    int32_t I32()
    {
        int32_t v = 0;
        ok = ok && r_.I32(v);
        return v;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        ok = ok && r_.U32(v);
        return v;
    }
    double F64()
    {
        double v = 0;
        ok = ok && r_.F64(v);
        return v;
    }
    // A count of items of at least itemBytes each that fits in what is left.
    size_t Count(size_t itemBytes)
    {
        const uint32_t n = U32();
        // Dividing the bytes left avoids the overflow that multiplying n could bring. With 40
        // bytes left and items of 16, at most 2 fit, so a count of 3 fails and the caller gets 0
        // and allocates nothing.
        if (!ok || (itemBytes > 0 && n > r_.Remaining() / itemBytes)) ok = false;
        return ok ? n : 0;
    }
    std::vector<zPoint> Points()
    {
        std::vector<zPoint> pts(Count(16));
        for (zPoint& p : pts) {
            p.X = F64();
            p.Y = F64();
        }
        return pts;
    }
    zSize Size()
    {
        // Separate statements fix the reading order, which has to be the one the writing Size
        // uses: maxx, minx, maxy, miny.
        zSize s;
        s.maxx = F64();
        s.minx = F64();
        s.maxy = F64();
        s.miny = F64();
        return s;
    }
    std::vector<int32_t> Ints()
    {
        std::vector<int32_t> v(Count(4));
        for (int32_t& x : v) x = I32();
        return v;
    }
    std::string Text()
    {
        std::string s(Count(1), '\0');
        for (char& c : s) c = static_cast<char>(U8());
        return s;
    }
    void Layers(LayerParams& p) { ok = ok && ReadLayerRecords(r_, p); }
    bool AtEnd() const { return r_.AtEnd(); }

private:
    ByteReader r_;
};

// Whether every entry of a counted list (element 0 = count) names an object 1..count.
bool EntriesWithin(const std::vector<int32_t>& list, int32_t count)
{
    for (int32_t i = 1; i <= list[0]; ++i) {
        const int32_t n = list[static_cast<size_t>(i)];
        if (n < 1 || n > count) return false;
    }
    return true;
}

// The decoded lists name only shapes and engraving objects that exist, so nothing that walks
// them later reads past the arrays.
bool IndicesValid(const Drawing& d)
{
    for (int layer = 0; layer < LayerCount; ++layer) {
        if (!EntriesWithin(d.List(layer), IsEngravingLayer(layer) ? d.EngTagCount : d.PolyCount)) return false;
    }
    for (int32_t t = 1; t <= d.EngTagCount; ++t) {
        if (!EntriesWithin(d.EngTags[static_cast<size_t>(t)].Index, d.PolyCount)) return false;
    }
    return true;
}

} // namespace

std::vector<std::byte> EncodeRecovery(const Drawing& d)
{
    ByteWriter w;
    for (char c : Magic) w.U8(static_cast<uint8_t>(c));
    w.I32(d.PolyCount);
    // Objects are numbered from 1 and slot 0 is not written; the decoder makes room for it by
    // sizing its arrays to the count plus one.
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const zPolyLine& p = d.Poly(n);
        w.I32(p.PointCount);
        // The vector carries its own length besides PointCount, because it also holds slot 0 and
        // may be longer than the points in use.
        Points(w, p.PointXY);
        Size(w, p.pRECT);
        // The selection is not restored: selected shapes come back in their own colour.
        w.U8(static_cast<uint8_t>(p.PSW & ~(psw::Selected | psw::PickMark)));
        w.U8(p.Layer);
        // A selected shape carries the selection colour in Color, so the colour is derived from
        // its layer, just as RestoreShapeColor does on deselecting.
        w.U8((p.PSW & psw::Selected) ? ColorFromLayer(p.Layer) : p.Color);
        w.U32(static_cast<uint32_t>(p.Suit.size()));
        w.Text(p.Suit);
    }
    // Neither the number of lists nor the length of LayerOrder is stored, so both sides rely on
    // Drawing having the same number of each.
    for (const LayerList& l : d.LayerIndex) Ints(w, l);
    for (uint8_t b : d.LayerOrder) w.U8(b);
    WriteLayerRecords(w, d.LayerPara);
    Size(w, d.DrawSize);
    w.I32(d.EngTagCount);
    for (int32_t t = 1; t <= d.EngTagCount; ++t) {
        const EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
        w.U8(tag.Layer);
        w.U8(tag.Color);
        w.U8(static_cast<uint8_t>(tag.PSW & ~psw::Selected));
        w.U8(tag.KEYW);
        w.F64(tag.maxy);
        w.F64(tag.miny);
        Ints(w, tag.Index);
        w.I32(tag.Count);
    }
    w.I32(d.BmpCount);
    for (int32_t k = 1; k <= d.BmpCount; ++k) {
        const bmpEngraving& b = d.BmpList[static_cast<size_t>(k)];
        w.U8(b.Layer);
        // Follows the rule of RestoreBitmapColor: a selected bitmap gets back the CLayer colour
        // when FrameCut is set, otherwise that of Layer.
        w.U8((b.PSW & psw::Selected) ? ((b.PSW & psw::FrameCut) ? b.CLayer : b.Layer) : b.Color);
        w.U8(static_cast<uint8_t>(b.PSW & ~psw::Selected));
        w.U8(b.CLayer);
        w.I32(b.biWidth);
        w.I32(b.biHeight);
        w.F64(b.spX);
        w.F64(b.spY);
        w.F64(b.beWidth);
        w.F64(b.beHeight);
        w.U32(static_cast<uint32_t>(b.bmpData.size()));
        // A row takes at least 12 bytes, 4 each for LineY, the length of pX and pCount, which is
        // the item size the decoder passes to Count.
        for (const blEngraving& row : b.bmpData) {
            w.I32(row.LineY);
            Ints(w, row.pX);
            w.I32(row.pCount);
        }
    }
    // UndoCount is stored apart from the stack's length, so the two need not be equal.
    w.I32(d.UndoCount);
    w.U32(static_cast<uint32_t>(d.UndoStack.size()));
    for (const zOperation& op : d.UndoStack) {
        for (double v : {op.BasePointX, op.BasePointY, op.MoveX, op.MoveY, op.TurnAngle, op.FactorX, op.FactorY}) w.F64(v);
        w.U8(op.OpCode);
        w.I32(op.MirrorX);
        w.I32(op.MirrorY);
        w.I32(op.ShapeCount);
        Ints(w, op.ShapeList);
        w.U32(static_cast<uint32_t>(op.BeforePoints.size()));
        for (const zPoint& p : op.BeforePoints) {
            w.F64(p.X);
            w.F64(p.Y);
        }
        w.U32(static_cast<uint32_t>(op.BeforeRects.size()));
        for (const zSize& r : op.BeforeRects) Size(w, r);
        w.I32(op.PolyCountBefore);
        w.I32(op.EngTagCountBefore);
    }
    return w.Take();
}

bool DecodeRecovery(std::span<const std::byte> bytes, Drawing& out)
{
    // The size test has to come first, or memcmp would read past the end of a short input.
    if (bytes.size() < sizeof(Magic) || std::memcmp(bytes.data(), Magic, sizeof(Magic)) != 0) return false;
    Reader r(bytes.subspan(sizeof(Magic)));
    Drawing d;
    const int32_t polyCount = r.I32();
    // A shape takes at least 47 bytes, so 40 is a cautious divisor: a record of 4000 bytes may
    // announce at most 100 shapes. The sign is tested before the cast, which would turn a negative
    // count into a huge one.
    if (polyCount < 0 || static_cast<uint64_t>(polyCount) > bytes.size() / 40) return false;
    d.PolyLines.resize(static_cast<size_t>(polyCount) + 1);
    d.PolyCount = polyCount;
    for (int32_t n = 1; n <= polyCount && r.ok; ++n) {
        zPolyLine& p = d.Poly(n);
        p.PointCount = r.I32();
        p.PointXY = r.Points();
        p.pRECT = r.Size();
        p.PSW = r.U8();
        p.Layer = r.U8();
        p.Color = r.U8();
        p.Suit = r.Text();
        // Points are used from index 1, so a PointCount of 4 needs at least 5 elements. Adding 1
        // after the cast to size_t keeps the largest int32_t from overflowing.
        if (p.PointXY.empty() || p.PointCount < 0 || static_cast<size_t>(p.PointCount) + 1 > p.PointXY.size()) r.ok = false;
    }
    for (LayerList& l : d.LayerIndex) {
        l = r.Ints();
        // The empty test guards the reads of l[0]. The count may be smaller than the vector but
        // must not point beyond it.
        if (l.empty() || l[0] < 0 || static_cast<size_t>(l[0]) + 1 > l.size()) r.ok = false;
    }
    for (uint8_t& b : d.LayerOrder) b = r.U8();
    r.Layers(d.LayerPara);
    d.DrawSize = r.Size();
    const int32_t tagCount = r.I32();
    // The smallest tag takes exactly 28 bytes: four single bytes, two doubles, the length of Index
    // and Count.
    if (!r.ok || tagCount < 0 || static_cast<uint64_t>(tagCount) > bytes.size() / 28) return false;
    d.EngTags.resize(static_cast<size_t>(tagCount) + 1);
    d.EngTagCount = tagCount;
    for (int32_t t = 1; t <= tagCount && r.ok; ++t) {
        EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
        tag.Layer = r.U8();
        tag.Color = r.U8();
        tag.PSW = r.U8();
        tag.KEYW = r.U8();
        tag.maxy = r.F64();
        tag.miny = r.F64();
        tag.Index = r.Ints();
        tag.Count = r.I32();
        if (tag.Index.empty() || tag.Count < 0 || static_cast<size_t>(tag.Count) + 1 > tag.Index.size()) r.ok = false;
    }
    const int32_t bmpCount = r.I32();
    // A bitmap without rows takes 48 bytes, so this bound refuses no complete record.
    if (!r.ok || bmpCount < 0 || static_cast<uint64_t>(bmpCount) > bytes.size() / 44) return false;
    d.BmpList.resize(static_cast<size_t>(bmpCount) + 1);
    d.BmpCount = bmpCount;
    for (int32_t k = 1; k <= bmpCount && r.ok; ++k) {
        bmpEngraving& b = d.BmpList[static_cast<size_t>(k)];
        b.Layer = r.U8();
        b.Color = r.U8();
        b.PSW = r.U8();
        b.CLayer = r.U8();
        b.biWidth = r.I32();
        b.biHeight = r.I32();
        b.spX = r.F64();
        b.spY = r.F64();
        b.beWidth = r.F64();
        b.beHeight = r.F64();
        b.bmpData.resize(r.Count(12));
        for (blEngraving& row : b.bmpData) {
            row.LineY = r.I32();
            row.pX = r.Ints();
            row.pCount = r.I32();
        }
    }
    d.UndoCount = r.I32();
    // An operation with empty lists takes 89 bytes, so 80 is a lower bound that still keeps the
    // loop within the data.
    const size_t ops = r.Count(80);
    for (size_t i = 0; i < ops && r.ok; ++i) {
        zOperation op;
        for (double* v : {&op.BasePointX, &op.BasePointY, &op.MoveX, &op.MoveY, &op.TurnAngle, &op.FactorX, &op.FactorY})
            *v = r.F64();
        op.OpCode = r.U8();
        op.MirrorX = r.I32();
        op.MirrorY = r.I32();
        op.ShapeCount = r.I32();
        op.ShapeList = r.Ints();
        op.BeforePoints.resize(r.Count(16));
        for (zPoint& p : op.BeforePoints) {
            p.X = r.F64();
            p.Y = r.F64();
        }
        op.BeforeRects.resize(r.Count(32));
        for (zSize& rect : op.BeforeRects) rect = r.Size();
        op.PolyCountBefore = r.I32();
        op.EngTagCountBefore = r.I32();
        d.UndoStack.push_back(std::move(op));
    }
    // Leftover bytes are refused as well as missing ones. IndicesValid stands last because it
    // walks the lists by their counts, which are known to fit only when ok still holds.
    if (!r.ok || !r.AtEnd() || !IndicesValid(d)) return false;
    // The caller's drawing is first touched here, so each earlier return leaves it as it was.
    out = std::move(d);
    return true;
}

std::string WriteRecoveryFile(const std::filesystem::path& path, const Drawing& d)
{
    const std::vector<std::byte> bytes = EncodeRecovery(d);
    return WriteFileAtomically(path, bytes);
}

bool ReadRecoveryFile(const std::filesystem::path& path, Drawing& d)
{
    const std::optional<std::vector<std::byte>> bytes = ReadWholeFile(path);
    // A file that could not be read gives no bytes, and the && then keeps the empty optional from
    // being dereferenced.
    return bytes && DecodeRecovery(*bytes, d);
}

} // namespace qx
