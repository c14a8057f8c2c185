// Command bytes of the controller's job stream and the encodings of their operands:
// W16, I32, compact integers and delta pairs (all least significant byte first).
#pragma once

#include "byte_io.h"

#include <cstdint>

namespace qx {

namespace jobop {
inline constexpr uint8_t Begin = 0x87;         // start of job data, idle-move header follows
inline constexpr uint8_t End = 0x27;           // end of job data
inline constexpr uint8_t Pause = 0x47;         // wait for the operator
inline constexpr uint8_t Move = 0x17;          // laser-off move to a path, object or frame
inline constexpr uint8_t Power1 = 0x46;        // power byte, change-rate byte
inline constexpr uint8_t Power2 = 0x66;
inline constexpr uint8_t StartSpeed = 0x04;    // W16 speed units
inline constexpr uint8_t Accel = 0x02;         // W16 speed units
inline constexpr uint8_t TopSpeed = 0x05;      // W16 speed units
inline constexpr uint8_t LaserOn = 0x03;       // begin of a cut path
inline constexpr uint8_t Dwell = 0x86;         // byte: laser-on lead or laser-off delay
inline constexpr uint8_t Cut = 0x19;           // segment part travelled accelerating or at top speed
inline constexpr uint8_t Brake = 0x29;         // segment part travelled braking
inline constexpr uint8_t LaserOff = 0x83;      // end of a cut path
inline constexpr uint8_t EngraveSpeeds = 0x8A; // compact timer value, 4 × W16 timer units
inline constexpr uint8_t LineMove = 0x09;      // laser-off move to a scan line
inline constexpr uint8_t SweepRight = 0x20;    // compact length in steps
inline constexpr uint8_t SweepLeft = 0x21;
inline constexpr uint8_t RightOn = 0x8B;       // compact offset from the sweep start
inline constexpr uint8_t RightOff = 0x0B;
inline constexpr uint8_t LeftOn = 0x8C;        // compact offset from the sweep reference
inline constexpr uint8_t LeftOff = 0x0C;
inline constexpr uint8_t EngraveEnd = 0x0A;    // end of an engraving object
} // namespace jobop

inline constexpr int64_t W16Min = -32768;
inline constexpr int64_t W16Max = 65535;
inline constexpr int64_t CompactMin = -(int64_t{1} << 24);
inline constexpr int64_t CompactMax = (int64_t{1} << 24) - 1;

inline constexpr bool FitsW16(int64_t v) { return v >= W16Min && v <= W16Max; }
inline constexpr bool FitsCompact(int64_t v) { return v >= CompactMin && v <= CompactMax; }

// Number of value bytes n (0-3) of a compact integer and whether its fill byte is 255. The value
// must fit (FitsCompact).
struct CompactForm {
    uint8_t bytes = 0;
    bool negative = false;
};
CompactForm CompactFormOf(int32_t v);

// Writers; each value must fit its encoding (callers check and report what does not).
void PutW16(ByteWriter& w, int32_t v);
void PutI32(ByteWriter& w, int32_t v);
void PutCompact(ByteWriter& w, int32_t v);
void PutDeltaPair(ByteWriter& w, int32_t dx, int32_t dy);

// Readers of the packed forms: ReadNumber reads one compact integer, ReadMove one delta pair.
// False when the data ends inside the value (the reader's position is then undefined).
bool ReadNumber(ByteReader& r, int32_t& value);
bool ReadMove(ByteReader& r, int32_t& dx, int32_t& dy);
// Reads one W16 as the unsigned value it carries (0-65535); false when the data ends inside it.
bool ReadW16(ByteReader& r, int32_t& value);

} // namespace qx
