#pragma once

// The whole state of one simulated world, in three parts: the user's settings
// with their built-in defaults; the running state (the agent table, the
// counters, the steering registers, the orbit bodies, the obstacle rectangles
// and the random source); and the working copies of the neighbour scans. The
// application owns exactly one World; tests make as many as they like.
// Nothing here is allocated per agent or per step.

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/modes.h"

namespace swarm {

/// Extended (80-bit on x86-64) real used for positions, velocities and forces.
using Real = long double;

/// A colour laid out 0x00BBGGRR: red in the low byte, blue in the third.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clYellow = 0x0000FFFF;

/// A pixel position on the back buffer.
struct Point {
    std::int32_t x = 0;  ///< px, right
    std::int32_t y = 0;  ///< px, down
    friend bool operator==(const Point&, const Point&) = default;
};

/// One simulated individual. Field order is part of the record's definition.
struct Agent {
    Real PrevX = 0, PrevY = 0;            ///< position at the end of the previous move, px
    Real X = 0, Y = 0;                    ///< position, px; x right, y down
    Real Z = 0;                           ///< depth, 0..WorldHeight
    Real DX = 0, DY = 0, DZ = 0;          ///< velocity, px per step
    Real Spacing = 0, PrevSpacing = 0;    ///< rule 7: gap to the next agent, px
    Point Triangle[3]{};                  ///< triangle last drawn (shapes 0, 1; anaglyph red eye)
    Point CyanTriangle[3]{};              ///< anaglyph right-eye triangle last drawn
    Point Square[4]{};                    ///< square last drawn (shape 2)
    TColor Color = 0;                     ///< the agent's own colour
    bool NotDrawn = false;                ///< DrawAgent skips the agent while set
    float DrawScale = 0;                  ///< AgentSize / planar speed, from the last fixed triangle
    std::int32_t Tag = 0;                 ///< index at seeding
    std::int32_t SeekTarget = 0;          ///< agent sought in rules 6, 7 and 10
    std::int32_t NN = 0;                  ///< shown by the probe; never written
    std::int32_t NNR = 0;                 ///< rule 10: index of the next agent
    double Headway = 0, PrevHeadway = 0;  ///< rule 10: gap to agent NNR, px
    /// Seeded to 0, Random(2), 0, 0 and 1; no rule reads them, the probe shows them.
    std::int32_t Age = 0, Sex = 0, Hunger = 0, Wealth = 0, Alive = 0;
};

/// Records in the agent table, active or not.
inline constexpr int MaxAgents = 1000;

/// Population sizes the panel offers; the world accepts 1..MaxAgents.
inline constexpr int MinPopulation = 3;
inline constexpr int MaxPopulation = 700;

/// Double copies of the active agents' positions, and exact copies of their
/// velocities, for the fast neighbour scans. StepWorld fills it at its start
/// and keeps it current as each agent finishes its turn; outside a step it is
/// not live and the scans read the table.
struct PositionMirror {
    bool Live = false;                            ///< filled by this step; the scans read it instead of the table
    int Count = 0;                                ///< agents mirrored: the active ones
    double Magnitude = 0;                         ///< upper bound of every mirrored |X|, |Y|, |Z|
    std::array<double, MaxAgents> X{}, Y{}, Z{};  ///< positions rounded to double, px
    std::array<Real, MaxAgents> DX{}, DY{};       ///< exact velocities, for the sight sums
    std::array<double, MaxAgents> Scratch{};      ///< per-query working space

    // For the nearest-neighbour rules: a uniform grid over the world and one
    // cell round it, as intrusive lists; agents off the grid share the extra
    // list Head[MaxCells].
    static constexpr int MaxCells = 4096;
    static constexpr int OffGrid = MaxCells;
    double CellSize = 0;                                       ///< side of a cell, px
    double OriginX = 0, OriginY = 0;                           ///< top left corner of cell 0, px
    int Columns = 0, Rows = 0;                                 ///< cells across and down
    std::array<std::int32_t, MaxCells + 1> Head{};             ///< first agent of each cell's list, -1 for none
    std::array<std::int32_t, MaxAgents> Next{}, Prev{};        ///< neighbours in the agent's cell list, -1 at the ends
    std::array<std::int32_t, MaxAgents> CellOf{};              ///< the cell whose list holds the agent
    std::array<std::int32_t, MaxAgents> Found{};               ///< agents a query examined
    std::array<std::uint64_t, (MaxAgents + 63) / 64> Marks{};  ///< candidates, by index
    /// Candidates of one sight query, and those of them surely in sight; empty between queries.
    std::array<std::uint64_t, (MaxAgents + 63) / 64> Candidates{}, Sure{};
    bool RingGridLive = false;  ///< the lists above are built for this step

