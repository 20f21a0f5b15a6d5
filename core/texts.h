/*
 * Item texts for the panel's selectors, kept as compile-time tables of string views whose sizes
 * are tied to the counts in core/modes.h. A setting's value indexes its table directly.
 */
#pragma once

// The item texts of the rule, space and colour selectors, character for
// character as the panel shows them. The item index is the setting's value.

#include <array>
#include <string_view>

#include "core/modes.h"

namespace swarm {

// Each text leads with its own index, so an entry's number and its position in the table must
// agree. Item 7 has no rule.
inline constexpr std::array<std::string_view, RuleCount> RuleTexts{
    "0 Ignore everyone",
    "1 Copy nearest neighbor",
    "2 Average agents in sight",
    "3 Seek cursor (left-click fix/free)",
    "4 Flee cursor (left-click fix/free)",
    "5 Copy nearest neighbor's color",
    "6 Seek assigned individual",
    "7 ... empty ...",
    "8 Seek nearest neighbor",
    "9 Flee nearest neighbor",
    "10 Traffic Density Waves",
    "11 Quen's Seek Four Points",
    "12 Seek if dist>radius, else flee",
    "13 Quen's Seek Lissajous figure",
    "14 Seek slower, flee faster",
    "15 Seek radius from cursor",
    "16 Orbit cursor",
    "17 Orbit 5 repulsors",
    "18 Orbit 1 Sun",
    "19 Orbit 2 Suns",
    "20 Orbit Sun Mars Jupiter 1",
    "21 Orbit Sun Mars Jupiter 2",
    "22 Fall to Earth",
};

// Indexed by SpaceMode. Items 3 to 5 are the Evolve modes the examples pick by index.
inline constexpr std::array<std::string_view, SpaceKindCount> SpaceModeTexts{
    "Bounded", "Toroidal", "Infinite", "Evolve Ran", "Evolve CW", "Evolve LV",
};

// Indexed by ColorMode. Item 11 is the anaglyph, which is the only value with Stereo3D set.
inline constexpr std::array<std::string_view, ColorKindCount> ColorModeTexts{
    "0 Assigned by User",   "1 Speed:Colors",       "2 Speed: Grays",      "3 Time: Colors Sync",
    "4 Time: Grays Sync",   "5 Time: Colors Async", "6 Time: Grays Async", "7 Direction: Colors",
    "8 Direction: Grays",   "9 Neighbors: Colors",  "10 Neighbors: Grays", "11 3D Stereo Anaglyph",
    "12 Agent Tag: Colors", "13 Agent Tag: Grays",
};

// Indexed by ShapeMode. The double space in item 2 is part of the text.
inline constexpr std::array<std::string_view, ShapeKindCount> ShapeTexts{
    "Fxd Triangle",
    "Var Triangle",
    "Fxd  Square",
    "Thin Line",
};

// SpectrumBand 0 uses the full spectrum; items 1 to 7 each name one segment.
inline constexpr std::array<std::string_view, 8> SpectrumBandTexts{
    "Full", "K-B", "B-C", "C-G", "G-Y", "Y-R", "R-M", "M-W",
};

// Indexed by PenMode: black, the agent's fill, or the previous agent's fill.
inline constexpr std::array<std::string_view, 3> PenModeTexts{"Black", "Brush", "..."};

}  // namespace swarm
