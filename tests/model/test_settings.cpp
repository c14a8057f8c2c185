// Layer defaults, settings, speed-limit and factory snapshot files.
#include "dqk_laser.h"
#include "drawing.h"
#include "file_io.h"
#include "settings.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx {
namespace {

// Keeps the three objects that LoadSettings fills together, so a test can check what one load did
// to each of them.
struct Loaded {
    Drawing d;
    MachineSettings m;
    dqkLaser lib;
};

// Reads the layer file and then the settings from the same folder, starting from fresh objects so
// that nothing carries over from an earlier load.
Loaded Load(const std::filesystem::path& dir)
{
    Loaded l;
    ReadLayerFile(dir, l.d.LayerPara);
    LoadSettings(dir, l.d, l.m, l.lib);
    return l;
}

TEST(LoadSettings, WithoutFilesTheDefaultsApply)
{
    test::TempDir dir;
    const Loaded l = Load(dir.Path());
    EXPECT_EQ(l.m.System.TravelPerRev, 24);
    EXPECT_EQ(l.m.System.StepsPerRevX, 6400);
    EXPECT_EQ(l.m.System.StepsPerRevY, 6400);
    // Steps divided by travel: 6400 / 24 = 266.6667.
    EXPECT_NEAR(l.m.PulsePerMmX(), 266.6667, 1e-4);
    EXPECT_EQ(l.m.System.SmoothTolerance, 0.02f);
    EXPECT_EQ(l.m.System.SmoothAngle, 135);
    EXPECT_EQ(l.m.System.SpeedDivisor, 10);
    EXPECT_EQ(l.m.DevParam.ResetSpeed, 100);
    EXPECT_EQ(l.m.System.TableWidth, 0);
    EXPECT_EQ(l.m.System.TableHeight, 0);
    EXPECT_EQ(l.d.LayerPara[3].LayerColor, 195075);
    EXPECT_EQ(l.d.LayerPara[3].TopSpeed, 250);
    EXPECT_FALSE(l.m.Limits.LimitsOn);
    EXPECT_EQ(l.m.Limits.EngTopMax, 1500);
    // The inverse ratio, travel for one step: 24 / 6400 = 0.00375.
    EXPECT_DOUBLE_EQ(l.lib.PulseWidth, 24.0 / 6400);
    EXPECT_EQ(l.lib.minLine, 0.0064f);
}

TEST(LoadSettings, SmoothAngleAndCodeBytesAreChecked)
{
    // The angle must lie strictly between 90 and 180, otherwise 135 replaces it; 91 and 179 pass.
    // Code bytes keep their low two bits, so 7 becomes 3, and must then differ from one another.
    // 2, 2, 3 has a repeat and falls back to 1, 2, 3.
    struct Case {
        float angle;
        float expectedAngle;
        std::array<uint8_t, 3> codes;
        std::array<uint8_t, 3> expectedCodes;
    } cases[] = {
        {90, 135, {2, 2, 3}, {1, 2, 3}},
        {180, 135, {7, 1, 2}, {3, 1, 2}},
        {91, 91, {0, 1, 2}, {0, 1, 2}},
        {179, 179, {4, 8, 1}, {1, 2, 3}}, // 4 and 8 both keep 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        test::TempDir dir;
        MachineSettings m;
        m.System.SmoothAngle = c.angle;
        m.System.CodeBytes = c.codes;
        ASSERT_EQ(SaveSettings(dir.Path(), m), "");
        const Loaded l = Load(dir.Path());
        EXPECT_EQ(l.m.System.SmoothAngle, c.expectedAngle);
        EXPECT_EQ(l.m.System.CodeBytes, c.expectedCodes);
    }
}

// The values differ from the defaults checked above, and X differs from Y, so a lost or swapped
// field shows up in a round trip. SmoothAngle and CodeBytes stay within the accepted ranges,
// because loading would otherwise replace them.
MachineSettings Sample()
{
    MachineSettings m;
    m.DevParam = zDevParam{1234, 5.5f, 60, 300, 80, -200, 300, 128, 255};
    SystemSettings& s = m.System;
    s.TravelPerRev = 36;
    s.StepsPerRevX = 4000;
    s.StepsPerRevY = 3200;
    s.TableWidth = 1300;
    s.TableHeight = 900;
    s.EngraveBuffer = 4.5f;
    s.GapX = 0.1f;
    s.GapY = -0.2f;
    s.CompRangeX = 1;
    s.CompRangeY = 2;
    s.ReverseOffsetX = 0.3f;
    s.ReverseOffsetY = 0.4f;
    s.SpeedDivisor = 20;
    s.RecvDelay = 30;
    s.SendDelay = 40;
    // The padding belongs to the value: System is compared as a whole after loading, so the
    // trailing spaces must come back too.
    s.PortText = "3               ";
    s.OpenOrder = 1;
    s.CodeBytes = {3, 1, 2};
    s.ClosureComp = 0.05f;
    s.NodeSpacingSq = 0.01f;
    s.SmoothTolerance = 0.03f;
    s.SmoothAngle = 150;
    s.DstSmooth = -1;
    return m;
}

TEST(SaveSettings, RecordsOf128BytesRoundTrip)
{
    test::TempDir dir;
    const MachineSettings m = Sample();
    ASSERT_EQ(SaveSettings(dir.Path(), m), "");
    const auto bytes = ReadWholeFile(dir / SettingsFileName);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 24u * 128);
    // Records are 128 bytes and counted from 1, so record 18 begins at 17 * 128 = 2176.
    EXPECT_EQ(std::to_integer<int>((*bytes)[17 * 128]), 1); // OpenOrder starts record 18
    const Loaded l = Load(dir.Path());
    EXPECT_EQ(l.m.DevParam, m.DevParam);
    EXPECT_EQ(l.m.System, m.System);
    // Loading also sets the drawing's extents from the table size.
    EXPECT_EQ(l.d.DrawSize.maxx, 1300);
    EXPECT_EQ(l.d.DrawSize.maxy, 900);
    // PulseWidth uses the Y steps: 36 / 3200 = 0.01125, where the 4000 X steps would give 0.009.
    // The default settings cannot show this, since both are 6400 there.
    EXPECT_DOUBLE_EQ(l.lib.PulseWidth, 36.0 / 3200);
}

