/*
 * Picks an agent's fill colour from the world's colour mode: speed, heading, clock, neighbour
 * count or tag becomes a float value that SpectrumColor or GrayColor places within a range, and
 * the spectrum modes also take the world's SpectrumBand.
 */
#include "render/colors.h"

#include "core/colors.h"

namespace swarm {

TColor AgentFillColor(const World& w, const Agent& a, TColor current, Real speed) {
    // Lambdas, so that the speed and heading are worked out only in the modes that read them.
    const auto speedValue = [&] { return static_cast<float>(speed * 300 + 50); };
    const auto headingValue = [&] { return static_cast<float>((AgentHeading(a) + 3) * 100); };
    const auto range = static_cast<float>(w.ColorRange);
    const int band = w.SpectrumBand;
    switch (ColorModeOf(w)) {
        case ColorKind::Assigned: return a.Color;
        case ColorKind::SpeedSpectrum: return SpectrumColor(speedValue(), range, band);
        case ColorKind::SpeedGray: return GrayColor(speedValue(), range);
        case ColorKind::TimeSpectrumSync: return SpectrumColor(static_cast<float>(w.ColorClock), range, band);
        case ColorKind::TimeGraySync: return GrayColor(static_cast<float>(w.ColorClock), range);
        // The async modes offset the shared clock by five per tag, worked out in long long before
        // the float: tag 3 at clock 10 gives 25.
        case ColorKind::TimeSpectrumAsync:
            return SpectrumColor(static_cast<float>(a.Tag * 5LL + w.ColorClock), range, band);
        case ColorKind::TimeGrayAsync: return GrayColor(static_cast<float>(a.Tag * 5LL + w.ColorClock), range);
        case ColorKind::DirectionSpectrum: return SpectrumColor(headingValue(), 628, band);
        case ColorKind::DirectionGray: return GrayColor(headingValue(), 628);
        case ColorKind::NeighboursSpectrum:
            return SpectrumColor(static_cast<float>(w.NeighbourCount), static_cast<float>(w.MaxNeighbourCount), band);
        case ColorKind::NeighboursGray:
            return GrayColor(static_cast<float>(w.NeighbourCount), static_cast<float>(w.MaxNeighbourCount));
        case ColorKind::TagSpectrum:
            return SpectrumColor(static_cast<float>(a.Tag), static_cast<float>(w.PopulationSize), band);
        case ColorKind::TagGray: return GrayColor(static_cast<float>(a.Tag), static_cast<float>(w.PopulationSize));
        // Modes with no colour of their own keep the caller's current colour.
        default: return current;
    }
}

}  // namespace swarm
