#pragma once

// The whole state of one simulated world: the agent table, every setting with
// its built-in default, the counters, the steering registers, the orbit bodies
// and the obstacle rectangles. The application owns exactly one World; tests
// make as many as they like. Nothing here is allocated per agent or per step.

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace swarm {

/// Extended (80-bit on x86-64) real used for positions, velocities and forces.
using Real = long double;

/// A colour laid out 0x00BBGGRR: red in the low byte, blue in the third.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clYellow = 0x0000FFFF;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// One simulated individual. Field order is part of the record's definition.
struct Agent {
    Real PrevX = 0, PrevY = 0;  ///< position at the end of the previous move, px
    Real X = 0, Y = 0;          ///< position, px; x right, y down
    Real Z = 0;                 ///< depth, 0..WorldHeight
    Real DX = 0, DY = 0, DZ = 0;  ///< velocity, px per step
    Real Spacing = 0, PrevSpacing = 0;  ///< rule 7: gap to the next agent, px
    Point Triangle[3]{};      ///< triangle last drawn (shapes 0, 1; anaglyph red eye)
    Point CyanTriangle[3]{};  ///< anaglyph right-eye triangle last drawn
    Point Square[4]{};        ///< square last drawn (shape 2)
    TColor Color = 0;         ///< the agent's own colour
    bool NotDrawn = false;    ///< DrawAgent skips the agent while set
    float DrawScale = 0;      ///< AgentSize / planar speed, from the last fixed triangle
    std::int32_t Tag = 0;         ///< index at seeding
    std::int32_t SeekTarget = 0;  ///< agent sought in rules 6, 7 and 10
    std::int32_t NN = 0;          ///< shown by the probe; never written
    std::int32_t NNR = 0;         ///< rule 10: index of the next agent
    double Headway = 0, PrevHeadway = 0;  ///< rule 10: gap to agent NNR, px
    std::int32_t Age = 0, Sex = 0, Hunger = 0, Wealth = 0, Alive = 0;
};

inline constexpr int MaxAgents = 1000;

/// Population sizes the panel offers; the world accepts 1..MaxAgents.
inline constexpr int MinPopulation = 3;
inline constexpr int MaxPopulation = 700;

/// Double copies of the active agents' positions, and exact copies of their
/// velocities, for the fast neighbour scans. StepWorld fills it at its start
/// and keeps it current as each agent finishes its turn; outside a step it is
/// not live and the scans read the table.
struct PositionMirror {
    bool Live = false;
    int Count = 0;
    double Magnitude = 0;  ///< upper bound of every mirrored |X|, |Y|, |Z|
    std::array<double, MaxAgents> X{}, Y{}, Z{};
    std::array<Real, MaxAgents> DX{}, DY{};  ///< exact velocities, for the sight sums
    std::array<double, MaxAgents> Scratch{};  ///< per-query working space

    // For the nearest-neighbour rules: a uniform grid over the world and one
    // cell round it, as intrusive lists; agents off the grid share the extra
    // list Head[MaxCells].
    static constexpr int MaxCells = 4096;
    static constexpr int OffGrid = MaxCells;
    double CellSize = 0, OriginX = 0, OriginY = 0;
    int Columns = 0, Rows = 0;
    std::array<std::int32_t, MaxCells + 1> Head{};
    std::array<std::int32_t, MaxAgents> Next{}, Prev{}, CellOf{};
    std::array<std::int32_t, MaxAgents> Found{};  ///< agents a query examined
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
    bool BucketsLive = false;
    double BucketWidth = 0, BucketHeight = 0, BucketOriginX = 0, BucketOriginY = 0, Slack = 0;
    int BucketColumns = 0, BucketRows = 0;
    std::array<std::int32_t, MaxBuckets + 1> BucketStart{};  ///< first slot of each bucket
    std::array<double, MaxAgents> SlotX{}, SlotY{}, SlotZ{};
    std::array<std::int32_t, MaxAgents> SlotAgent{};
    std::array<std::int32_t, MaxAgents> SlotOf{};     ///< -1 for a stray
    std::array<std::int32_t, MaxAgents> BucketColumnOf{}, BucketRowOf{};  ///< the bucket of the agent's slot
    std::array<std::int32_t, MaxAgents> Strays{};
    int StrayCount = 0;
    std::array<std::int32_t, MaxAgents + 1> Hits{};  ///< candidates of one sight query
    std::array<std::int32_t, MaxAgents + 1> Ordered{};  ///< the same, in index order
};

/// One of the three obstacle rectangles, in world coordinates.
struct ObstacleRect {
    bool Visible = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

struct World {
    std::array<Agent, MaxAgents> Agents{};

    // Settings, each at its built-in default.
    int PopulationSize = 300;
    int PreviousPopulation = 100;
    int Rule = 2;
    int SightRadius = 200;
    int Independence = 300;
    Real Gravitation = 0;
    int Variance = 0;  ///< jitter spread, thousandths of a radian
    int SpaceMode = 1;
    int WorldWidth = 900, WorldHeight = 900;
    Real SunX = 0, SunY = 0;
    int CursorX = 0, CursorY = 0;
    bool CursorFixed = false;
    bool Agent0FollowsCursor = false;
    bool ObstaclesOn = false;
    bool TrailsOn = false;
    int StepDelayMs = 0;
    int RenderInterval = 1;
    bool Stopped = true;
    int LaunchVelocityMilli = 1500;
    Real LaunchVelocity = 1.5L;
    int ColorMode = 1;
    bool Stereo3D = false;
    int ShapeMode = 0;
    int AgentSize = 10;
    int ColorRange = 500;
    int SpectrumBand = 0;
    std::uint8_t PenMode = 0;
    int StereoDepth = 40;
    TColor CyanEyeColor = 0xD3D300;
    TColor SelectedColor = clWhite;
    TColor CurrentColor = clWhite;
    TColor PreviousColor = clWhite;
    bool TrackOn = false;
    int TrackedAgent = 0;
    bool MusicOn = false;
    bool TwoPlayers = true;
    int KeysMode = 1;
    int Musician1 = 0, Musician2 = 15;
    int PickedAgent = 0;  ///< agent found by the last alt-left-click or shift-wheel-click
    int Instrument1 = 10, Instrument2 = 4;
    bool PanelDragging = false;
    int ObstacleClickCount = 0;
    int DirectionResetCount = 0;
    int VelocityResetCount = 0;

    // Control values the step reads; the panel keeps them in line with its
    // pen-width radio group and measure-radius track bar.
    int PenWidth = 1;
    int MeasureRadius = 0;

    // Counters.
    std::int32_t IterationCount = 0;
    std::int32_t EvolvedCount = 0;
    std::int32_t ColorClock = 0;
    std::int32_t CurrentAgent = 0;

    // Steering registers, kept from one agent's turn to the next.
    double SteerSumX = 0, SteerSumY = 0;
    std::int32_t NeighbourCount = 0;
    double BlendX = 0, BlendY = 0;
    std::int32_t NearestIndex = 0;
    double NearestDistance = 0;
    std::int32_t MaxNeighbourCount = 0;

    // Orbit bodies (only X and Y are used) and the repulsors of rule 17.
    Agent OneSun{}, TwinSunA{}, TwinSunB{}, SystemSun{}, MarsBody{}, JupiterBody{};
    std::array<Point, 4> Repulsors{};

    // Shape1, Shape2, Shape3: hidden, with their designed sizes.
    std::array<ObstacleRect, 3> Obstacles{{
        {false, 0, 0, 188, 170},
        {false, 0, 0, 60, 329},
        {false, 0, 0, 321, 73},
    }};

    /// State of the one random source (see random.h).
    std::uint64_t RandomState = 0;

    /// Neighbour scans walk the whole table instead of using the mirror; both
    /// give the same agents and sums to the bit.
    bool ReferenceScan = false;
    PositionMirror Mirror{};
};

/// (i + PopulationSize) remainder PopulationSize, truncating division.
int WrapIndex(const World& w, int i);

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
inline int ActiveCount(const World& w) {
    return w.PopulationSize < 0 ? 0 : (w.PopulationSize > MaxAgents ? MaxAgents : w.PopulationSize);
}

}  // namespace swarm
