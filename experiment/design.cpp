/*
 * Reads an experiment design from JSON text and checks every field, filling an ExperimentDesign
 * and turning the varied settings into the list of setting combinations to run. ReadDesignFile
 * reads the bytes and passes the file's folder to ReadDesign. ReadDesign checks format, version
 * and known keys. It then has ReadBase load the base set-up, from a shipped example or a file
 * relative to that folder, and ReadVaried build each varied setting's value list. Next it reads
 * the run counts, seed, measures and plot, and finally builds Combinations either as an
 * interleaved factorial grid or as a seeded Latin hypercube, capped at kMostRuns runs. Hash
 * digests a canonical text of the result, and SplitMix64 and RunSeed give reproducible per-run
 * seeds from the master seed.
 */
#include "experiment/design.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/measures.h"
#include "persist/examples.h"
#include "persist/safe_file.h"

namespace swarm {

namespace {

// Cap on the run total (combinations times repetitions), also the upper bound for "points" and
// "repetitions" and the point where range expansion stops.
constexpr long long kMostRuns = 10'000'000;
constexpr int kMostSteps = 100'000'000;
// Numeric seeds are taken only up to this value; ReadDesign accepts larger ones as a string of
// decimal digits.
constexpr double kLargestSeed = 9007199254740992.0;  // 2^53: JSON numbers are doubles

std::string Str(const QString& s) {
    return s.toStdString();
}

// Renders a JSON value for error messages: strings quoted, numbers by FormatExact, lists and
// objects by a word only so messages stay short, and anything else as "null".
std::string Shown(const QJsonValue& v) {
    if (v.isString()) return "\"" + Str(v.toString()) + "\"";
    if (v.isBool()) return v.toBool() ? "true" : "false";
    if (v.isDouble()) return FormatExact(v.toDouble());
    if (v.isArray()) return "a list";
    if (v.isObject()) return "an object";
    return "null";
}

// A switch is described first, then an explicit value list takes precedence over the colour form
// and over Min..Max; for example Values {1, 2, 4} gives "one of 1, 2, 4".
std::string AllowedText(const SetupSetting& s) {
    if (s.Kind == SettingKind::Switch) return "true or false";
    if (!s.Values.empty()) {
        std::string list;
        for (int v : s.Values) list += (list.empty() ? "" : ", ") + std::to_string(v);
        return "one of " + list;
    }
    if (s.Kind == SettingKind::Color) return "a colour \"#rrggbb\"";
    return std::to_string(s.Min) + " to " + std::to_string(s.Max);
}

// When a setting has an explicit value list it replaces the range check entirely, so Min and Max
// are not consulted.
bool Allowed(const SetupSetting& s, long long v) {
    if (!s.Values.empty()) return std::find(s.Values.begin(), s.Values.end(), v) != s.Values.end();
    return v >= s.Min && v <= s.Max;
}

// A setting's value as the design writes it: a whole number, true/false for a
// switch, "#rrggbb" for a colour.
bool SettingValue(const SetupSetting& s, const QJsonValue& v, const std::string& where, long long& out,
                  std::string& error) {
    const std::string name = std::string("\"") + s.Name + "\"";
    // A switch takes true/false stored as 1/0; a number given for a switch falls through to the
    // whole-number path below.
    if (s.Kind == SettingKind::Switch && v.isBool()) {
        out = v.toBool() ? 1 : 0;
        return true;
    }
    if (s.Kind == SettingKind::Color && v.isString()) {
        const QString t = v.toString();
        // Accepted only as seven characters starting with '#'; toUInt with base 16 clears ok on
        // any non-hex digit.
        bool ok = t.size() == 7 && t.startsWith(u'#');
        const uint rgb = ok ? t.mid(1).toUInt(&ok, 16) : 0;
        if (!ok) {
            error = where + ": " + name + " takes " + AllowedText(s) + ", not " + Shown(v);
            return false;
        }
        // Swaps the red and blue bytes: "#112233" parses as 0x112233 and is stored as 0x332211.
        out = static_cast<long long>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
        return true;
    }
    // Rejects non-numbers, fractions and magnitudes above 2e9, which keeps every accepted value
    // within int range for the later narrowing to int.
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || std::abs(v.toDouble()) > 2e9) {
        error = where + ": " + name + " takes " + AllowedText(s) + ", not " + Shown(v);
        return false;
    }
    out = static_cast<long long>(v.toDouble());
    if (!Allowed(s, out)) {
        error = where + ": " + name + " " + std::to_string(out) + " is out of range; allowed " + AllowedText(s);
        return false;
    }
    return true;
}

// Reads an optional whole-number field; a fallback below min makes the field required. "points"
// (min 1, fallback 0) must be given, "repetitions" defaults to 1, and "measureEvery" defaults to
// the step count.
bool WholeField(const QJsonObject& o, const char* key, long long min, long long max, long long fallback, long long& out,
                std::string& error) {
    if (!o.contains(QLatin1String(key))) {
        if (fallback < min) {
            error = std::string("\"") + key + "\" is missing";
            return false;
        }
        out = fallback;
        return true;
    }
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < static_cast<double>(min) || d > static_cast<double>(max)) {
        error = std::string("\"") + key + "\": " + Shown(v) + " is not a whole number from " + std::to_string(min) +
                " to " + std::to_string(max);
        return false;
    }
    out = static_cast<long long>(d);
    return true;
}

