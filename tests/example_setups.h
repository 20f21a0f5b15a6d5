#pragma once

// The shipped examples are recipes; tests that want a set-up file make one
// from an example, as opening it and saving it at that size would.

#include <QFile>
#include <QString>

#include "persist/setup.h"
#include "persist/world_file.h"

namespace swarm::testing {

/// The example (a file of the source tree's examples/) made at width ×
/// height and written to `path` as a set-up; false when either fails.
inline bool WriteExampleSetup(const QString& example, const QString& path, int width = 1920, int height = 1080) {
    WorldFile file;
    if (!ReadWorldFile(example, {}, file) || !file.recipe) return false;
    const std::string text = FormatSetup(*MakeExampleSetup(*file.recipe, width, height));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

}  // namespace swarm::testing
