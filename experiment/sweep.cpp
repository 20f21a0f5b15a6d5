/*
 * Runs every run of an experiment design, each in its own World, on worker threads, and writes the
 * results, a summary and an optional plot. Each finished run passes through the Journal under a
 * mutex into an append-only file. On reopening, that file is cut back to its last checked record,
 * so running the same command again skips runs already done. The RunTable, a map keyed by run, is
 * the shared state: the journal fills it on opening, the workers add to it, and every output is
 * built from it in run order. A sharded sweep writes its runs as journal records into a part file,
 * and MergeParts checks such parts and joins them into the results a whole sweep writes.
 */
#include "experiment/sweep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "core/measures.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "persist/safe_file.h"

namespace swarm {

namespace {

// The first word of a journal's and of a part's first line; together with the version 1 and the
// design hash it ties the file to one design.
constexpr const char* kJournalFormat = "swarmlab-journal";
constexpr const char* kPartFormat = "swarmlab-part";
// The size cap handed to ReadWholeFile for journals and parts: 2^40 bytes.
constexpr long long kLargestJournal = 1LL << 40;

// 64-bit FNV-1a; the h parameter lets a caller chain one text's hash into the next, as
// JournalRecord does with the record head and then its rows.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t h = 0xCBF29CE484222325ULL) {
    for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ULL;
    return h;
}

// Always 16 lowercase hex digits, zero-padded, which is exactly the form ReadJournalRecords
// accepts.
std::string Hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// A colour holds red in its lowest byte: 0x0000FF gives "#ff0000" and 0x00FF00 gives "#00ff00".
// Every other kind prints as a plain integer.
std::string ValueText(const SetupSetting& s, int value) {
    if (s.Kind == SettingKind::Color) {
        const auto c = static_cast<unsigned>(value);
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return text;
    }
    return std::to_string(value);
}

std::string Str(const QString& s) {
    return s.toStdString();
}

// The design's name on a comment line: a file name may hold a line break.
std::string OneLine(const QString& s) {
    std::string text = s.toStdString();
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Splits a CSV row of plain fields (no quoting: the program writes none).
std::vector<std::string_view> Fields(std::string_view row) {
    // "a,,b" gives "a", "", "b"; an empty row gives one empty field, and a trailing comma adds a
    // trailing empty field.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= row.size(); ++i) {
        if (i == row.size() || row[i] == ',') {
            out.push_back(row.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// The last line without its newline: "x\ny\n" gives "y"; text holding no newline is returned
// whole.
std::string_view LastRow(std::string_view rows) {
    if (!rows.empty() && rows.back() == '\n') rows.remove_suffix(1);
    const std::size_t cut = rows.rfind('\n');
    return cut == std::string_view::npos ? rows : rows.substr(cut + 1);
}

// Loops because write may take fewer bytes than asked, and retries a write interrupted by a
// signal; any other error returns false and leaves errno for the caller's message.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Fsyncs the folder holding the file so a newly created file's entry survives a crash; a folder
// that cannot be opened is skipped silently.
void SyncFolder(const QString& file) {
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The append-only journal of finished runs, each record on disk before the
// next run is counted as done.
class Journal {
public:
    // Closing the descriptor also releases the flock taken in Open, so the lock lasts as long as
    // the Journal.
    ~Journal() {
        if (fd_ >= 0) ::close(fd_);
    }

    // On success, runs holds every checked record and fd_ is locked and positioned after them. On
    // failure it returns false with error set, and runs may be partly filled.
    bool Open(const QString& path, const std::string& hash, RunTable& runs, std::string& error) {
        path_ = path;
        // A journal whose first line differs from this header is refused rather than overwritten.
        const std::string header = std::string(kJournalFormat) + " 1 " + hash + "\n";
        std::string text;
        std::size_t keep = 0;
        const auto read = [&] {
            const FileResult result = ReadWholeFile(path, kLargestJournal, QStringLiteral("%1 is too large").arg(path),
                                                    text);
            if (!result) error = Str(result.Error);
            return result.Ok;
        };
        // Only a regular file is opened (a pipe would block), then read again once it is ours alone.
        if (QFileInfo::exists(path) && !read()) return false;
        const QByteArray name = QFile::encodeName(path);
        // Opened without O_TRUNC, so existing records survive; the ftruncate below cuts only the
        // unchecked tail.
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error = Str(path) + ": " + std::strerror(errno);
            return false;
        }
        // Two sweeps writing one journal would interleave their records.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            error = Str(path) + " is in use by another sweep of the same results";
            return false;
        }
        // Read again under the lock, because another sweep may have written between the first read
        // and taking the lock.
        if (!read()) return false;
        const std::size_t eol = text.find('\n');
        if (eol != std::string::npos) {
            if (text.compare(0, eol + 1, header) != 0) {
                error = Str(path) + " is the journal of another design or version; remove it, or choose another --out";
                return false;
            }
            // keep is the offset just past the last record whose checksum holds, counted from the
            // file's start with the header included.
            keep = ReadJournalRecords(text, runs);
        }
        // A record cut short by a crash is dropped, and the runs after it redone.
        if (::ftruncate(fd_, static_cast<off_t>(keep)) != 0 || ::lseek(fd_, 0, SEEK_END) < 0) {
            error = Str(path) + ": " + std::strerror(errno);
            return false;
        }
        // keep is 0 for a new or empty file and for one whose header line was never finished. Such
        // a file gets a fresh header and an emptied table, and fsyncing the file and its folder
        // makes the header durable before any record follows.
        if (keep == 0) {
            runs.clear();
            if (!WriteAll(fd_, header) || ::fsync(fd_) != 0) {
                error = Str(path) + ": " + std::strerror(errno);
                return false;
            }
            SyncFolder(path);
        }
        return true;
    }

    // Every record is fdatasynced before returning, so a run counts as done only once it is on
    // disk. Callers must serialise calls themselves.
    bool Append(long long run, const std::string& rows, std::string& error) {
        if (!WriteAll(fd_, JournalRecord(run, rows)) || ::fdatasync(fd_) != 0) {
            error = Str(path_) + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    QString path_;
    int fd_ = -1;
};

// Rounds up to whole units: 90.2 gives "91 s", 150 gives "3 min" (ceil of 2.5), 7200 gives "2 h";
// a value that is not finite gives "?".
std::string Seconds(double s) {
    if (!std::isfinite(s)) return "?";
    if (s < 120) return std::to_string(static_cast<long long>(std::ceil(s))) + " s";
    if (s < 7200) return std::to_string(static_cast<long long>(std::ceil(s / 60))) + " min";
    return std::to_string(static_cast<long long>(std::ceil(s / 3600))) + " h";
}

// Shard 2 of 4 gives "swarmlab-part 1 <hash> 2/4\n"; MergeParts checks only the text up to the
// hash.
std::string PartHeader(const ExperimentDesign& design, const Shard& shard) {
    return std::string(kPartFormat) + " 1 " + design.Hash() + " " + std::to_string(shard.Index) + "/" +
           std::to_string(shard.Count) + "\n";
}

// A function-local static, so the plotter installed by SetSummaryPlotter is used by every later
// write; it stays empty until set.
SummaryPlotter& Plotter() {
    static SummaryPlotter plotter;
    return plotter;
}

// Writes the results first, then the summary if asked, then, if a plotter is set and the plot has
// lines, the PNG and SVG. The first failure skips the rest and its message is returned.
FileResult WriteResults(const ExperimentDesign& design, const QString& out, const RunTable& runs, bool summary) {
    FileResult written = WriteFileSafely(out, ResultsText(design, runs));
    if (written && summary) written = WriteFileSafely(SummaryPath(out), SummaryText(design, runs));
    if (written && summary && Plotter()) {
        const SummaryPlot plot = BuildSummaryPlot(design, runs);
        if (!plot.Lines.empty()) {
            const QString why = Plotter()(plot, PlotPath(out, "png"), PlotPath(out, "svg"));
            if (!why.isEmpty()) return {false, why};
        }
    }
    return written;
}

// Each measure's value at the last step, by combination, repetitions in order.
std::vector<std::vector<std::vector<double>>> FinalValues(const ExperimentDesign& design, const RunTable& runs) {
    // Rows start with run, repetition, seed, the varied settings and step, so with two varied
    // settings the first measure sits at field 6.
    const std::size_t first = 4 + design.Varied.size();
    std::vector<std::vector<std::vector<double>>> finals(design.Combinations.size(),
                                                         std::vector<std::vector<double>>(design.Measures.size()));
    // Only a run's last row, its final sample, is read. A field that is missing or fails
    // ParseExact is skipped, so a measure can hold fewer values than its combination has runs.
    for (const auto& [run, rows] : runs) {
        const auto fields = Fields(LastRow(rows));
        auto& slot = finals[static_cast<std::size_t>(design.CombinationOf(run))];
        for (std::size_t m = 0; m < design.Measures.size() && first + m < fields.size(); ++m) {
            double v = 0;
            if (ParseExact(fields[first + m], v)) slot[m].push_back(v);
        }
    }
    return finals;
}

// Mean and sample standard deviation, summed in repetition order.
std::pair<double, double> MeanAndSpread(const std::vector<double>& values) {
    // Two passes: a sum, then squared deviations. {1, 3} gives mean 2 and sd sqrt(2/1) ≈ 1.414; an
    // empty list gives (0, 0) and a single value gives spread 0.
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = values.empty() ? 0 : sum / static_cast<double>(values.size());
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return {mean, values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0};
}

}  // namespace

std::unique_ptr<World> RunStartWorld(const ExperimentDesign& design, long long run) {
    // Each run gets its own copy of the base setup, so runs on different threads never share a
    // Setup.
    auto setup = std::make_unique<Setup>(*design.Base);
    const std::vector<int>& values = design.Combinations[static_cast<std::size_t>(design.CombinationOf(run))];
    for (std::size_t k = 0; k < design.Varied.size(); ++k) design.Varied[k].Setting->Set(*setup, values[k]);
    auto world = std::make_unique<World>();
    StoreSetupWorld(*world, *setup);
    HeadlessDrawer drawer;
    // Seeding before ResetPopulation makes the new population come from this run's seed, so a
    // run's rows do not depend on which thread ran it.
    Randomize(*world, RunSeed(design.Seed, run));
    ResetPopulation(*world, drawer);
    return world;
}

void StepHeadless(World& world) {
    HeadlessDrawer drawer;
    StepWorld(world, drawer);
}

std::string ResultsHeader(const ExperimentDesign& design) {
    std::string text = "# swarmlab experiment " + OneLine(design.Name) + "; design " + design.Hash() + "; swarmlab " +
                       SWARMLAB_VERSION + "\nrun,repetition,seed";
    for (const VariedSetting& v : design.Varied) text += std::string(",") + v.Setting->Name;
    text += ",step";
    for (int m : design.Measures) text += std::string(",") + MeasureColumns()[static_cast<std::size_t>(m)].Name;
    if (design.State) text += ",state";
    return text + "\n";
}

std::string RunRows(const ExperimentDesign& design, long long run, const std::atomic<bool>* stop) {
    std::unique_ptr<World> world = RunStartWorld(design, run);
    // The fields shared by all of the run's rows: run, repetition and seed, then the varied values
    // in the header's order.
    std::string lead = std::to_string(run) + "," + std::to_string(design.RepetitionOf(run)) + "," +
                       std::to_string(RunSeed(design.Seed, run));
    const std::vector<int>& values = design.Combinations[static_cast<std::size_t>(design.CombinationOf(run))];
    for (std::size_t k = 0; k < design.Varied.size(); ++k)
        (lead += ',') += ValueText(*design.Varied[k].Setting, values[k]);
    const auto columns = MeasureColumns();
    MeasureScratch scratch;
    HeadlessDrawer drawer;
    std::string rows;
    int step = 0;
    // The loop steps the world only up to the next sample step, so steps carry over between
    // samples, and a sample at step 0 measures the start world.
    for (int sample : design.SampleSteps()) {
        for (; step < sample; ++step) {
            // Checked before every step: a stopped run returns an empty string, never partial
            // rows, so half a run is never journalled.
            if (stop && stop->load(std::memory_order_relaxed)) return {};
            StepWorld(*world, drawer);
        }
        const SwarmMeasures m = MeasureSwarm(*world, scratch);
        ((rows += lead) += ',') += std::to_string(sample);
        // Written with FormatExact; these are the values FinalValues reads back with ParseExact.
        for (int c : design.Measures) (rows += ',') += FormatExact(columns[static_cast<std::size_t>(c)].Value(m));
        if (design.State) rows += std::string(",") + CollectiveStateName(m.State);
        rows += "\n";
    }
    return rows;
}

std::string ResultsText(const ExperimentDesign& design, const RunTable& runs) {
    std::string text = ResultsHeader(design);
    // RunTable is an ordered map, so rows come out in ascending run order whatever order the runs
    // finished in.
    for (const auto& [run, rows] : runs) text += rows;
    return text;
}

std::string SummaryText(const ExperimentDesign& design, const RunTable& runs) {
    const auto columns = MeasureColumns();
    std::string text = "# swarmlab experiment summary " + OneLine(design.Name) + "; design " + design.Hash() +
                       "; swarmlab " + SWARMLAB_VERSION + "\n";
    for (const VariedSetting& v : design.Varied) text += std::string(v.Setting->Name) + ",";
    text += "repetitions";
    for (int m : design.Measures) {
        const std::string name = columns[static_cast<std::size_t>(m)].Name;
        text += "," + name + "_mean," + name + "_sd";
    }
    text += "\n";
    // Combination rows are ordered by their values: the indices are sorted by comparing value
    // vectors lexicographically, and stable_sort keeps design order among equal vectors.
    const std::size_t C = design.Combinations.size();
    const auto finals = FinalValues(design, runs);
    std::vector<std::size_t> order(C);
    for (std::size_t c = 0; c < C; ++c) order[c] = c;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return design.Combinations[a] < design.Combinations[b]; });
    for (std::size_t c : order) {
        for (std::size_t k = 0; k < design.Varied.size(); ++k)
            text += ValueText(*design.Varied[k].Setting, design.Combinations[c][k]) + ",";
        // The repetitions column counts the first measure's final values, that is, the runs whose
        // last row gave that value; it is 0 when there are no measures.
        const std::size_t n = finals[c].empty() ? 0 : finals[c][0].size();
        text += std::to_string(n);
        for (const std::vector<double>& values : finals[c]) {
            const auto [mean, spread] = MeanAndSpread(values);
            text += ',';
            // The mean is left blank with no values and the sd with fewer than two, rather than
            // printing the 0 that MeanAndSpread returns.
            if (!values.empty()) text += FormatExact(mean);
            text += ',';
            if (values.size() > 1) text += FormatExact(spread);
        }
        text += "\n";
    }
    return text;
}

SummaryPlot BuildSummaryPlot(const ExperimentDesign& design, const RunTable& runs) {
    SummaryPlot plot;
    // A negative PlotMeasure or PlotSetting means no plot: Lines stays empty and WriteResults
    // draws nothing.
    if (design.PlotMeasure < 0 || design.PlotSetting < 0) return plot;
    const auto k = static_cast<std::size_t>(design.PlotSetting);
    // m is PlotMeasure's position among the design's measures, which is how finals is indexed.
    const std::size_t m = static_cast<std::size_t>(
        std::find(design.Measures.begin(), design.Measures.end(), design.PlotMeasure) - design.Measures.begin());
    plot.Setting = QString::fromLatin1(design.Varied[k].Setting->Name);
    plot.Measure = QString::fromLatin1(MeasureColumns()[static_cast<std::size_t>(design.PlotMeasure)].Name);
    plot.Title = QStringLiteral("%1: %2 at step %3 against %4")
                     .arg(design.Name, plot.Measure)
                     .arg(design.Steps)
                     .arg(plot.Setting);
    const auto finals = FinalValues(design, runs);
    // lines is a map, so the plot's lines come out sorted by name.
    std::map<std::string, std::vector<SummaryPlot::Point>> lines;
    for (std::size_t c = 0; c < design.Combinations.size(); ++c) {
        // Combinations without any final value for this measure add no point.
        if (finals[c][m].empty()) continue;
        std::string name;
        // The line name joins the other varied settings as "name value" pairs separated by ", ";
        // with only one varied setting every point shares the empty name and a single line.
        for (std::size_t j = 0; j < design.Varied.size(); ++j) {
            if (j == k) continue;
            name += (name.empty() ? "" : ", ") + std::string(design.Varied[j].Setting->Name) + " " +
                    ValueText(*design.Varied[j].Setting, design.Combinations[c][j]);
        }
        const auto [mean, spread] = MeanAndSpread(finals[c][m]);
        lines[name].push_back({static_cast<double>(design.Combinations[c][k]), mean, spread});
    }
    for (auto& [name, points] : lines) {
        // Points are sorted by the plotted setting's value, since the combinations need not come
        // in that order.
        std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.X < b.X; });
        plot.Lines.push_back({QString::fromStdString(name), std::move(points)});
    }
    return plot;
}

void SetSummaryPlotter(SummaryPlotter plotter) {
    Plotter() = std::move(plotter);
}

QString PlotPath(const QString& results, const char* extension) {
    QString base = results;
    // A ".csv" suffix in any case is dropped: "out.CSV" gives "out-plot.png", while "out.txt"
    // gives "out.txt-plot.png".
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) base.chop(4);
    return base + QStringLiteral("-plot.") + QLatin1String(extension);
}

