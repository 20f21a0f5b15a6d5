#pragma once

// The population file on disk, written and read through the safe file layer.

#include <string>

#include <QString>

#include "core/world.h"
#include "persist/safe_file.h"

namespace swarm {

using PopulationFileResult = FileResult;

/// Writes the world's population file at `path`, with the platform's line ends.
PopulationFileResult SavePopulationFile(const World& w, const QString& path);

/// The whole content of the file at `path`, as bytes.
PopulationFileResult ReadPopulationFile(const QString& path, std::string& text);

}  // namespace swarm