// A sequence of numbers from one seed, the same on every machine.
struct SplitMixStream {
    // Each Next advances State by a fixed odd constant and mixes it through SplitMix64, so a given
    // seed always yields the same sequence.
    std::uint64_t State;
    std::uint64_t Next() { return SplitMix64(State += 0x9E3779B97F4A7C15ULL); }
    // Uniform over 0..n-1 (n small: the bias is below 2^-40).
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

// Per axis, how coarse a grid an index already belongs to: the two ends are
// level 0, then each interval's middle one level deeper than its ends.
std::vector<int> AxisLevels(int n) {
    // For n = 5: indices 0 and 4 stay level 0, span {0,4} puts 2 at level 1, then spans {0,2} and
    // {2,4} put 1 and 3 at level 2, giving {0,2,1,2,0}. n = 1 gives {0} and n = 2 gives {0,0}.
    std::vector<int> level(static_cast<std::size_t>(n), 0);
    struct Span {
        int Lo, Hi, Depth;
    };
    std::vector<Span> todo;
    if (n > 1) todo.push_back({0, n - 1, 1});
    while (!todo.empty()) {
        const Span s = todo.back();
        todo.pop_back();
        // A span with no index strictly inside it has nothing left to split.
        if (s.Hi - s.Lo < 2) continue;
        const int mid = s.Lo + (s.Hi - s.Lo) / 2;
        level[static_cast<std::size_t>(mid)] = s.Depth;
        todo.push_back({s.Lo, mid, s.Depth + 1});
        todo.push_back({mid, s.Hi, s.Depth + 1});
    }
    return level;
}

// Every combination, the coarse grid first and then each finer one, so the
// runs done so far always cover the whole space.
std::vector<std::vector<int>> InterleavedFactorial(const std::vector<VariedSetting>& varied) {
    // With no varied settings count stays 1, and the result is a single empty combination.
    std::vector<std::vector<int>> levels;
    long long count = 1;
    for (const VariedSetting& v : varied) {
        levels.push_back(AxisLevels(static_cast<int>(v.Values.size())));
        count *= static_cast<long long>(v.Values.size());
    }
    struct Entry {
        int Level;
        std::vector<int> Index;
    };
    std::vector<Entry> all;
    all.reserve(static_cast<std::size_t>(count));
    // Decodes c as a mixed-radix number, with the last varied setting changing fastest.
    for (long long c = 0; c < count; ++c) {
        Entry e{0, std::vector<int>(varied.size())};
        long long rest = c;
        for (std::size_t k = varied.size(); k-- > 0;) {
            const auto n = static_cast<long long>(varied[k].Values.size());
            e.Index[k] = static_cast<int>(rest % n);
            rest /= n;
            // An entry's level is the deepest level over all its axes, so it is placed with the
            // coarsest grid that contains every one of its indices.
            e.Level = std::max(e.Level, levels[k][static_cast<std::size_t>(e.Index[k])]);
        }
        all.push_back(std::move(e));
    }
    // The stable sort keeps the counting order within each level. For two settings of three values
    // each, level 0 holds the four corners, and the five points using a middle value follow.
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.Level < b.Level; });
    std::vector<std::vector<int>> out;
    out.reserve(all.size());
    for (const Entry& e : all) {
        std::vector<int> values(varied.size());
        for (std::size_t k = 0; k < varied.size(); ++k)
            values[k] = varied[k].Values[static_cast<std::size_t>(e.Index[k])];
        out.push_back(std::move(values));
    }
    return out;
}

