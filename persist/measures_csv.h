#pragma once

// Measures as CSV rows: "step", every column of MeasureColumns() by its name,
// then "state" by its name. Reals are written as the shortest text that reads
// back to the same bits (FormatExact), so a table reads back exactly.

#include <cstdint>
#include <string>

#include "core/measures.h"

namespace swarm {

/// The header line, ending in a newline.
std::string MeasuresCsvHeader();

/// Appends one row, ending in a newline: the step, the measures, the state.
void AppendMeasuresCsvRow(std::string& out, std::int64_t step, const SwarmMeasures& m);

}  // namespace swarm
