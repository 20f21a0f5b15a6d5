#pragma once

// The population file on disk, written and read through the safe file layer.

#include <functional>
#include <string>

#include <QString>

#include "core/drawer.h"
#include "core/world.h"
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

/// Opens the population file at `path` into the world as the " Agents " Open
/// command does: the whole file is read and checked first, and a refused file
/// leaves the world and the picture as they were. The caller steps and redraws
/// afterwards, as Open does.
PopulationFileResult OpenPopulationFile(World& w, Drawer& d, const QString& path, const PopulationBar& bar);

}  // namespace swarm
