// Walks a job stream strictly and sums it up: paths, lengths, sweeps, pauses, the parameter sets
// in use and an estimate of the machining time from a kinematic model of the controller.
#pragma once

#include "settings.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qx {

// One distinct set of cut parameters as written before 0x03 (speeds in speed units).
struct CutParameterSet {
    uint8_t power1 = 0, ramp1 = 0, power2 = 0, ramp2 = 0;
    int32_t startUnits = 0, accelUnits = 0, topUnits = 0;
    uint8_t lead = 0, lag = 0;
    int32_t paths = 0;
    double cutMm = 0;
    bool operator==(const CutParameterSet& o) const
    {
        return power1 == o.power1 && ramp1 == o.ramp1 && power2 == o.power2 && ramp2 == o.ramp2 &&
               startUnits == o.startUnits && accelUnits == o.accelUnits && topUnits == o.topUnits &&
               lead == o.lead && lag == o.lag;
    }
};

struct JobStats {
    bool ok = true;
    std::string error;        // what was wrong and at which offset, when !ok
    bool signature = false;   // the data started with our signature
    int32_t paths = 0;
    int32_t segmentParts = 0; // 0x19 and 0x29 parts
    double cutMm = 0;
    double idleMm = 0;        // laser-off travel: moves to paths, objects and scan lines
    int32_t engravingObjects = 0;
    int32_t sweeps = 0;
    double sweepMm = 0;
    double burnMm = 0;
    int32_t pauses = 0;
    std::vector<CutParameterSet> parameterSets;
    // Estimated time, seconds.
    double cutSeconds = 0;
    double idleSeconds = 0;
    double engraveSeconds = 0;
    double dwellSeconds = 0;
    double TotalSeconds() const { return cutSeconds + idleSeconds + engraveSeconds + dwellSeconds; }
};

// The controller model, applied with the speed records in force:
// - accelerations are 125 × the record value (converted back to mm/s) in mm/s²;
// - a 0x19 part accelerates from the current speed towards the top speed, a 0x29 part brakes
//   towards the start speed; a path starts at the start speed;
// - laser-off moves and sweeps run start → top → start as far as their length allows;
// - a dwell byte counts as that many milliseconds; a pause takes no machine time.
// data is a job file (signature, then the stream) or a bare stream starting with 0x87; bytes
// after 0x27 (the zero fill of the last block) are ignored.
JobStats DecodeJob(std::span<const uint8_t> data, const MachineSettings& m);

} // namespace qx