// K points, each setting's values cut into K equal strata with one point in
// each, the strata matched at random from the master seed.
std::vector<std::vector<int>> LatinHypercube(const std::vector<VariedSetting>& varied, int points, std::uint64_t seed) {
    // The points depend only on the varied settings, the point count and the master seed, so
    // rereading a design reproduces them.
    SplitMixStream random{seed ^ 0x4C48533A4C48533AULL};
    std::vector<std::vector<int>> out(static_cast<std::size_t>(points), std::vector<int>(varied.size()));
    for (std::size_t k = 0; k < varied.size(); ++k) {
        std::vector<int> strata(static_cast<std::size_t>(points));
        std::iota(strata.begin(), strata.end(), 0);
        // Shuffles the strata for each setting independently, which pairs the strata of different
        // settings at random.
        for (int i = points - 1; i > 0; --i)
            std::swap(strata[static_cast<std::size_t>(i)], strata[static_cast<std::size_t>(random.Below(i + 1))]);
        const auto n = static_cast<long long>(varied[k].Values.size());
        for (int i = 0; i < points; ++i) {
            // A value index drawn uniformly within the point's stratum.
            const long long lo = strata[static_cast<std::size_t>(i)] * n / points;
            // When points exceed the number of values a stratum can be empty, so it is widened to
            // one index and values repeat; with 2 values and 4 points the picks are indices 0, 0,
            // 1, 1.
            const long long hi = std::max(lo + 1, (strata[static_cast<std::size_t>(i)] + 1) * n / points);
            const long long pick = lo + static_cast<long long>(random.Next() % static_cast<std::uint64_t>(hi - lo));
            out[static_cast<std::size_t>(i)][k] = varied[k].Values[static_cast<std::size_t>(pick)];
        }
    }
    return out;
}

// Each item must name a known setting once and give either "values" or "from"/"to" with an
// optional "step". The settings keep their listed order, which fixes the axis order of every
// combination and the index used by the plot setting.
bool ReadVaried(const QJsonValue& list, std::vector<VariedSetting>& out, std::string& error) {
    if (!list.isArray()) {
        error = "\"vary\" must be a list of settings";
        return false;
    }
    const QJsonArray items = list.toArray();
    std::set<std::string> seen;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::string where = "vary[" + std::to_string(i) + "]";
        if (!items[i].isObject()) {
            error = where + " must be an object with \"setting\"";
            return false;
        }
        const QJsonObject o = items[i].toObject();
        for (const QString& key : o.keys()) {
            if (key != QLatin1String("setting") && key != QLatin1String("values") && key != QLatin1String("from") &&
                key != QLatin1String("to") && key != QLatin1String("step")) {
                error = where + ": unknown field \"" + Str(key) + "\"";
                return false;
            }
        }
        // A non-string "setting" yields an empty name, so the error message shows the raw value
        // instead.
        const std::string name = Str(o.value(QLatin1String("setting")).toString());
        const SetupSetting* s = FindSetupSetting(name);
        if (!s) {
            error = where + ": unknown setting \"" + (name.empty() ? Shown(o.value(QLatin1String("setting"))) : name) +
                    "\" (the names are those of a set-up file)";
            return false;
        }
        if (!seen.insert(name).second) {
            error = where + ": \"" + name + "\" is varied twice";
            return false;
        }
        VariedSetting v{s, {}};
        if (o.contains(QLatin1String("values"))) {
            if (o.contains(QLatin1String("from")) || o.contains(QLatin1String("to")) ||
                o.contains(QLatin1String("step"))) {
                error = where + ": \"" + name + "\" takes either \"values\" or \"from\", \"to\" and \"step\"";
                return false;
            }
            const QJsonValue values = o.value(QLatin1String("values"));
            if (!values.isArray() || values.toArray().isEmpty()) {
                error = where + ": \"" + name + "\" has no values (allowed " + AllowedText(*s) + ")";
                return false;
            }
            for (const QJsonValue& value : values.toArray()) {
                long long n = 0;
                // Values keep their listed order, and a repeated value is kept, not rejected.
                if (!SettingValue(*s, value, where, n, error)) return false;
                v.Values.push_back(static_cast<int>(n));
            }
        } else {
            long long from = 0, to = 0, step = 0;
            // Both ends are required; the first letter of the key selects which of from and to is
            // filled.
            for (const char* key : {"from", "to"}) {
                if (!o.contains(QLatin1String(key))) {
                    error = where + ": \"" + name + "\" needs \"values\", or \"from\", \"to\" and \"step\"";
                    return false;
                }
                if (!SettingValue(*s, o.value(QLatin1String(key)), where, key[0] == 'f' ? from : to, error))
                    return false;
            }
            const QJsonValue stepValue = o.value(QLatin1String("step"));
            step = o.contains(QLatin1String("step")) ? static_cast<long long>(stepValue.toDouble()) : 1;
            if (o.contains(QLatin1String("step")) &&
                (!stepValue.isDouble() || stepValue.toDouble() != std::floor(stepValue.toDouble()) || step == 0)) {
                error = where + ": \"" + name + "\" step " + Shown(stepValue) + " is not a whole number other than 0";
                return false;
            }
            // The step must head toward "to"; from equal to to gives a single value in either
            // direction.
            if ((step > 0 && from > to) || (step < 0 && from < to)) {
                error = where + ": \"" + name + "\" from " + std::to_string(from) + " to " + std::to_string(to) +
                        " by " + std::to_string(step) + " is an empty range";
                return false;
            }
            // For example from 10 to 4 by -3 gives 10, 7, 4. Each value is checked with Allowed,
            // so for a setting with an explicit value list every step must land on one of those
            // values.
            for (long long x = from; step > 0 ? x <= to : x >= to; x += step) {
                if (!Allowed(*s, x)) {
                    error = where + ": \"" + name + "\" " + std::to_string(x) + " is out of range; allowed " +
                            AllowedText(*s);
                    return false;
                }
                v.Values.push_back(static_cast<int>(x));
                // Expansion stops once the list exceeds kMostRuns, and the run-count check in
                // ReadDesign then rejects the design.
                if (static_cast<long long>(v.Values.size()) > kMostRuns) break;
            }
        }
        out.push_back(std::move(v));
    }
    return true;
}

