#pragma once

// An experiment's design: a base world, the settings to vary (by their set-up
// names, checked against the settings table), how the combinations are chosen,
// repetitions, steps, what is measured and how often, and a master seed. The
// design expands into a fixed list of runs, each with its own seed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "persist/setup.h"

namespace swarm {

inline constexpr const char* ExperimentFormatName = "swarmlab-experiment";
/// The newest design version this program reads.
inline constexpr int ExperimentVersion = 1;

/// One varied setting and the values it takes, in the design's order.
struct VariedSetting {
    const SetupSetting* Setting = nullptr;
    std::vector<int> Values;
};

enum class Sampling { Factorial, LatinHypercube };

struct ExperimentDesign {
    QString Name;                 ///< the design file's base name, for messages
    std::unique_ptr<Setup> Base;  ///< the base world and its settings
    std::string BaseText;         ///< the base set-up as written, part of the design's identity
    std::vector<VariedSetting> Varied;
    Sampling How = Sampling::Factorial;
    int Points = 0;  ///< Latin hypercube: the number of points
    int Repetitions = 1;
    int Steps = 0;
    int MeasureEvery = 0;       ///< a sample every K steps, and at step 0 and the last step
    std::vector<int> Measures;  ///< indices into MeasureColumns()
    bool State = true;          ///< the collective state's name as a column
    std::uint64_t Seed = 0;
    int PlotMeasure = -1;  ///< index into MeasureColumns() of the plotted measure; -1: none
    int PlotSetting = -1;  ///< index into Varied of the plot's axis; -1: none

    /// Each combination's values, one per varied setting, in the order runs take them.
    std::vector<std::vector<int>> Combinations;
    /// Number of runs: combinations times repetitions.
    long long Runs() const { return static_cast<long long>(Combinations.size()) * Repetitions; }
    /// Run r is repetition r / C of combination r % C (C combinations).
    int CombinationOf(long long run) const {
        return static_cast<int>(run % static_cast<long long>(Combinations.size()));
    }
    int RepetitionOf(long long run) const {
        return static_cast<int>(run / static_cast<long long>(Combinations.size()));
    }
    /// The steps at which a run is sampled.
    std::vector<int> SampleSteps() const;
    /// The hash that names the design in every file it produces (hex SHA-256
    /// of the canonical form: what the runs are and what they record).
    std::string Hash() const;
};

/// SplitMix64's output function.
std::uint64_t SplitMix64(std::uint64_t z);

/// Run r's seed: SplitMix64(master ^ (r * 0x9E3779B97F4A7C15) + 0x9E3779B97F4A7C15).
std::uint64_t RunSeed(std::uint64_t master, long long run);

/// Reads and checks the whole design text; set-up files it names are read
/// relative to `folder`. Every value is checked against the settings table
/// before anything runs. False with a one-line reason in `error`.
bool ReadDesign(const std::string& text, const QString& folder, ExperimentDesign& out, std::string& error);

/// Reads the design file at `path`; as ReadDesign.
bool ReadDesignFile(const QString& path, ExperimentDesign& out, std::string& error);

}  // namespace swarm
