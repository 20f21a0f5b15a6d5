#include "persist/population_file.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "persist/population_text.h"

namespace swarm {

namespace {

// A population file is well under a megabyte; anything far larger is not one.
constexpr qint64 kLargestFile = 64LL * 1024 * 1024;

}  // namespace

PopulationFileResult SavePopulationFile(const World& w, const QString& path) {
    std::string text = FormatPopulation(w);
#ifdef _WIN32
    // The platform's text line end.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 32);
    for (char c : text) crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    text = std::move(crlf);
#endif
    return WriteFileSafely(path, text);
}

PopulationFileResult ReadPopulationFile(const QString& path, std::string& text) {
    return ReadWholeFile(path, kLargestFile, QStringLiteral("The file is too large for a population file"), text);
}

PopulationFileResult OpenPopulationFile(World& w, Drawer& d, const QString& path, const PopulationBar& bar) {
    std::string text;
    const PopulationFileResult read = ReadPopulationFile(path, text);
    if (!read) return read;

    const auto agentsHeld = [&bar](int sizeInFile) {
        const int position = std::clamp(sizeInFile, bar.Min, bar.Max);
        return position != bar.Position() ? position : sizeInFile;
    };
    auto file = std::make_unique<PopulationText>();
    PopulationTextError error;
    if (!ReadPopulation(text, agentsHeld, *file, error)) {
        return {false, QStringLiteral("Cannot open %1: %2").arg(path, QString::fromStdString(error.Message()))};
    }

    RenderAll(w, d);
    StorePopulationHeader(w, *file);
    // A size the bar changes runs its handler: the population is re-seeded
    // at the bar's size and the file's counters are lost.
    bar.SetPosition(file->PopulationSize);
    StoreAgentLines(w, *file);
    return {true, {}};
}

}  // namespace swarm