// Fills out.Base and out.BaseText, the formatted set-up that Hash digests.
bool ReadBase(const QJsonValue& base, const QString& folder, ExperimentDesign& out, std::string& error) {
    const QJsonObject o = base.toObject();
    const bool bySetup = o.contains(QLatin1String("setup")), byExample = o.contains(QLatin1String("example"));
    // A missing or non-object "base" reads as an empty object, so neither key is present and this
    // check rejects it.
    if (!base.isObject() || bySetup == byExample || o.size() != 1) {
        error =
            "\"base\" must be an object naming a set-up file or a shipped example: {\"setup\": \"FILE.swarm\"} or "
            "{\"example\": \"NAME\"}";
        return false;
    }
    if (byExample) {
        const QString name = o.value(QLatin1String("example")).toString();
        // An empty or non-string name skips the lookup and goes straight to the error that lists
        // the shipped examples.
        const ExampleInfo* example = name.isEmpty() ? nullptr : FindExample(name);
        if (!example) {
            QStringList names;
            for (const ExampleInfo& e : ShippedExamples()) names << QStringLiteral("\"%1\"").arg(e.Name);
            error = "\"base\": no example is named \"" + Str(name) + "\"; the examples are " +
                    Str(names.join(QStringLiteral(", ")));
            return false;
        }
        const FileResult read = ReadExample(*example, out.Base);
        if (!read) {
            error = "\"base\": " + Str(read.Error);
            return false;
        }
        out.BaseText = FormatSetup(*out.Base);
        return true;
    }
    const QString file = o.value(QLatin1String("setup")).toString();
    if (file.isEmpty()) {
        error = "\"base\": \"setup\" must name a set-up file";
        return false;
    }
    // The file name is resolved against the design's folder; QDir::filePath returns an absolute
    // name unchanged.
    const QString path = QDir(folder).filePath(file);
    std::string bytes;
    const FileResult read = ReadWholeFile(path, LargestWorldFile,
                                          QStringLiteral("%1 is too large for a set-up").arg(path), bytes);
    if (!read) {
        error = "\"base\": " + Str(read.Error);
        return false;
    }
    // A fresh set-up is made before parsing so that ReadSetup fills a new object.
    out.Base = NewSetup();
    SetupError why;
    // An example's recipe is made at the size the shipped examples use.
    if (LooksLikeExampleRecipe(bytes)) {
        ExampleRecipe recipe;
        if (!ReadExampleRecipe(bytes, recipe, why)) {
            error = "\"base\": " + Str(path) + ": " + why.Message;
            return false;
        }
        out.Base = MakeExampleSetup(recipe, ExampleWidth, ExampleHeight);
    } else if (!ReadSetup(bytes, *out.Base, why)) {
        error = "\"base\": " + Str(path) + ": " + why.Message;
        return false;
    }
    // BaseText is taken from the parsed set-up, not from the file's bytes.
    out.BaseText = FormatSetup(*out.Base);
    return true;
}

}  // namespace

