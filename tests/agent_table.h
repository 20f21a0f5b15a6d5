/*
 * Test helpers that compare two worlds' agent tables and registers byte for byte, hash the same
 * state, and scan for non-finite numbers. FirstDifference names the first mismatch for a readable
 * failure, while Checksum reduces a run to one number. Each reads agents by index up to n, so n
 * must not exceed the agents held.
 */
#pragma once

// Whole-table comparisons for the determinism and scan-equivalence tests:
// bit-for-bit equality, a checksum, and a check that every number is finite.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "core/world.h"

namespace swarm::testing {

// An 80-bit extended real keeps its value in its first 10 bytes; the rest is padding.
inline constexpr std::size_t RealBytes = 10;

// Only the leading RealBytes bytes count, so padding that differs between runs never reports a
// difference.
inline bool SameBits(const Real& a, const Real& b) {
    return std::memcmp(&a, &b, RealBytes) == 0;
}

// Bytewise rather than ==, so 0.0 and -0.0 differ and a NaN matches an identical NaN.
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// Empty when agents 0..n-1 agree in every field that the rules write; else the first difference.
inline std::string FirstDifference(const World& a, const World& b, int n) {
    for (int i = 0; i < n; ++i) {
        const Agent& p = a.Agents[i];
        const Agent& q = b.Agents[i];
        std::ostringstream where;
        where << "agent " << i << ": ";
        // The first mismatch in this order is the one reported.
        const std::pair<const char*, std::pair<const Real*, const Real*>> reals[] = {
            {"X", {&p.X, &q.X}},
            {"Y", {&p.Y, &q.Y}},
            {"Z", {&p.Z, &q.Z}},
            {"DX", {&p.DX, &q.DX}},
            {"DY", {&p.DY, &q.DY}},
            {"DZ", {&p.DZ, &q.DZ}},
            {"PrevX", {&p.PrevX, &q.PrevX}},
            {"PrevY", {&p.PrevY, &q.PrevY}},
            {"Spacing", {&p.Spacing, &q.Spacing}},
            {"PrevSpacing", {&p.PrevSpacing, &q.PrevSpacing}},
        };
        for (const auto& [name, pq] : reals) {
            // Values print converted to double, so reals differing only beyond double precision
            // can print alike.
            if (!SameBits(*pq.first, *pq.second)) {
                where << name << " " << static_cast<double>(*pq.first) << " vs " << static_cast<double>(*pq.second);
                return where.str();
            }
        }
        if (!SameBits(p.Headway, q.Headway) || !SameBits(p.PrevHeadway, q.PrevHeadway)) return where.str() + "Headway";
        if (p.Color != q.Color) return where.str() + "Color";
        if (p.NNR != q.NNR) return where.str() + "NNR";
    }
    // Registers are checked only once all n agents agree.
    if (a.NearestIndex != b.NearestIndex || !SameBits(a.NearestDistance, b.NearestDistance)) return "nearest registers";
    if (a.NeighbourCount != b.NeighbourCount || a.MaxNeighbourCount != b.MaxNeighbourCount) return "neighbour counts";
    if (!SameBits(a.SteerSumX, b.SteerSumX) || !SameBits(a.SteerSumY, b.SteerSumY)) return "steering sums";
    if (!SameBits(a.BlendX, b.BlendX) || !SameBits(a.BlendY, b.BlendY)) return "blend";
    if (a.RandomState != b.RandomState) return "random state";
    return {};
}

/// FNV-1a over every rule-written field of agents 0..n-1 and the registers.
inline std::uint64_t Checksum(const World& w, int n) {
    std::uint64_t h = 14695981039346656037ull;
    // Each byte is xored into h, then h is multiplied by the FNV prime.
    auto mix = [&h](const void* p, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < size; ++k) {
            h ^= bytes[k];
            h *= 1099511628211ull;
        }
    };
    for (int i = 0; i < n; ++i) {
        const Agent& a = w.Agents[i];
        // Each real contributes RealBytes bytes, matching SameBits, so padding cannot change the
        // hash.
        for (const Real* r : {&a.X, &a.Y, &a.Z, &a.DX, &a.DY, &a.DZ, &a.PrevX, &a.PrevY, &a.Spacing, &a.PrevSpacing})
            mix(r, RealBytes);
        mix(&a.Headway, sizeof a.Headway);
        mix(&a.PrevHeadway, sizeof a.PrevHeadway);
        mix(&a.Color, sizeof a.Color);
        mix(&a.NNR, sizeof a.NNR);
    }
    // Unlike FirstDifference, the hash leaves out MaxNeighbourCount, BlendX and BlendY, so
    // differences there keep the checksum.
    mix(&w.NearestIndex, sizeof w.NearestIndex);
    mix(&w.NearestDistance, sizeof w.NearestDistance);
    mix(&w.NeighbourCount, sizeof w.NeighbourCount);
    mix(&w.SteerSumX, sizeof w.SteerSumX);
    mix(&w.SteerSumY, sizeof w.SteerSumY);
    mix(&w.RandomState, sizeof w.RandomState);
    return h;
}

/// Empty when every position and velocity of agents from..n-1 is finite.
inline std::string FirstNonFinite(const World& w, int n, int from = 0) {
    for (int i = from; i < n; ++i) {
        const Agent& a = w.Agents[i];
        for (const Real* r : {&a.X, &a.Y, &a.Z, &a.DX, &a.DY, &a.DZ, &a.PrevX, &a.PrevY, &a.Spacing, &a.PrevSpacing}) {
            // Names only the agent, not which field failed.
            if (!std::isfinite(*r)) return "agent " + std::to_string(i);
        }
        if (!std::isfinite(a.Headway) || !std::isfinite(a.PrevHeadway))
            return "agent " + std::to_string(i) + " headway";
    }
    return {};
}

}  // namespace swarm::testing
