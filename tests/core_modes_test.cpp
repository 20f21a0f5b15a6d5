/*
 * Tests that each RuleKind, SpaceKind, ColorKind and ShapeKind number picks its panel text from
 * RuleTexts, SpaceModeTexts, ColorModeTexts and ShapeTexts, with one table entry per kind. Further
 * tests pin, rule by rule, the family predicates, then the evolve spaces and shape predicates,
 * including numbers outside the shape range. The last test checks a fresh World's default settings
 * and that the accessors read the plain int fields as kinds, also through a WorldSettings
 * reference.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "core/modes.h"
#include "core/texts.h"
#include "core/world.h"

using namespace swarm;

// Each name is the panel item of its number: the item texts are the program's own.
TEST(Modes, NamesAreTheNumbersOfTheirPanelItems) {
    // Pairs a kind's number with the exact text expected at that index in its table.
    struct Row {
        int number;
        std::string_view text;
    };
    const Row rules[] = {
        {ToInt(RuleKind::IgnoreEveryone), "0 Ignore everyone"},
        {ToInt(RuleKind::CopyNearestVelocity), "1 Copy nearest neighbor"},
        {ToInt(RuleKind::AverageInSight), "2 Average agents in sight"},
        {ToInt(RuleKind::SeekCursor), "3 Seek cursor (left-click fix/free)"},
        {ToInt(RuleKind::FleeCursor), "4 Flee cursor (left-click fix/free)"},
        {ToInt(RuleKind::CopyNearestColor), "5 Copy nearest neighbor's color"},
        {ToInt(RuleKind::SeekAssigned), "6 Seek assigned individual"},
        {ToInt(RuleKind::SeekAssignedBySpacing), "7 ... empty ..."},
        {ToInt(RuleKind::SeekNearest), "8 Seek nearest neighbor"},
        {ToInt(RuleKind::FleeNearest), "9 Flee nearest neighbor"},
        {ToInt(RuleKind::TrafficWaves), "10 Traffic Density Waves"},
        {ToInt(RuleKind::SeekFourPoints), "11 Quen's Seek Four Points"},
        {ToInt(RuleKind::SeekOrFleeByRadius), "12 Seek if dist>radius, else flee"},
        {ToInt(RuleKind::SeekLissajous), "13 Quen's Seek Lissajous figure"},
        {ToInt(RuleKind::SeekSlowerFleeFaster), "14 Seek slower, flee faster"},
        {ToInt(RuleKind::SeekCursorRadius), "15 Seek radius from cursor"},
        {ToInt(RuleKind::OrbitCursor), "16 Orbit cursor"},
        {ToInt(RuleKind::OrbitRepulsors), "17 Orbit 5 repulsors"},
        {ToInt(RuleKind::OrbitOneSun), "18 Orbit 1 Sun"},
        {ToInt(RuleKind::OrbitTwoSuns), "19 Orbit 2 Suns"},
        {ToInt(RuleKind::OrbitSunMarsJupiterHeavy), "20 Orbit Sun Mars Jupiter 1"},
        {ToInt(RuleKind::OrbitSunMarsJupiterLight), "21 Orbit Sun Mars Jupiter 2"},
        {ToInt(RuleKind::FallToEarth), "22 Fall to Earth"},
    };
    // Both counts are asserted first, so a missing row or table entry stops the test here rather
    // than inside at().
    ASSERT_EQ(std::size(rules), static_cast<std::size_t>(RuleCount));
    ASSERT_EQ(RuleTexts.size(), static_cast<std::size_t>(RuleCount));
    // Looking up by the enum's number means the enum order and the table order must agree.
    for (const Row& r : rules) EXPECT_EQ(RuleTexts.at(r.number), r.text);

    const Row spaces[] = {
        {ToInt(SpaceKind::Bounded), "Bounded"},           {ToInt(SpaceKind::Toroidal), "Toroidal"},
        {ToInt(SpaceKind::Infinite), "Infinite"},         {ToInt(SpaceKind::EvolveRandom), "Evolve Ran"},
        {ToInt(SpaceKind::EvolveClockwise), "Evolve CW"}, {ToInt(SpaceKind::EvolveLaunchVelocity), "Evolve LV"},
    };
    ASSERT_EQ(SpaceModeTexts.size(), static_cast<std::size_t>(SpaceKindCount));
    for (const Row& r : spaces) EXPECT_EQ(SpaceModeTexts.at(r.number), r.text);

    const Row colours[] = {
        {ToInt(ColorKind::Assigned), "0 Assigned by User"},
        {ToInt(ColorKind::SpeedSpectrum), "1 Speed:Colors"},
        {ToInt(ColorKind::SpeedGray), "2 Speed: Grays"},
        {ToInt(ColorKind::TimeSpectrumSync), "3 Time: Colors Sync"},
        {ToInt(ColorKind::TimeGraySync), "4 Time: Grays Sync"},
        {ToInt(ColorKind::TimeSpectrumAsync), "5 Time: Colors Async"},
        {ToInt(ColorKind::TimeGrayAsync), "6 Time: Grays Async"},
        {ToInt(ColorKind::DirectionSpectrum), "7 Direction: Colors"},
        {ToInt(ColorKind::DirectionGray), "8 Direction: Grays"},
        {ToInt(ColorKind::NeighboursSpectrum), "9 Neighbors: Colors"},
        {ToInt(ColorKind::NeighboursGray), "10 Neighbors: Grays"},
        {ToInt(ColorKind::StereoAnaglyph), "11 3D Stereo Anaglyph"},
        {ToInt(ColorKind::TagSpectrum), "12 Agent Tag: Colors"},
        {ToInt(ColorKind::TagGray), "13 Agent Tag: Grays"},
    };
    ASSERT_EQ(ColorModeTexts.size(), static_cast<std::size_t>(ColorKindCount));
    for (const Row& r : colours) EXPECT_EQ(ColorModeTexts.at(r.number), r.text);

    // Texts are compared exactly, spacing included.
    const Row shapes[] = {
        {ToInt(ShapeKind::FixedTriangle), "Fxd Triangle"},
        {ToInt(ShapeKind::VariableTriangle), "Var Triangle"},
        {ToInt(ShapeKind::FixedSquare), "Fxd  Square"},
        {ToInt(ShapeKind::ThinLine), "Thin Line"},
    };
    ASSERT_EQ(ShapeTexts.size(), static_cast<std::size_t>(ShapeKindCount));
    for (const Row& r : shapes) EXPECT_EQ(ShapeTexts.at(r.number), r.text);
}

// One row per rule: which families it belongs to, by what the rule does.
TEST(Modes, EachRuleBelongsToTheFamiliesOfWhatItDoes) {
    // One flag per predicate for a single rule.
    struct Row {
        int rule;
        bool orbital, orbit, gravitation, suns, planets, scans;
    };
    // Rows run in rule order, 0 to 22. Every orbit rule is orbital and uses gravitation, suns come
    // only with orbit and planets only with suns, and no orbital rule scans neighbours. Rule 15 is
    // orbital alone, and rule 22 uses gravitation without orbit.
    const Row rows[] = {
        {0, false, false, false, false, false, false},  {1, false, false, false, false, false, true},
        {2, false, false, false, false, false, true},   {3, false, false, false, false, false, false},
        {4, false, false, false, false, false, false},  {5, false, false, false, false, false, true},
        {6, false, false, false, false, false, false},  {7, false, false, false, false, false, false},
        {8, false, false, false, false, false, true},   {9, false, false, false, false, false, true},
        {10, false, false, false, false, false, false}, {11, false, false, false, false, false, false},
        {12, false, false, false, false, false, true},  {13, false, false, false, false, false, false},
        {14, false, false, false, false, false, true},  {15, true, false, false, false, false, false},
        {16, true, true, true, false, false, false},    {17, true, true, true, false, false, false},
        {18, true, true, true, true, false, false},     {19, true, true, true, true, false, false},
        {20, true, true, true, true, true, false},      {21, true, true, true, true, true, false},
        {22, true, false, true, false, false, false},
    };
    // One row per rule, so a rule added without a row fails here.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(RuleCount));
    for (const Row& r : rows) {
        const auto kind = static_cast<RuleKind>(r.rule);
        EXPECT_EQ(IsOrbitalRule(kind), r.orbital) << "rule " << r.rule;
        EXPECT_EQ(IsOrbitRule(kind), r.orbit) << "rule " << r.rule;
        EXPECT_EQ(UsesGravitation(kind), r.gravitation) << "rule " << r.rule;
        EXPECT_EQ(HasSuns(kind), r.suns) << "rule " << r.rule;
        EXPECT_EQ(HasPlanets(kind), r.planets) << "rule " << r.rule;
        EXPECT_EQ(ScansNeighbours(kind), r.scans) << "rule " << r.rule;
    }
}

TEST(Modes, OnlyTheEvolveSpacesReseedAndOnlyFiguresAreErased) {
    for (int s = 0; s < SpaceKindCount; ++s) {
        // Space numbers 3 and up, the three Evolve kinds, are the only evolve spaces.
        EXPECT_EQ(IsEvolveSpace(static_cast<SpaceKind>(s)), s >= 3) << "space " << s;
    }
    // Indexed by shape number 0 to 3: only the two triangles are triangle shapes, and every shape
    // but the thin line has an erasable figure.
    const bool triangle[] = {true, true, false, false};
    const bool erasable[] = {true, true, true, false};
    for (int s = 0; s < ShapeKindCount; ++s) {
        EXPECT_EQ(IsTriangleShape(static_cast<ShapeKind>(s)), triangle[s]) << "shape " << s;
        EXPECT_EQ(HasErasableFigure(static_cast<ShapeKind>(s)), erasable[s]) << "shape " << s;
    }
    // A number no panel item gives names no figure, as the drawing expects.
    EXPECT_FALSE(HasErasableFigure(static_cast<ShapeKind>(7)));
    // A negative number must also give false.
    EXPECT_FALSE(HasErasableFigure(static_cast<ShapeKind>(-1)));
}

// A fresh World starts with rule 2, the toroidal space, colour mode 1 and the fixed triangle.
TEST(Modes, TheWorldReadsItsNumberedSettingsUnderTheirNames) {
    auto world = std::make_unique<World>();
    World& w = *world;
    EXPECT_EQ(RuleOf(w), RuleKind::AverageInSight);
    EXPECT_EQ(SpaceOf(w), SpaceKind::Toroidal);
    EXPECT_EQ(ColorModeOf(w), ColorKind::SpeedSpectrum);
    EXPECT_EQ(ShapeOf(w), ShapeKind::FixedTriangle);
    // The settings are plain ints; 19, 4, 11 and 3 must read back as OrbitTwoSuns,
    // EvolveClockwise, StereoAnaglyph and ThinLine.
    w.Rule = 19;
    w.SpaceMode = 4;
    w.ColorMode = 11;
    w.ShapeMode = 3;
    // Binding the World to a const WorldSettings reference shows the accessors also read the
    // settings through that type.
    const WorldSettings& settings = w;
    EXPECT_EQ(RuleOf(settings), RuleKind::OrbitTwoSuns);
    EXPECT_EQ(SpaceOf(settings), SpaceKind::EvolveClockwise);
    EXPECT_EQ(ColorModeOf(settings), ColorKind::StereoAnaglyph);
    EXPECT_EQ(ShapeOf(settings), ShapeKind::ThinLine);
}
