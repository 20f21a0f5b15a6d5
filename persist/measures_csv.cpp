/*
 * Writes the CSV header and rows from MeasureColumns(), always in the same order, so the rows line
 * up with the header. MeasuresCsvFile gathers text in `pending_` and writes it with pwrite at the
 * running offset `written_` into the safe writer's file. Open must come first. Append flushes once
 * a megabyte has gathered. Commit flushes the rest and then commits, or it cancels and reports the
 * first write error.
 */
#include "persist/measures_csv.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

namespace {
// 1 << 20 is 1048576 bytes.
constexpr std::size_t kFlushAt = 1 << 20;
}

FileResult MeasuresCsvFile::Open(const QString& path) {
    path_ = path;
    pending_ = MeasuresCsvHeader();
    written_ = 0;
    error_ = 0;
    return file_.Open(path);
}

void MeasuresCsvFile::Append(std::int64_t step, const SwarmMeasures& m) {
    AppendMeasuresCsvRow(pending_, step, m);
    if (pending_.size() >= kFlushAt) Flush();
}

void MeasuresCsvFile::Flush() {
    std::size_t done = 0;
    // Once `error_` is set, later flushes write nothing, so Commit reports the first failure.
    while (error_ == 0 && done < pending_.size()) {
        const char* data = pending_.data() + done;
        const std::size_t size = pending_.size() - done;
        const long long n = WritePiece ? WritePiece(file_.Descriptor(), data, size, written_)
                                       : static_cast<long long>(::pwrite(file_.Descriptor(), data, size, written_));
        // A write cut short by a signal is retried at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes is recorded as EIO, which ends the loop instead of spinning.
            error_ = n == 0 ? EIO : errno;
            break;
        }
        done += static_cast<std::size_t>(n);
        written_ += n;
    }
    // Cleared even after a failure, so rows that could not be written do not pile up.
    pending_.clear();
}

FileResult MeasuresCsvFile::Commit() {
    Flush();
    if (error_ != 0) {
        const bool replacing = file_.Replacing();
        file_.Cancel();
        QString why = QStringLiteral("Cannot write %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(error_)));
        if (replacing) why += QStringLiteral(". The old file is unchanged.");
        return {false, why};
    }
    return file_.Commit();
}

}  // namespace swarm
