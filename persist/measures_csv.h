#pragma once

// Measures as CSV rows: "step", every column of MeasureColumns() by its name,
// then "state" by its name. Reals are written as the shortest text that reads
// back to the same bits (FormatExact), so a table reads back exactly.

#include <cstdint>
#include <string>

#include <QString>

#include "core/measures.h"
#include "persist/safe_file.h"

namespace swarm {

/// The header line, ending in a newline.
std::string MeasuresCsvHeader();

/// Appends one row, ending in a newline: the step, the measures, the state.
void AppendMeasuresCsvRow(std::string& out, std::int64_t step, const SwarmMeasures& m);

/// A measures table written as a run goes, through the safe writer: the file
/// appears whole at Commit, or not at all (a file of that name stays as it
/// was). Rows are kept in memory only until a megabyte has gathered.
class MeasuresCsvFile {
public:
    /// Starts the table with its header; the error names the file.
    FileResult Open(const QString& path);
    void Append(std::int64_t step, const SwarmMeasures& m);
    /// Writes what is left and puts the file in place; the first write error otherwise.
    FileResult Commit();
    /// Drops the table: the target stays as it was.
    void Cancel() { file_.Cancel(); }
    /// Takes the writes when set (tests put failures here, a full disk).
    FilePieceWriter WritePiece;

private:
    void Flush();

    SafeFileWriter file_;
    QString path_;
    std::string pending_;
    long long written_ = 0;
    int error_ = 0;  // errno of the first failed write
};

}  // namespace swarm
