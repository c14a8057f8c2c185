// Writing and reading the native drawing file.
#include "native_file.h"

#include "byte_io.h"
#include "file_io.h"
#include "layer_io.h"
#include "text_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <array>

namespace qx {

namespace {

// Turns a drawing into the native byte stream and appends such a stream to a drawing. The writer
// emits the header, the cut layers, the mixed layer, the engraving objects and an end record;
// engraving outlines refer to polylines by their position in the stream, so the polylines have to
// go out first. The reader checks the magic, takes the header, then dispatches on tag bytes until
// the end record. It shifts outline numbers past the polylines already in the drawing and finally
// zeroes those that match none of the new ones.
constexpr uint8_t TagPolyline = 170;
constexpr uint8_t TagEngraving = 160;
constexpr uint8_t TagMixed = 150;
constexpr uint8_t TagEnd = 255;
constexpr uint8_t LayerOrderFollows = 141;
constexpr size_t LayerOrderFileBytes = 12; // count + 11 layers

// The index of a name is the kind byte in the file, so reordering or inserting names changes what
// existing files mean.
constexpr std::array<const char*, 7> KindNames{"", "Polyline", "Line", "Spline", "Circle", "Arc", "Ellipse"};

// Index 0 is left out of the search and returned for an unmatched name; reading it back gives an
// empty Suit.
uint8_t KindOf(const std::string& suit)
{
    for (size_t k = 1; k < KindNames.size(); ++k) {
        if (EqualsNoCase(suit, KindNames[k])) return static_cast<uint8_t>(k);
    }
    return 0;
}

// PointXY must hold PointCount + 1 entries: slot 0 is written too, although the count leaves it
// out. The fixed part takes 41 bytes, so two points give 41 + 3 * 16 = 89.
void WritePolylineRecord(ByteWriter& w, const zPolyLine& p)
{
    w.U8(TagPolyline);
    w.U8(KindOf(p.Suit));
    w.U8(p.PSW);
    w.U8(p.Layer);
    w.U8(p.Color);
    w.I32(p.PointCount);
    WriteSize(w, p.pRECT);
    for (int32_t i = 0; i <= p.PointCount; ++i) {
        w.F64(p.PointXY[static_cast<size_t>(i)].X);
        w.F64(p.PointXY[static_cast<size_t>(i)].Y);
    }
}

std::string At(size_t offset)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "offset 0x%zX", offset);
    return buf;
}

} // namespace

bool HasNativeExtension(const std::string& path) { return EndsWithNoCase(path, "QXL"); }

void EncodeDrawing(Drawing& d, ByteWriter& w)
{
    ClearSelection(d);
    w.Text("SLXQ");
    WriteLayerRecords(w, d.LayerPara);
    WriteSize(w, d.DrawSize);
    w.I16(NativeStartPosition);
    w.U8(LayerOrderFollows);
    // Only 11 layer slots follow in the file, so a larger count is cut to 11.
    w.U8(std::min<uint8_t>(d.LayerOrder[0], LayerOrderFileBytes - 1));
    for (size_t i = 1; i < LayerOrderFileBytes; ++i) w.U8(d.LayerOrder[i]);
    // The fields so far take 4 + 336 + 32 + 2 + 1 + 12 = 387 bytes. Padding to 499 puts the first
    // record where the 1-based start position 500 points.
    w.PadTo(NativeHeaderBytes);

    // writtenAt[n] = 1-based position of polyline n among the records written, 0 if not written.
    std::vector<int32_t> writtenAt(static_cast<size_t>(d.PolyCount) + 1, 0);
    int32_t written = 0;
    // Writes one layer's list in list order, which is how the cutting order is kept. Entry 0 of a
    // list is its length; entries that are not live leave no record and use up no position.
    auto writeMembers = [&](int layer, bool mixed) {
        const LayerList& list = d.List(layer);
        for (int32_t i = 1; i <= list[0]; ++i) {
            const int32_t n = list[static_cast<size_t>(i)];
            if (!IsLivePoly(d, n)) continue;
            ++written;
            // A polyline listed more than once is written each time, but outlines refer to its
            // first record.
            if (writtenAt[static_cast<size_t>(n)] == 0) writtenAt[static_cast<size_t>(n)] = written;
            if (mixed) w.U8(TagMixed);
            WritePolylineRecord(w, d.Poly(n));
        }
    };
    // Engraving layers 8 to 10 are passed over here because their vector objects are written from
    // EngTags below.
    for (int layer = 0; layer < CutLayerCount; ++layer) writeMembers(layer, false);
    writeMembers(MixedLayer, true);

    for (int32_t t = 1; t <= d.EngTagCount; ++t) {
        const EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
        if (tag.PSW & psw::Deleted) continue;
        const int32_t count = std::clamp<int32_t>(tag.Count, 0, static_cast<int32_t>(tag.Index.size()) - 1);
        w.U8(TagEngraving);
        w.U8(tag.PSW);
        w.U8(tag.KEYW);
        w.U8(tag.Layer);
        w.U8(tag.Color);
        w.F64(tag.maxy);
        w.F64(tag.miny);
        w.I32(count);
        // Fills slot 0 of the index array, which the reader loads along with the count outlines
        // and then clears.
        w.I32(0);
        for (int32_t k = 1; k <= count; ++k) {
            const int32_t n = tag.Index[static_cast<size_t>(k)];
            // Translates drawing numbers into record positions: if polyline 5 was the third one
            // written, it is stored as 3. Outlines that are out of range or were not written
            // become 0.
            w.I32(n >= 1 && n <= d.PolyCount ? writtenAt[static_cast<size_t>(n)] : 0);
        }
    }
    w.U8(TagEnd);
    w.U32(NativeEndMarker);
}