    // For rule 2's sight sums: a grid of narrow, tall buckets laid out row by
    // row in one array, so the buckets of one row that a sight square covers
    // are a single run of slots. Filled at the start of the step; an agent
    // that moves keeps its slot while it stays within Slack of its bucket,
    // otherwise it leaves the slot (its coordinates there become infinite)
    // and joins the strays, which every query examines, as are the agents
    // off the grid.
    static constexpr int MaxBuckets = 8192;
    bool BucketsLive = false;                     ///< the buckets are filled for this step
    double BucketWidth = 0, BucketHeight = 0;     ///< px
    double BucketOriginX = 0, BucketOriginY = 0;  ///< top left corner of bucket 0, px
    double Slack = 0;                             ///< how far an agent may stray from its bucket and keep its slot, px
    int BucketColumns = 0, BucketRows = 0;        ///< buckets across and down
    std::array<std::int32_t, MaxBuckets + 1> BucketStart{};               ///< first slot of each bucket
    std::array<double, MaxAgents> SlotX{}, SlotY{}, SlotZ{};              ///< the position of each slot's agent, px
    std::array<std::int32_t, MaxAgents> SlotAgent{};                      ///< the agent in each slot
    std::array<std::int32_t, MaxAgents> SlotOf{};                         ///< the agent's slot; -1 for a stray
    std::array<std::int32_t, MaxAgents> BucketColumnOf{}, BucketRowOf{};  ///< the bucket of the agent's slot
    std::array<std::int32_t, MaxAgents> Strays{};                         ///< agents without a slot
    int StrayCount = 0;                                                   ///< how many of Strays are in use
    std::array<std::int32_t, MaxAgents + 1> Hits{};                       ///< candidates of one sight query
    std::array<std::int32_t, MaxAgents + 1> Ordered{};                    ///< the same, in index order
};

/// One of the three obstacle rectangles, in world coordinates.
struct ObstacleRect {
    bool Visible = false;                          ///< hidden obstacles turn no agent back
    int Left = 0, Top = 0, Width = 0, Height = 0;  ///< px
};

/// What the user chooses, each at its built-in default: the panel's controls,
/// the pointer's cursor point and musicians, and the world's size and centre.
/// Functions that only read settings take a `const WorldSettings&`.
struct WorldSettings {
    int PopulationSize = 300;               ///< active agents, indices 0..PopulationSize - 1; the panel offers 3..700
    int Rule = 2;                           ///< rule of the step, 0..22 (RuleKind; RuleOf)
    int SightRadius = 200;                  ///< half-width of the sight box, px; 1..800
    int Independence = 300;                 ///< weight of an agent's own velocity in the steering blend; 1..2000
    Real Gravitation = 0;                   ///< force factor of rules 16 to 22, px^3 per step^2
    int Variance = 0;                       ///< spread of the steering jitter, thousandths of a radian; 0..200
    int SpaceMode = 1;                      ///< behaviour at the world's edges, 0..5 (SpaceKind; SpaceOf)
    int WorldWidth = 900;                   ///< px; the monitor's width once the main window opens
    int WorldHeight = 900;                  ///< px; also the depth range of Z
    Real SunX = 0, SunY = 0;                ///< world centre, px: WorldWidth / 2, WorldHeight / 2 in whole pixels
    int CursorX = 0, CursorY = 0;           ///< cursor point of the cursor rules, px
    bool CursorFixed = false;               ///< the cursor point stays where it was clicked
    bool Agent0FollowsCursor = false;       ///< agent 0 seeks the cursor point in rules 6, 7 and 10
    bool ObstaclesOn = false;               ///< the step turns agents back at the obstacle rectangles
    bool TrailsOn = false;                  ///< agents are not painted over before they move
    int StepDelayMs = 0;                    ///< pause after each step, ms; 0..50
    int RenderInterval = 1;                 ///< the picture is shown every N-th step: 1, 10, 100 or 1000
    int LaunchVelocityMilli = 1500;         ///< launch speed, thousandths of a px per step; 1..5000
    Real LaunchVelocity = 1.5L;             ///< LaunchVelocityMilli / 1000, px per step
    int ColorMode = 1;                      ///< how agents are coloured, 0..13 (ColorKind; ColorModeOf)
    bool Stereo3D = false;                  ///< set exactly while ColorMode is the anaglyph: depth moves and counts
    int ShapeMode = 0;                      ///< figure of an agent, 0..3 (ShapeKind; ShapeOf)
    int AgentSize = 10;                     ///< size of the figures, px; 1..80
    int ColorRange = 500;                   ///< value range of the speed and time colour modes; 0..10000
    int SpectrumBand = 0;                   ///< part of the spectrum the colour modes use, 0 full, 1..7 one segment
    std::uint8_t PenMode = 0;               ///< outline colour: 0 black, 1 the fill, 2 the previous agent's fill
    int StereoDepth = 40;                   ///< depth divisor of the anaglyph; -100..100 except -1, 0 and 1
    TColor CyanEyeColor = 0xD3D300;         ///< outline colour of the anaglyph's right-eye triangle
    TColor SelectedColor = clWhite;         ///< colour the colour commands give agents
    bool TrackOn = false;                   ///< only the tracked agent stays drawn
    int TrackedAgent = 0;                   ///< Tag of the tracked agent
    bool MusicOn = false;                   ///< the musicians play
    bool TwoPlayers = true;                 ///< two players instead of one
    int KeysMode = 1;                       ///< 0: seven keys, 1: 47 keys
    int Musician1 = 0, Musician2 = 15;      ///< Tags of the agents that play
    int PickedAgent = 0;                    ///< agent found by the last alt-left-click or shift-wheel-click
    int Instrument1 = 10, Instrument2 = 4;  ///< MIDI program numbers of the two players
    int PenWidth = 1;                       ///< outline and line width, px; 1..4, from the pen-width radio group
    int MeasureRadius = 0;                  ///< distance of the two measure lines from the middle, px; 0 draws none
};

/// What the world's running produces: the agents, the counters, the steering
/// registers, the bodies and obstacles, and the random source.
struct WorldState {
    std::array<Agent, MaxAgents> Agents{};  ///< the agent table; indices 0..PopulationSize - 1 are active

