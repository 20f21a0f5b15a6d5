/*
 * Opens a world from text by looking at its content: ReadWorldText tests for an example recipe,
 * then for a set-up, and otherwise reads a population file, filling one pointer of the WorldFile
 * it first clears. ReadWorldFile reads the whole file under the LargestWorldFile cap before
 * parsing it. LoadWorldFile turns a recipe into a set-up at the world's current size and writes
 * into the world only after reading has succeeded.
 */
#include "persist/world_file.h"

namespace swarm {

FileResult SaveSetupFile(const Setup& s, const QString& path) {
    return WriteFileSafely(path, FormatSetup(s));
}

FileResult ReadWorldText(std::string_view text, const QString& source, const AgentsHeldBy& agentsHeld, WorldFile& out) {
    // Clearing first drops any pointers from an earlier read, so only the kind found now is set.
    out = {};
    // The first test that matches picks the parser, and text that neither test accepts goes to the
    // population reader.
    if (LooksLikeExampleRecipe(text)) {
        auto recipe = std::make_unique<ExampleRecipe>();
        SetupError error;
        if (!ReadExampleRecipe(text, *recipe, error)) {
            return {false, QStringLiteral("Cannot open %1: %2").arg(source, QString::fromStdString(error.Message))};
        }
        out.recipe = std::move(recipe);
        return {true, {}};
    }
    if (LooksLikeSetup(text)) {
        auto setup = NewSetup();
        SetupError error;
        if (!ReadSetup(text, *setup, error)) {
            return {false, QStringLiteral("Cannot open %1: %2").arg(source, QString::fromStdString(error.Message))};
        }
        out.setup = std::move(setup);
        return {true, {}};
    }
    auto population = std::make_unique<PopulationText>();
    PopulationTextError error;
    if (!ReadPopulation(text, agentsHeld, *population, error)) {
        return {false, QStringLiteral("Cannot open %1: %2").arg(source, QString::fromStdString(error.Message()))};
    }
    out.population = std::move(population);
    return {true, {}};
}

FileResult ReadWorldFile(const QString& path, const AgentsHeldBy& agentsHeld, WorldFile& out) {
    std::string text;
    const FileResult read = ReadWholeFile(
        path, LargestWorldFile, QStringLiteral("The file is too large for a set-up or population file"), text);
    if (!read) return read;
    return ReadWorldText(text, path, agentsHeld, out);
}

FileResult LoadWorldFile(const QString& path, World& w) {
    WorldFile file;
    // Any failure returns here, before the world is touched.
    const FileResult read = ReadWorldFile(path, {}, file);
    if (!read) return read;
    // The recipe becomes a set-up sized by w's current width and height, so the set-up branch
    // below handles both kinds.
    if (file.recipe) file.setup = MakeExampleSetup(*file.recipe, w.WorldWidth, w.WorldHeight);
    if (file.setup) {
        StoreSetupWorld(w, *file.setup);
    } else {
        StorePopulationHeader(w, *file.population);
        StoreAgentLines(w, *file.population);
    }
    return {true, {}};
}

}  // namespace swarm
