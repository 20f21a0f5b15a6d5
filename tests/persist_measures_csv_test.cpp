/*
 * Checks the measures CSV text: the header names the step, each measure column and the state. A
 * row written for a step has one cell per header name, and each measure reads back through
 * ParseExact to exactly the double its column takes from the measures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persist/measures_csv.h"
#include "persist/setup.h"

namespace swarm {
namespace {

// Cells are cut at each comma and newlines are dropped, with the last cell pushed after the loop,
// so "a,b" ending in a newline gives {"a", "b"} and an empty line gives one empty cell.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (const char c : line) {
        if (c == ',') {
            cells.push_back(cell);
            cell.clear();
        } else if (c != '\n') {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

TEST(MeasuresCsv, HeaderNamesStepEveryColumnAndState) {
    EXPECT_EQ(MeasuresCsvHeader(),
              "step,polarization,rotation,cohesion,nearest_neighbour,clusters,mean_speed,speed_spread,"
              "mean_neighbours,agents,resting,state\n");
}

TEST(MeasuresCsv, RowReadsBackBitForBit) {
    SwarmMeasures m;
    m.Agents = 700;
    m.Resting = 3;
    m.Polarization = 0.1 + 0.2;  // not the shortest decimal of itself at 15 digits
    m.Rotation = 1.0 / 3;
    m.Cohesion = 123.456789012345678;
    m.NearestNeighbour = 1e-300;
    m.Clusters = 4;
    m.MeanSpeed = 1.5;
    m.SpeedSpread = 0;
    m.MeanNeighbours = 2.0 / 7;
    m.State = CollectiveState::Transitional;
    std::string out;
    AppendMeasuresCsvRow(out, 12345, m);
    ASSERT_EQ(out.back(), '\n');
    const std::vector<std::string> cells = Split(out);
    const std::vector<std::string> names = Split(MeasuresCsvHeader());
    ASSERT_EQ(cells.size(), names.size());
    EXPECT_EQ(cells.front(), "12345");
    EXPECT_EQ(cells.back(), "transitional");
    const auto columns = MeasureColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        double back = -1;
        // Cell 0 holds the step, so column i of MeasureColumns sits in cell i + 1.
        ASSERT_TRUE(ParseExact(cells[i + 1], back)) << names[i + 1] << " " << cells[i + 1];
        EXPECT_EQ(back, columns[i].Value(m)) << names[i + 1];
    }
    // Cell 9 is agents in the header, written as the whole number 700 with no decimal point.
    EXPECT_EQ(cells[9], "700");
    EXPECT_EQ(cells[11].size(), 12u);
}

}  // namespace
}  // namespace swarm
