// Each shipped example, made at a laptop's and a desktop's display size, is
// still worth watching after a minute at its own pace: measured, its swarm has
// not collapsed into one spot, nor lost what the example is about.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QString>

#include "core/drawer.h"
#include "core/measures.h"
#include "core/step.h"
#include "persist/examples.h"

using namespace swarm;

namespace {

struct Size {
    int width, height;
};

/// The steps a window takes in a minute at the example's pace: each step
/// waits its delay, and takes about two milliseconds more to step and draw.
int MinuteOfSteps(const World& w) {
    return 60000 / (std::max(0, w.StepDelayMs) + 2);
}

int OnScreen(const World& w) {
    int n = 0;
    for (int i = 0; i < ActiveCount(w); ++i) {
        const Agent& a = w.Agents[static_cast<std::size_t>(i)];
        n += a.X >= 0 && a.X < w.WorldWidth && a.Y >= 0 && a.Y < w.WorldHeight;
    }
    return n;
}

bool AllFinite(const World& w) {
    for (int i = 0; i < ActiveCount(w); ++i) {
        const Agent& a = w.Agents[static_cast<std::size_t>(i)];
        if (!std::isfinite(static_cast<double>(a.X)) || !std::isfinite(static_cast<double>(a.Y)) ||
            !std::isfinite(static_cast<double>(a.DX)) || !std::isfinite(static_cast<double>(a.DY))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Stems() {
    std::vector<std::string> stems;
    for (const ExampleInfo& e : ShippedExamples()) stems.push_back(e.Stem.toStdString());
    return stems;
}

class ExampleAfterAMinute : public ::testing::TestWithParam<std::tuple<std::string, Size>> {};

TEST_P(ExampleAfterAMinute, HasNotCollapsed) {
    const auto& [stem, size] = GetParam();
    const ExampleInfo* found = FindExample(QString::fromStdString(stem));
    ASSERT_NE(found, nullptr);
    const ExampleInfo& e = *found;
    {
        std::unique_ptr<swarm::Setup> s;
        ASSERT_TRUE(ReadExample(e, s, size.width, size.height));
        World& w = s->world;
        HeadlessDrawer d;
        const int steps = MinuteOfSteps(w);
        for (int k = 0; k < steps; ++k) StepWorld(w, d);
        ASSERT_TRUE(AllFinite(w));
        MeasureScratch scratch;
        const SwarmMeasures m = MeasureSwarm(w, scratch);
        const int shortSide = std::min(size.width, size.height);
        // Most of the swarm is still in view.
        EXPECT_GE(OnScreen(w), ActiveCount(w) / 4) << "most agents have left the display";
        // Not piled on one spot: the agents keep some room and some spread.
        // Lissajous stacks its agents on the curve's points by design, and the
        // starburst's picture is the trails of a tight crowd round its point.
        if (e.Stem != QLatin1String("08-lissajous")) {
            EXPECT_GE(m.NearestNeighbour, 1.0) << "the agents are piled up";
        }
        if (e.Stem != QLatin1String("04-starburst")) {
            EXPECT_GE(m.Cohesion, 0.05 * shortSide) << "the swarm has shrunk to a ball";
        } else {
            EXPECT_GE(m.Cohesion, 10.0) << "the star has shrunk to a point";
        }
        if (e.Stem == QLatin1String("03-colour-contagion")) {
            std::set<TColor> colours;
            for (int i = 0; i < ActiveCount(w); ++i) colours.insert(w.Agents[static_cast<std::size_t>(i)].Color);
            EXPECT_GE(colours.size(), 2u) << "one colour has taken the whole world";
        }
        if (e.Stem == QLatin1String("01-murmuration")) {
            EXPECT_GE(m.Clusters, 2) << "one uniform sheet";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, ExampleAfterAMinute,
                         ::testing::Combine(::testing::ValuesIn(Stems()),
                                            ::testing::Values(Size{1366, 768}, Size{1920, 1080})),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             const Size size = std::get<1>(info.param);
                             return name + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
                         });

}  // namespace
