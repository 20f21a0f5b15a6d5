/*
 * Commands that rearrange a world's agents: launches that set them on a ring, a column or a row
 * with fresh velocities, bulk resets of heading and speed, flattening onto one lane or depth, and
 * choices of whom each agent seeks, plus a number formatter and a random planner of orbit
 * scenarios. Every launch first redraws through LaunchPrologue and then rewrites agents from index
 * 2 on, leaving agents 0 and 1 where they are. The demonstrations interleave the bulk resets with
 * StepWorld and the drawer's Sleep. All random choices come from the world's own generator, so the
 * order of the Random calls decides the outcome.
 */
#include "core/commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/random.h"
#include "core/step.h"

namespace swarm {

namespace {

constexpr Real Pi = 3.141592653589793238462643383279502884L;

// Redraws, sets the time colours' clock, and gives the population to divide by.
int LaunchPrologue(World& w, Drawer& d) {
    RenderAll(w, d);
    const int n = ClampPopulation(w.PopulationSize);
    // The clamped population is the divisor for the launches' spacing; e.g. IterationCount 70000
    // with n = 700 sets ColorClock to 500.
    w.ColorClock = w.IterationCount / n + 400;
    return n;
}

void LaunchRing(World& w, Drawer& d, Real cx, Real cy, Real radius) {
    const int n = LaunchPrologue(w, d);
    const Real speed = 4 * w.LaunchVelocity;
    for (int i = 2; i < ActiveCount(w); ++i) {
        Agent& a = w.Agents[i];
        // Agent i sits at i/n of a full turn, in radians: with n = 700, agent 175 is at a quarter
        // turn, so it lands at (cx, cy + radius) and moves straight along +Y, directly away from
        // the centre.
        const double theta = static_cast<double>(static_cast<Real>(i) / n * 360 * Pi / 180);
        const Real c = std::cos(theta);
        const Real s = std::sin(theta);
        a.X = cx + radius * c;
        a.Y = cy + radius * s;
        // The previous position is set to the new one, so the launch leaves no gap between the
        // two.
        a.PrevX = a.X;
        a.PrevY = a.Y;
        a.DY = s * speed;
        a.DX = c * speed;
    }
}

void SetAllHeadings(World& w, Real theta) {
    for (Agent& a : w.Agents) SetAgentHeading(a, theta);
}

void SetAllSpeeds(World& w, Real v) {
    for (Agent& a : w.Agents) SetAgentSpeed(a, v);
}

}  // namespace

void LaunchFromMars(World& w, Drawer& d) {
    const Agent& mars = w.Agents[0];
    LaunchRing(w, d, mars.X, mars.Y, 10);
}

void LaunchFromJupiter(World& w, Drawer& d) {
    const Agent& jupiter = w.Agents[1];
    LaunchRing(w, d, jupiter.X, jupiter.Y, 20);
}

void LaunchFromCursor(World& w, Drawer& d) {
    LaunchRing(w, d, w.CursorX, w.CursorY, 20);
}

void LaunchFromRadius(World& w, Drawer& d) {
    const int n = LaunchPrologue(w, d);
    for (int i = 2; i < ActiveCount(w); ++i) {
        Agent& a = w.Agents[i];
        a.X = w.SunX;
        // A column below the sun, spaced by i/n of SunY: SunY 540, n 700 and i 350 give Y = 540 +
        // 50 + 270 = 860; every agent moves left at the launch speed.
        a.Y = w.SunY + 50 + static_cast<Real>(i) / n * w.SunY;
        a.PrevX = a.X;
        a.PrevY = a.Y;
        a.DY = 0;
        a.DX = -w.LaunchVelocity;
    }
}

void LaunchFromTop(World& w, Drawer& d) {
    const int n = LaunchPrologue(w, d);
    for (int i = 2; i < ActiveCount(w); ++i) {
        Agent& a = w.Agents[i];
        // Evenly spread across the width: width 1920, n 700, i 350 give X = 960.
        a.X = static_cast<Real>(w.WorldWidth) / n * i;
        a.Y = 0;
        a.PrevX = a.X;
        a.PrevY = a.Y;
        a.DY = w.LaunchVelocity;
        a.DX = 0;
    }
}

void LaunchAgents(World& w, Drawer& d, Launch which) {
    switch (which) {
        case Launch::Mars: LaunchFromMars(w, d); break;
        case Launch::Jupiter: LaunchFromJupiter(w, d); break;
        case Launch::Radius: LaunchFromRadius(w, d); break;
        case Launch::Top: LaunchFromTop(w, d); break;
        case Launch::Cursor: LaunchFromCursor(w, d); break;
    }
}

void EqualizeVelocity(World& w, Drawer& d) {
    RenderAll(w, d);
    for (Agent& a : w.Agents) {
        const double dx = static_cast<double>(a.DX);
        const double dy = static_cast<double>(a.DY);
        double s = std::sqrt(dx * dx + dy * dy);
        // An agent at rest gets a nonzero divisor so k stays finite; its components are zero, so
        // it stays at rest.
        if (s == 0) s = 0.001;
        const double k = static_cast<double>(w.LaunchVelocity) / s;
        if (std::isfinite(s)) {
            a.DX = a.DX * k;
            a.DY = a.DY * k;
            continue;
        }
        // A speed whose square overflows a double would give k = 0 and stop the
        // agent: scale it in the extended range instead.
        const Real speed = std::hypot(a.DX, a.DY);
        // A zero, infinite or NaN speed has no finite scale, so that agent is left unchanged.
        if (!(speed > 0 && std::isfinite(speed))) continue;
        const Real scale = w.LaunchVelocity / speed;
        a.DX = a.DX * scale;
        a.DY = a.DY * scale;
    }
}

void FormRightLane(World& w, Drawer& d) {
    RenderAll(w, d);
    for (int i = 0; i < ActiveCount(w); ++i) {
        Agent& a = w.Agents[i];
        // Each agent keeps its horizontal speed but turns it rightward and flies along the middle
        // line.
        a.DX = std::fabs(a.DX);
        a.DY = 0;
        a.Y = w.WorldHeight / 2;
        a.PrevY = a.Y;
    }
}

void EqualizeDepth(World& w) {
    for (int i = 0; i < ActiveCount(w); ++i) {
        Agent& a = w.Agents[i];
        a.DZ = 0;
        a.Z = w.WorldHeight / 2;
    }
}

ResetReport SetDirection(World& w, int position) {
    w.DirectionResetCount += 1;
    // The position is in ten-thousandths of a radian: 15708 gives 1.5708.
    const Real theta = position * 0.0001L;
    SetAllHeadings(w, theta);
    return {w.DirectionResetCount, FormatGeneral(static_cast<double>(theta))};
}

ResetReport SetVelocity(World& w, int position) {
    w.VelocityResetCount += 1;
    // Thousandths of speed: 800 gives 0.8.
    const Real v = position * 0.001L;
    SetAllSpeeds(w, v);
    return {w.VelocityResetCount, FormatGeneral(static_cast<double>(v))};
}

void DemonstrateDirections(World& w, Drawer& d) {
    static constexpr Real headings[] = {-0.4L, -0.8L, -1.2L, -1.6L, -2.0L, -2.4L, -2.8L,
                                        -2.4L, -2.0L, -1.6L, -1.2L, -0.8L, -0.4L};
    bool first = true;
    for (const Real theta : headings) {
        // A pause comes between headings, not before the first; the headings swing from -0.4 out
        // to -2.8 and back.
        if (!first) d.Sleep(500);
        first = false;
        SetAllHeadings(w, theta);
        StepWorld(w, d);
    }
}

void DemonstrateVelocities(World& w, Drawer& d) {
    static constexpr Real speeds[] = {0.8L, 2, 4, 8};
    for (const Real v : speeds) {
        SetAllSpeeds(w, v);
        StepWorld(w, d);
        d.Sleep(500);
    }
    // After the show every agent is left at speed 0.8.
    SetAllSpeeds(w, 0.8L);
}

void FollowNext(World& w) {
    const int n = ActiveCount(w);
    // Each agent seeks the next one and the last seeks agent 0, closing one ring.
    for (int i = 0; i < n; ++i) w.Agents[i].SeekTarget = i + 1 < n ? i + 1 : 0;
}

void FollowRandom(World& w) {
    const int n = ActiveCount(w);
    // Any active agent can be drawn, the agent itself included.
    for (int i = 0; i < n; ++i) w.Agents[i].SeekTarget = Random(w, n);
}

void FollowThree(World& w) {
    const int n = ActiveCount(w);
    // Every agent seeks one of agents 0, 1 and 2.
    for (int i = 0; i < n; ++i) w.Agents[i].SeekTarget = Random(w, 3);
}

void Follow139Hierarchy(World& w) {
    const int n = ActiveCount(w);
    // A tree in threes: agents 1 to 3 seek 0, agents 4 to 6 seek 1, and so on; agent 0's (-1)/3
    // truncates to 0 and is then replaced by a random agent.
    for (int i = n - 1; i >= 0; --i) w.Agents[i].SeekTarget = (i - 1) / 3;
    w.Agents[0].SeekTarget = Random(w, n);
}

void SetLaunchVelocityMilli(World& w, int milli) {
    w.LaunchVelocityMilli = milli;
    // The integer and the speed are kept in step: 1500 gives 1.5.
    w.LaunchVelocity = milli * 0.001L;
}

std::string FormatGeneral(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    // 15 significant digits, d.dddddddddddddde±x, rounded once by the library.
    char buf[40];
    // The output is d.dddddddddddddde followed by the signed exponent: the lead digit is at p[0],
    // the 14 fraction digits start at p + 2, and the exponent starts at p + 17, after the 'e'.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    std::string digits;
    digits += p[0];
    digits.append(p + 2, 14);
    const int exponent = std::atoi(p + 17);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    // Exponents from -5 to 14 are written out plainly: 1.5708 gives "1.5708", 0.0001 gives
    // "0.0001" and 1234 gives "1234"; 1e20 gives "1E20" and 1.2e-7 gives "1.2E-7".
    if (exponent >= -5 && exponent <= 14) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (count <= exponent + 1) {
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(std::abs(exponent));
    }
    return out;
}

OrbitPlan PlanOrbitsTimer(World& w) {
    using enum ColorKind;
    static constexpr ColorKind colorModes[8] = {SpeedSpectrum,     SpeedGray,     TimeSpectrumSync, TimeGraySync,
                                                DirectionSpectrum, DirectionGray, TagSpectrum,      TagGray};
    // Launch speed positions by scenario 1..3 and launch c; then each scenario's rule.
    static constexpr int speeds[3][3] = {{400, 900, 1400}, {500, 1400, 400}, {1600, 1600, 1600}};
    static constexpr RuleKind rules[3] = {RuleKind::OrbitOneSun, RuleKind::OrbitTwoSuns,
                                          RuleKind::OrbitSunMarsJupiterHeavy};
    static constexpr Launch launches[3] = {Launch::Mars, Launch::Jupiter, Launch::Radius};

    // The draws come in this order: a, b, c, then possibly a second a, then the independence
    // delay.
    int a = Random(w, 4);
    const int b = Random(w, 8);
    const int c = Random(w, 3);

    OrbitPlan plan;
    plan.colorItem = ToInt(colorModes[b]);
    using Kind = OrbitAction::Kind;
    if (a == 0) {
        if (c == 0 || c == 1) {
            plan.actions.push_back({Kind::Launch, 1500, launches[c]});
        } else {
            // For a = 0 with c = 2 a new a from 1 to 3 is drawn, so the block below also runs and
            // the launch from the radius follows the seek rule.
            a = Random(w, 3) + 1;
        }
        // The delay value is 500, 600, 700 or 800.
        plan.actions.push_back({Kind::Independence, Random(w, 4) * 100 + 500, Launch::Mars});
        plan.actions.push_back({Kind::Rule, ToInt(RuleKind::SeekAssigned), Launch::Mars});
    }
    if (a >= 1 && a <= 3) {
        // E.g. a = 2 and c = 1 launch from Jupiter at position 1400 under the two-sun orbit rule.
        plan.actions.push_back({Kind::Launch, speeds[a - 1][c], launches[c]});
        plan.actions.push_back({Kind::Rule, ToInt(rules[a - 1]), Launch::Mars});
    }
    return plan;
}

}  // namespace swarm