// Mixes 64 bits with two xor-shift-multiply rounds so that nearby inputs give unrelated outputs;
// it is a pure function of its input.
std::uint64_t SplitMix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A pure function of the master seed and the run index, so a given run always gets the same seed;
// run 0 gives SplitMix64(master + 0x9E3779B97F4A7C15).
std::uint64_t RunSeed(std::uint64_t master, long long run) {
    return SplitMix64((master ^ (static_cast<std::uint64_t>(run) * 0x9E3779B97F4A7C15ULL)) + 0x9E3779B97F4A7C15ULL);
}

// Samples at 0, MeasureEvery, 2·MeasureEvery and so on below Steps, then at Steps itself: Steps 10
// with every 4 gives 0, 4, 8, 10, and Steps 8 gives 0, 4, 8 without a duplicate.
std::vector<int> ExperimentDesign::SampleSteps() const {
    std::vector<int> steps;
    for (int s = 0; s < Steps; s += MeasureEvery) steps.push_back(s);
    steps.push_back(Steps);
    return steps;
}

// Digests everything that fixes the runs and their output: format and version, the base text, the
// varied setting names, every combination, the run parameters and the measures. Name, description
// and plot are left out, so two designs that produce the same runs hash equal.
std::string ExperimentDesign::Hash() const {
    std::string canonical = std::string(ExperimentFormatName) + " " + std::to_string(ExperimentVersion) + "\n";
    canonical += BaseText;
    canonical += "\nvary";
    for (const VariedSetting& v : Varied) canonical += std::string(" ") + v.Setting->Name;
    canonical += "\n";
    for (const auto& c : Combinations) {
        for (int x : c) canonical += std::to_string(x) + " ";
        canonical += "\n";
    }
    canonical += "repetitions " + std::to_string(Repetitions) + "\nsteps " + std::to_string(Steps) + "\nevery " +
                 std::to_string(MeasureEvery) + "\nseed " + std::to_string(Seed) + "\nmeasures";
    // Measures are in sorted index order because ReadDesign sorts them, so listing order in the
    // file does not change the hash.
    for (int m : Measures) canonical += std::string(" ") + MeasureColumns()[static_cast<std::size_t>(m)].Name;
    if (State) canonical += " state";
    canonical += "\n";
    return QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Fields are read in an order the checks depend on: Steps before measureEvery, Varied and Measures
// before plot, and Seed before the Latin hypercube. On failure out may be left partly filled.
bool ReadDesign(const std::string& text, const QString& folder, ExperimentDesign& out, std::string& error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
    if (doc.isNull()) {
        error = "not a design: bad JSON at character " + std::to_string(parseError.offset) + ": " +
                Str(parseError.errorString());
        return false;
    }
    if (!doc.isObject()) {
        error = "not a design: the text must be one JSON object";
        return false;
    }
    const QJsonObject root = doc.object();
    // A missing or non-string "format" reads as an empty string and fails this check.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(ExperimentFormatName)) {
        error = std::string("not a design: \"format\" must be \"") + ExperimentFormatName + "\"";
        return false;
    }
    long long n = 0;
    const QJsonValue version = root.value(QLatin1String("version"));
    // The version must be a whole number of at least 1 and no higher than ExperimentVersion.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1) {
        error = "\"version\": " + Shown(version) + " is not a version number";
        return false;
    }
    if (version.toDouble() > ExperimentVersion) {
        error = "this design is version " + FormatExact(version.toDouble()) + "; this program reads versions up to " +
                std::to_string(ExperimentVersion);
        return false;
    }
    // Only these keys are accepted; "description" is allowed here but read nowhere in this reader.
    static const std::set<QString> known = {"format",   "version", "description", "base",  "vary",
                                            "sampling", "points",  "repetitions", "steps", "measureEvery",
                                            "measures", "seed",    "plot"};
    for (const QString& key : root.keys()) {
        if (!known.contains(key)) {
            error = "unknown field \"" + Str(key) + "\"";
            return false;
        }
    }
    if (!ReadBase(root.value(QLatin1String("base")), folder, out, error)) return false;
    // "vary" is optional; without it a factorial design has one combination with no settings.
    out.Varied.clear();
    if (root.contains(QLatin1String("vary")) && !ReadVaried(root.value(QLatin1String("vary")), out.Varied, error))
        return false;

    // A missing "sampling" means factorial.
    const QString sampling = root.value(QLatin1String("sampling")).toString(QStringLiteral("factorial"));
    if (sampling == QLatin1String("factorial")) {
        out.How = Sampling::Factorial;
        if (root.contains(QLatin1String("points"))) {
            error = "\"points\" is for \"sampling\": \"latin-hypercube\"";
            return false;
        }
    } else if (sampling == QLatin1String("latin-hypercube")) {
        out.How = Sampling::LatinHypercube;
        // The fallback of 0 lies below the minimum of 1, so "points" is required for a Latin
        // hypercube.
        if (!WholeField(root, "points", 1, kMostRuns, 0, n, error)) return false;
        out.Points = static_cast<int>(n);
    } else {
        error = "\"sampling\": " + Shown(root.value(QLatin1String("sampling"))) +
                " is neither \"factorial\" nor \"latin-hypercube\"";
        return false;
    }
    if (!WholeField(root, "repetitions", 1, kMostRuns, 1, n, error)) return false;
    out.Repetitions = static_cast<int>(n);
    // "steps" is required and is read before "measureEvery", which it bounds and defaults.
    if (!WholeField(root, "steps", 1, kMostSteps, 0, n, error)) return false;
    out.Steps = static_cast<int>(n);
    if (!WholeField(root, "measureEvery", 1, out.Steps, out.Steps, n, error)) return false;
    out.MeasureEvery = static_cast<int>(n);

    // The seed is required: a number must be whole and between 0 and 2^53, and a string is parsed
    // as an unsigned 64-bit decimal. In the string branch the comma expression stores the parsed
    // value and then tests ok, leaving the branch body empty.
    const QJsonValue seed = root.value(QLatin1String("seed"));
    if (seed.isDouble() && seed.toDouble() == std::floor(seed.toDouble()) && seed.toDouble() >= 0 &&
        seed.toDouble() <= kLargestSeed) {
        out.Seed = static_cast<std::uint64_t>(seed.toDouble());
    } else if (bool ok = false; seed.isString() && (out.Seed = seed.toString().toULongLong(&ok), ok)) {
    } else {
        error = "\"seed\": " + Shown(seed) +
                " is not a whole number from 0 to 2^53 (larger seeds as a string of digits)";
        return false;
    }

    // Without "measures" every column is recorded along with the state; with a list, the state is
    // recorded only if "state" is named.
    out.Measures.clear();
    out.State = true;
    const auto columns = MeasureColumns();
    if (root.contains(QLatin1String("measures"))) {
        const QJsonValue list = root.value(QLatin1String("measures"));
        if (!list.isArray() || list.toArray().isEmpty()) {
            error = "\"measures\" must be a list of measure names";
            return false;
        }
        out.State = false;
        std::string names;
        for (const MeasureColumn& c : columns) names += std::string(c.Name) + ", ";
        names += "state";
        for (const QJsonValue& m : list.toArray()) {
            const std::string name = Str(m.toString());
            const auto at = std::find_if(columns.begin(), columns.end(),
                                         [&](const MeasureColumn& c) { return name == c.Name; });
            // For a known column this asks whether its index was already added, and for "state"
            // whether the state is already on; repeats are caught before unknown names.
            const bool repeated = at != columns.end() ? std::count(out.Measures.begin(), out.Measures.end(),
                                                                   static_cast<int>(at - columns.begin())) > 0
                                                      : name == "state" && out.State;
            if (repeated) {
                error = "\"measures\": \"" + name + "\" is named twice";
                return false;
            }
            if (name == "state") {
                out.State = true;
            } else if (at != columns.end()) {
                out.Measures.push_back(static_cast<int>(at - columns.begin()));
            } else {
                error = "\"measures\": unknown measure " + Shown(m) + " (known: " + names + ")";
                return false;
            }
        }
        // Sorting makes column order follow MeasureColumns whatever the listing order, and makes
        // the default plot measure the lowest recorded index.
        std::sort(out.Measures.begin(), out.Measures.end());
    } else {
        for (std::size_t i = 0; i < columns.size(); ++i) out.Measures.push_back(static_cast<int>(i));
    }

    // The plot: one measure against one varied setting, by default the first of each.
    out.PlotMeasure = out.Measures.empty() ? -1 : out.Measures.front();
    out.PlotSetting = out.Varied.empty() ? -1 : 0;
    if (root.contains(QLatin1String("plot"))) {
        // toObject on a non-object gives an empty object, so the type is checked separately just
        // after.
        const QJsonObject plot = root.value(QLatin1String("plot")).toObject();
        if (!root.value(QLatin1String("plot")).isObject()) {
            error = "\"plot\" must be an object: {\"measure\": NAME, \"setting\": NAME}";
            return false;
        }
        if (plot.contains(QLatin1String("measure"))) {
            const std::string name = Str(plot.value(QLatin1String("measure")).toString());
            // The plot measure must be one actually recorded, not merely a known measure name.
            const auto at = std::find_if(out.Measures.begin(), out.Measures.end(),
                                         [&](int m) { return name == columns[static_cast<std::size_t>(m)].Name; });
            if (at == out.Measures.end()) {
                error = "\"plot\": \"measure\" " + Shown(plot.value(QLatin1String("measure"))) +
                        " is not among the measures recorded";
                return false;
            }
            out.PlotMeasure = *at;
        }
        if (plot.contains(QLatin1String("setting"))) {
            const std::string name = Str(plot.value(QLatin1String("setting")).toString());
            const auto at = std::find_if(out.Varied.begin(), out.Varied.end(),
                                         [&](const VariedSetting& v) { return name == v.Setting->Name; });
            if (at == out.Varied.end()) {
                error = "\"plot\": \"setting\" " + Shown(plot.value(QLatin1String("setting"))) +
                        " is not among the varied settings";
                return false;
            }
            out.PlotSetting = static_cast<int>(at - out.Varied.begin());
        }
    }

    // A Latin hypercube needs a varied setting and yields exactly Points combinations.
    if (out.How == Sampling::LatinHypercube) {
        if (out.Varied.empty()) {
            error = "\"latin-hypercube\" needs at least one setting in \"vary\"";
            return false;
        }
        out.Combinations = LatinHypercube(out.Varied, out.Points, out.Seed);
    } else {
        long long count = 1;
        // The loop stops as soon as the product passes the cap, so a huge grid is rejected before
        // InterleavedFactorial would build it.
        for (const VariedSetting& v : out.Varied) {
            count *= static_cast<long long>(v.Values.size());
            if (count * out.Repetitions > kMostRuns) break;
        }
        if (count * out.Repetitions > kMostRuns) {
            error = "the design has more than " + std::to_string(kMostRuns) + " runs";
            return false;
        }
        out.Combinations = InterleavedFactorial(out.Varied);
    }
    // A final check on the run total that Runs() reports, covering Latin hypercube designs as
    // well.
    if (out.Runs() > kMostRuns) {
        error = "the design has more than " + std::to_string(kMostRuns) + " runs";
        return false;
    }
    return true;
}

// The design's Name is the file's complete base name, so "sweep.v2.json" gives "sweep.v2". It is
// set before parsing and so stays set on failure. The base set-up is resolved against the file's
// folder, and parse errors are prefixed with the path.
bool ReadDesignFile(const QString& path, ExperimentDesign& out, std::string& error) {
    std::string bytes;
    const FileResult read = ReadWholeFile(path, LargestWorldFile,
                                          QStringLiteral("%1 is too large for a design").arg(path), bytes);
    if (!read) {
        error = Str(read.Error);
        return false;
    }
    out.Name = QFileInfo(path).completeBaseName();
    if (!ReadDesign(bytes, QFileInfo(path).absolutePath(), out, error)) {
        error = Str(path) + ": " + error;
        return false;
    }
    return true;
}

}  // namespace swarm
