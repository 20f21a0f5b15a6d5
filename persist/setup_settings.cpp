/*
 * Holds the single table of set-up settings and the lookups built on it. DeclaredSettings lists
 * each setting in file and panel order, with its range, allowed values, panel control and Get/Set
 * accessors. LoadedSettings fills in the derived fields once, from a freshly made Setup. Settings
 * keeps the result in a function-local static that every public lookup reads. SetupOf and
 * StoreSetupWorld copy a world into and out of a Setup, clearing the mirror's live flag and
 * leaving the running program's own switches alone.
 */
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "persist/setup.h"

namespace swarm {

namespace {

// The programs of the panel's instrument items (Music Box, Glockenspiel,
// Electric Piano 1, Breath Noise); the music module keeps the same list.
constexpr int kInstrumentPrograms[] = {10, 9, 4, 121};
// Each list is a setting's complete set of allowed values; a control's item is the value's index
// here, so 3 in kPenWidths shows item 2.
constexpr int kPenWidths[] = {1, 2, 3, 4};
constexpr int kRenderIntervals[] = {1, 10, 100, 1000};
constexpr int kClearIntervals[] = {0, 3, 10, 60};
constexpr int kPlayers[] = {1, 2};
// The two keyboard sizes the file writes; the world keeps them as KeysMode 0 (7 keys) or 1 (47
// keys).
constexpr int kKeys[] = {7, 47};
constexpr int kAutoRun[] = {0, 1, 2};

// The highest rule number, which is the rule setting's Max.
constexpr int kLastRule = RuleCount - 1;
// Stereo depth is -100..100 in the file and 0..200 on its bar: ControlValue adds this offset, so a
// depth of -60 shows at position 40.
constexpr int kStereoDepthOffset = 100;
// The cyan bar runs backwards: ControlValue is 255 - v, so level 255 shows at position 0 and level
// 55 at position 200.
constexpr int kTopCyan = 255;
// The speed bar runs backwards too: a step delay of 10 ms shows at position 40, and no delay shows
// at position 50, the fast end.
constexpr int kSlowest = 50;

using S = SetupSetting;
using K = SettingKind;

// Expands to the .Get and .Set designated initializers. C++ designated initializers must follow
// the member order of SetupSetting, so .ControlValue and .Quiet can only come after the macro. Set
// assigns the int straight to the member, so a narrower member takes the plain converted value.
#define WORLD_INT(member)                                                   \
    .Get = [](const Setup& s) { return static_cast<int>(s.world.member); }, \
    .Set = [](Setup& s, int v) { s.world.member = v; }
// Reads a flag as 1 or 0; any nonzero value stored sets it true.
#define WORLD_BOOL(member)                                        \
    .Get = [](const Setup& s) { return s.world.member ? 1 : 0; }, \
    .Set = [](Setup& s, int v) { s.world.member = v != 0; }
// Reads and writes the panel state instead of the world, for settings the world does not keep.
#define PANEL_INT(member) \
    .Get = [](const Setup& s) { return s.Panel.member; }, .Set = [](Setup& s, int v) { s.Panel.member = v; }

// clang-format off
auto DeclaredSettings() {
    // std::array deduces both its element type and its length from the rows. Some rows use special
    // accessors. cyanLevel reads the second byte of CyanEyeColor and writes v into the second and
    // third bytes while clearing the rest: 200 gives 200*256 + 200*65536. players stores
    // TwoPlayers as v == 2, and keys stores KeysMode as 0 only for 7. Several rows also remap
    // their control: agent0FollowsCursor shows item 0 when on, notesPerSecond shows item v - 1,
    // and autoRun shows item 1 for both 1 and 2.
    return std::array{
        // The agent settings' rule and the drawing it presets.
        S{.Name = "rule", .Max = kLastRule, .Field = "World::Rule", .Control = "RadioGroupRules",
          .Caption = " Agent Behavioral Rules ", WORLD_INT(Rule)},
        S{.Name = "shape", .Max = 3, .Field = "World::ShapeMode", .Control = "RadioGroupAgentViz", .Caption = " Shape ",
          WORLD_INT(ShapeMode)},
        S{.Name = "pen", .Max = 2, .Field = "World::PenMode", .Control = "RadioGroupOutline", .Caption = " Pen ",
          .Get = [](const Setup& s) { return static_cast<int>(s.world.PenMode); },
          .Set = [](Setup& s, int v) { s.world.PenMode = static_cast<std::uint8_t>(v); }},
        S{.Name = "colorMode", .Max = 13, .Field = "World::ColorMode", .Control = "RadioGroupColor",
          .Caption = " Color ", WORLD_INT(ColorMode)},
        S{.Name = "penWidth", .Min = 1, .Max = 4, .Values = kPenWidths, .Field = "World::PenWidth",
          .Control = "RadioGroupPenWidth", .Caption = " Pen Width ", WORLD_INT(PenWidth)},
        // The rest of the visualization.
        S{.Name = "spectrum", .Max = 7, .Field = "World::SpectrumBand", .Control = "RadioGroupSpectrum",
          .Caption = " Color Spectrum ", WORLD_INT(SpectrumBand)},
        S{.Name = "colorRange", .Max = 10000, .Field = "World::ColorRange", .Control = "TrackBarColorRange",
          .Mirror = "EditColorRange", .Label = "Label10", .Caption = "Color Range", WORLD_INT(ColorRange)},
        S{.Name = "agentSize", .Min = 1, .Max = 80, .Field = "World::AgentSize", .Control = "TrackBarSize",
          .Mirror = "EditSize", .Label = "Label11", .Caption = "Size", WORLD_INT(AgentSize)},
        S{.Name = "trails", .Kind = K::Switch, .Max = 1, .Field = "World::TrailsOn", .Control = "RadioGroupTrail",
          .Caption = " Trail ", WORLD_BOOL(TrailsOn)},
        // The bar is designed at 40 although the depth it stands for is 40 - 100.
        S{.Name = "stereoDepth", .Min = -kStereoDepthOffset, .Max = kStereoDepthOffset, .Field = "World::StereoDepth",
          .Control = "TrackBarDepth", .Mirror = "EditDepth", .Label = "Label8", .Caption = "3D Depth",
          .ControlRange = {0, 2 * kStereoDepthOffset}, .DesignedStart = 40, WORLD_INT(StereoDepth),
          .ControlValue = [](int v) { return v + kStereoDepthOffset; }},
        S{.Name = "cyanLevel", .Max = kTopCyan, .Field = "World::CyanEyeColor (green and blue)",
          .Control = "TrackBarCyan", .Mirror = "EditCyan", .Label = "Label13", .Caption = "3D R/C Ratio",
          .Get = [](const Setup& s) { return static_cast<int>((s.world.CyanEyeColor >> 8) & 0xFF); },
          .Set = [](Setup& s, int v) { s.world.CyanEyeColor = static_cast<TColor>(v * 256 + v * 65536); },
          .ControlValue = [](int v) { return kTopCyan - v; }},
        // The bar's maximum follows the world's height once it is known.
        S{.Name = "measureRadius", .Max = 4096, .Field = "World::MeasureRadius", .Control = "TrackBarMeasureRadius",
          .Mirror = "EditMeasureRadius", .Label = "Label7", .Caption = "Measure Radius", .ControlRange = {0, 750},
          WORLD_INT(MeasureRadius)},
        // World time and space.
        S{.Name = "stepDelay", .Max = kSlowest, .Field = "World::StepDelayMs", .Control = "TrackBarSimSpeed",
          .Mirror = "EditDelay", .Label = "Label2", .Caption = "Slow <-> Fast", WORLD_INT(StepDelayMs),
          .ControlValue = [](int v) { return kSlowest - v; }},
        // A file may hold any population the agent table holds; the bar offers fewer.
        S{.Name = "population", .Min = 1, .Max = MaxAgents, .Field = "World::PopulationSize",
          .Control = "TrackBarPopulation", .Mirror = "EditPop", .Label = "Label3", .Caption = "Population",
          .ControlRange = {MinPopulation, MaxPopulation}, WORLD_INT(PopulationSize)},
        S{.Name = "space", .Max = 5, .Field = "World::SpaceMode", .Control = "RadioGroupSpace", .Caption = " Space ",
          WORLD_INT(SpaceMode)},
        S{.Name = "renderInterval", .Min = 1, .Max = 1000, .Values = kRenderIntervals, .Field = "World::RenderInterval",
          .Control = "RadioGroupRenderInterval", .Caption = " Render Interval ", WORLD_INT(RenderInterval)},
        S{.Name = "clearInterval", .Max = 60, .Values = kClearIntervals, .Field = "clear-screen timer",
          .Control = "RadioGroupClearScreenTimer", .Caption = " Clear Interval (seconds) ",
          PANEL_INT(ClearIntervalSeconds)},
        // Agent settings.
        S{.Name = "sightRadius", .Min = 1, .Max = 800, .Field = "World::SightRadius", .Control = "TrackBarRadius",
          .Mirror = "EditRadius", .Label = "Label4", .Caption = "Sight Radius", WORLD_INT(SightRadius)},
        S{.Name = "independence", .Min = 1, .Max = 2000, .Field = "World::Independence",
          .Control = "TrackBarIndependence", .Mirror = "EditStubbornness", .Label = "Label5",
          .Caption = "Independence", WORLD_INT(Independence)},
        S{.Name = "variance", .Max = 200, .Field = "World::Variance", .Control = "TrackBarVariance",
          .Mirror = "EditVariance", .Label = "Label6", .Caption = "Variation", .MirrorText = " 0",
          WORLD_INT(Variance)},
        S{.Name = "obstacles", .Kind = K::Switch, .Max = 1, .Field = "World::ObstaclesOn",
          .Control = "RadioGroupObstacles", .Caption = " Obstacles ", WORLD_BOOL(ObstaclesOn)},
        S{.Name = "agent0FollowsCursor", .Kind = K::Switch, .Max = 1, .Field = "World::Agent0FollowsCursor",
          .Control = "RadioGroupAgent0Follows", .Caption = " Cursor ", WORLD_BOOL(Agent0FollowsCursor),
          .ControlValue = [](int v) { return v != 0 ? 0 : 1; }},
        S{.Name = "selectedColor", .Kind = K::Color, .Max = 0xFFFFFF, .Field = "World::SelectedColor",
          .Control = "ShapeColor", .Get = [](const Setup& s) { return static_cast<int>(s.world.SelectedColor); },
          .Set = [](Setup& s, int v) { s.world.SelectedColor = static_cast<TColor>(v); }},
        S{.Name = "directionReset", .Min = -31400, .Max = 31400, .Field = "direction reset bar",
          .Control = "TrackBarSetDirection", .Mirror = "EditSetDirection", .Label = "Label14",
          .Caption = "Direction: -π to +π", PANEL_INT(DirectionBar)},
        S{.Name = "velocityReset", .Min = 700, .Max = 7000, .Field = "velocity reset bar",
          .Control = "TrackBarSetVelocity", .Mirror = "EditSetVelocity", .Label = "Label15",
          .Caption = "Velocity: 0.7 to 7.0", .MirrorText = "0.7", PANEL_INT(VelocityBar)},
        S{.Name = "launchVelocity", .Min = 1, .Max = 5000, .Field = "World::LaunchVelocityMilli",
          .Control = "TrackBarLaunchVelocity", .Mirror = "EditLaunchVelocity", .Label = "Label22",
          .Caption = "in thousandths", WORLD_INT(LaunchVelocityMilli)},
        // The musicians.
        S{.Name = "music", .Kind = K::Switch, .Max = 1, .Field = "World::MusicOn", .Control = "RadioGroupSound",
          .Caption = " Music ", WORLD_BOOL(MusicOn)},
        S{.Name = "players", .Min = 1, .Max = 2, .Values = kPlayers, .Field = "World::TwoPlayers",
          .Control = "RadioGroupVoices", .Caption = " Players ",
          .Get = [](const Setup& s) { return s.world.TwoPlayers ? 2 : 1; },
          .Set = [](Setup& s, int v) { s.world.TwoPlayers = v == 2; }},
        S{.Name = "keys", .Min = 7, .Max = 47, .Values = kKeys, .Field = "World::KeysMode",
          .Control = "RadioGroupKeyboard", .Caption = " Keys ",
          .Get = [](const Setup& s) { return s.world.KeysMode == 0 ? 7 : 47; },
          .Set = [](Setup& s, int v) { s.world.KeysMode = v == 7 ? 0 : 1; }},
        S{.Name = "notesPerSecond", .Min = 1, .Max = 6, .Field = "sound timer", .Control = "RadioGroupBeatsPerSecond",
          .Caption = " Notes per Second ", PANEL_INT(NotesPerSecond), .ControlValue = [](int v) { return v - 1; }},
        // Player 1's item is designed on "Glock" while a new world plays the music box.
        S{.Name = "instrument1", .Min = 4, .Max = 121, .Values = kInstrumentPrograms, .Field = "World::Instrument1",
          .Control = "RadioGroupInstrument1", .Caption = " Player 1 Instrument ", .DesignedStart = 1,
          WORLD_INT(Instrument1)},
        S{.Name = "instrument2", .Min = 4, .Max = 121, .Values = kInstrumentPrograms, .Field = "World::Instrument2",
          .Control = "RadioGroupInstrument2", .Caption = " Player 2 Instrument ", WORLD_INT(Instrument2)},
        S{.Name = "musician1", .Max = MaxAgents - 1, .Field = "World::Musician1", WORLD_INT(Musician1)},
        S{.Name = "musician2", .Max = MaxAgents - 1, .Field = "World::Musician2", WORLD_INT(Musician2)},
        // Track and probe.
        S{.Name = "track", .Kind = K::Switch, .Max = 1, .Field = "World::TrackOn", .Control = "RadioGroupTrack",
          .Caption = " Track ", WORLD_BOOL(TrackOn)},
        S{.Name = "trackedAgent", .Max = MaxAgents - 1, .Field = "World::TrackedAgent", .Control = "TrackBarTrackAgent",
          .Mirror = "EditAgentToTrack", .ControlRange = {0, MaxPopulation - 1}, WORLD_INT(TrackedAgent)},
        S{.Name = "probedAgent", .Max = MaxAgents - 1, .Field = "World::PickedAgent", WORLD_INT(PickedAgent)},
        // Auto run, last: its timers start once everything else is in place.
        S{.Name = "autoRun", .Max = 2, .Values = kAutoRun, .Field = "auto-run timers", .Control = "RadioGroupAuto",
          .Caption = " Auto Run ", PANEL_INT(AutoRun), .ControlValue = [](int v) { return std::min(v, 1); },
          .Quiet = true},
    };
    // clang-format on
}

#undef WORLD_INT
#undef WORLD_BOOL
#undef PANEL_INT

// What the table does not declare comes from a new world and the declared rows.
auto LoadedSettings() {
    // Every row sets Get, so every default can be read from a fresh set-up; a row without Get
    // would crash here.
    auto table = DeclaredSettings();
    // A new Setup holds a default World and SetupPanel, so each setting's default is whatever
    // their member initializers give.
    const auto fresh = NewSetup();
    for (SetupSetting& s : table) {
        s.Default = s.Get(*fresh);
        // A row with no ControlRange gets the file's own range, e.g. agentSize gets {1, 80}. Track
        // bars with a narrower range declare it themselves.
        if (s.ControlRange.Empty()) s.ControlRange = {s.Min, s.Max};
        // Most controls start where the default shows them: stepDelay's default goes through its
        // inverting ControlValue. stereoDepth and instrument1 name their designed start instead.
        s.ControlStart = s.DesignedStart >= 0 ? s.DesignedStart : ControlValueOf(s, s.Default);
        // Only rows with a mirror edit get a start text: the declared MirrorText when given,
        // otherwise the default's decimal digits.
        if (s.Mirror != nullptr) s.StartText = s.MirrorText != nullptr ? s.MirrorText : std::to_string(s.Default);
    }
    return table;
}

// Built on the first call, with thread-safe initialisation as the language requires for
// function-local statics, and kept until exit. Spans and pointers handed out by the functions
// below therefore stay valid for the program's lifetime.
const auto& Settings() {
    static const auto table = LoadedSettings();
    return table;
}

}  // namespace

std::span<const SetupSetting> SetupSettings() {
    return Settings();
}

// A linear search over a few dozen rows that compares the name with each row's text. It returns
// the first row that matches, or nullptr for an unknown name or an empty one.
const SetupSetting* FindSetupSetting(std::string_view name) {
    for (const SetupSetting& s : Settings()) {
        if (name == s.Name) return &s;
    }
    return nullptr;
}

// For names written in the program's own code. An unknown name is a programming error and throws
// std::logic_error instead of returning null.
const SetupSetting& Setting(std::string_view name) {
    const SetupSetting* s = FindSetupSetting(name);
    if (s == nullptr) throw std::logic_error("no setting named " + std::string(name));
    return *s;
}

// The order of precedence is a row's own mapping first, then the index in Values, then 1/0 for a
// switch, and otherwise the value itself. Because autoRun has a ControlValue, its Values list is
// never searched here.
int ControlValueOf(const SetupSetting& s, int value) {
    if (s.ControlValue != nullptr) return s.ControlValue(value);
    if (!s.Values.empty()) {
        const auto at = std::find(s.Values.begin(), s.Values.end(), value);
        // A value missing from Values shows item 0: renderInterval 100 shows item 2, but a
        // clearInterval of 5 would show item 0.
        return at == s.Values.end() ? 0 : static_cast<int>(at - s.Values.begin());
    }
    if (s.Kind == SettingKind::Switch) return value != 0 ? 1 : 0;
    return value;
}

// The world is copied into a new heap Setup and the panel state is copied beside it.
std::unique_ptr<Setup> SetupOf(const World& w, const SetupPanel& panel, std::string name, std::string description) {
    auto s = NewSetup();
    s->Name = std::move(name);
    s->Description = std::move(description);
    s->Panel = panel;
    s->world = w;
    // The stored copy never claims a live mirror, whatever the running world had.
    s->world.Mirror.Live = false;
    return s;
}

void StoreSetupWorld(World& w, const Setup& s) {
    // When the world is the set-up's own, nothing is copied or reset, Mirror.Live included.
    if (&w == &s.world) return;
    // These belong to the running program: they are saved before the whole-world assignment
    // overwrites them and put back after it.
    const bool stopped = w.Stopped, referenceScan = w.ReferenceScan;
    w = s.world;
    w.Stopped = stopped;
    w.ReferenceScan = referenceScan;
    w.Mirror.Live = false;
}

}  // namespace swarm
