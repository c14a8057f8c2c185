// Speed planning of one cut path: vertex speed limits (corner rule, curvature caps from a window
// of the path, reachability), and the parts of every segment. Lengths in mm, speeds in mm/s.
#pragma once

#include "cut_path.h"
#include "records.h"

#include <cstdint>
#include <vector>

namespace qx {

// The speeds of one path after quantisation to the controller's 10-step units.
struct CutKinematics {
    double vs = 0;        // start speed: every stop and the path's ends
    double vmax = 0;      // top speed
    double o = 0;         // twice the acceleration: speed² after d mm from u is u² + o·d
    double speedUnit = 0; // mm/s of one written speed unit (divisor ÷ steps per mm); 0: not written
};

// vs := round(v·xs/10)·10/xs, vmax likewise from t, vs := min(vs, vmax),
// o := 250·round(a·xs/10)·10/xs (a controller accelerates at 125·a mm/s²). speedDivisor sets the
// unit a lowered cruise is written in.
CutKinematics QuantiseKinematics(double startSpeed, double topSpeed, double accel, double pulsePerMmX,
                                 double speedDivisor = 10);

// Recomputes the lengths and unit directions of a cleaned path A0 … Am from its points; a
// segment of length 0 gets direction (0, 0).
void MeasurePath(CutPath& path);

// Shortest braking part worth writing, and shortest accelerating part before a braking one.
inline constexpr double MinBrakePart = 0.06; // mm
inline constexpr double MinAccelPart = 0.08; // mm

// How far a vertex must lie off the chord of the window's ends before the window's circle is
// taken as the path's curvature there: well above the jitter of traced outlines.
inline constexpr double CurvatureSagitta = 0.25; // mm

enum class PartForm : uint8_t {
    Accelerate, // the whole segment is one 0x19 part
    Brake,      // the whole segment is one 0x29 part
    Split,      // 0x19 up to brakeAt, 0x29 for the rest
};

struct SegmentPlan {
    PartForm form = PartForm::Split;
    double brakeAt = 0;     // mm from the segment's start where braking begins (Split)
    double top = 0;         // top speed the 0x19 part runs against: vmax, or a lower cruise
    bool resendTop = false; // the exit speed is the start speed: the top speed is sent again
};

struct PathPlan {
    std::vector<float> vlim;   // speed at each vertex as the controller will reach it
    std::vector<float> corner; // the turn factor f of each interior vertex (0 at the ends)
    std::vector<SegmentPlan> segments;
};

// The turn factor of the corner rule at interior vertex j: the sine of the turn, or 1 (a full
// stop) for a turn of 90° or more or a sine above 0.97. rawSine receives the sine before that
// rule.
double TurnFactor(const CutPath& path, size_t j, double* rawSine = nullptr);

// The curvature cap of every vertex: √((o/2)·R), never below vs; an infinite cap at the ends, at
// full stops and where the path does not curve. R is the window radius at vertex j: the circle
// through Aj and the nearest vertices Ai (i < j) and Ak (k > j) such that Aj lies at least
// CurvatureSagitta off the chord Ai Ak. The two arms grow alternately, the shorter first; an arm
// stops at a full stop, at the path's end and after the arm length beyond which a sagitta of
// CurvatureSagitta would mean a cap above vmax.
std::vector<double> CurvatureCaps(const CutPath& path, const CutKinematics& k);

// Vertex limits (corner rule, curvature caps, reachability, small speed steps settled). lookAhead
// false leaves the curvature caps out (for comparison only).
std::vector<float> VertexLimits(const CutPath& path, const CutKinematics& k, std::vector<float>* corner = nullptr,
                                bool lookAhead = true);

// The lengths of a segment's parts as they will be written, every position rounded to steps.
class PartLengths {
public:
    virtual ~PartLengths() = default;
    // accelMm: the 0x19 part (0 for a Brake segment); brakeMm: the 0x29 part (0 for Accelerate).
    virtual void Written(size_t segment, const CutPath& path, const SegmentPlan& seg, double& accelMm,
                         double& brakeMm) const = 0;
    // mm of one step: a speed above the plan by less than braking over it is rounding, not drift.
    virtual double Step() const = 0;
};

// The full plan: vertex limits and the parts of every segment. The controller reaches no vertex
// above its limit: a segment that would need a braking part shorter than MinBrakePart runs at a
// lowered cruise instead; one with no acceleration worth writing brakes from its start. With
// written, the plan follows the speed the controller reaches over the parts as written: where
// braking parts rounded short leave a vertex faster than planned by more than a step's worth of
// braking, the next segment is planned from that speed, so that rounding cannot add up along the
// path.
PathPlan PlanCutPath(const CutPath& path, const CutKinematics& k, bool lookAhead = true,
                     const PartLengths* written = nullptr);

// The time-optimal bound for the path: vs at both ends, at each interior vertex the smaller of
// min(vs/f, vmax) and its curvature cap, forward and backward passes, and bang-bang acceleration
// at o/2 between vertices. limits receives the vertex speeds of the bound.
double OptimalPathTime(const CutPath& path, const CutKinematics& k, std::vector<double>* limits = nullptr);

// Time to travel d mm from speed u to speed e with acceleration o/2 and speeds capped at vmax,
// accelerating first and braking last (bang-bang). u and e must be reachable from each other.
double BangBangTime(double u, double e, double d, double vmax, double o);

} // namespace qx
