// The geometry and import library: foreign-format readers, the plot-file writer, arc and ellipse
// flattening, ellipse and direction-angle helpers and engraving scan lines. It keeps no drawing
// of its own; every method works on the caller's records.
#pragma once

#include "records.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(QX_DQKLASER_BUILD)
#define QX_DQK_API __attribute__((visibility("default")))
#else
#define QX_DQK_API
#endif

namespace qx {

// Outcome of the arithmetic methods: a failure leaves the out-parameters holding what was
// computed up to that point.
enum class GeomStatus {
    Ok,
    DivisionByZero, // e.g. a zero radius
    Overflow,       // a value or a point count beyond what the method can represent
};

// Progress of a reader: called with the running polyline count while a file is read.
class ReaderProgress {
public:
    virtual ~ReaderProgress() = default;
    virtual void PolylineCount(int32_t /*count*/) {}
};

// How far a reader got. The library never shows anything: the caller shows operatorMessage (the
// exact text for a message box, when there is one) and may list the located messages.
enum class ImportStatus {
    Complete,   // everything was read
    Partial,    // read up to a damaged or missing part; the shapes read before it were kept
    Refused,    // not a file this reader can use; nothing was added
    CannotOpen, // the file could not be read; nothing was added
};

struct ImportResult {
    ImportStatus status = ImportStatus::Complete;
    std::string operatorMessage;       // text for the operator, or empty
    std::vector<std::string> messages; // what happened and where ("line 412", "offset 0x1F0")

    bool Ok() const { return status == ImportStatus::Complete; }
};

// Text the program shows when a bitmap cannot be used for engraving.
inline constexpr const char* BitmapRefusedText = "bmp 格式不对，请将其换为单色格式！";

// Angle constants as the library uses them (kept at this precision on purpose).
inline constexpr double TwoPi = 6.28318530717958;
inline constexpr double Pi = 3.14159265358979;
inline constexpr double HalfPi = 1.5707963267949;

class QX_DQK_API dqkLaser {
public:
    // Y travel per motor step in mm: the shortest burning segment kept by CreateEngraving.
    double PulseWidth = 0.0;
    // Chord length and squared end-point tolerance of ARCtoLINE, mm / mm².
    float minLine = 0.0f;

    // Replaces PointXY[1 .. pCount] by the flattened arc (counter-clockwise from Start to End;
    // equal angles give a full circle). PointXY[0] is (0, 0).
    GeomStatus ARCtoLINE(const zCircle& qkCircle, std::vector<zPoint>& PointXY, int32_t& pCount) const;

    // Replaces PointXY[1 .. pCount] by the flattened elliptic arc, 0.009 rad per step.
    GeomStatus EllipseTOLine(const zEllipse& qkEllipse, std::vector<zPoint>& PointXY, int32_t& pCount) const;

    // Point of parametric angle Coner on the ellipse (centre xE, yE; semi-axes aE, bE; rotation RConer).
    static zPoint EPXY(double xE, double yE, double aE, double bE, double RConer, double Coner);

    // Parametric angle of the ellipse point in polar direction afa, for semi-axis ratio RatioE = b / a.
    static double ECSlope(double afa, double RatioE);

    // Direction of the vector (x1, Y1) -> (x2, y2) in [0, 2π); 3π/2 for a vertical or null vector
    // pointing down.
    static double Slope(double x1, double Y1, double x2, double y2);

    static double ArcSin(double x);
    static double ArcCos(double x);

    // The readers. Every shape read is appended at slot pltID + 1 of qkPolyLine (which grows one
    // slot at a time; slots above pltID are dropped first) and pltID is raised, so on return
    // pltID is the new count. A damaged file keeps the shapes read before the damage and reports
    // Partial with where it stopped. progress, when given, hears the running polyline count.
    // The path forms read the whole file and hand its bytes on.

    // ASCII DXF: LINE, CIRCLE, ARC, ELLIPSE, LWPOLYLINE, POLYLINE, SPLINE of the ENTITIES section.
    // The path form reads only names ending in "DXF" (any case).
    ImportResult opendxf(const std::filesystem::path& FileName, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                         ReaderProgress* progress = nullptr) const;
    ImportResult opendxf(std::span<const std::byte> FileData, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                         ReaderProgress* progress = nullptr) const;

    // HPGL plot file: SP, PU and PD (and PA) commands; every pen-up move starts a polyline.
    ImportResult Openplt(const std::filesystem::path& FileName, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                         ReaderProgress* progress = nullptr) const;
    ImportResult Openplt(std::span<const std::byte> FileData, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                         ReaderProgress* progress = nullptr) const;

    // Tajima DST stitch file: runs of stitches between jumps become polylines, colour changes
    // move the following runs to the next cut layer (cycling through 0-7).
    ImportResult openDST(const std::filesystem::path& FileName, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                         ReaderProgress* progress = nullptr) const;
    ImportResult openDST(std::span<const std::byte> FileData, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                         ReaderProgress* progress = nullptr) const;

    // Writes slots 1 .. size-1 of qkPolyLine that are not deleted as an HPGL plot file (nothing is
    // written when there are none). Returns "" or what went wrong; a failed write leaves any
    // earlier file of that name as it was.
    std::string SavePLT(const std::filesystem::path& FileName, const std::vector<zPolyLine>& qkPolyLine) const;
    // The text SavePLT writes; Overflow when a coordinate is beyond the 32-bit plotter range.
    static GeomStatus EncodePLT(const std::vector<zPolyLine>& qkPolyLine, std::string& text);

    // Checks that a file is an uncompressed one-bit bitmap and fills the object's pixel and mm
    // sizes. PSW ends 0 when the file is usable, 1 otherwise (operatorMessage is then
    // BitmapRefusedText).
    ImportResult GetBitmapInfo(const std::filesystem::path& FileName, bmpEngraving& dqkBMPEngraving) const;
    ImportResult GetBitmapInfo(std::span<const std::byte> FileData, bmpEngraving& dqkBMPEngraving) const;

    // Turns every pixel row into runs (bmpData slots 1 .. biHeight, bottom row first; slot 0 is a
    // copy of slot 1). Fills the sizes when they are still 0.
    ImportResult LoadBmp(const std::filesystem::path& FileName, bmpEngraving& dqkBMPEngraving) const;
    ImportResult LoadBmp(std::span<const std::byte> FileData, bmpEngraving& dqkBMPEngraving) const;

    // Scan lines of a vector engraving object: lines 0 .. eLineCount spaced by space (mm), each
    // holding the X positions where it enters and leaves the object's outlines (even-odd rule).
    // Segments and gaps not longer than PulseWidth are dropped. eLineCount is 0 or less when there
    // is nothing to engrave. Marks the outlines (PSW bit 6, Layer high bits).
    GeomStatus CreateEngraving(std::vector<EngravingLine>& Engravingdata, int32_t& eLineCount,
                               EngravingTag& Engravingobject, std::vector<zPolyLine>& qkPolyLine, double space) const;
};

} // namespace qx
