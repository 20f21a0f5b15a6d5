#include <cstdio>
#include <ctime>

#include "core/population.h"
#include "core/random.h"
#include "core/step.h"

int main() {
    static swarm::World world;
    swarm::NullDrawer drawer;
    swarm::Randomize(world, static_cast<std::uint64_t>(std::time(nullptr)));
    swarm::PlaceWorldGeometry(world, 1920, 1080);
    swarm::ResetPopulation(world, drawer);
    for (int i = 0; i < 1000; ++i) swarm::StepWorld(world, drawer);
    std::printf("Iterations %s, Evolved Agents %s\n", swarm::FormatCount(world.IterationCount).c_str(),
                swarm::FormatCount(world.EvolvedCount).c_str());
    return 0;
}
