// The 28-byte file form of a layer parameter record.
#pragma once

#include "byte_io.h"
#include "layer.h"
#include "records.h"

namespace qx {

// Converts layer records and drawing extents between memory and fixed byte layouts, one field at a
// time, so padding in the structs never reaches the file. Each writer and its reader name the
// fields in the same order, and that order is the format. The readers test the remaining length up
// front, so a short input returns false with nothing consumed and the target unchanged.
inline void WriteLayerRecord(ByteWriter& w, const zLayer& r)
{
    w.F32(r.Accel);
    w.F32(r.StartSpeed);
    w.F32(r.TopSpeed);
    w.I32(r.LayerColor);
    w.I32(r.PauseOrDensity);
    for (uint8_t b : {r.LeadOrPause, r.LaserOffDelay, r.Power1, r.Power2, r.Ramp1, r.Ramp2, r.EngraveMode, r.NoOutput})
        w.U8(b);
}

// Reads one record; false (and r untouched) when fewer than 28 bytes are left.
inline bool ReadLayerRecord(ByteReader& in, zLayer& r)
{
    // Five 4-byte fields and eight single bytes make 28, so past this check the field reads below
    // cannot run short.
    if (in.Remaining() < LayerRecordBytes) return false;
    zLayer v;
    in.F32(v.Accel);
    in.F32(v.StartSpeed);
    in.F32(v.TopSpeed);
    in.I32(v.LayerColor);
    in.I32(v.PauseOrDensity);
    for (uint8_t* b : {&v.LeadOrPause, &v.LaserOffDelay, &v.Power1, &v.Power2, &v.Ramp1, &v.Ramp2, &v.EngraveMode, &v.NoOutput})
        in.U8(*b);
    r = v;
    return true;
}

inline void WriteLayerRecords(ByteWriter& w, const LayerParams& p)
{
    for (const zLayer& r : p) WriteLayerRecord(w, r);
}

inline bool ReadLayerRecords(ByteReader& in, LayerParams& p)
{
    // Twelve records of 28 bytes, 336 in all, are required before the first one is changed.
    if (in.Remaining() < LayerRecordBytes * LayerCount) return false;
    for (zLayer& r : p) ReadLayerRecord(in, r);
    return true;
}

inline void WriteSize(ByteWriter& w, const zSize& s)
{
    w.F64(s.maxx);
    w.F64(s.minx);
    w.F64(s.maxy);
    w.F64(s.miny);
}

inline bool ReadSize(ByteReader& in, zSize& s)
{
    // Four doubles of 8 bytes, each maximum stored before its minimum.
    if (in.Remaining() < 32) return false;
    in.F64(s.maxx);
    in.F64(s.minx);
    in.F64(s.maxy);
    in.F64(s.miny);
    return true;
}

} // namespace qx
