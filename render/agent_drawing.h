#pragma once

// One agent's figure on the back buffer: the fixed and variable triangles, the
// square, the thin line and the red/cyan anaglyph, and the black figure that
// paints over it. The points drawn are kept in the agent so that the erase
// covers exactly what was drawn after the agent has moved.

#include <cstdint>

#include "core/world.h"
#include "render/back_buffer.h"

namespace swarm {

/// Stored coordinates stay within this many pixels of the origin, far beyond
/// any screen, so an agent far outside the world still gets whole numbers.
inline constexpr std::int32_t CoordLimit = 1 << 20;

/// Truncates toward zero to a pixel coordinate within +-CoordLimit; NaN gives 0.
std::int32_t ToCoord(Real v);

/// T0, T1, T2 of the triangle for scale s (nose ahead along the velocity).
void TrianglePoints(const Agent& a, Real s, Point out[3]);

/// AgentSize / speed as a 32-bit float; 0 for an agent at rest or when the
/// quotient has no finite value, so its triangle collapses onto its position.
float FixedTriangleScale(const WorldSettings& w, const Agent& a);
/// The same from the agent's AgentSpeed(a).
float FixedTriangleScale(const WorldSettings& w, Real speed);

/// Draws the agent (colour step, pen mode, musician fill, tracking mark) and
/// stores the points drawn.
void DrawAgent(World& w, Agent& a, BackBuffer& canvas);

/// Paints the stored figures of the agent in black; ignores NotDrawn.
void EraseAgent(const World& w, const Agent& a, BackBuffer& canvas);
/// True where EraseAgent paints nothing: the thin line (never erased) and
/// shapes without a figure.
inline bool NothingToErase(const WorldSettings& w) {
    return !w.Stereo3D && !HasErasableFigure(ShapeOf(w));
}

/// A body's disc: Ellipse(x1, y1, x2, y2) with pen and brush `color`.
void PaintDisc(BackBuffer& canvas, TColor color, int x1, int y1, int x2, int y2);

/// Pen and brush black, then Rectangle(0, 0, WorldWidth, WorldHeight).
void ClearBackBuffer(BackBuffer& canvas, const WorldSettings& w);

}  // namespace swarm
