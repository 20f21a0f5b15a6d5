#pragma once

// What the tests read from the table of settings instead of repeating its numbers.

#include <string>

#include "persist/setup.h"

namespace swarm::testing {

/// The reader's refusal of `value` for the named setting, naming the range the table declares.
inline std::string OutsideRange(const char* name, int value) {
    const SetupSetting& s = Setting(name);
    return std::string(name) + ": " + std::to_string(value) + " is outside " + std::to_string(s.Min) + ".." +
           std::to_string(s.Max);
}

}  // namespace swarm::testing
