#include <algorithm>
#include <array>

#include "persist/setup.h"

namespace swarm {

namespace {

// The programs of the panel's instrument items (Music Box, Glockenspiel,
// Electric Piano 1, Breath Noise); the music module keeps the same list.
constexpr int kInstrumentPrograms[] = {10, 9, 4, 121};
constexpr int kPenWidths[] = {1, 2, 3, 4};
constexpr int kRenderIntervals[] = {1, 10, 100, 1000};
constexpr int kClearIntervals[] = {0, 3, 10, 60};
constexpr int kPlayers[] = {1, 2};
constexpr int kKeys[] = {7, 47};
constexpr int kAutoRun[] = {0, 1, 2};

constexpr int kLastRule = RuleCount - 1;
constexpr int kStereoDepthOffset = 100;
constexpr int kTopCyan = 255;
constexpr int kSlowest = 50;

using S = SetupSetting;
using K = SettingKind;

#define WORLD_INT(member) \
    [](const Setup& s) { return static_cast<int>(s.world.member); }, [](Setup& s, int v) { s.world.member = v; }
#define WORLD_BOOL(member) \
    [](const Setup& s) { return s.world.member ? 1 : 0; }, [](Setup& s, int v) { s.world.member = v != 0; }
#define PANEL_INT(member) \
    [](const Setup& s) { return s.Panel.member; }, [](Setup& s, int v) { s.Panel.member = v; }

const std::array kSettings{
    // The agent settings' rule and the drawing it presets.
    S{"rule", K::Whole, 0, kLastRule, {}, 2, "World::Rule", "RadioGroupRules", nullptr, WORLD_INT(Rule), nullptr},
    S{"shape", K::Whole, 0, 3, {}, 0, "World::ShapeMode", "RadioGroupAgentViz", nullptr, WORLD_INT(ShapeMode), nullptr},
    S{"pen", K::Whole, 0, 2, {}, 0, "World::PenMode", "RadioGroupOutline", nullptr,
      [](const Setup& s) { return static_cast<int>(s.world.PenMode); },
      [](Setup& s, int v) { s.world.PenMode = static_cast<std::uint8_t>(v); }, nullptr},
    S{"colorMode", K::Whole, 0, 13, {}, 1, "World::ColorMode", "RadioGroupColor", nullptr, WORLD_INT(ColorMode),
      nullptr},
    S{"penWidth", K::Whole, 1, 4, kPenWidths, 1, "World::PenWidth", "RadioGroupPenWidth", nullptr,
      WORLD_INT(PenWidth), nullptr},
    // The rest of the visualization.
    S{"spectrum", K::Whole, 0, 7, {}, 0, "World::SpectrumBand", "RadioGroupSpectrum", nullptr,
      WORLD_INT(SpectrumBand), nullptr},
    S{"colorRange", K::Whole, 0, 10000, {}, 500, "World::ColorRange", "TrackBarColorRange", "EditColorRange",
      WORLD_INT(ColorRange), nullptr},
    S{"agentSize", K::Whole, 1, 80, {}, 10, "World::AgentSize", "TrackBarSize", "EditSize", WORLD_INT(AgentSize),
      nullptr},
    S{"trails", K::Switch, 0, 1, {}, 0, "World::TrailsOn", "RadioGroupTrail", nullptr, WORLD_BOOL(TrailsOn), nullptr},
    S{"stereoDepth", K::Whole, -kStereoDepthOffset, kStereoDepthOffset, {}, 40, "World::StereoDepth", "TrackBarDepth",
      "EditDepth", WORLD_INT(StereoDepth), [](int v) { return v + kStereoDepthOffset; }},
    S{"cyanLevel", K::Whole, 0, kTopCyan, {}, 211, "World::CyanEyeColor (green and blue)", "TrackBarCyan", "EditCyan",
      [](const Setup& s) { return static_cast<int>((s.world.CyanEyeColor >> 8) & 0xFF); },
      [](Setup& s, int v) { s.world.CyanEyeColor = static_cast<TColor>(v * 256 + v * 65536); },
      [](int v) { return kTopCyan - v; }},
    S{"measureRadius", K::Whole, 0, 4096, {}, 0, "World::MeasureRadius", "TrackBarMeasureRadius", "EditMeasureRadius",
      WORLD_INT(MeasureRadius), nullptr},
    // World time and space.
    S{"stepDelay", K::Whole, 0, kSlowest, {}, 0, "World::StepDelayMs", "TrackBarSimSpeed", "EditDelay",
      WORLD_INT(StepDelayMs), [](int v) { return kSlowest - v; }},
    S{"population", K::Whole, 1, MaxAgents, {}, 300, "World::PopulationSize", "TrackBarPopulation", "EditPop",
      WORLD_INT(PopulationSize), nullptr},
    S{"space", K::Whole, 0, 5, {}, 1, "World::SpaceMode", "RadioGroupSpace", nullptr, WORLD_INT(SpaceMode), nullptr},
    S{"renderInterval", K::Whole, 1, 1000, kRenderIntervals, 1, "World::RenderInterval", "RadioGroupRenderInterval",
      nullptr, WORLD_INT(RenderInterval), nullptr},
    S{"clearInterval", K::Whole, 0, 60, kClearIntervals, 0, "clear-screen timer", "RadioGroupClearScreenTimer",
      nullptr, PANEL_INT(ClearIntervalSeconds), nullptr},
    // Agent settings.
    S{"sightRadius", K::Whole, 1, 800, {}, 200, "World::SightRadius", "TrackBarRadius", "EditRadius",
      WORLD_INT(SightRadius), nullptr},
    S{"independence", K::Whole, 1, 2000, {}, 300, "World::Independence", "TrackBarIndependence", "EditStubbornness",
      WORLD_INT(Independence), nullptr},
    S{"variance", K::Whole, 0, 200, {}, 0, "World::Variance", "TrackBarVariance", "EditVariance", WORLD_INT(Variance),
      nullptr},
    S{"obstacles", K::Switch, 0, 1, {}, 0, "World::ObstaclesOn", "RadioGroupObstacles", nullptr,
      WORLD_BOOL(ObstaclesOn), nullptr},
    S{"agent0FollowsCursor", K::Switch, 0, 1, {}, 0, "World::Agent0FollowsCursor", "RadioGroupAgent0Follows",
      nullptr, WORLD_BOOL(Agent0FollowsCursor), [](int v) { return v != 0 ? 0 : 1; }},
    S{"selectedColor", K::Color, 0, 0xFFFFFF, {}, static_cast<int>(clWhite), "World::SelectedColor", "ShapeColor",
      nullptr, [](const Setup& s) { return static_cast<int>(s.world.SelectedColor); },
      [](Setup& s, int v) { s.world.SelectedColor = static_cast<TColor>(v); }, nullptr},
    S{"directionReset", K::Whole, -31400, 31400, {}, 0, "direction reset bar", "TrackBarSetDirection",
      "EditSetDirection", PANEL_INT(DirectionBar), nullptr},
    S{"velocityReset", K::Whole, 700, 7000, {}, 700, "velocity reset bar", "TrackBarSetVelocity", "EditSetVelocity",
      PANEL_INT(VelocityBar), nullptr},
    S{"launchVelocity", K::Whole, 1, 5000, {}, 1500, "World::LaunchVelocityMilli", "TrackBarLaunchVelocity",
      "EditLaunchVelocity", WORLD_INT(LaunchVelocityMilli), nullptr},
    // The musicians.
    S{"music", K::Switch, 0, 1, {}, 0, "World::MusicOn", "RadioGroupSound", nullptr, WORLD_BOOL(MusicOn), nullptr},
    S{"players", K::Whole, 1, 2, kPlayers, 2, "World::TwoPlayers", "RadioGroupVoices", nullptr,
      [](const Setup& s) { return s.world.TwoPlayers ? 2 : 1; }, [](Setup& s, int v) { s.world.TwoPlayers = v == 2; },
      nullptr},
    S{"keys", K::Whole, 7, 47, kKeys, 47, "World::KeysMode", "RadioGroupKeyboard", nullptr,
      [](const Setup& s) { return s.world.KeysMode == 0 ? 7 : 47; },
      [](Setup& s, int v) { s.world.KeysMode = v == 7 ? 0 : 1; }, nullptr},
    S{"notesPerSecond", K::Whole, 1, 6, {}, 6, "sound timer", "RadioGroupBeatsPerSecond", nullptr,
      PANEL_INT(NotesPerSecond), [](int v) { return v - 1; }},
    S{"instrument1", K::Whole, 4, 121, kInstrumentPrograms, 10, "World::Instrument1", "RadioGroupInstrument1",
      nullptr, WORLD_INT(Instrument1), nullptr},
    S{"instrument2", K::Whole, 4, 121, kInstrumentPrograms, 4, "World::Instrument2", "RadioGroupInstrument2",
      nullptr, WORLD_INT(Instrument2), nullptr},
    S{"musician1", K::Whole, 0, MaxAgents - 1, {}, 0, "World::Musician1", nullptr, nullptr, WORLD_INT(Musician1),
      nullptr},
    S{"musician2", K::Whole, 0, MaxAgents - 1, {}, 15, "World::Musician2", nullptr, nullptr, WORLD_INT(Musician2),
      nullptr},
    // Track and probe.
    S{"track", K::Switch, 0, 1, {}, 0, "World::TrackOn", "RadioGroupTrack", nullptr, WORLD_BOOL(TrackOn), nullptr},
    S{"trackedAgent", K::Whole, 0, MaxAgents - 1, {}, 0, "World::TrackedAgent", "TrackBarTrackAgent",
      "EditAgentToTrack", WORLD_INT(TrackedAgent), nullptr},
    S{"probedAgent", K::Whole, 0, MaxAgents - 1, {}, 0, "World::PickedAgent", nullptr, nullptr,
      WORLD_INT(PickedAgent), nullptr},
    // Auto run, last: its timers start once everything else is in place.
    S{"autoRun", K::Whole, 0, 2, kAutoRun, 0, "auto-run timers", "RadioGroupAuto", nullptr, PANEL_INT(AutoRun),
      [](int v) { return std::min(v, 1); }, true},
};

#undef WORLD_INT
#undef WORLD_BOOL
#undef PANEL_INT

}  // namespace

std::span<const SetupSetting> SetupSettings() {
    return kSettings;
}

const SetupSetting* FindSetupSetting(std::string_view name) {
    for (const SetupSetting& s : kSettings) {
        if (name == s.Name) return &s;
    }
    return nullptr;
}

int ControlValueOf(const SetupSetting& s, int value) {
    if (s.ControlValue != nullptr) return s.ControlValue(value);
    if (!s.Values.empty()) {
        const auto at = std::find(s.Values.begin(), s.Values.end(), value);
        return at == s.Values.end() ? 0 : static_cast<int>(at - s.Values.begin());
    }
    if (s.Kind == SettingKind::Switch) return value != 0 ? 1 : 0;
    return value;
}

std::unique_ptr<Setup> SetupOf(const World& w, const SetupPanel& panel, std::string name, std::string description) {
    auto s = NewSetup();
    s->Name = std::move(name);
    s->Description = std::move(description);
    s->Panel = panel;
    s->world = w;
    s->world.Mirror.Live = false;
    return s;
}

void StoreSetupWorld(World& w, const Setup& s) {
    if (&w == &s.world) return;
    const bool stopped = w.Stopped, referenceScan = w.ReferenceScan;
    w = s.world;
    w.Stopped = stopped;
    w.ReferenceScan = referenceScan;
    w.Mirror.Live = false;
}

}  // namespace swarm