std::vector<std::byte> EncodeDrawing(Drawing& d)
{
    ByteWriter w;
    EncodeDrawing(d, w);
    return w.Take();
}

std::string WriteDrawing(Drawing& d, const std::filesystem::path& path)
{
    AtomicFile file(path);
    ByteWriter w(file);
    EncodeDrawing(d, w);
    // Hands the writer's remaining bytes to the file; this has to precede Commit, or the renamed
    // file would lack its tail. Write errors met on the way are reported by Commit.
    w.Flush();
    return file.Commit();
}

namespace {

// Makes one pass over the bytes, appending to d_ and gathering messages in result_. The record
// methods return false only when reading must stop; a record skipped with a note returns true, so
// the ones after it are still read.
class NativeReader {
public:
    NativeReader(Drawing& d, std::span<const std::byte> bytes) : d_(d), in_(bytes) {}

    ReadResult Run()
    {
        if (!Magic()) {
            result_.Stop(ReadStatus::NotThisFormat, "not a drawing file: the first bytes are not \"SLXQ\"");
            return result_;
        }
        // Both values are taken before anything is appended: they separate this file's polylines
        // and tags from those already in the drawing.
        base_ = d_.PolyCount;
        firstTag_ = d_.EngTagCount + 1;
        if (Header()) Records();
        // Runs after a stopped read as well, since tags read before the stop may name polylines
        // that never arrived. It needs the final PolyCount, so it cannot be done tag by tag.
        CheckOutlineNumbers();
        return result_;
    }

private:
    bool Magic()
    {
        const char* magic = "SLXQ";
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!in_.U8(b) || b != static_cast<uint8_t>(magic[i])) return false;
        }
        return true;
    }

    bool Header()
    {
        // Read into locals first, so a header that ends early leaves the drawing's own parameters
        // alone.
        LayerParams layers;
        zSize extents;
        int16_t start = 0;
        if (!ReadLayerRecords(in_, layers) || !ReadSize(in_, extents) || !in_.I16(start)) {
            result_.Stop(ReadStatus::Partial, "the file ends inside its header at " + At(in_.Pos()));
            return false;
        }
        if (base_ == 0 && d_.BmpCount == 0) {
            d_.LayerPara = layers;
            d_.DrawSize = extents;
            uint8_t follows = 0;
            // Without the marker byte or all 12 bytes after it, the drawing keeps the layer order
            // it had.
            if (in_.U8(follows) && follows == LayerOrderFollows && in_.Remaining() >= LayerOrderFileBytes) {
                LayerOrderBytes order = Drawing::EmptyLayerOrder();
                for (size_t i = 0; i < LayerOrderFileBytes; ++i) in_.U8(order[i]);
                order[0] = std::min<uint8_t>(order[0], LayerOrderFileBytes - 1);
                // Slots past the count are freed whatever the file holds there: with a count of 3,
                // slots 4 onward are reset.
                for (size_t i = order[0] + 1u; i < order.size(); ++i) order[i] = FreeLayerSlot;
                d_.LayerOrder = order;
            }
        }
        // The position is 1-based, so 500 seeks to offset 499. Seeking also makes it irrelevant
        // how much of the layer order was consumed above.
        if (start < 1 || !in_.Seek(static_cast<size_t>(start) - 1)) {
            result_.Stop(ReadStatus::Partial, "the header names a first record beyond the end of the file");
            return false;
        }
        return true;
    }

    void Records()
    {
        // Room for as many polylines as the bytes left could hold, so the collection is not
        // moved again and again while a large file is read (a record takes at least 89 bytes).
        d_.PolyLines.reserve(d_.PolyLines.size() + in_.Remaining() / 89);
        while (true) {
            const size_t at = in_.Pos();
            uint8_t tag = 0;
            if (!in_.U8(tag)) {
                result_.Stop(ReadStatus::Partial, "the file ends without its end record at " + At(at));
                return;
            }
            bool ok = true;
            switch (tag) {
            case TagPolyline: ok = Polyline(false, at); break;
            case TagEngraving: ok = Engraving(at); break;
            // A mixed tag is a prefix: the record's own tag follows, and a polyline behind it
            // joins the mixed layer instead of a cut layer.
            case TagMixed: {
                uint8_t next = 0;
                if (!in_.U8(next)) continue; // reported as a missing end record
                if (next == TagPolyline) ok = Polyline(true, at);
                else if (next == TagEngraving) ok = Engraving(at);
                break;
            }
            // The byte 255 ends the file only together with the marker; otherwise the loop carries
            // on.
            case TagEnd: {
                uint32_t marker = 0;
                if (in_.U32(marker) && marker == NativeEndMarker) return;
                break;
            }
            // An unknown byte is passed over alone, so reading resumes at the next byte that is a
            // known tag.
            default: break;
            }
            if (!ok) return;
        }
    }

    bool Polyline(bool mixed, size_t at)
    {
        uint8_t kind = 0;
        uint8_t pswByte = 0;
        uint8_t layerByte = 0;
        uint8_t color = 0;
        int32_t n = 0;
        zSize box;
        if (!in_.U8(kind) || !in_.U8(pswByte) || !in_.U8(layerByte) || !in_.U8(color) || !in_.I32(n) || !ReadSize(in_, box))
            return Cut("polyline", at);
        if (n < 0) {
            result_.Stop(ReadStatus::Partial, "polyline record with point count " + std::to_string(n) + " at " + At(at));
            return false;
        }
        // Checked before the points are allocated, so a huge count cannot claim memory the file
        // does not back. The sum is 64-bit because n + 1 could overflow 32 bits; n = 2 needs 48
        // bytes.
        if ((static_cast<uint64_t>(n) + 1) * 16 > in_.Remaining()) return Cut("polyline", at);
        // Sized once: this runs a million times for a large drawing.
        zPolyLine p{.PointXY = std::vector<zPoint>(static_cast<size_t>(n) + 1), .PointCount = n, .pRECT = box,
                    .PSW = pswByte, .Layer = layerByte, .Color = color,
                    .Suit = kind < KindNames.size() ? KindNames[kind] : ""};
        for (zPoint& pt : p.PointXY) {
            in_.F64(pt.X);
            in_.F64(pt.Y);
        }
        // Starts at 1 because slot 0 is not counted as a point, so its content does not matter
        // here.
        for (size_t i = 1; i < p.PointXY.size(); ++i) {
            if (!std::isfinite(p.PointXY[i].X) || !std::isfinite(p.PointXY[i].Y)) {
                result_.Note("polyline record at " + At(at) + " has coordinates that are not numbers; skipped");
                result_.status = ReadStatus::Partial;
                return true;
            }
        }
        p.PSW &= static_cast<uint8_t>(~psw::Selected);
        if (mixed) p.PSW |= psw::Mixed;
        // A polyline with fewer than two points is still appended, marked deleted and in no list.
        // It thus keeps its number, and outlines naming later polylines stay right.
        const bool live = n >= 2;
        if (!live) p.PSW = psw::Deleted;
        // Worked out before p is moved from. The mask keeps the list number within the cut layers,
        // so layer byte 9 goes to list 1.
        const int layer = mixed ? MixedLayer : (p.Layer & 7);
        const int32_t number = AppendPolyLine(d_, std::move(p));
        if (live) AddToLayer(d_, layer, number);
        return true;
    }

    bool Engraving(size_t at)
    {
        EngravingTag tag;
        int32_t count = 0;
        if (!in_.U8(tag.PSW) || !in_.U8(tag.KEYW) || !in_.U8(tag.Layer) || !in_.U8(tag.Color) || !in_.F64(tag.maxy) ||
            !in_.F64(tag.miny) || !in_.I32(count))
            return Cut("engraving object", at);
        if (count < 0) {
            result_.Stop(ReadStatus::Partial, "engraving object with outline count " + std::to_string(count) + " at " + At(at));
            return false;
        }
        // The file holds count + 1 numbers, slot 0 included; 64-bit arithmetic keeps the largest
        // count from overflowing.
        if ((static_cast<uint64_t>(count) + 1) * 4 > in_.Remaining()) return Cut("engraving object", at);
        tag.Count = count;
        tag.Index.resize(static_cast<size_t>(count) + 1);
        for (int32_t& k : tag.Index) in_.I32(k);
        tag.Index[0] = 0;
        // Stored numbers count from this file's first polyline. With 40 polylines already in the
        // drawing, 3 becomes 43, while 0 stays 0 and names no outline.
        for (size_t k = 1; k < tag.Index.size(); ++k) {
            // A number that cannot name a polyline of this file stays out of range (checked at
            // the end) without overflowing.
            if (tag.Index[k] < 0) tag.Index[k] = -1;
            else if (tag.Index[k] != 0) tag.Index[k] = static_cast<int32_t>(std::min<int64_t>(int64_t{tag.Index[k]} + base_, INT32_MAX));
        }
        tag.PSW &= static_cast<uint8_t>(~psw::Selected);
        if (!IsEngravingLayer(tag.Layer)) {
            result_.Note("engraving object on layer " + std::to_string(tag.Layer) + " at " + At(at) + " skipped");
            result_.status = ReadStatus::Partial;
            return true;
        }
        // Copied out because tag is moved from before the list entry is added.
        const int layer = tag.Layer;
        d_.EngTagCount += 1;
        // Leaves exactly EngTagCount entries, so the push lands at the index equal to the new
        // count. For the first tag, slot 0 stays unused and the tag goes to slot 1.
        d_.EngTags.resize(static_cast<size_t>(d_.EngTagCount));
        d_.EngTags.push_back(std::move(tag));
        AddToLayer(d_, layer, d_.EngTagCount);
        return true;
    }

    bool Cut(const char* what, size_t at)
    {
        result_.Stop(ReadStatus::Partial, std::string(what) + " record cut off by the end of the file at " + At(at));
        return false;
    }

    // Outline numbers of this file's tags that name no polyline of this file become 0, so no
    // later reader follows them out of range.
    void CheckOutlineNumbers()
    {
        int dropped = 0;
        for (int32_t t = firstTag_; t <= d_.EngTagCount; ++t) {
            std::vector<int32_t>& index = d_.EngTags[static_cast<size_t>(t)].Index;
            for (size_t k = 1; k < index.size(); ++k) {
                // With 40 polylines before and 5 read, 41 to 45 pass. The -1 set for negative
                // numbers is dropped here too.
                if (index[k] != 0 && (index[k] <= base_ || index[k] > d_.PolyCount)) {
                    index[k] = 0;
                    ++dropped;
                }
            }
        }
        if (dropped > 0) {
            result_.Note(std::to_string(dropped) + " engraving outline numbers name no polyline of the file");
            result_.status = ReadStatus::Partial;
        }
    }

    Drawing& d_;
    ByteReader in_;
    ReadResult result_;
    int32_t base_ = 0;
    int32_t firstTag_ = 1;
};

} // namespace

ReadResult ReadDrawing(Drawing& d, std::span<const std::byte> bytes) { return NativeReader(d, bytes).Run(); }

ReadResult ReadDrawing(Drawing& d, const std::filesystem::path& path)
{
    // The file is loaded before the drawing is touched, so a failed open changes nothing.
    const auto buffer = ReadFileBuffer(path);
    if (!buffer) {
        ReadResult r;
        r.Stop(ReadStatus::CannotOpen, "cannot open " + path.string());
        return r;
    }
    return ReadDrawing(d, buffer->Bytes());
}

} // namespace qx
