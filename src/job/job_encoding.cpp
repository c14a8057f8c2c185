// Operand encodings of the job stream.
#include "job_encoding.h"

namespace qx {

// The top byte of v is the fill, and the scan from byte 2 downwards stops at the highest byte that
// differs from it; the bytes above can be rebuilt from the flag. 300 (0x0000012C) needs 2 bytes,
// -1 needs none, and 255 only one, because the sign travels in the flag and not in a top bit.
CompactForm CompactFormOf(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    const uint8_t fill = static_cast<uint8_t>(u >> 24);
    CompactForm f;
    f.negative = fill == 255;
    for (int i = 3; i >= 1; --i) {
        if (static_cast<uint8_t>(u >> (8 * (i - 1))) != fill) {
            f.bytes = static_cast<uint8_t>(i);
            break;
        }
    }
    return f;
}

namespace {

void PutLowBytes(ByteWriter& w, int32_t v, int n)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < n; ++i) w.U8(static_cast<uint8_t>(u >> (8 * i)));
}

// The value starts as the fill (0 or all ones) and n bytes replace its low bytes.
bool ReadLowBytes(ByteReader& r, int n, bool negative, int32_t& value)
{
    uint32_t u = negative ? 0xFFFFFFFFu : 0u;
    for (int i = 0; i < n; ++i) {
        uint8_t b = 0;
        if (!r.U8(b)) return false;
        u = (u & ~(0xFFu << (8 * i))) | (uint32_t{b} << (8 * i));
    }
    value = static_cast<int32_t>(u);
    return true;
}

} // namespace

void PutW16(ByteWriter& w, int32_t v)
{
    // A negative value goes out as two's complement: -1 is sent as 65535 and ReadW16 returns
    // 65535, so the sign does not survive a round trip.
    const auto u = static_cast<uint16_t>(v < 0 ? v + 65536 : v);
    w.U8(static_cast<uint8_t>(u & 0xFF));
    w.U8(static_cast<uint8_t>(u >> 8));
}

void PutI32(ByteWriter& w, int32_t v) { PutLowBytes(w, v, 4); }

void PutCompact(ByteWriter& w, int32_t v)
{
    const CompactForm f = CompactFormOf(v);
    w.U8(static_cast<uint8_t>(f.bytes + (f.negative ? 4 : 0)));
    PutLowBytes(w, v, f.bytes);
}

void PutDeltaPair(ByteWriter& w, int32_t dx, int32_t dy)
{
    const CompactForm fx = CompactFormOf(dx);
    const CompactForm fy = CompactFormOf(dy);
    // dx uses the low half of the header (count in bits 0-1, fill flag in bit 2), dy the same
    // layout four bits higher. dx = 300, dy = -1 gives 2 + 64 = 66, then bytes 2C 01 and nothing
    // for dy.
    w.U8(static_cast<uint8_t>(fx.bytes + (fx.negative ? 4 : 0) + 16 * fy.bytes + (fy.negative ? 64 : 0)));
    PutLowBytes(w, dx, fx.bytes);
    PutLowBytes(w, dy, fy.bytes);
}

bool ReadNumber(ByteReader& r, int32_t& value)
{
    uint8_t h = 0;
    if (!r.U8(h)) return false;
    return ReadLowBytes(r, h & 3, (h & 4) != 0, value);
}

bool ReadW16(ByteReader& r, int32_t& value)
{
    uint16_t u = 0;
    if (!r.U16(u)) return false;
    value = u;
    return true;
}

bool ReadMove(ByteReader& r, int32_t& dx, int32_t& dy)
{
    uint8_t h = 0;
    if (!r.U8(h)) return false;
    // dx must be read first, as it was written first; if dy is cut short, dx has already been
    // overwritten.
    return ReadLowBytes(r, h & 3, (h & 4) != 0, dx) && ReadLowBytes(r, (h >> 4) & 3, (h & 64) != 0, dy);
}

} // namespace qx
