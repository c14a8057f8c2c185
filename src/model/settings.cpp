// Layer defaults, settings, speed-limit and factory snapshot files.
#include "settings.h"

#include "byte_io.h"
#include "dqk_laser.h"
#include "drawing.h"
#include "file_io.h"
#include "layer_io.h"

#include <type_traits>

namespace qx {

namespace {

// Loads and saves the layer defaults, machine settings, speed limits and factory snapshot in the
// data folder. The settings and limits files give each value its own 128-byte record, while the
// snapshot packs its values end to end. ForEachSystemValue fixes one value order for both layouts,
// so a change there misreads files already on disk. LoadSettings decodes first, then replaces
// unusable values through ApplySettingDefaults, and only then derives drawing and library values
// from them. The savers return the message of WriteFileAtomically.
constexpr size_t RecordBytes = 128;          // each settings value starts its own record
constexpr uint32_t LimitsMarker = 0x4C4D5851; // "QXML": brackets the speed limits
constexpr size_t DevParamBytes = 32;

std::filesystem::path In(const std::filesystem::path& dir, const char* name) { return dir / name; }

// Writes 32 bytes: seven 4-byte values, two single bytes and two zeros. ReadDevParam takes the
// fields in the same order, so the two must change together.
void WriteDevParam(ByteWriter& w, const zDevParam& p)
{
    w.I32(p.JogStep);
    w.F32(p.DevStartSpeed);
    w.F32(p.DevAccel);
    w.F32(p.DevTopSpeed);
    w.F32(p.ResetSpeed);
    w.I32(p.ResetX);
    w.I32(p.ResetY);
    w.U8(p.LaserPower);
    w.U8(p.LightMode);
    w.Zeros(2);
}

// Reads the fields that are there; missing ones stay 0.
void ReadDevParam(ByteReader& in, zDevParam& p)
{
    in.I32(p.JogStep);
    in.F32(p.DevStartSpeed);
    in.F32(p.DevAccel);
    in.F32(p.DevTopSpeed);
    in.F32(p.ResetSpeed);
    in.I32(p.ResetX);
    in.I32(p.ResetY);
    in.U8(p.LaserPower);
    in.U8(p.LightMode);
    in.Skip(2);
}

// Calls f on each value of the settings file after DevParam, in file order.
template <typename Settings, typename F> void ForEachSystemValue(Settings& s, F&& f)
{
    // The n-th value, counted from 1, starts at byte n × 128 of the settings file: TravelPerRev at
    // 128, PortText, the 16th, at 2048. Packed in the snapshot, the 23 values take 98 bytes.
    f(s.TravelPerRev);
    f(s.StepsPerRevX);
    f(s.StepsPerRevY);
    f(s.TableWidth);
    f(s.GapX);
    f(s.CompRangeX);
    f(s.ReverseOffsetX);
    f(s.EngraveBuffer);
    f(s.TableHeight);
    f(s.GapY);
    f(s.CompRangeY);
    f(s.ReverseOffsetY);
    f(s.SpeedDivisor);
    f(s.RecvDelay);
    f(s.SendDelay);
    f(s.PortText);
    f(s.OpenOrder);
    f(s.CodeBytes);
    f(s.ClosureComp);
    f(s.NodeSpacingSq);
    f(s.SmoothTolerance);
    f(s.SmoothAngle);
    f(s.DstSmooth);
}

// The member's type alone picks the width in the file, so changing a type in SystemSettings
// changes both layouts. A type without a branch here fails to compile.
void WriteValue(ByteWriter& w, const auto& v)
{
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, float>) w.F32(v);
    else if constexpr (std::is_same_v<T, int32_t>) w.I32(v);
    else if constexpr (std::is_same_v<T, int16_t>) w.I16(v);
    else if constexpr (std::is_same_v<T, uint8_t>) w.U8(v);
    else if constexpr (std::is_same_v<T, std::array<uint8_t, 3>>) {
        for (uint8_t b : v) w.U8(b);
    } else {
        static_assert(std::is_same_v<T, std::string>);
        // Text takes exactly 16 bytes: four characters get twelve trailing spaces, and longer text
        // is cut.
        for (size_t i = 0; i < PortTextBytes; ++i) w.U8(i < v.size() ? static_cast<uint8_t>(v[i]) : ' ');
    }
}

// Reads one value; a value cut off by the end of the data reads as 0 (text as empty).
void ReadValue(ByteReader& in, auto& v)
{
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, float>) {
        // Cleared first, because the target may still hold a value from before this load.
        v = 0;
        in.F32(v);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        v = 0;
        in.I32(v);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        v = 0;
        in.I16(v);
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        v = 0;
        in.U8(v);
    } else if constexpr (std::is_same_v<T, std::array<uint8_t, 3>>) {
        v = {0, 0, 0};
        // The three bytes are read together or not at all. The 0, 0, 0 left otherwise counts as
        // duplicates in ApplySettingDefaults, which then puts back 1, 2, 3.
        if (in.Remaining() >= 3)
            for (uint8_t& b : v) in.U8(b);
    } else {
        static_assert(std::is_same_v<T, std::string>);
        v.assign(PortTextBytes, ' ');
        if (in.Remaining() >= PortTextBytes) {
            for (size_t i = 0; i < PortTextBytes; ++i) {
                uint8_t c = 0;
                in.U8(c);
                v[i] = static_cast<char>(c);
            }
        } else {
            // ApplySettingDefaults widens the empty text to 16 spaces.
            v.clear();
        }
    }
}