QString SummaryPath(const QString& results) {
    QString base = results;
    // The same suffix rule: "res.csv" gives "res-summary.csv".
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) base.chop(4);
    return base + QStringLiteral("-summary.csv");
}

QString JournalPath(const QString& results) {
    return results + QStringLiteral(".journal");
}

std::string JournalRecord(long long run, const std::string& rows) {
    // Run 7 with 120 bytes of rows gives "run 7 120 <16 hex digits>\n" followed by those bytes
    // verbatim. The checksum chains the head "7 120" into the rows, so any change to the run, the
    // length or a row byte fails the check.
    const std::string head = std::to_string(run) + " " + std::to_string(rows.size());
    return "run " + head + " " + Hex(Fnv1a(rows, Fnv1a(head))) + "\n" + rows;
}

std::size_t ReadJournalRecords(const std::string& text, RunTable& runs) {
    // The first line, the journal or part header, is skipped without being read; text without a
    // newline yields nothing and returns 0.
    std::size_t pos = text.find('\n');
    if (pos == std::string::npos) return 0;
    ++pos;
    while (pos < text.size()) {
        const std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) break;
        const std::string line = text.substr(pos, eol - pos);
        long long run = -1;
        unsigned long long size = 0, sum = 0;
        char check[17] = {};
        int used = 0;
        // The head must match exactly: %n counts the characters consumed, so trailing text, fewer
        // than 16 digits, uppercase hex or a negative run ends the reading.
        if (std::sscanf(line.c_str(), "run %lld %llu %16[0-9a-f]%n", &run, &size, check, &used) != 3 ||
            used != static_cast<int>(line.size()) || std::strlen(check) != 16 || run < 0)
            break;
        sum = std::strtoull(check, nullptr, 16);
        // Compared with the bytes left after the head line, so a record cut short by a crash ends
        // the reading without reaching past the text.
        if (size > text.size() - eol - 1) break;
        const std::string rows = text.substr(eol + 1, size);
        const std::string head = std::to_string(run) + " " + std::to_string(size);
        if (Fnv1a(rows, Fnv1a(head)) != sum) break;
        // A later record of the same run replaces an earlier one.
        runs[run] = rows;
        pos = eol + 1 + size;
    }
    // pos is just past the last good record, or just past the header when there is none.
    return pos;
}

