/*
 * Saves the world's population text through the safe writer and reads a population file with a 64
 * MiB limit. It also applies a checked file to the world through the population bar.
 */
#include "persist/population_file.h"

#include <algorithm>
#include <string_view>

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
    // Each "\n" becomes "\r\n"; the reserve allows one extra byte per 32, and the string grows
    // past that if needed.
    for (char c : text) crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    text = std::move(crlf);
#endif
    return WriteFileSafely(path, text);
}

PopulationFileResult ReadPopulationFile(const QString& path, std::string& text) {
    return ReadWholeFile(path, kLargestFile, QStringLiteral("The file is too large for a population file"), text);
}

AgentsHeldBy AgentsHeldByBar(const PopulationBar& bar) {
    return [bar](int sizeInFile) {
        // For example, with Min 3 and the bar at 100, a file size of 2 gives 3, because the bar
        // will move. With the bar already at 3, the bar does not move and the file's own 2 is
        // kept.
        const int position = std::clamp(sizeInFile, bar.Min, bar.Max);
        return position != bar.Position() ? position : sizeInFile;
    };
}

void ApplyPopulation(World& w, const PopulationText& file, const PopulationBar& bar) {
    // The bar is moved after the header and before the agent lines, so its re-seeding cannot
    // overwrite the agents the file names.
    StorePopulationHeader(w, file);
    bar.SetPosition(file.PopulationSize);
    StoreAgentLines(w, file);
}

}  // namespace swarm
