#pragma once

// The examples shipped inside the program (Qt resources under :/examples),
// each a recipe, for the window's menu and for anything else without widgets.

#include <memory>
#include <vector>

#include <QString>
#include <QStringView>

#include "persist/example_recipe.h"
#include "persist/safe_file.h"
#include "persist/setup.h"

namespace swarm {

struct ExampleInfo {
    QString Resource;  ///< ":/examples/01-murmuration.swarm"
    QString Stem;      ///< "01-murmuration"
    QString Name;      ///< "Murmuration", as the set-up names it
    QString Description;
};

/// Every shipped example in the order of its file name, with the name and
/// description its set-up holds; read once.
const std::vector<ExampleInfo>& ShippedExamples();

/// The example of that name ("Two Suns") or file name without ".swarm"
/// ("10-two-suns"), letter case aside; nullptr when there is none.
const ExampleInfo* FindExample(QStringView nameOrStem);

/// The example's recipe, read and checked as a file is.
FileResult ReadExample(const ExampleInfo& example, ExampleRecipe& out);

/// The example made into a set-up at width × height (the size its pictures
/// and sweeps use unless told otherwise). On failure `out` is empty and the
/// result says why.
inline constexpr int ExampleWidth = 1920, ExampleHeight = 1080;
FileResult ReadExample(const ExampleInfo& example, std::unique_ptr<Setup>& out, int width = ExampleWidth,
                       int height = ExampleHeight);

}  // namespace swarm
