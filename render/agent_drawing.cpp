#include "render/agent_drawing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/colors.h"

namespace swarm {

namespace {

TColor PenColorFor(const World& w) {
    switch (w.PenMode) {
        case 1: return w.CurrentColor;
        case 2: return w.PreviousColor;
        default: return clBlack;
    }
}

void DrawAnaglyph(World& w, Agent& a, BackBuffer& canvas) {
    a.DrawScale = FixedTriangleScale(w, a);
    const Real s = a.DrawScale;
    TrianglePoints(a, s, a.Triangle);
    canvas.SetPenColor(clRed);
    canvas.SetBrushClear();
    canvas.Polygon(a.Triangle, 3);

    // The depth slider never offers 0; a zero divisor would put infinities in the points.
    const Real shift = w.StereoDepth != 0 ? (static_cast<Real>(w.WorldHeight / 2) - a.Z) / w.StereoDepth : Real{0};
    const Real h = s / 2;
    a.CyanTriangle[0] = {ToCoord(a.X + a.DX * s + shift), ToCoord(a.Y + a.DY * s)};
    a.CyanTriangle[1] = {ToCoord(a.X - a.DX * s + h * a.DY + shift), ToCoord(a.Y - a.DY * s - h * a.DX)};
    a.CyanTriangle[2] = {ToCoord(a.X - a.DX * s - h * a.DY + shift), ToCoord(a.Y - a.DY * s + h * a.DX)};
    canvas.SetPenColor(w.CyanEyeColor);
    canvas.SetBrushClear();
    canvas.Polygon(a.CyanTriangle, 3);
}

void EraseFigures(const World& w, const Agent& a, BackBuffer& canvas);

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// SSE3's truncating x87 store: the whole part straight to a 32-bit integer,
// under no rounding mode, where the shift below must first store all ten
// bytes and read them back in pieces, which the processor cannot forward.
// Until it is set (static initialisation elsewhere) the shift serves: same result.
const bool kTruncatingStore = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse3") != 0;
}();
#endif

// static_cast for |v| < CoordLimit. On x87 the cast switches the FPU's
// rounding mode twice, which costs more than the rest of a figure's points;
// the 80-bit format's explicit 64-bit mantissa gives the whole part by a shift.
[[gnu::always_inline]] inline std::int32_t TruncateWithinLimit(Real v) {
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (std::numeric_limits<Real>::digits == 64) {
#if defined(__GNUC__)
        if (kTruncatingStore) {
            std::int32_t whole;
            asm("fisttpl %0" : "=m"(whole) : "t"(v) : "st");
            return whole;
        }
#endif
        std::uint64_t mantissa;
        std::uint16_t signExponent;
        unsigned char bytes[sizeof(Real)];
        std::memcpy(bytes, &v, sizeof(Real));
        std::memcpy(&mantissa, bytes, 8);
        std::memcpy(&signExponent, bytes + 8, 2);
        const int exponent = (signExponent & 0x7FFF) - 16383;  // |v| = mantissa * 2^(exponent - 63)
        if (exponent < 0) return 0;
        const auto whole = static_cast<std::int32_t>(mantissa >> (63 - exponent));
        return (signExponent & 0x8000) != 0 ? -whole : whole;
    }
#endif
    return static_cast<std::int32_t>(v);
}

// ToCoord, built into the point arithmetic rather than called six times a figure.
[[gnu::always_inline]] inline std::int32_t Coord(Real v) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    if constexpr (std::numeric_limits<Real>::digits == 64) {
        // The whole part as a 64-bit integer, then the limits on integers: no
        // comparisons on the FPU. NaN and magnitudes from 2^63 on store the
        // integer indefinite, the lowest value, and take the tests below.
        if (kTruncatingStore) {
            long long whole;
            asm("fisttpll %0" : "=m"(whole) : "t"(v) : "st");
            if (whole != std::numeric_limits<long long>::min()) {
                return static_cast<std::int32_t>(std::clamp<long long>(whole, -CoordLimit, CoordLimit));
            }
        }
    }
#endif
    if (std::isnan(v)) return 0;
    if (v >= CoordLimit) return CoordLimit;
    if (v <= -CoordLimit) return -CoordLimit;
    return TruncateWithinLimit(v);
}

// Coord of a value read straight from memory, from its bits: the 80-bit
// format holds the whole part as the top of its explicit 64-bit mantissa, so a
// shift gives it with no trip through the FPU. Values on the picture's side of
// the origin take that way; those below 1 or from the limit on, negative ones,
// NaN, infinities and encodings the FPU does not take go to Coord.
[[gnu::always_inline]] inline std::int32_t StoredCoord(const Real& v) {
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (std::numeric_limits<Real>::digits == 64) {
        static_assert(CoordLimit == 1 << 20);
        std::uint64_t mantissa;
        std::uint16_t signExponent;
        std::memcpy(&mantissa, &v, 8);
        std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
        // |v| = mantissa * 2^(exponent - 63); below 1, and for negative
        // values (the sign bit), the exponent wraps round to a large one.
        const unsigned exponent = static_cast<unsigned>(signExponent) - 16383u;
        if (exponent >= 20 || (mantissa >> 63) == 0) return Coord(v);
        return static_cast<std::int32_t>(mantissa >> (63 - exponent));
    }
#endif
    return Coord(v);
}

}  // namespace

