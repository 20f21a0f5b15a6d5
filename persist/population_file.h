#pragma once

// The population file on disk. Saving writes beside the target and renames
// over it only once everything is written, so a failed save never destroys
// the file that was there.

#include <string>

#include <QString>

#include "core/world.h"

namespace swarm {

struct PopulationFileResult {
    bool Ok = false;
    QString Error;  ///< why it failed, naming the file; empty on success
    explicit operator bool() const { return Ok; }
};

/// Writes the world's population file at `path`, with the platform's line ends.
PopulationFileResult SavePopulationFile(const World& w, const QString& path);

/// The whole content of the file at `path`, as bytes.
PopulationFileResult ReadPopulationFile(const QString& path, std::string& text);

}  // namespace swarm