    int PreviousPopulation = 100;    ///< PopulationSize before its last change
    bool Stopped = true;             ///< the run loop ends when it is set
    TColor CurrentColor = clWhite;   ///< fill colour of the agent being drawn; kept between drawings
    TColor PreviousColor = clWhite;  ///< fill colour of the agent drawn before it
    /// Ctrl-left clicks since the last population reset, 0..3: the next one
    /// places obstacle 1, 2 or 3, or hides all three.
    int ObstacleClickCount = 0;
    int DirectionResetCount = 0;  ///< direction resets so far
    int VelocityResetCount = 0;   ///< velocity resets so far

    std::int32_t IterationCount = 0;  ///< steps: 1 per step, 2 per step of a run; wraps round
    std::int32_t EvolvedCount = 0;    ///< agents re-seeded by the Evolve space modes
    std::int32_t ColorClock = 0;      ///< clock of the time colour modes; 1 per step
    std::int32_t CurrentAgent = 0;    ///< index of the agent taking its turn

    // Steering registers, kept from one agent's turn to the next.
    double SteerSumX = 0, SteerSumY = 0;  ///< sum of velocities in sight, or offset to or from a point, px
    std::int32_t NeighbourCount = 0;      ///< agents in sight; 1 for the seek and flee rules
    double BlendX = 0, BlendY = 0;        ///< own velocity blended with the steering sum
    std::int32_t NearestIndex = 0;        ///< agent found by the last nearest-neighbour search
    double NearestDistance = 0;           ///< its distance, px
    std::int32_t MaxNeighbourCount = 0;   ///< largest NeighbourCount so far in this step

    // Orbit bodies (only X and Y are used) and the repulsors of rule 17.
    Agent OneSun{};                    ///< the sun of rule 18
    Agent TwinSunA{};                  ///< the first sun of rule 19
    Agent TwinSunB{};                  ///< the second sun of rule 19
    Agent SystemSun{};                 ///< the sun of rules 20 and 21
    Agent MarsBody{};                  ///< reference positions of the planets; no rule reads them
    Agent JupiterBody{};               ///< see MarsBody
    std::array<Point, 4> Repulsors{};  ///< the four corner repulsors, px

    /// Shape1, Shape2, Shape3: hidden, with their designed sizes, px.
    std::array<ObstacleRect, 3> Obstacles{{
        {false, 0, 0, 188, 170},
        {false, 0, 0, 60, 329},
        {false, 0, 0, 321, 73},
    }};