TEST(LoadSettings, ShortFileReadsMissingValuesAsZeroThenDefaults)
{
    test::TempDir dir;
    const MachineSettings m = Sample();
    ASSERT_EQ(SaveSettings(dir.Path(), m), "");
    auto bytes = *ReadWholeFile(dir / SettingsFileName);
    bytes.resize(4 * 128 + 2); // DevParam, mechanics and half of TableWidth
    ASSERT_EQ(WriteFileAtomically(dir / SettingsFileName, bytes), "");
    const Loaded l = Load(dir.Path());
    EXPECT_EQ(l.m.System.TravelPerRev, 36);
    EXPECT_EQ(l.m.System.StepsPerRevY, 3200);
    // TableWidth starts at byte 512 and only two of its bytes remain; the half value counts as
    // missing and is not pieced together.
    EXPECT_EQ(l.m.System.TableWidth, 0);
    // A divisor of zero is replaced by 10, and an angle of zero lies outside the accepted range,
    // so 135 takes its place.
    EXPECT_EQ(l.m.System.SpeedDivisor, 10);
    EXPECT_EQ(l.m.System.SmoothAngle, 135);
}

TEST(LayerFile, RoundTripsAndFallsBackToDefaultsWhenShort)
{
    test::TempDir dir;
    LayerParams p = DefaultLayerParams();
    p[5].Power1 = 42;
    p[9].PauseOrDensity = 17;
    p[11].NoOutput = 1;
    ASSERT_EQ(WriteLayerFile(dir.Path(), p), "");
    EXPECT_EQ(std::filesystem::file_size(dir / LayerFileName), 336u);
    LayerParams read;
    ReadLayerFile(dir.Path(), read);
    EXPECT_EQ(read, p);

    auto bytes = *ReadWholeFile(dir / LayerFileName);
    // One byte short of 336 is enough to reject the whole file.
    bytes.pop_back();
    ASSERT_EQ(WriteFileAtomically(dir / LayerFileName, bytes), "");
    ReadLayerFile(dir.Path(), read);
    // read still held the changed layers from the first load, so equality with the defaults shows
    // that a short file resets them and does not leave old values behind.
    EXPECT_EQ(read, DefaultLayerParams());
}

