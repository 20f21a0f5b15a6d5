#pragma once

// Commands that rewrite many agents at once: the launches, the velocity,
// direction, lane and depth resets, the seek assignments, the launch speed and
// the decisions of the orbital auto run. They run between two steps.

#include <string>
#include <vector>

#include "core/drawer.h"
#include "core/world.h"

namespace swarm {

enum class Launch { Mars, Jupiter, Radius, Top, Cursor };

/// The launches leave agents 0 and 1 (the planets) alone and start at agent 2.
void LaunchFromMars(World& w, Drawer& d);
void LaunchFromJupiter(World& w, Drawer& d);
void LaunchFromRadius(World& w, Drawer& d);
void LaunchFromTop(World& w, Drawer& d);
void LaunchFromCursor(World& w, Drawer& d);
void LaunchAgents(World& w, Drawer& d, Launch which);

/// Every one of the MaxAgents records gets the planar speed LaunchVelocity,
/// keeping its heading; a still record stays still.
void EqualizeVelocity(World& w, Drawer& d);

/// Active agents onto the horizontal centre line, each moving right at its
/// former horizontal speed.
void FormRightLane(World& w, Drawer& d);

/// Active agents to depth WorldHeight div 2, not moving in depth. Moving the
/// depth track bar to 95 is the panel's part.
void EqualizeDepth(World& w);

/// What the panel shows after a direction or velocity change: the number of
/// changes so far and the value in the general format.
struct ResetReport {
    int count = 0;
    std::string value;
};

/// Heading position × 0.0001 rad for every record.
ResetReport SetDirection(World& w, int position);
/// Speed position × 0.001 px per step for every record.
ResetReport SetVelocity(World& w, int position);

/// Thirteen headings, one step each, 500 ms apart.
void DemonstrateDirections(World& w, Drawer& d);
/// Four speeds, one step and 500 ms each, then 0.8 again.
void DemonstrateVelocities(World& w, Drawer& d);

void FollowNext(World& w);
void FollowRandom(World& w);
/// Everyone seeks agent 0, 1 or 2.
void FollowThree(World& w);
/// Agent i seeks (i - 1) / 3; the leader seeks a random agent.
void Follow139Hierarchy(World& w);

/// LaunchVelocityMilli and LaunchVelocity = milli × 0.001; the track bar clamps.
void SetLaunchVelocityMilli(World& w, int milli);

/// The platform's general float format: up to 15 significant digits, trailing
/// zeros dropped, scientific below 0.00001 or above 15 integer digits
/// ("0.7", "-3.14", "1E-6", "1.5E20").
std::string FormatGeneral(double value);

/// One step of the orbital auto run for the panel to carry out in order
/// through its controls.
struct OrbitAction {
    enum class Kind {
        Launch,        ///< TrackBarLaunchVelocity := position, then the launch
        Independence,  ///< TrackBarIndependence := position
        Rule,          ///< RadioGroupRules := item
    };
    Kind kind = Kind::Rule;
    int value = 0;
    Launch launch = Launch::Mars;
    friend bool operator==(const OrbitAction&, const OrbitAction&) = default;
};

struct OrbitPlan {
    int colorItem = 0;  ///< RadioGroupColor := colorItem, before the actions
    std::vector<OrbitAction> actions;
};

/// The decisions of TimerOrbitsTimer: draws the scenario, the colour and the
/// launch (and, in scenario 0, maybe another scenario and the independence).
/// The panel first sets the space to "Infinite", the population to 700 and
/// runs FollowNext, then applies the colour item and the actions in order.
OrbitPlan PlanOrbitsTimer(World& w);

}  // namespace swarm
