#pragma once

// Names for the numbered choices of the world: the rule of the step, the
// behaviour at the world's edges, the colour mode and the shape of an agent.
// Each value is the item index of the panel's radio group and the number the
// files store, so the world keeps them as plain ints; these names and the
// predicates below are how the code reads them.

namespace swarm {

/// The rule that steers each agent in the step.
enum class RuleKind : int {
    IgnoreEveryone = 0,             ///< the agent keeps its velocity
    CopyNearestVelocity = 1,        ///< take the nearest agent's velocity
    AverageInSight = 2,             ///< blend the velocities of the agents in sight
    SeekCursor = 3,                 ///< steer toward the cursor point
    FleeCursor = 4,                 ///< steer away from the cursor point
    CopyNearestColor = 5,           ///< take the nearest agent's colour; motion unchanged
    SeekAssigned = 6,               ///< steer toward agent SeekTarget
    SeekAssignedBySpacing = 7,      ///< as SeekAssigned, then scale the velocity by the change of the gap
    SeekNearest = 8,                ///< steer toward the nearest agent
    FleeNearest = 9,                ///< steer away from the nearest agent
    TrafficWaves = 10,              ///< as SeekAssigned, then speed up or slow down with the headway
    SeekFourPoints = 11,            ///< steer toward the fixed point of the agent's quadrant
    SeekOrFleeByRadius = 12,        ///< seek the nearest agent beyond the sight radius, flee it within
    SeekLissajous = 13,             ///< place the next agent on a fixed curve and steer toward it
    SeekSlowerFleeFaster = 14,      ///< seek the nearest agent unless it is faster, then flee it
    SeekCursorRadius = 15,          ///< keep to the circle of the sight radius round the cursor
    OrbitCursor = 16,               ///< pulled by the cursor point
    OrbitRepulsors = 17,            ///< pushed by the four corner repulsors and the centre
    OrbitOneSun = 18,               ///< pulled by one sun
    OrbitTwoSuns = 19,              ///< pulled by two suns
    OrbitSunMarsJupiterHeavy = 20,  ///< pulled by the sun and by agents 0 and 1 as heavy planets
    OrbitSunMarsJupiterLight = 21,  ///< the same with the planets' true, tiny masses
    FallToEarth = 22,               ///< pulled toward the bottom edge
};

inline constexpr int RuleCount = 23;

/// What happens to an agent that crosses the world's edges.
enum class SpaceKind : int {
    Bounded = 0,               ///< the crossing velocity component is reversed
    Toroidal = 1,              ///< the agent reappears at the opposite edge
    Infinite = 2,              ///< nothing: agents may leave for good
    EvolveRandom = 3,          ///< re-seeded at a random place and velocity, and counted
    EvolveClockwise = 4,       ///< re-enters below the centre moving left at 0, 1 or 2 px per step, counted
    EvolveLaunchVelocity = 5,  ///< as EvolveClockwise, moving left at the launch velocity
};

inline constexpr int SpaceKindCount = 6;

/// How an agent's fill colour is chosen.
enum class ColorKind : int {
    Assigned = 0,          ///< the agent's own colour
    SpeedSpectrum = 1,     ///< planar speed on the spectrum
    SpeedGray = 2,         ///< planar speed on the grey ramp
    TimeSpectrumSync = 3,  ///< the colour clock, every agent alike
    TimeGraySync = 4,
    TimeSpectrumAsync = 5,  ///< the colour clock offset by the agent's tag
    TimeGrayAsync = 6,
    DirectionSpectrum = 7,  ///< planar heading
    DirectionGray = 8,
    NeighboursSpectrum = 9,  ///< agents in sight against the step's largest count
    NeighboursGray = 10,
    StereoAnaglyph = 11,  ///< red and cyan outline triangles; no fill
    TagSpectrum = 12,     ///< the agent's tag against the population size
    TagGray = 13,
};

inline constexpr int ColorKindCount = 14;

/// The figure an agent is drawn as.
enum class ShapeKind : int {
    FixedTriangle = 0,     ///< 2 AgentSize long, AgentSize wide, whatever the speed
    VariableTriangle = 1,  ///< grows with the speed
    FixedSquare = 2,       ///< axis-aligned, 2 AgentSize a side
    ThinLine = 3,          ///< the path of the last move; never erased
};

inline constexpr int ShapeKindCount = 4;

/// The number a mode is stored and shown as: its item index and file value.
constexpr int ToInt(RuleKind r) {
    return static_cast<int>(r);
}
constexpr int ToInt(SpaceKind s) {
    return static_cast<int>(s);
}
constexpr int ToInt(ColorKind c) {
    return static_cast<int>(c);
}
constexpr int ToInt(ShapeKind s) {
    return static_cast<int>(s);
}

/// Rules 15 to 22, the cursor radius and the gravitational bodies; the others
/// perceive and steer.
constexpr bool IsOrbitalRule(RuleKind r) {
    return ToInt(r) >= ToInt(RuleKind::SeekCursorRadius);
}

/// Rules 16 to 21, the "Orbit" rules: their selection presets thin lines,
/// trails and the Evolve Ran space.
constexpr bool IsOrbitRule(RuleKind r) {
    return ToInt(r) >= ToInt(RuleKind::OrbitCursor) && ToInt(r) <= ToInt(RuleKind::OrbitSunMarsJupiterLight);
}

/// Rules 16 to 22 move the agents by Gravitation alone, bypassing steering.
constexpr bool UsesGravitation(RuleKind r) {
    return IsOrbitalRule(r) && r != RuleKind::SeekCursorRadius;
}

/// Rules 18 to 21 have suns, whose discs the step paints for every agent.
constexpr bool HasSuns(RuleKind r) {
    return ToInt(r) >= ToInt(RuleKind::OrbitOneSun) && ToInt(r) <= ToInt(RuleKind::OrbitSunMarsJupiterLight);
}

/// Rules 20 and 21 make agents 0 and 1 the planets Mars and Jupiter.
constexpr bool HasPlanets(RuleKind r) {
    return r == RuleKind::OrbitSunMarsJupiterHeavy || r == RuleKind::OrbitSunMarsJupiterLight;
}

/// The rules that scan the population for the nearest agent or those in sight.
constexpr bool ScansNeighbours(RuleKind r) {
    switch (r) {
        case RuleKind::CopyNearestVelocity:
        case RuleKind::AverageInSight:
        case RuleKind::CopyNearestColor:
        case RuleKind::SeekNearest:
        case RuleKind::FleeNearest:
        case RuleKind::SeekOrFleeByRadius:
        case RuleKind::SeekSlowerFleeFaster: return true;
        default: return false;
    }
}

/// The three Evolve modes re-seed the agents that leave the world, and count them.
constexpr bool IsEvolveSpace(SpaceKind s) {
    return s == SpaceKind::EvolveRandom || s == SpaceKind::EvolveClockwise || s == SpaceKind::EvolveLaunchVelocity;
}

/// Shapes drawn as a triangle kept in the agent's Triangle.
constexpr bool IsTriangleShape(ShapeKind s) {
    return s == ShapeKind::FixedTriangle || s == ShapeKind::VariableTriangle;
}

/// Shapes whose figure the erase paints over; the thin line stays.
constexpr bool HasErasableFigure(ShapeKind s) {
    return IsTriangleShape(s) || s == ShapeKind::FixedSquare;
}

}  // namespace swarm