std::vector<std::byte> EncodeSettings(const MachineSettings& m)
{
    ByteWriter w;
    size_t record = 0;
    WriteDevParam(w, m.DevParam);
    // Moves to the start of the next record: DevParam fills bytes 0 to 31, padding reaches 128,
    // TravelPerRev goes there and padding reaches 256. The last value is padded too, giving 24 ×
    // 128 = 3072 bytes.
    w.PadTo(++record * RecordBytes);
    ForEachSystemValue(m.System, [&](const auto& v) {
        WriteValue(w, v);
        w.PadTo(++record * RecordBytes);
    });
    return w.Take();
}

void DecodeSettings(std::span<const std::byte> bytes, MachineSettings& m)
{
    ByteReader in(bytes);
    size_t record = 0;
    m.DevParam = zDevParam{};
    ReadDevParam(in, m.DevParam);
    ForEachSystemValue(m.System, [&](auto& v) {
        // A record start past the end is clamped to the end, so a short file leaves no bytes for
        // its later values.
        in.Seek(std::min(++record * RecordBytes, bytes.size()));
        ReadValue(in, v);
    });
}

} // namespace

void ReadLayerFile(const std::filesystem::path& dataDir, LayerParams& target)
{
    const auto bytes = ReadWholeFile(In(dataDir, LayerFileName));
    // Read into a local set, so a failure halfway cannot leave target with a mix of old and new
    // records.
    LayerParams read;
    if (bytes) {
        ByteReader in(*bytes);
        if (ReadLayerRecords(in, read)) {
            target = read;
            return;
        }
    }
    target = DefaultLayerParams();
}

std::string WriteLayerFile(const std::filesystem::path& dataDir, const LayerParams& source)
{
    ByteWriter w;
    WriteLayerRecords(w, source);
    return WriteFileAtomically(In(dataDir, LayerFileName), w.Bytes());
}

void ApplySettingDefaults(MachineSettings& m)
{
    SystemSettings& s = m.System;
    // Written as !(x > 0) so that NaN, which fails every such comparison, is replaced along with
    // zero and negative values. The travel and step counts are divisors in the MachineSettings
    // conversions and must not stay 0.
    if (!(s.TravelPerRev > 0)) s.TravelPerRev = 24;
    if (s.StepsPerRevX <= 0) s.StepsPerRevX = 6400;
    if (s.StepsPerRevY <= 0) s.StepsPerRevY = 6400;
    if (s.SpeedDivisor <= 0) s.SpeedDivisor = 10;
    if (!(s.SmoothTolerance > 0)) s.SmoothTolerance = 0.02f;
    // Both bounds are excluded: exactly 90 or 180 also becomes 135.
    if (!(s.SmoothAngle > 90 && s.SmoothAngle < 180)) s.SmoothAngle = 135;
    if (!(m.DevParam.ResetSpeed > 0)) m.DevParam.ResetSpeed = 100;
    // Only the low two bits count, and the three codes must differ. 5, 1, 2 becomes 1, 1, 2 and is
    // reset to 1, 2, 3; 4, 1, 2 becomes 0, 1, 2 and stays.
    for (uint8_t& b : s.CodeBytes) b &= 3;
    const auto& c = s.CodeBytes;
    if (c[0] == c[1] || c[0] == c[2] || c[1] == c[2]) s.CodeBytes = {1, 2, 3};
    if (s.PortText.size() != PortTextBytes) s.PortText.resize(PortTextBytes, ' ');
}

