#pragma once

// A set-up: the whole world (every setting the panel shows, the obstacles, the
// musicians, every agent's full record, the random source and the counters) in
// one UTF-8 JSON text, written so that it reads back bit for bit. Every
// setting is declared once, in SetupSettings(); the writer, the reader's checks
// and the panel all walk that table.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/world.h"

namespace swarm {

inline constexpr const char* SetupFormatName = "swarmlab-setup";
/// The newest set-up version this program reads and the one it writes.
///   1: the settings of SetupSettings(), the world's state, obstacles, agents.
/// A setting missing from a file takes the table's default: the file was
/// written before that setting existed, so a new setting needs no new version.
/// The population alone takes no more than the agent records the file holds.
/// The world's running state (its counters, the random state, bodies,
/// repulsors, obstacles and agents) is always required: reading back exactly
/// depends on it. A file of a newer version is refused.
inline constexpr int SetupVersion = 1;
/// Files larger than this are neither set-ups nor population files. The
/// fullest set-up (all 1000 agent records, each field at its longest text)
/// takes 1.0 MB as written here and 2.1 MB indented by a pretty-printer (one
/// value a line); a population file of 1000 agents well under 1 MB. 5 MiB
/// leaves twice the largest of these.
inline constexpr long long LargestWorldFile = 5LL * 1024 * 1024;
/// A text holds at most this many JSON values (numbers, texts, lists, objects
/// alike) to be a set-up: a full one has about 64,000. Checked before the text
/// is parsed, so the parse of any text under the size limit stays small.
inline constexpr long long LargestSetupValueCount = 160000;
/// The longest name and description, in characters; neither may hold a control character.
inline constexpr int LongestSetupName = 100;
inline constexpr int LongestSetupDescription = 600;

/// What the panel shows that the world itself does not keep.
struct SetupPanel {
    int ClearIntervalSeconds = 0;  ///< " Clear Interval (seconds) ": 0 (off), 3, 10 or 60
    int AutoRun = 0;               ///< 0 off, 1 the panel's timers, 2 the orbital timer
    int NotesPerSecond = 6;        ///< 1..6
    int DirectionBar = 0;          ///< the direction reset's bar, -31400..31400
    int VelocityBar = 700;         ///< the velocity reset's bar, 700..7000
    friend bool operator==(const SetupPanel&, const SetupPanel&) = default;
};

struct Setup {
    std::string Name;         ///< shown in the window's title
    std::string Description;  ///< one line, shown as the example's status tip
    SetupPanel Panel;
    World world;
};

/// A set-up's state is on the heap: the world is large.
inline std::unique_ptr<Setup> NewSetup() {
    return std::make_unique<Setup>();
}

enum class SettingKind {
    Whole,   ///< a JSON number without fraction
    Switch,  ///< true or false (the value 1 or 0)
    Color,   ///< "#rrggbb"
};

/// A range of whole values, both ends included; empty when Max < Min.
struct SettingRange {
    int Min = 0, Max = -1;
    bool Empty() const { return Max < Min; }
};

/// One setting: its name in the file, where it lives, its range, and the panel
/// control that shows it as designed. The default is not declared here: it is
/// what a new `World` (or `SetupPanel`) holds, read once when the table loads.
struct SetupSetting {
    const char* Name;
    SettingKind Kind = SettingKind::Whole;
    int Min = 0, Max = 0;           ///< the values the file may hold (Whole)
    std::span<const int> Values{};  ///< when not empty, the only values allowed; the control's item is the index
    const char* Field = nullptr;    ///< the World member (or panel state) it is, for readers of the code and tests
    const char* Control = nullptr;  ///< the panel control that shows it (object name), or nullptr
    const char* Mirror = nullptr;   ///< the edit that mirrors that control, or nullptr
    const char* Label = nullptr;    ///< the label beside a track bar (object name), or nullptr
    const char* Caption = nullptr;  ///< that label's text, or the radio group's title
    /// A track bar's own range where it is not the file's (when loaded: always set for a track bar).
    SettingRange ControlRange{};
    /// The position or item the control is designed to show at first, where
    /// that is not what the default shows; -1: what the default shows.
    int DesignedStart = -1;
    /// The mirror's designed first text, where it is not the default's digits.
    const char* MirrorText = nullptr;
    int (*Get)(const Setup&) = nullptr;
    void (*Set)(Setup&, int) = nullptr;
    /// The position or item index the control shows for a value; null: the
    /// value itself, or its index in Values, or 1/0 for a switch.
    int (*ControlValue)(int value) = nullptr;
    /// The control is set without running its handler, which would start
    /// what opening a set-up must not (a run); the panel does its part itself.
    bool Quiet = false;
    /// Filled when the table loads: the value a new world has, the control's
    /// first position or item, and the mirror's first text.
    int Default = 0;
    int ControlStart = 0;
    std::string StartText{};
};

/// Every setting, in the order they are written and applied to the panel:
/// the rule first (its presets move other controls), then the shape and the
/// colour mode before the pen and the pen width they preset.
std::span<const SetupSetting> SetupSettings();

/// The setting of the given name, or nullptr.
const SetupSetting* FindSetupSetting(std::string_view name);

/// The setting of the given name; the name must be in the table.
const SetupSetting& Setting(std::string_view name);

/// The position or item the setting's control shows for `value`.
int ControlValueOf(const SetupSetting& s, int value);

/// The set-up of the world as it stands, with the panel's own state.
std::unique_ptr<Setup> SetupOf(const World& w, const SetupPanel& panel, std::string name, std::string description);

/// Copies the set-up's world into `w`, keeping what belongs to the running
/// program rather than to the world (Stopped, the reference scan switch, the
/// panel drag and the scan mirror).
void StoreSetupWorld(World& w, const Setup& s);

/// The whole set-up text, UTF-8, lines ended by "\n".
std::string FormatSetup(const Setup& s);

/// Why a set-up was refused, naming the field: `agents[57].x: "abc" is not a number`.
struct SetupError {
    std::string Message;
};

/// Reads and checks the whole text. On success fills `out` (whose previous
/// content is replaced) and returns true; on failure says why in `error`, and
/// `out` must not be used. Unknown fields are ignored.
bool ReadSetup(std::string_view text, Setup& out, SetupError& error);

/// A name made fit for a set-up from any text (a file's name): control
/// characters become spaces, and it is cut to LongestSetupName characters.
std::string FitSetupName(std::string_view text);

/// True when the text is meant as a set-up (its first character, after a byte
/// order mark and white space, opens a JSON object), not as a population file.
bool LooksLikeSetup(std::string_view text);

/// The exact text of a real: the shortest decimal that reads back to the same
/// bits ("450.25", "-0", "1e-4000"), "inf", "-inf" or "nan".
std::string FormatExact(Real v);
std::string FormatExact(double v);
std::string FormatExact(float v);

/// Reads a real written by FormatExact, or a decimal or hexadecimal ("0x1.8p+3")
/// floating text; false when the text is none of these.
bool ParseExact(std::string_view text, Real& out);
bool ParseExact(std::string_view text, double& out);
bool ParseExact(std::string_view text, float& out);

}  // namespace swarm
