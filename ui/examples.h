#pragma once

// The example set-ups shipped inside the program (Qt resources under :/examples).

#include <vector>

#include <QString>

namespace swarm {

struct ExampleInfo {
    QString Resource;  ///< ":/examples/01-murmuration.swarm"
    QString Name;
    QString Description;
};

/// Every shipped example in the order of its file name, with the name and
/// description its set-up holds; read once.
const std::vector<ExampleInfo>& ShippedExamples();

}  // namespace swarm