std::int32_t ToCoord(Real v) {
    return Coord(v);
}

void TrianglePoints(const Agent& a, Real s, Point out[3]) {
    out[0] = {Coord(a.X + a.DX * s), Coord(a.Y + a.DY * s)};
    out[1] = {Coord(a.X - (a.DX - a.DY / 2) * s), Coord(a.Y - (a.DY + a.DX / 2) * s)};
    out[2] = {Coord(a.X - (a.DX + a.DY / 2) * s), Coord(a.Y - (a.DY - a.DX / 2) * s)};
}

// AgentSize / AgentSpeed(a) in double precision: the squares are the same
// doubles, and the sum, root and quotient stay within two units in the last
// place of the extended chain's, so away from a point halfway between two
// floats both round to the same float. Elsewhere, and for speeds whose squares
// leave double's normal range, the extended chain itself.
float FixedTriangleScale(const WorldSettings& w, const Agent& a) {
    double dx, dy;
    if (StoredToDouble(a.DX, dx) && StoredToDouble(a.DY, dy)) {
        const double squares = dx * dx + dy * dy;
        if (squares >= 1e-300 && squares <= 1e300) {
            const double scale = w.AgentSize / std::sqrt(squares);
            if (std::fabs(scale) < 1e30 && !NearFloatTie(scale)) return static_cast<float>(scale);
        }
    }
    return FixedTriangleScale(w, AgentSpeed(a));
}

float FixedTriangleScale(const WorldSettings& w, Real speed) {
    if (!(speed > 0)) return 0;
    const Real scale = w.AgentSize / speed;
    // Converting a value beyond float's range is undefined, not infinity.
    if (!(std::fabs(scale) <= FLT_MAX)) return 0;
    return static_cast<float>(scale);
}

void DrawAgent(World& w, Agent& a, BackBuffer& canvas) {
    if (a.NotDrawn) return;
    if (w.Stereo3D) {
        DrawAnaglyph(w, a, canvas);
        return;
    }

    w.CurrentColor = AgentFillColor(w, a, w.CurrentColor);
    canvas.SetPenColor(PenColorFor(w));
    w.PreviousColor = w.CurrentColor;
    canvas.SetBrushColor(w.CurrentColor);
    if (w.MusicOn && (a.Tag == w.Musician1 || a.Tag == w.Musician2)) canvas.SetBrushColor(clWhite);
    if (w.TrackOn && a.Tag != w.TrackedAgent) a.NotDrawn = true;

    switch (ShapeOf(w)) {
        case ShapeKind::FixedTriangle:
            a.DrawScale = FixedTriangleScale(w, a);
            TrianglePoints(a, a.DrawScale, a.Triangle);
            canvas.Polygon(a.Triangle, 3, a.Tag);
            break;
        case ShapeKind::VariableTriangle:
            TrianglePoints(a, w.AgentSize, a.Triangle);
            canvas.Polygon(a.Triangle, 3, a.Tag);
            break;
        case ShapeKind::FixedSquare: {
            const int size = w.AgentSize;
            a.Square[0] = {Coord(a.X + size), Coord(a.Y + size)};
            a.Square[1] = {Coord(a.X - size), Coord(a.Y + size)};
            a.Square[2] = {Coord(a.X - size), Coord(a.Y - size)};
            a.Square[3] = {Coord(a.X + size), Coord(a.Y - size)};
            canvas.Polygon(a.Square, 4);
            break;
        }
        case ShapeKind::ThinLine: {
            // All four first: the pen position then goes from MoveTo to LineTo
            // in registers, not through memory.
            const Point from{StoredCoord(a.PrevX), StoredCoord(a.PrevY)};
            const Point to{StoredCoord(a.X), StoredCoord(a.Y)};
            canvas.MoveTo(from.x, from.y);
            canvas.LineTo(to.x, to.y);
            break;
        }
        default: break;
    }
}

void EraseAgent(const World& w, const Agent& a, BackBuffer& canvas) {
    if (NothingToErase(w)) return;
    EraseFigures(w, a, canvas);
}

namespace {

void EraseFigures(const World& w, const Agent& a, BackBuffer& canvas) {
    if (w.Stereo3D) {
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clBlack);
        canvas.Polygon(a.Triangle, 3);
        canvas.Polygon(a.CyanTriangle, 3);
    }
    if (IsTriangleShape(ShapeOf(w))) {
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clBlack);
        canvas.Polygon(a.Triangle, 3, a.Tag);
    }
    if (ShapeOf(w) == ShapeKind::FixedSquare) {
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clBlack);
        canvas.Polygon(a.Square, 4);
    }
}

}  // namespace

void PaintDisc(BackBuffer& canvas, TColor color, int x1, int y1, int x2, int y2) {
    canvas.SetPenColor(color);
    canvas.SetBrushColor(color);
    canvas.Ellipse(x1, y1, x2, y2);
}

void ClearBackBuffer(BackBuffer& canvas, const WorldSettings& w) {
    canvas.SetBrushColor(clBlack);
    canvas.SetPenColor(clBlack);
    canvas.Rectangle(0, 0, w.WorldWidth, w.WorldHeight);
}

}  // namespace swarm
