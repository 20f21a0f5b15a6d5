#pragma once

// The files a world is opened from: a set-up or a population file, told apart
// by their content, read whole and checked before anything changes.

#include <memory>
#include <string>

#include <QString>

#include "core/world.h"
#include "persist/example_recipe.h"
#include "persist/population_text.h"
#include "persist/safe_file.h"
#include "persist/setup.h"

namespace swarm {

/// Writes the set-up text at `path` through the safe writer.
FileResult SaveSetupFile(const Setup& s, const QString& path);

/// What a file gave, checked: exactly one of the three is set on success. A
/// recipe is made into a world by the reader's caller, at the size it shows.
struct WorldFile {
    std::unique_ptr<Setup> setup;
    std::unique_ptr<PopulationText> population;
    std::unique_ptr<ExampleRecipe> recipe;
};

/// Reads the file at `path` and checks it whole: an example's recipe or a
/// set-up when its text opens a JSON object (told apart by its format), a
/// population file otherwise (`agentsHeld` as for ReadPopulation). The error
/// names the file and the field or line at fault.
FileResult ReadWorldFile(const QString& path, const AgentsHeldBy& agentsHeld, WorldFile& out);

/// The same for text already in memory (the clipboard); `source` names it in errors.
FileResult ReadWorldText(std::string_view text, const QString& source, const AgentsHeldBy& agentsHeld, WorldFile& out);

/// Opens the file at `path` into `w` without a panel: a set-up replaces the
/// whole world, and so does a recipe, made at `w`'s size; a population file stores its header and agent lines as the
/// " Agents " Open does with the population bar out of the way. `w` is
/// unchanged when the file is refused.
FileResult LoadWorldFile(const QString& path, World& w);

}  // namespace swarm