    /// State of the one random source (see random.h).
    std::uint64_t RandomState = 0;
};

/// One world: the settings, the running state and the neighbour scans'
/// working copies, which the step rebuilds from the state.
struct World : WorldSettings, WorldState {
    /// Neighbour scans walk the whole table instead of using the mirror; both
    /// give the same agents and sums to the bit.
    bool ReferenceScan = false;
    PositionMirror Mirror{};  ///< live only during a step
};

/// The numbered settings under their names (core/modes.h).
inline RuleKind RuleOf(const WorldSettings& s) {
    return static_cast<RuleKind>(s.Rule);
}
inline SpaceKind SpaceOf(const WorldSettings& s) {
    return static_cast<SpaceKind>(s.SpaceMode);
}
inline ColorKind ColorModeOf(const WorldSettings& s) {
    return static_cast<ColorKind>(s.ColorMode);
}
inline ShapeKind ShapeOf(const WorldSettings& s) {
    return static_cast<ShapeKind>(s.ShapeMode);
}

/// (i + PopulationSize) remainder PopulationSize, truncating division.
int WrapIndex(const WorldSettings& w, int i);

/// Planar speed; squares of the double-rounded components, extended sum and root.
Real AgentSpeed(const Agent& a);

/// static_cast<double>(v) for a value in memory, worked out from its bits
/// (nearest, ties to even) rather than by the FPU's store and reload. False,
/// with `out` untouched, where the bits take more than that: results that are
/// subnormal or beyond double's range, infinities, NaN and odd encodings.
inline bool StoredToDouble(const Real& v, double& out) {
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (std::numeric_limits<Real>::digits == 64) {
        std::uint64_t mantissa;
        std::uint16_t signExponent;
        std::memcpy(&mantissa, &v, 8);
        std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
        const std::uint64_t sign = static_cast<std::uint64_t>(signExponent & 0x8000) << 48;
        const int exponent = (signExponent & 0x7FFF) - 16383 + 1023;  // the double's biased exponent
        if (static_cast<unsigned>(exponent - 1) >= 2046 || (mantissa >> 63) == 0) {
            if ((signExponent & 0x7FFF) != 0 || mantissa != 0) return false;
            std::memcpy(&out, &sign, sizeof out);  // a zero keeps its sign
            return true;
        }
        // The top 53 bits; the 11 below round up past a half, and at a half
        // to even (adding 0x3FF and the last kept bit carries out exactly
        // then). The kept leading one adds one to the exponent, hence the
        // exponent less one; a carry out of the fraction steps the exponent,
        // as the rounding does (to infinity at the top).
        const std::uint64_t kept = mantissa >> 11;
        const std::uint64_t up = ((mantissa & 0x7FF) + 0x3FF + (kept & 1)) >> 11;
        const std::uint64_t bits = sign + (static_cast<std::uint64_t>(exponent - 1) << 52) + kept + up;
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }
#endif
    out = static_cast<double>(v);
    return true;
}

/// True when v lies within a few units in its last place of a point halfway
/// between two floats (or on one), where a value a few units away could round
/// to the other float: a double worked out by another route than an exact
/// chain, and within a few units of it, rounds to the same float elsewhere.
/// The float's bits end 29 bits above the double's.
inline bool NearFloatTie(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 28, kMargin = 16;
    return (bits & kBelowFloat) - (kHalf - kMargin) <= 2 * kMargin;
}

/// Planar heading atan2(DY, DX) of the double-rounded components; 0 when still.
Real AgentHeading(const Agent& a);

/// Keeps the heading, sets the planar speed to s (negative s reverses).
void SetAgentSpeed(Agent& a, Real s);

/// Keeps the planar speed, sets the heading to theta radians.
void SetAgentHeading(Agent& a, Real theta);

/// Places the centre, the cursor point, the repulsors and the orbit bodies
/// for a world of the given size, as the main window does when it opens.
void PlaceWorldGeometry(World& w, int width, int height);

/// Counters wrap round like 32-bit machine integers instead of overflowing.
inline std::int32_t WrapIncrement(std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
}

/// Keeps a population size that arrives from outside the panel within
/// 1..MaxAgents, so the agent loops never leave the table.
int ClampPopulation(int n);

/// How many table entries the agent loops visit: PopulationSize kept within
/// 0..MaxAgents, so a bad size never runs a loop off the table.
inline int ActiveCount(const WorldSettings& w) {
    return w.PopulationSize < 0 ? 0 : (w.PopulationSize > MaxAgents ? MaxAgents : w.PopulationSize);
}

}  // namespace swarm
