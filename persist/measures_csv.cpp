#include "persist/measures_csv.h"

#include "persist/setup.h"

namespace swarm {

std::string MeasuresCsvHeader() {
    std::string out = "step";
    for (const MeasureColumn& c : MeasureColumns()) {
        out += ',';
        out += c.Name;
    }
    out += ",state\n";
    return out;
}

void AppendMeasuresCsvRow(std::string& out, std::int64_t step, const SwarmMeasures& m) {
    out += std::to_string(step);
    for (const MeasureColumn& c : MeasureColumns()) {
        out += ',';
        out += FormatExact(c.Value(m));
    }
    out += ',';
    out += CollectiveStateName(m.State);
    out += '\n';
}

}  // namespace swarm
