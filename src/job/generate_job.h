// The job generator: turns the drawing into the controller's motion and laser program — cut
// paths with host-planned speeds, vector and bitmap engraving as scan-line sweeps, pauses and
// backlash compensation — written as the stream from 0x87 to 0x27.
#pragma once

#include "byte_io.h"
#include "drawing.h"
#include "settings.h"
#include "speed_plan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

class dqkLaser;

// A shape is output when (PSW AND mask) = match.
struct OutputFilter {
    uint8_t mask = 0x83;
    uint8_t match = 0;
};
// Every shape that is neither deleted, pick-marked nor shielded.
inline constexpr OutputFilter WholeDrawing{0x83, 0};
// Only selected shapes, with the same exclusions.
inline constexpr OutputFilter OnlySelected{0x87, 4};

// Told once per shape of a cut layer and per engraving object; the program lets window events
// run here. Once Cancelled() answers true the generator stops at the next shape or object.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    virtual void Advance() {}
    virtual bool Cancelled() { return false; }
};

struct JobOptions {
    OutputFilter filter = WholeDrawing;
    zPoint start;            // start corner, mm: where the head is when the job begins
    float SpeedFactor = 1.0f; // 1 or 1.5, from the controller's answers
};

// Told every cut path as it is written: its cleaned points, the kinematics and the speed plan
// (for measuring a job against its time bound).
class CutPathObserver {
public:
    virtual ~CutPathObserver() = default;
    virtual void Planned(const CutPath& path, const CutKinematics& k, const PathPlan& plan) = 0;
};

struct JobServices {
    const dqkLaser* lib = nullptr; // scan lines of vector engraving objects
    JobProgress* progress = nullptr;
    CutPathObserver* cutPaths = nullptr;
};

struct JobReport {
    // Values that could not be encoded as they were (clamped or split), objects skipped.
    std::vector<std::string> problems;
    int32_t paths = 0;           // cut paths written
    int32_t engravingObjects = 0; // engraving objects written
    bool cancelled = false;       // stopped on request: the stream is incomplete and must not be sent
    bool Ok() const { return problems.empty() && !cancelled; }
};

// Writes the stream from 0x87 to 0x27 into out and flushes it. The drawing changes only in
// EngLines/EngLineCount (the scan lines of the last vector engraving object) and in the marks
// CreateEngraving sets on outlines.
JobReport GenerateJob(Drawing& d, const MachineSettings& m, const JobOptions& options, const JobServices& services,
                      ByteWriter& out);

// The stream as bytes (no signature).
std::vector<uint8_t> GenerateJobBytes(Drawing& d, const MachineSettings& m, const JobOptions& options,
                                      const JobServices& services, JobReport* report = nullptr);

} // namespace qx
