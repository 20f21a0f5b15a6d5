#pragma once

// The population file on disk, written and read through the safe file layer.

#include <functional>
#include <string>

#include <QString>

#include "core/world.h"
#include "persist/population_text.h"
#include "persist/safe_file.h"

namespace swarm {

using PopulationFileResult = FileResult;

/// Writes the world's population file at `path`, with the platform's line ends.
PopulationFileResult SavePopulationFile(const World& w, const QString& path);

/// The whole content of the file at `path`, as bytes.
PopulationFileResult ReadPopulationFile(const QString& path, std::string& text);

/// The population bar a file's size goes through: its range, where it stands,
/// and moving it, which re-seeds the population when the position changes.
struct PopulationBar {
    int Min = MinPopulation;
    int Max = MaxPopulation;
    std::function<int()> Position;
    std::function<void(int)> SetPosition;
};

/// How many agents a file of `sizeInFile` holds as the bar takes it: the size
/// clamped to the bar's range where that moves the bar, else the file's own.
AgentsHeldBy AgentsHeldByBar(const PopulationBar& bar);

/// Puts a population file, read and checked, into the world as the " Agents "
/// Open command does once the picture is redrawn: the header's settings, the
/// bar moved to the file's size (which re-seeds the population and loses the
/// file's counters where it moves), then the agents' lines. The caller steps
/// and redraws afterwards, as Open does.
void ApplyPopulation(World& w, const PopulationText& file, const PopulationBar& bar);

}  // namespace swarm
