// Speed planning of one cut path: vertex speed limits, the forward pass with its curvature
// look-ahead, and the braking point of every segment. Lengths in mm, speeds in mm/s.
#pragma once

#include "records.h"
#include "smoothing.h" // CutPath, shared with the closure compensation

#include <cstdint>
#include <vector>

namespace qx {

// The speeds of one path after quantisation to the controller's 10-step units.
struct CutKinematics {
    double vs = 0;   // start speed: every stop and the path's ends
    double vmax = 0; // top speed
    double o = 0;    // twice the acceleration: speed² after d mm from u is u² + o·d
};

// vs := round(v·xs/10)·10/xs, vmax likewise from t, vs := min(vs, vmax),
// o := 250·round(a·xs/10)·10/xs (a controller accelerates at 125·a mm/s²).
CutKinematics QuantiseKinematics(double startSpeed, double topSpeed, double accel, double pulsePerMmX);

// Recomputes the lengths and unit directions of a cleaned path A0 … Am from its points; a
// segment of length 0 gets direction (0, 0).
void MeasurePath(CutPath& path);

enum class PartForm : uint8_t {
    Accelerate, // the whole segment is one 0x19 part
    Brake,      // the whole segment is one 0x29 part
    Split,      // 0x19 up to brakeAt, 0x29 for the rest
};

struct SegmentPlan {
    PartForm form = PartForm::Split;
    double brakeAt = 0; // mm from the segment's start where braking begins (Split)
    bool resendTop = false; // the exit speed is the start speed: the top speed is sent again
};

struct PathPlan {
    std::vector<float> vlim;            // speed at each vertex, single precision, after step 7
    std::vector<float> corner;          // the turn factor f of each interior vertex (0 at the ends)
    std::vector<SegmentPlan> segments;
};

// Vertex limits (corner rule, curvature look-ahead, reachability). lookAhead false leaves the
// curvature bound out (for comparison only).
std::vector<float> VertexLimits(const CutPath& path, const CutKinematics& k, std::vector<float>* corner = nullptr,
                                bool lookAhead = true);

// The full plan: vertex limits and the parts of every segment (a segment with no braking worth
// writing raises its exit speed to what accelerating reaches; one with no acceleration worth
// writing lowers it to what braking reaches).
PathPlan PlanCutPath(const CutPath& path, const CutKinematics& k, bool lookAhead = true);

// The turn factor of step 4 at interior vertex j: the sine of the turn, or 1 for a turn of 90°
// or more or a sine above 0.97. rawSine receives the sine before that rule.
double TurnFactor(const CutPath& path, size_t j, double* rawSine = nullptr);

// The largest speed at interior vertex j that keeps v²/R within the acceleration o/2, R the
// radius of the circle through the vertex and its neighbours, never below vs (infinite on a
// straight continuation).
double CurvatureLimit(const CutPath& path, size_t j, const CutKinematics& k);

// The time-optimal bound for the path: vs at both ends, at each interior vertex the smaller of
// min(vs/f, vmax) and CurvatureLimit, forward and backward passes, and bang-bang acceleration at
// o/2 between vertices. limits receives the vertex speeds of the bound.
double OptimalPathTime(const CutPath& path, const CutKinematics& k, std::vector<double>* limits = nullptr);

// Time to travel d mm from speed u to speed e with acceleration o/2 and speeds capped at vmax,
// accelerating first and braking last (bang-bang). u and e must be reachable from each other.
double BangBangTime(double u, double e, double d, double vmax, double o);

} // namespace qx