void LoadSettings(const std::filesystem::path& dataDir, Drawing& d, MachineSettings& m, dqkLaser& lib)
{
    ResetDrawing(d);
    const auto bytes = ReadWholeFile(In(dataDir, SettingsFileName));
    // A missing file is decoded as no bytes at all, so it takes the same path as a short one.
    DecodeSettings(bytes ? std::span<const std::byte>(*bytes) : std::span<const std::byte>(), m);
    ApplySettingDefaults(m);
    d.DrawSize = zSize{static_cast<double>(m.System.TableWidth), 0.0, static_cast<double>(m.System.TableHeight), 0.0};
    // MmPerPulseY divides by StepsPerRevY, so this has to follow ApplySettingDefaults. The default
    // values give 24 / 6400 = 0.00375 mm.
    lib.PulseWidth = m.MmPerPulseY();
    lib.minLine = 0.0064f;
    LoadLimits(dataDir, m.Limits);
}

// m.Limits is not written here; it has its own file through SaveLimits.
std::string SaveSettings(const std::filesystem::path& dataDir, const MachineSettings& m)
{
    return WriteFileAtomically(In(dataDir, SettingsFileName), EncodeSettings(m));
}

void LoadLimits(const std::filesystem::path& dataDir, SpeedLimits& limits)
{
    limits = SpeedLimits{};
    const auto bytes = ReadWholeFile(In(dataDir, LimitsFileName));
    if (!bytes) return;
    ByteReader in(*bytes);
    uint32_t first = 0;
    uint32_t second = 0;
    uint8_t one = 0;
    SpeedLimits read;
    double* values[] = {&read.CutStartMax, &read.CutTopMax,  &read.CutAccelMax,  &read.EngStartMax, &read.EngTopMax,
                        &read.EngAccelMax, &read.MoveStartMax, &read.MoveTopMax, &read.MoveAccelMax};
    // Record 0 holds the opening marker, record 1 a single byte, records 2 to 10 the nine limits
    // and record 11 the closing marker. Each step runs only if the ones before it succeeded.
    bool whole = in.U32(first) && in.Seek(RecordBytes) && in.U8(one);
    for (size_t i = 0; whole && i < std::size(values); ++i) whole = in.Seek((i + 2) * RecordBytes) && in.F64(*values[i]);
    whole = whole && in.Seek(11 * RecordBytes) && in.U32(second);
    if (!whole || first != LimitsMarker || second != LimitsMarker) return;
    // LimitsOn is not stored as a limit value: a complete file with both markers is what turns it
    // on.
    read.LimitsOn = true;
    limits = read;
}

std::string SaveLimits(const std::filesystem::path& dataDir, const SpeedLimits& l)
{
    ByteWriter w;
    w.U32(LimitsMarker);
    w.PadTo(RecordBytes);
    w.U8(1);
    size_t record = 2;
    // The order must match values[] in LoadLimits. The loop leaves record at 11, so the closing
    // marker lands at byte 1408 and the file ends at 1536.
    for (double v : {l.CutStartMax, l.CutTopMax, l.CutAccelMax, l.EngStartMax, l.EngTopMax, l.EngAccelMax, l.MoveStartMax,
                     l.MoveTopMax, l.MoveAccelMax}) {
        w.PadTo(record++ * RecordBytes);
        w.F64(v);
    }
    w.PadTo(record++ * RecordBytes);
    w.U32(LimitsMarker);
    w.PadTo(record * RecordBytes);
    return WriteFileAtomically(In(dataDir, LimitsFileName), w.Bytes());
}

std::string SaveFactory(const std::filesystem::path& dataDir, const LayerParams& layers, const MachineSettings& m)
{
    ByteWriter w;
    // Nothing is padded here. Device parameters (32 bytes) and system values (98) leave 336 of the
    // 466 snapshot bytes for the layer records.
    WriteLayerRecords(w, layers);
    WriteDevParam(w, m.DevParam);
    ForEachSystemValue(m.System, [&](const auto& v) { WriteValue(w, v); });
    return WriteFileAtomically(In(dataDir, FactoryFileName), w.Bytes());
}

bool ReadFactory(const std::filesystem::path& dataDir, LayerParams& layers, MachineSettings& m)
{
    const auto bytes = ReadWholeFile(In(dataDir, FactoryFileName));
    if (!bytes || bytes->size() < FactorySnapshotBytes) return false;
    ByteReader in(*bytes);
    LayerParams readLayers;
    MachineSettings read = m;
    ReadLayerRecords(in, readLayers);
    ReadDevParam(in, read.DevParam);
    ForEachSystemValue(read.System, [&](auto& v) { ReadValue(in, v); });
    // The caller's data is assigned only after the reads are done. m.Limits keeps its value, as
    // the snapshot does not contain it.
    layers = readLayers;
    m.DevParam = read.DevParam;
    m.System = read.System;
    return true;
}

} // namespace qx
