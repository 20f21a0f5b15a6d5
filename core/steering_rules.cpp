/*
 * Carries out rules 0 to 14 for one agent. ApplySteeringRule chooses by rule kind. Many branches
 * ask the perception helpers for the nearest agent or the sums in sight, then steer through
 * BlendVelocity and SteerAgent, or through SeekAgent and FleeAgent. Results pass through the
 * world's steering registers, so a branch that leaves a register unset blends whatever an earlier
 * agent left there.
 */
#include <cmath>

#include "core/perception.h"
#include "core/rules.h"

namespace swarm {

namespace {

// Multiplies DX and DY by how much the gap to the next agent changed since the last call: a gap
// that grew from 100 to 150 scales them by 1.5.
void ScaleBySpacing(World& w, int i) {
    Agent& a = w.Agents[i];
    a.Spacing = AgentDistance(w, i, WrapIndex(w, i + 1));
    // A gap of zero last time would scale by x/0: keep the velocity for this step.
    if (a.PrevSpacing != 0) {
        const Real ratio = a.Spacing / a.PrevSpacing;
        a.DX = ratio * a.DX;
        a.DY = ratio * a.DY;
    }
    a.PrevSpacing = a.Spacing;
}

// Lowers the planar speed by 0.001 for each unit the gap ahead grew, and raises it when the gap
// shrank: a gap going from 200 to 300 takes 0.1 off. The 0.5 cap applies only when the gap did not
// shrink, and the 0.01 floor only when it did.
void AdjustHeadway(World& w, int i) {
    Agent& a = w.Agents[i];
    a.NNR = WrapIndex(w, i + 1);
    a.Headway = AgentDistance(w, i, a.NNR);
    const double s = static_cast<double>(AgentSpeed(a) - (static_cast<Real>(a.Headway) - a.PrevHeadway) * 0.001L);
    if (a.Headway >= a.PrevHeadway) {
        SetAgentSpeed(a, s);
        if (AgentSpeed(a) > 0.5L) SetAgentSpeed(a, 0.5L);
    } else {
        SetAgentSpeed(a, s);
        constexpr Real slowest = 0.01;  // the double nearest 0.01, not the extended one
        if (AgentSpeed(a) < slowest) SetAgentSpeed(a, slowest);
    }
    a.PrevHeadway = a.Headway;
}

// Quadrant points of rule 11, fixed whatever the world size; an agent on a
// split line leaves the sums of the agent before it.
void SeekQuadrantPoint(World& w, int i) {
    const Agent& a = w.Agents[i];
    Real px = 0, py = 0;
    bool found = true;
    // The lines x = 840 and y = 525 split the world into four quadrants, each steered to its
    // centre: an agent at (100, 600) heads for (420, 787.5).
    if (a.X < 840 && a.Y < 525) {
        px = 420, py = 262.5L;
    } else if (a.X < 840 && a.Y > 525) {
        px = 420, py = 787.5L;
    } else if (a.X > 840 && a.Y < 525) {
        px = 1260, py = 262.5L;
    } else if (a.X > 840 && a.Y > 525) {
        px = 1260, py = 787.5L;
    } else {
        found = false;
    }
    if (found) {
        w.SteerSumX = static_cast<double>(px - a.X);
        w.SteerSumY = static_cast<double>(py - a.Y);
    }
    w.NeighbourCount = 1;
    BlendVelocity(w);
    SteerAgent(w);
}

void SeekOrFleeByRadius(World& w, int i) {
    const int n = NearestNeighbour(w, i);
    const Agent& a = w.Agents[i];
    const Agent& b = w.Agents[n];
    // Seeks the nearest agent when it lies beyond SightRadius and flees it when it lies inside; at
    // exactly the radius the earlier sums stay. When no agent is chosen, n and NearestDistance are
    // left over from an earlier call.
    if (w.SightRadius < w.NearestDistance) {
        w.SteerSumX = static_cast<double>(b.X - a.X);
        w.SteerSumY = static_cast<double>(b.Y - a.Y);
    } else if (w.SightRadius > w.NearestDistance) {
        w.SteerSumX = static_cast<double>(a.X - b.X);
        w.SteerSumY = static_cast<double>(a.Y - b.Y);
    }
    w.NeighbourCount = 1;
    BlendVelocity(w);
    SteerAgent(w);
}

// Each agent puts the next one on a point of the curve, then heads for it.
void PlaceNextOnCurve(World& w, int i) {
    const int k = WrapIndex(w, i + 1);
    const double t = 20.0 * i;
    Agent& next = w.Agents[k];
    next.X = static_cast<Real>(std::tan(t)) * 0.45L * 512 + 840;
    next.Y = static_cast<Real>(std::sin(t)) * 0.3L * 512 + 525;
    // Agent k moved outside its own turn, so the live scan mirror is updated here.
    MirrorAgent(w, k);
    SeekAgent(w, k);
}

}  // namespace

void ApplySteeringRule(World& w, int i) {
    Agent& a = w.Agents[i];
    switch (RuleOf(w)) {
        case RuleKind::CopyNearestVelocity: {
            const Agent& n = w.Agents[NearestNeighbour(w, i)];
            a.DX = n.DX;
            a.DY = n.DY;
            break;
        }
        case RuleKind::AverageInSight:
            SumInSight(w, i);
            BlendVelocity(w);
            SteerAgent(w);
            break;
        case RuleKind::SeekCursor: SeekPoint(w, w.CursorX, w.CursorY); break;
        case RuleKind::FleeCursor: FleePoint(w, w.CursorX, w.CursorY); break;
        case RuleKind::CopyNearestColor: a.Color = w.Agents[NearestNeighbour(w, i)].Color; break;
        case RuleKind::SeekAssigned: SeekAssignedTarget(w); break;
        // Seeks first, so the spacing ratio scales the seek's result.
        case RuleKind::SeekAssignedBySpacing:
            SeekAssignedTarget(w);
            ScaleBySpacing(w, i);
            break;
        case RuleKind::SeekNearest: SeekAgent(w, NearestNeighbour(w, i)); break;
        case RuleKind::FleeNearest: FleeAgent(w, NearestNeighbour(w, i)); break;
        case RuleKind::TrafficWaves:
            SeekAssignedTarget(w);
            AdjustHeadway(w, i);
            break;
        case RuleKind::SeekFourPoints: SeekQuadrantPoint(w, i); break;
        case RuleKind::SeekOrFleeByRadius: SeekOrFleeByRadius(w, i); break;
        case RuleKind::SeekLissajous: PlaceNextOnCurve(w, i); break;
        // Compares planar speeds; on a tie the agent seeks.
        case RuleKind::SeekSlowerFleeFaster: {
            const int n = NearestNeighbour(w, i);
            if (AgentSpeed(w.Agents[n]) > AgentSpeed(a)) {
                FleeAgent(w, n);
            } else {
                SeekAgent(w, n);
            }
            break;
        }
        default:  // IgnoreEveryone: the agent keeps its velocity
            break;
    }
}

}  // namespace swarm
