// How long the emulated controller takes to run a job.
#pragma once

#include <cstdint>
#include <span>

namespace qx {

// Estimated run time of a job file (signature, then the motion stream), seconds. Every move is
// timed at the speed in force: cut parts at the top speed (units of 10 steps/s), laser-off moves
// and sweeps at the timer rates of the job header and of the engraving blocks; a dwell byte counts
// as that many milliseconds. An unknown byte, the end mark or the end of the data ends the walk.
double EstimateRunSeconds(std::span<const uint8_t> job);

} // namespace qx
