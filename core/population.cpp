/*
 * Restarts the run: clears the picture and counters, gives each active agent a fresh random state
 * from the world's seeded source and redraws it, then tells the drawer the world was replaced.
 */
#include "core/population.h"

#include "core/random.h"

namespace swarm {

void ResetPopulation(World& w, Drawer& d) {
    d.RefreshForm();
    d.ClearBackBuffer(w);
    w.IterationCount = 0;
    w.EvolvedCount = 0;
    d.ShowEvolvedText("0");
    w.ObstacleClickCount = 0;
    w.MaxNeighbourCount = 0;

    for (int i = 0; i < ActiveCount(w); ++i) {
        Agent& a = w.Agents[i];
        a.Tag = i;
        d.EraseAgent(w, a);
        a.Color = clWhite;
        a.NotDrawn = false;
        a.X = Random(w, w.WorldWidth) - 1;
        a.Y = Random(w, w.WorldHeight) - 1;
        a.Z = Random(w, w.WorldHeight) - 1;
        a.PrevX = a.X;
        a.PrevY = a.Y;
        a.Spacing = 100;
        a.PrevSpacing = 100;
        // The draws come in the order DY, DX, DZ, and each lies in -1.0 to 0.998.
        a.DY = (Random(w, 1000) - 500) * 0.002L;
        a.DX = (Random(w, 1000) - 500) * 0.002L;
        a.DZ = (Random(w, 1000) - 500) * 0.002L;
        a.Age = 0;
        a.Sex = Random(w, 2);
        a.Hunger = 0;
        a.Wealth = 0;
        a.Alive = 1;
        d.DrawAgent(w, a);
    }
    d.WorldReplaced(w);
}

}  // namespace swarm
