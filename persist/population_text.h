#pragma once

// The population file as text: the writer, and a reader that checks every
// value it will use before the world sees any of them. Numbers are always in
// the classic "C" form ("1.5", never "1,5"), whatever the user's locale.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/world.h"

namespace swarm {

/// The values of one agent line.
struct StoredAgent {
    Real X = 0, Y = 0, DX = 0, DY = 0;
};

/// Everything a population file gives the world, read and checked.
struct PopulationText {
    int PopulationSize = 0;  ///< as in the file, 1..MaxAgents
    int Rule = 0;            ///< 0..22
    std::int32_t IterationCount = 0;
    std::int32_t EvolvedCount = 0;
    bool HasBodies = false;        ///< rule 19: the planetary system's bodies follow the counters
    std::array<Real, 6> Bodies{};  ///< x, y of SystemSun, MarsBody, JupiterBody
    int AgentsHeld = 0;            ///< agents the world holds while the agent lines are read
    /// The last values an agent line gave each agent; agents never named keep theirs.
    std::array<StoredAgent, MaxAgents> Agents{};
    std::array<bool, MaxAgents> Filled{};
};

/// Why a file was refused: the line it happened on (from 1; 0 when the fault
/// is the whole file, such as its encoding) and what was wrong.
struct PopulationTextError {
    int Line = 0;
    std::string What;
    /// "line 7: "abc" is not a number (agent 2's X)"
    std::string Message() const;
};

/// `%g` with 6 significant digits in the "C" form: 450, 123.457, 1.2345e-05.
std::string FormatReal(Real value);

/// The whole file for the world as it stands, lines ended by "\n".
std::string FormatPopulation(const World& w);

/// How many agents the world will hold once the file's population size is
/// applied (the panel's population bar may change it); given the size in the file.
using AgentsHeldBy = std::function<int(int sizeInFile)>;

/// Reads and checks the text. On success fills `out` and returns true; on
/// failure says why in `error`, and `out` must not be used. White space of any
/// kind (spaces, tabs, CR, LF) separates the values; text after the last value
/// read is ignored. A UTF-8 byte order mark is skipped; UTF-16 and UTF-32
/// text is refused as such.
bool ReadPopulation(std::string_view text, const AgentsHeldBy& agentsHeld, PopulationText& out,
                    PopulationTextError& error);

/// Population size, rule, counters and, for rule 19, the bodies.
void StorePopulationHeader(World& w, const PopulationText& file);

/// X, Y, DX and DY of every agent an agent line named; nothing else of an agent.
void StoreAgentLines(World& w, const PopulationText& file);

}  // namespace swarm