int RunSweep(const ExperimentDesign& design, const SweepOptions& options, std::ostream& err) {
    const QString journalPath = JournalPath(options.Out);
    RunTable runs;
    Journal journal;
    std::string error;
    if (!journal.Open(journalPath, design.Hash(), runs, error)) {
        err << "swarmlab experiment: " << error << "\n";
        return 1;
    }
    std::vector<long long> pending;
    long long wanted = 0;
    // pending lists, in ascending order, this shard's runs the journal lacks; wanted counts all of
    // the shard's runs.
    for (long long r = 0; r < design.Runs(); ++r) {
        if (!options.Part.Holds(r)) continue;
        ++wanted;
        if (!runs.contains(r)) pending.push_back(r);
    }
    // Drops journalled runs that lie outside this shard, so the table and any part file hold only
    // this shard's runs.
    for (auto it = runs.begin(); it != runs.end();) it = options.Part.Holds(it->first) ? std::next(it) : runs.erase(it);
    if (options.Progress && !runs.empty())
        *options.Progress << "carrying on: " << runs.size() << " of " << wanted << " runs already done\n";

    std::mutex lock;
    // next hands each pending index to exactly one worker; failed makes the others stop at their
    // next check.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Never set here; RunRows is given it when options.Stop is null, so those runs always finish.
    std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    std::size_t doneHere = 0;
    const auto work = [&] {
        try {
            for (;;) {
                if (failed || (options.Stop && options.Stop->load())) return;
                const std::size_t i = next++;
                if (i >= pending.size()) return;
                // A run cut short by a stop is simply not journalled.
                std::string rows = RunRows(design, pending[i], options.Stop ? options.Stop : &stop);
                // An empty result means the run was stopped: this worker ends and the run is left
                // for the next sweep.
                if (rows.empty()) return;
                // The mutex serialises journal appends and guards runs, doneHere, lastReport and
                // the shared error string.
                const std::lock_guard<std::mutex> hold(lock);
                // Rechecked under the lock, so no record is appended after a failed append.
                if (failed) return;
                if (!journal.Append(pending[i], rows, error)) {
                    failed = true;
                    return;
                }
                runs[pending[i]] = std::move(rows);
                ++doneHere;
                const auto now = std::chrono::steady_clock::now();
                // Reports at most about once a second, plus once when the last pending run is
                // done.
                if (options.Progress && (now - lastReport > std::chrono::seconds(1) || doneHere == pending.size())) {
                    lastReport = now;
                    const double seconds = std::chrono::duration<double>(now - start).count();
                    // 10 runs in 4 s gives 2.5 a second, and 15 runs left then gives "6 s"; the
                    // 1e-9 floor keeps the rate finite at zero elapsed time.
                    const double rate = static_cast<double>(doneHere) / std::max(seconds, 1e-9);
                    *options.Progress << "runs " << runs.size() << "/" << wanted << " done, "
                                      << FormatExact(std::round(rate * 100) / 100) << " a second, about "
                                      << Seconds(static_cast<double>(pending.size() - doneHere) / rate) << " left\n";
                }
            }
        } catch (const std::exception& e) {
            // An exception from a run is reported like a failed append and stops the other
            // workers.
            const std::lock_guard<std::mutex> hold(lock);
            error = e.what();
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    const int jobs = std::clamp(options.Jobs, 1, 1024);
    // The calling thread is a worker too, so at most jobs threads run and never more than there
    // are pending runs: 3 pending runs with 8 jobs start 2 extra threads.
    for (int j = 1; j < jobs && static_cast<std::size_t>(j) < pending.size(); ++j) workers.emplace_back(work);
    work();
    // Every thread is joined before runs, error and failed are read without the lock.
    for (std::thread& t : workers) t.join();

    if (failed) {
        err << "swarmlab experiment: " << error << "\n";
        return 1;
    }
    // Fewer runs than wanted without a failure means a stop cut the sweep short; the journal keeps
    // the finished runs.
    if (static_cast<long long>(runs.size()) < wanted) {
        err << "swarmlab experiment: interrupted; " << runs.size() << " of " << wanted << " runs are kept in "
            << Str(journalPath) << " (the same command carries on)\n";
        return 1;
    }
    FileResult written;
    // A whole design writes the results; a shard writes its header and then every run as a journal
    // record, the form MergeParts reads.
    if (options.Part.Whole()) {
        written = WriteResults(design, options.Out, runs, options.Summary);
    } else {
        std::string text = PartHeader(design, options.Part);
        for (const auto& [run, rows] : runs) text += JournalRecord(run, rows);
        written = WriteFileSafely(options.Out, text);
    }
    if (!written) {
        err << "swarmlab experiment: " << Str(written.Error) << "\n";
        return 1;
    }
    return 0;
}

int MergeParts(const ExperimentDesign& design, const QString& out, const QStringList& parts, std::ostream& err) {
    // The prefix covers format, version and design hash; the shard numbers after it are not read.
    const std::string prefix = std::string(kPartFormat) + " 1 " + design.Hash() + " ";
    RunTable runs;
    for (const QString& part : parts) {
        std::string text;
        const FileResult read = ReadWholeFile(part, kLargestJournal, QStringLiteral("%1 is too large").arg(part), text);
        if (!read) {
            err << "swarmlab experiment: " << Str(read.Error) << "\n";
            return 1;
        }
        if (text.compare(0, prefix.size(), prefix) != 0) {
            err << "swarmlab experiment: " << Str(part) << " is not a part of this design\n";
            return 1;
        }
        RunTable these;
        // Unlike an opened journal, a part must check to its very end, so any damaged or trailing
        // bytes refuse it.
        if (ReadJournalRecords(text, these) != text.size()) {
            err << "swarmlab experiment: " << Str(part) << " is damaged (a record does not check)\n";
            return 1;
        }
        for (auto& [run, rows] : these) {
            if (run >= design.Runs()) {
                err << "swarmlab experiment: " << Str(part) << " holds run " << run << ", beyond the design\n";
                return 1;
            }
            // A run may appear in several parts, but only with identical rows.
            const auto [at, added] = runs.emplace(run, rows);
            if (!added && at->second != rows) {
                err << "swarmlab experiment: run " << run << " differs between the parts\n";
                return 1;
            }
        }
    }
    if (static_cast<long long>(runs.size()) != design.Runs()) {
        std::string missing;
        int listed = 0;
        // Lists at most the first 10 missing runs, adding ", ..." when more than 10 are missing.
        for (long long r = 0; r < design.Runs() && listed < 10; ++r) {
            if (runs.contains(r)) continue;
            missing += (listed++ ? ", " : "") + std::to_string(r);
        }
        err << "swarmlab experiment: the parts are incomplete: " << design.Runs() - static_cast<long long>(runs.size())
            << " of " << design.Runs() << " runs missing (" << missing
            << (design.Runs() - static_cast<long long>(runs.size()) > 10 ? ", ..." : "") << ")\n";
        return 1;
    }
    // Always writes the summary, and the plot when a plotter is set.
    const FileResult written = WriteResults(design, out, runs, true);
    if (!written) {
        err << "swarmlab experiment: " << Str(written.Error) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace swarm
