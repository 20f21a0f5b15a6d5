#pragma once

// Values to colours: a seven-segment spectrum and a grey ramp. Pure functions;
// the step uses them for the planets' discs and the drawing for agent fills.

#include "core/world.h"

namespace swarm {

/// Maps value within range onto the spectrum; band 0 is the full spectrum,
/// bands 1..7 one segment each. Range 0 acts as 1.
TColor SpectrumColor(float value, float range, int band);
/// The same by the plain chain of tests on the segment, for comparison.
TColor SpectrumColorReference(float value, float range, int band);

/// SpectrumColor(static_cast<float>(AgentSpeed(a) * 300 + 50), range, band)
/// to the bit, the full spectrum in double precision where that decides the
/// same floats, the expression itself elsewhere.
TColor SpeedSpectrumColor(const Agent& a, float range, int band);

/// Maps value within range onto a grey ramp (one subtraction of range at most).
TColor GrayColor(float value, float range);

/// The spectrum's reduction: value minus range, repeated in single precision
/// while value > range. Ends for every input.
float ReduceByRange(float value, float range);

}  // namespace swarm