TEST(SpeedLimits, RoundTripSetsLimitsOnAndDamageTurnsThemOff)
{
    test::TempDir dir;
    SpeedLimits l;
    l.CutTopMax = 123.5;
    l.MoveAccelMax = 7;
    ASSERT_EQ(SaveLimits(dir.Path(), l), "");
    SpeedLimits read;
    LoadLimits(dir.Path(), read);
    // l was saved with LimitsOn at its default of false; a successful load is what switches it on.
    EXPECT_TRUE(read.LimitsOn);
    EXPECT_EQ(read.CutTopMax, 123.5);
    EXPECT_EQ(read.MoveAccelMax, 7);

    auto bytes = *ReadWholeFile(dir / LimitsFileName);
    // Damages the first byte in one pass and the first of the last 128 bytes in the other, each
    // time in a fresh copy of the good file.
    for (const size_t damage : {size_t{0}, bytes.size() - 128}) {
        auto broken = bytes;
        // XOR with a nonzero value is certain to change the byte, whatever it held before.
        broken[damage] ^= std::byte{0x5A};
        ASSERT_EQ(WriteFileAtomically(dir / LimitsFileName, broken), "");
        LoadLimits(dir.Path(), read);
        EXPECT_FALSE(read.LimitsOn);
        // The limits loaded earlier, such as CutTopMax 123.5, must be gone as well, not merely
        // switched off.
        EXPECT_EQ(read, SpeedLimits{});
    }
    bytes.resize(200);
    ASSERT_EQ(WriteFileAtomically(dir / LimitsFileName, bytes), "");
    LoadLimits(dir.Path(), read);
    EXPECT_EQ(read, SpeedLimits{});
}

TEST(FactorySnapshot, Is466BytesAndRestoresLayersDeviceAndSystem)
{
    test::TempDir dir;
    MachineSettings m = Sample();
    LayerParams layers = DefaultLayerParams();
    // One layer value off its default, so that restoring plain defaults could not pass for reading
    // the snapshot.
    layers[2].Ramp2 = 99;
    ASSERT_EQ(SaveFactory(dir.Path(), layers, m), "");
    EXPECT_EQ(std::filesystem::file_size(dir / FactoryFileName), FactorySnapshotBytes);

    MachineSettings restored;
    LayerParams restoredLayers;
    ASSERT_TRUE(ReadFactory(dir.Path(), restoredLayers, restored));
    EXPECT_EQ(restoredLayers, layers);
    EXPECT_EQ(restored.DevParam, m.DevParam);
    EXPECT_EQ(restored.System, m.System);
}

TEST(FactorySnapshot, MissingOrShortSnapshotChangesNothing)
{
    test::TempDir dir;
    MachineSettings m = Sample();
    LayerParams layers = DefaultLayerParams();
    EXPECT_FALSE(ReadFactory(dir.Path(), layers, m));
    // The snapshot holds default settings while m holds the sample ones, so a partial restore
    // would alter m.System.
    ASSERT_EQ(SaveFactory(dir.Path(), DefaultLayerParams(), MachineSettings{}), "");
    auto bytes = *ReadWholeFile(dir / FactoryFileName);
    // One byte less than a full snapshot. ReadFactory must refuse it before it changes the
    // caller's settings.
    bytes.resize(465);
    ASSERT_EQ(WriteFileAtomically(dir / FactoryFileName, bytes), "");
    EXPECT_FALSE(ReadFactory(dir.Path(), layers, m));
    EXPECT_EQ(m.System, Sample().System);
}

} // namespace
} // namespace qx
