#include "render/colors.h"

#include "core/colors.h"

namespace swarm {

TColor AgentFillColor(const World& w, const Agent& a, TColor current, Real speed) {
    const auto speedValue = [&] { return static_cast<float>(speed * 300 + 50); };
    const auto headingValue = [&] { return static_cast<float>((AgentHeading(a) + 3) * 100); };
    const auto range = static_cast<float>(w.ColorRange);
    const int band = w.SpectrumBand;
    switch (w.ColorMode) {
        case 0: return a.Color;
        case 1: return SpectrumColor(speedValue(), range, band);
        case 2: return GrayColor(speedValue(), range);
        case 3: return SpectrumColor(static_cast<float>(w.ColorClock), range, band);
        case 4: return GrayColor(static_cast<float>(w.ColorClock), range);
        case 5: return SpectrumColor(static_cast<float>(a.Tag * 5LL + w.ColorClock), range, band);
        case 6: return GrayColor(static_cast<float>(a.Tag * 5LL + w.ColorClock), range);
        case 7: return SpectrumColor(headingValue(), 628, band);
        case 8: return GrayColor(headingValue(), 628);
        case 9:
            return SpectrumColor(static_cast<float>(w.NeighbourCount),
                                 static_cast<float>(w.MaxNeighbourCount), band);
        case 10:
            return GrayColor(static_cast<float>(w.NeighbourCount),
                             static_cast<float>(w.MaxNeighbourCount));
        case 12:
            return SpectrumColor(static_cast<float>(a.Tag), static_cast<float>(w.PopulationSize), band);
        case 13: return GrayColor(static_cast<float>(a.Tag), static_cast<float>(w.PopulationSize));
        default: return current;
    }
}

}  // namespace swarm
