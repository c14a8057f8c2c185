// Helpers of the job tests: a machine with round step counts, drawings built shape by shape,
// and generation that also checks the stream decodes.
#pragma once

#include "dqk_laser.h"
#include "generate_job.h"
#include "job_decode.h"
#include "job_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qx::test {

// 100 steps per mm on both axes, speed divisor 10, no backlash, no limits.
inline MachineSettings Machine()
{
    MachineSettings m;
    m.System.TravelPerRev = 10;
    m.System.StepsPerRevX = 1000;
    m.System.StepsPerRevY = 1000;
    m.System.SpeedDivisor = 10;
    m.System.NodeSpacingSq = 0.01f;
    m.System.EngraveBuffer = 2;
    return m;
}

// Appends a polyline on cut layer `layer` (its list gets it too) and puts the layer in the order.
inline int32_t AddPath(Drawing& d, int layer, const std::vector<zPoint>& points, uint8_t psw = 0)
{
    zPolyLine p;
    for (const zPoint& q : points) p.PointXY.push_back(q);
    p.PointCount = static_cast<int32_t>(points.size());
    p.Layer = p.Color = static_cast<uint8_t>(layer & 7);
    p.PSW = psw;
    p.Suit = "Polyline";
    const int32_t n = AppendPolyLine(d, std::move(p));
    AddToLayer(d, layer, n);
    bool listed = false;
    for (int i = 1; i <= d.LayerOrder[0]; ++i) listed = listed || d.LayerOrder[static_cast<size_t>(i)] == layer;
    if (!listed) d.LayerOrder[static_cast<size_t>(++d.LayerOrder[0])] = static_cast<uint8_t>(layer);
    return n;
}

inline const dqkLaser& Lib(const MachineSettings& m)
{
    static dqkLaser lib;
    lib.PulseWidth = m.MmPerPulseY();
    return lib;
}

// Generates the stream and checks that the strict decoder walks it.
inline std::vector<uint8_t> Generate(Drawing& d, const MachineSettings& m, JobOptions opt = {}, JobServices svc = {},
                                     JobReport* report = nullptr)
{
    if (svc.lib == nullptr) svc.lib = &Lib(m);
    std::vector<uint8_t> bytes = GenerateJobBytes(d, m, opt, svc, report);
    const JobStats stats = DecodeJob(bytes, m);
    EXPECT_TRUE(stats.ok) << stats.error;
    return bytes;
}

// The 0x87 header for the default idle record (accel 3.5, start 8, top 250) at 100 steps/mm.
inline std::vector<uint8_t> DefaultHeader()
{
    return {0x87, 0x50, 0x00, 0x23, 0x00, 0x80, 0x84, 0x1E, 0x00, 0x8B, 0x28, 0x2B, 0x00,
            0xC8, 0x00, 0x58, 0x00, 0x6A, 0x18};
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The job file: a fixed signature, then the stream.
inline std::vector<uint8_t> JobFile(const std::vector<uint8_t>& stream)
{
    const Signature s = MakeSignature(SeededNibbles(7));
    std::vector<uint8_t> file(s.begin(), s.end());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

} // namespace qx::test
