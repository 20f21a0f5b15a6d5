/*
 * Turns a simulation set-up (named settings, the world's state, obstacle shapes and agent records)
 * and an example recipe into JSON text and back. The order of keys, their names and their order of
 * reading come from shared tables (kWorldState, kBodies, kAgentFields, kFigures, kStepNames and
 * SetupSettings()), so what is written and what is read stay in step. Writer and ValueWriter build
 * the text. Reading first passes ReadTop, which checks size, UTF-8, nesting and value count, the
 * Qt parse, the format and the version. ReadHead then resets the target and reads the settings,
 * and the world, obstacles, agents or recipe steps follow. Reader and ValueReader stop at the
 * first fault, leaving a message with a dotted path such as "agents[3].x" in SetupError.
 */
#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include "persist/example_recipe.h"
#include "persist/setup.h"

namespace swarm {

namespace {

// Figures are drawn with coordinates within this bound (the drawing clamps
// there), so no stored figure may lie beyond it.
constexpr int kFigureLimit = 1 << 20;
// Bounds on the world's width and height in kWorldState: a file giving, say, 9000 for "width"
// fails as outside 16..8192.
constexpr int kLargestWorld = 8192;
constexpr int kSmallestWorld = 16;
// The default bounds for whole fields without their own range, so any value an int holds passes.
constexpr long long kInt32Min = INT32_MIN, kInt32Max = INT32_MAX;
// The most lists and objects ScanStructure lets stand open at once; a seventeenth '{' or '['
// inside sixteen open ones fails before Qt parses the text.
constexpr std::size_t kDeepestNesting = 16;

// --- The world's own state, beside the settings: one row per field.

using WorldMember =
    std::variant<int World::*, Real World::*, double World::*, bool World::*, TColor World::*, std::uint64_t World::*>;

// One named member of World of any of the variant's kinds; Min and Max matter only when Member
// points to an int.
struct StateField {
    const char* Name;
    WorldMember Member;
    long long Min = kInt32Min, Max = kInt32Max;  ///< for whole numbers
};

// Drives both FormatSetup and ReadWorldState, in this order, under the "world" object. On reading,
// every row is a required key, so adding a row makes files without it fail with "missing"; the
// array's size must match the row count.
const std::array<StateField, 28> kWorldState{{
    {"width", &World::WorldWidth, kSmallestWorld, kLargestWorld},
    {"height", &World::WorldHeight, kSmallestWorld, kLargestWorld},
    {"previousPopulation", &World::PreviousPopulation, 0, MaxAgents},
    {"sunX", &World::SunX},
    {"sunY", &World::SunY},
    {"cursorX", &World::CursorX, -kFigureLimit, kFigureLimit},
    {"cursorY", &World::CursorY, -kFigureLimit, kFigureLimit},
    {"cursorFixed", &World::CursorFixed},
    {"gravitation", &World::Gravitation},
    {"launchSpeed", &World::LaunchVelocity},
    {"stereo3D", &World::Stereo3D},
    {"currentColor", &World::CurrentColor},
    {"previousColor", &World::PreviousColor},
    {"iterations", &World::IterationCount},
    {"evolved", &World::EvolvedCount},
    {"colorClock", &World::ColorClock},
    {"currentAgent", &World::CurrentAgent, 0, MaxAgents},
    {"directionResets", &World::DirectionResetCount, 0, kInt32Max},
    {"velocityResets", &World::VelocityResetCount, 0, kInt32Max},
    {"obstacleClicks", &World::ObstacleClickCount, 0, 4},
    {"steerSumX", &World::SteerSumX},
    {"steerSumY", &World::SteerSumY},
    {"neighbourCount", &World::NeighbourCount, 0, kInt32Max},
    {"maxNeighbourCount", &World::MaxNeighbourCount, 0, kInt32Max},
    {"blendX", &World::BlendX},
    {"blendY", &World::BlendY},
    {"nearestIndex", &World::NearestIndex, 0, MaxAgents - 1},
    {"nearestDistance", &World::NearestDistance},
}};

// A body is a whole Agent inside World, but only its X and Y are written and read.
struct Body {
    const char* Name;
    Agent World::*Member;
};

// Each name is a key under "world.bodies"; reading requires all six.
const std::array<Body, 6> kBodies{{
    {"oneSun", &World::OneSun},
    {"twinSunA", &World::TwinSunA},
    {"twinSunB", &World::TwinSunB},
    {"systemSun", &World::SystemSun},
    {"mars", &World::MarsBody},
    {"jupiter", &World::JupiterBody},
}};

// --- An agent's record: every field, in the record's order of meaning.

using AgentMember =
    std::variant<Real Agent::*, double Agent::*, float Agent::*, int Agent::*, TColor Agent::*, bool Agent::*>;

// One named member of Agent; ints here always take the default int32 range in ValueReader.
struct AgentField {
    const char* Name;
    AgentMember Member;
};

// Written by WriteAgent and read by ReadAgents in this order; every name is a required key of each
// agent record, and IsBlank compares each of them.
const std::array<AgentField, 24> kAgentFields{{
    {"x", &Agent::X},
    {"y", &Agent::Y},
    {"z", &Agent::Z},
    {"dx", &Agent::DX},
    {"dy", &Agent::DY},
    {"dz", &Agent::DZ},
    {"prevX", &Agent::PrevX},
    {"prevY", &Agent::PrevY},
    {"spacing", &Agent::Spacing},
    {"prevSpacing", &Agent::PrevSpacing},
    {"color", &Agent::Color},
    {"notDrawn", &Agent::NotDrawn},
    {"tag", &Agent::Tag},
    {"seekTarget", &Agent::SeekTarget},
    {"nn", &Agent::NN},
    {"nnr", &Agent::NNR},
    {"headway", &Agent::Headway},
    {"prevHeadway", &Agent::PrevHeadway},
    {"age", &Agent::Age},
    {"sex", &Agent::Sex},
    {"hunger", &Agent::Hunger},
    {"wealth", &Agent::Wealth},
    {"alive", &Agent::Alive},
    {"drawScale", &Agent::DrawScale},
}};

// The figures last drawn, which the next erase paints over.
struct FigureField {
    // The record's key for this figure.
    const char* Name;
    // Returns the figure's first point; Count consecutive points follow it.
    Point* (*Of)(Agent&);
    int Count;
};

// Each lambda gives a member array of the agent; the count must match that array, since
// AppendPoints and Reader::Points walk exactly Count points.
const std::array<FigureField, 3> kFigures{{
    {"triangle", [](Agent& a) { return a.Triangle; }, 3},
    {"cyanTriangle", [](Agent& a) { return a.CyanTriangle; }, 3},
    {"square", [](Agent& a) { return a.Square; }, 4},
}};

// Lets the one non-const accessor serve read-only callers (IsBlank, WriteAgent), which only read
// through the pointer.
const Point* FigureOf(const FigureField& f, const Agent& a) {
    return f.Of(const_cast<Agent&>(a));
}

// --- Exact reals.

template <class T>
std::string FormatExactReal(T v) {
    // NaN and the infinities get fixed words, which ParseExactReal's std::from_chars reads back;
    // Reader::Number then refuses them.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // std::to_chars with no precision writes the shortest text that reads back to the same value,
    // e.g. 0.1 as "0.1"; 64 bytes hold any float, double or long double this way.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// The C library's conversions in the classic locale, for what std::from_chars
// calls out of range although it has a value: subnormal results.
template <class T>
T CConvert(const char* text, char** end) {
    // Made once on first use; the classic locale keeps '.' as the decimal point whatever locale
    // the process runs in.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if constexpr (std::is_same_v<T, float>) {
        return strtof_l(text, end, classic);
    } else if constexpr (std::is_same_v<T, double>) {
        return strtod_l(text, end, classic);
    } else {
        return strtold_l(text, end, classic);
    }
}

// Takes at most one leading '-', then a decimal or "0x"/"0X" hexadecimal real, with nothing before
// or after it. The sign is applied last, so "-0" gives negative zero and "--1", "-+1", "+1" and "
// 1" all fail.
template <class T>
bool ParseExactReal(std::string_view text, T& out) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Rejects a second sign, an explicit '+', leading space or a bare "-", which from_chars alone
    // would not all refuse.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    auto format = std::chars_format::general;
    std::string_view digits = text;
    // from_chars in hex format takes the digits without the "0x" prefix, so the prefix is stripped
    // here; "0x" alone (size 2) stays general and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        digits.remove_prefix(2);
    }
    // The library's extended conversion may look past the end of the value,
    // so it gets a terminated copy.
    const std::string copy(digits);
    const char* const last = copy.c_str() + copy.size();
    T v = 0;
    const auto [end, ec] = std::from_chars(copy.c_str(), last, v, format);
    // Every character must be consumed: "1.5x" stops before 'x' and fails.
    if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) return false;
    // An out-of-range result is kept only when the C library reads the whole text (prefix
    // included, as strtod reads hex) to a subnormal: "1e-310" as a double passes, while "1e400"
    // gives infinity and fails.
    if (ec == std::errc::result_out_of_range) {
        const std::string whole(text);
        char* stop = nullptr;
        v = CConvert<T>(whole.c_str(), &stop);
        if (stop != whole.c_str() + whole.size() || std::fpclassify(v) != FP_SUBNORMAL) return false;
    }
    // Negation after conversion keeps the magnitude parse and the sign apart, so "-0x1p-2" gives
    // -0.25.
    out = negative ? -v : v;
    return true;
}

// --- Writing.

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Colours are 24-bit: the writer and the reader know only "#rrggbb".
std::string ColorText(TColor c) {
    char text[16];
    // The low byte of TColor is red: 0x0080FF becomes "#ff8000". Reader::Color reverses the order
    // on reading.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

// The top level's fields, one a line.
class Writer {
public:
    // The text so far; callers set the opening '{' and append nested values and the closing brace
    // directly.
    std::string out;

    // The first key goes on a new line after the opening brace, each later one after a comma, all
    // indented two spaces.
    void Key(std::string_view name) {
        out += first_ ? "\n  " : ",\n  ";
        first_ = false;
        AppendJsonString(out, name);
        out += ": ";
    }
    void Whole(std::string_view name, long long v) {
        Key(name);
        out += std::to_string(v);
    }
    void Bool(std::string_view name, bool v) {
        Key(name);
        out += v ? "true" : "false";
    }
    void Text(std::string_view name, std::string_view v) {
        Key(name);
        AppendJsonString(out, v);
    }

private:
    // Whether no key has been written yet; Key clears it.
    bool first_ = true;
};

// Writes "[[x, y], [x, y], ...]"; count 0 gives "[]".
void AppendPoints(std::string& out, const Point* points, int count) {
    out += '[';
    for (int k = 0; k < count; ++k) {
        if (k > 0) out += ", ";
        out += '[' + std::to_string(points[k].x) + ", " + std::to_string(points[k].y) + ']';
    }
    out += ']';
}

// One field of the world or an agent, as its kind writes it.
template <class Record>
struct ValueWriter {
    // Each overload writes one member: reals as quoted exact strings (so NaN, infinities and
    // precision beyond a JSON double survive), ints and bools bare, colours as "#rrggbb".
    std::string& out;
    const Record& record;
    void operator()(Real Record::*m) const { AppendJsonString(out, FormatExact(record.*m)); }
    void operator()(double Record::*m) const { AppendJsonString(out, FormatExact(record.*m)); }
    void operator()(float Record::*m) const { AppendJsonString(out, FormatExact(record.*m)); }
    void operator()(int Record::*m) const { out += std::to_string(record.*m); }
    void operator()(bool Record::*m) const { out += record.*m ? "true" : "false"; }
    void operator()(TColor Record::*m) const { AppendJsonString(out, ColorText(record.*m)); }
    // Always 16 hex digits after "0x", e.g. 255 as "0x00000000000000ff"; Reader::Random reads back
    // 1 to 16 digits.
    void operator()(std::uint64_t Record::*m) const {
        char text[24];
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(record.*m));
        AppendJsonString(out, text);
    }
};

// Bitwise equality, so a stored -0.0 or NaN differs from the blank record's +0.0 and keeps the
// record in the output.
template <class T>
bool SameBits(const T& a, const T& b) {
    // A 16-byte value is compared on its first 10 bytes only, leaving out the trailing padding of
    // an 80-bit extended real.
    return std::memcmp(&a, &b, sizeof(T) == 16 ? 10 : sizeof(T)) == 0;
}

// A record no one has touched: every field zero, as the world starts.
bool IsBlank(const Agent& a) {
    // Value-initialised once, so every member of the reference record is zero.
    static const Agent blank{};
    for (const AgentField& f : kAgentFields) {
        const bool same = std::visit(
            [&](auto m) {
                using T = std::remove_reference_t<decltype(a.*m)>;
                return SameBits<T>(a.*m, blank.*m);
            },
            f.Member);
        if (!same) return false;
    }
    // A record with any figure point other than the default Point still counts as touched.
    for (const FigureField& f : kFigures) {
        const Point* p = FigureOf(f, a);
        for (int k = 0; k < f.Count; ++k) {
            if (p[k] != Point{}) return false;
        }
    }
    return true;
}

// Trailing blank records are dropped: with 50 active agents and record 80 the last one touched, 80
// records are written. The count never falls below ActiveCount, so active agents are written even
// when blank.
int AgentsWritten(const World& w) {
    int last = MaxAgents;
    while (last > 0 && IsBlank(w.Agents[last - 1])) --last;
    // If every record is blank and ActiveCount is 0, the "agents" list is empty.
    return std::max(ActiveCount(w), last);
}

// One line per agent: the kAgentFields values in table order, then the three figures, matching
// what ReadAgents requires.
void WriteAgent(std::string& out, const Agent& a) {
    out += "{";
    bool first = true;
    for (const AgentField& f : kAgentFields) {
        if (!first) out += ", ";
        first = false;
        AppendJsonString(out, f.Name);
        out += ": ";
        std::visit(ValueWriter<Agent>{out, a}, f.Member);
    }
    // Each figure follows the fields with a leading ", ", since at least one field always precedes
    // it.
    for (const FigureField& f : kFigures) {
        out += ", ";
        AppendJsonString(out, f.Name);
        out += ": ";
        AppendPoints(out, FigureOf(f, a), f.Count);
    }
    out += "}";
}

// --- Reading.

// A value as a message may show it: JSON-like, short, printable.
std::string Shown(const QJsonValue& v) {
    // Gives the offending value in error messages without quoting huge or unprintable text.
    switch (v.type()) {
        case QJsonValue::Null: return "null";
        case QJsonValue::Bool: return v.toBool() ? "true" : "false";
        case QJsonValue::Double: {
            const double d = v.toDouble();
            // Whole numbers below 10^15 in magnitude read as integers ("3" rather than "3.0");
            // others get the exact shortest form.
            if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
            return FormatExactReal(d);
        }
        case QJsonValue::String: {
            QString s = v.toString();
            // Strings over 24 characters are cut to 24 and end in "...", and controls become '?'
            // so the message stays on one line.
            const bool cut = s.size() > 24;
            s.truncate(24);
            for (QChar& c : s) {
                if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
            }
            return "\"" + s.toStdString() + (cut ? "...\"" : "\"");
        }
        case QJsonValue::Array: return "a list";
        case QJsonValue::Object: return "an object";
        default: return "nothing";
    }
}

// Where the first byte that breaks UTF-8 lies, or npos.
std::size_t FirstBadUtf8(std::string_view s) {
    // Refuses stray continuation bytes, lead bytes C0, C1 and F5 to FF, sequences cut short by the
    // end, overlong forms, surrogates and code points above U+10FFFF.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned lowest;
        // Each lead byte fixes the count of continuation bytes and the smallest code point that
        // form may carry, which catches overlong encodings.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            lowest = 0x10000;
        } else {
            return i;
        }
        // The sequence needs bytes i+1..i+more inside the text; a three-byte lead in the last two
        // bytes fails here.
        if (i + static_cast<std::size_t>(more) >= s.size()) return i;
        // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        unsigned code = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return i;
            code = code << 6 | (t & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and fails as overlong; E2 82 AC decodes to 0x20AC
        // and passes.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += static_cast<std::size_t>(more) + 1;
    }
    return std::string_view::npos;
}

std::string Where(std::string_view text, std::size_t offset) {
    // An offset past the end (e.g. from the parser) is clamped to the text's end.
    offset = std::min(offset, text.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// Appends the UTF-8 of a code point.
void AppendUtf8(std::string& out, unsigned code) {
    // Writes one to four bytes by the code point's size; a lone surrogate from Unescaped takes the
    // three-byte form.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text of a JSON string's inside, its escapes undone (as far as they are
// well formed: the parser judges the rest).
std::string Unescaped(std::string_view s) {
    // The common case of no escapes returns a copy at once.
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    std::string out;
    // Reads exactly four hex digits at the given index; fails when fewer than four remain or any
    // is not hex.
    const auto hex4 = [&](std::size_t at, unsigned& code) {
        if (at + 4 > s.size()) return false;
        const auto [end, ec] = std::from_chars(s.data() + at, s.data() + at + 4, code, 16);
        return ec == std::errc() && end == s.data() + at + 4;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash as the last character is copied as it is.
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = 0, low = 0;
                if (!hex4(i + 1, code)) {
                    out += e;
                    break;
                }
                i += 4;
                if (code >= 0xD800 && code <= 0xDBFF && i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u' &&
                    hex4(i + 3, low) && low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                AppendUtf8(out, code);
                break;
            }
            // '"', '\\', '/' and any unknown escape character stand for themselves.
            default: out += e; break;
        }
    }
    return out;
}

// What QJsonDocument does not tell: a key given twice in one object (it keeps
// one of them silently), and a text of more values than any set-up holds
// (whose parse would take memory out of all proportion to the text). A light
// pass over the text, before the parse; faults of syntax are left to the parser.
bool ScanStructure(std::string_view text, SetupError& error) {
    struct Frame {
        bool object = false;
        std::string path;
        long long index = 0;                   ///< a list's item
        std::string key;                       ///< an object's latest key
        std::unordered_set<std::string> keys;  ///< an object's keys so far
    };
    std::vector<Frame> frames;
    // Counts every container, string value, number and literal: {"a": [1, 2]} is 4 values (object,
    // list, 1, 2), and keys do not count.
    long long values = 0;
    // True right after '{' or a ',' inside an object, when the next string is a key rather than a
    // value.
    bool expectKey = false;
    // The path of the element about to be read: "agents[3]" inside a list, "world.width" inside an
    // object, the bare key at the top level.
    const auto childPath = [&]() -> std::string {
        if (frames.empty()) return {};
        const Frame& f = frames.back();
        if (!f.object) return f.path + "[" + std::to_string(f.index) + "]";
        return f.path.empty() ? f.key : f.path + "." + f.key;
    };
    // Stops the scan once the count passes LargestSetupValueCount, leaving the message in error.
    const auto count = [&] {
        if (++values <= LargestSetupValueCount) return true;
        error.Message = "the text holds more than " + std::to_string(LargestSetupValueCount) +
                        " values, more than any set-up";
        return false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '"': {
                const std::size_t start = i + 1;
                // The loop skips the character after each backslash, so an escaped quote does not
                // end the string.
                std::size_t end = start;
                while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
                // An unterminated string ends the scan with success; the parser reports it.
                if (end >= text.size()) return true;
                i = end;
                // A key is unescaped and recorded in its object; a repeated key fails with its
                // path, e.g. "world.width: given twice".
                if (expectKey && !frames.empty() && frames.back().object) {
                    Frame& f = frames.back();
                    f.key = Unescaped(text.substr(start, end - start));
                    if (!f.keys.insert(f.key).second) {
                        error.Message = childPath() + ": given twice";
                        return false;
                    }
                    expectKey = false;
                } else if (!count()) {
                    return false;
                }
                break;
            }
            // Containers count as values and open a frame whose path is the element's own, so
            // nested paths build up as "agents[2].square[1]".
            case '{':
            case '[': {
                if (!count()) return false;
                // A set-up nests five deep (an agent's figure's point); paths must stay short.
                if (frames.size() >= kDeepestNesting) {
                    error.Message = childPath() + ": lists and objects nested deeper than in any set-up";
                    return false;
                }
                // A new object expects a key first; a new list does not.
                Frame f;
                f.object = c == '{';
                f.path = childPath();
                frames.push_back(std::move(f));
                expectKey = c == '{';
                break;
            }
            // Unbalanced closers with no frame open are ignored here; the parser judges them.
            case '}':
            case ']':
                if (!frames.empty()) frames.pop_back();
                expectKey = false;
                break;
            // A comma in an object makes the next string a key; in a list it moves to the next
            // index. At the top level it is ignored.
            case ',':
                if (frames.empty()) break;
                if (frames.back().object) {
                    expectKey = true;
                } else {
                    ++frames.back().index;
                }
                break;
            case ':':
            case ' ':
            case '\t':
            case '\r':
            case '\n': break;
            // Anything else starts a scalar; the inner loop skips to the next delimiter so "12345"
            // counts once.
            default:
                // A number, true, false or null: one value, whatever its length.
                if (!count()) return false;
                while (i + 1 < text.size() && std::strchr(",]}: \t\r\n\"", text[i + 1]) == nullptr) ++i;
                break;
        }
    }
    return true;
}

// The number of characters (code points) of valid UTF-8, and whether any is a
// control character (C0, DEL or C1).
struct TextMeasure {
    // Code points counted by their lead bytes.
    std::size_t Characters = 0;
    bool Control = false;
};

// Expects valid UTF-8, which ReadTop has checked and QString's conversion produces; continuation
// bytes are skipped, so "é" (C3 A9) counts 1.
TextMeasure Measure(std::string_view utf8) {
    TextMeasure m;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Continuation bytes add no character.
        if ((c & 0xC0) == 0x80) continue;
        ++m.Characters;
        if (c < 0x20 || c == 0x7F) m.Control = true;
        // U+0080..U+009F: C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) m.Control = true;
    }
    return m;
}

// Field readers that check kind and range and, on any fault, write "path: what" into the shared
// SetupError and return false, so each caller can end at the first failure with &&.
class Reader {
public:
    explicit Reader(SetupError& error) : error_(error) {}

    // Always returns false, so a caller can write return Fail(...).
    bool Fail(const std::string& path, const std::string& what) {
        error_.Message = path + ": " + what;
        return false;
    }

    /// The field's value; fails with "missing" when the object lacks it.
    bool Field(const QJsonObject& o, const std::string& path, const char* name, QJsonValue& out) {
        // An absent key gives an undefined value; a key present with null is not missing and fails
        // later in the value's kind check.
        out = o.value(QLatin1String(name));
        if (out.isUndefined()) return Fail(Join(path, name), "missing");
        return true;
    }

    // JSON numbers arrive as doubles, so the bounds are compared as doubles: 1e3 passes as 1000 in
    // 16..8192, while 3.5 fails as not whole.
    bool Whole(const QJsonValue& v, const std::string& path, long long min, long long max, long long& out) {
        if (!v.isDouble()) return Fail(path, Shown(v) + " is not a whole number");
        const double d = v.toDouble();
        if (d != std::floor(d)) return Fail(path, Shown(v) + " is not a whole number");
        if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
            return Fail(path, Shown(v) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
        }
        out = static_cast<long long>(d);
        return true;
    }

    // Narrows to int after the range check; every range passed here lies within int.
    bool Int(const QJsonValue& v, const std::string& path, long long min, long long max, int& out) {
        long long n = 0;
        if (!Whole(v, path, min, max, n)) return false;
        out = static_cast<int>(n);
        return true;
    }

    bool Bool(const QJsonValue& v, const std::string& path, bool& out) {
        if (!v.isBool()) return Fail(path, Shown(v) + " is not true or false");
        out = v.toBool();
        return true;
    }

    // Takes exactly '#' and six hex digits; from_chars on an unsigned value refuses a sign, and
    // the length rules out a "0x" prefix.
    bool Color(const QJsonValue& v, const std::string& path, TColor& out) {
        const std::string text = v.isString() ? v.toString().toStdString() : std::string();
        unsigned long value = 0;
        bool ok = v.isString() && text.size() == 7 && text[0] == '#';
        if (ok) {
            const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
            ok = ec == std::errc() && end == text.data() + text.size();
        }
        if (!ok) return Fail(path, Shown(v) + " is not a colour like \"#ff8000\"");
        // "#ff8000" gives r=0xFF, g=0x80, b=0x00 and is stored as 0x0080FF, red in the low byte,
        // as ColorText writes it.
        const unsigned long r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
        out = static_cast<TColor>(b << 16 | g << 8 | r);
        return true;
    }

    // Takes "0x" or "0X" and 1 to 16 hex digits, so no value overflows 64 bits.
    bool Random(const QJsonValue& v, const std::string& path, std::uint64_t& out) {
        const std::string text = v.isString() ? v.toString().toStdString() : std::string();
        bool ok = text.size() > 2 && text.size() <= 18 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        if (ok) {
            const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), out, 16);
            ok = ec == std::errc() && end == text.data() + text.size();
        }
        if (!ok) return Fail(path, Shown(v) + " is not a 64-bit hexadecimal number like \"0x0123456789abcdef\"");
        return true;
    }

    // Takes either a bare JSON number (converted from double) or a string in ParseExact's form,
    // which keeps precision beyond a double and lets "nan" or "inf" reach the check below.
    template <class T>
    bool Number(const QJsonValue& v, const std::string& path, T& out) {
        T value = 0;
        if (v.isDouble()) {
            value = static_cast<T>(v.toDouble());
        } else if (!v.isString() || !ParseExact(v.toString().toStdString(), value)) {
            return Fail(path, Shown(v) + " is not a number");
        }
        // Refuses NaN and infinities, whether written as strings or arisen in conversion.
        if (!std::isfinite(value)) return Fail(path, Shown(v) + " is not a finite number");
        // The step computes in double precision.
        if (std::fabs(static_cast<Real>(value)) > static_cast<Real>(DBL_MAX)) {
            return Fail(path, Shown(v) + " is too large");
        }
        out = value;
        return true;
    }

    // The list must hold exactly count points; reading stops at the first bad point, and earlier
    // points have already been written.
    bool Points(const QJsonValue& v, const std::string& path, Point* points, int count) {
        if (!v.isArray()) return Fail(path, Shown(v) + " is not a list of " + std::to_string(count) + " points");
        const QJsonArray list = v.toArray();
        if (list.size() != count) {
            return Fail(path, std::to_string(list.size()) + " points, not " + std::to_string(count));
        }
        for (int k = 0; k < count; ++k) {
            const std::string at = path + "[" + std::to_string(k) + "]";
            if (!Point_(list.at(k), at, points[k])) return false;
        }
        return true;
    }

    // Each coordinate must be whole and within ±kFigureLimit; a non-list converts to an empty
    // array and fails the size check.
    bool Point_(const QJsonValue& v, const std::string& path, Point& out) {
        const QJsonArray xy = v.toArray();
        if (!v.isArray() || xy.size() != 2) return Fail(path, Shown(v) + " is not a point [x, y]");
        return Int(xy.at(0), path + "[0]", -kFigureLimit, kFigureLimit, out.x) &&
               Int(xy.at(1), path + "[1]", -kFigureLimit, kFigureLimit, out.y);
    }

    bool Object(const QJsonValue& v, const std::string& path, QJsonObject& out) {
        if (!v.isObject()) return Fail(path, Shown(v) + " is not an object");
        out = v.toObject();
        return true;
    }

    bool Array(const QJsonValue& v, const std::string& path, QJsonArray& out) {
        if (!v.isArray()) return Fail(path, Shown(v) + " is not a list");
        out = v.toArray();
        return true;
    }

    // Builds "a.b" paths; the top level has an empty path, so a field there is named alone.
    static std::string Join(const std::string& path, const char* name) {
        return path.empty() ? std::string(name) : path + "." + name;
    }

private:
    // Shared with the caller of ReadSetup or ReadExampleRecipe, which reads the message after a
    // false result.
    SetupError& error_;
};

// Dispatches one table member to the matching Reader method; min and max reach only int members.
template <class Record>
struct ValueReader {
    Reader& read;
    const QJsonValue& v;
    const std::string& path;
    Record& record;
    long long min = kInt32Min, max = kInt32Max;
    bool operator()(Real Record::*m) const { return read.Number(v, path, record.*m); }
    bool operator()(double Record::*m) const { return read.Number(v, path, record.*m); }
    bool operator()(float Record::*m) const { return read.Number(v, path, record.*m); }
    bool operator()(int Record::*m) const { return read.Int(v, path, min, max, record.*m); }
    bool operator()(bool Record::*m) const { return read.Bool(v, path, record.*m); }
    bool operator()(TColor Record::*m) const { return read.Color(v, path, record.*m); }
    bool operator()(std::uint64_t Record::*m) const { return read.Random(v, path, record.*m); }
};

// Reads one setting from the top level into out through the setting's setter. A value in Values
// must match a listed value exactly; otherwise it must lie in Min..Max.
bool ReadSetting(Reader& read, const QJsonObject& root, const SetupSetting& s, Setup& out) {
    // A file written before the setting existed: it keeps the new world's default.
    const QJsonValue v = root.value(QLatin1String(s.Name));
    if (v.isUndefined()) return true;
    int value = 0;
    switch (s.Kind) {
        case SettingKind::Switch: {
            bool on = false;
            if (!read.Bool(v, s.Name, on)) return false;
            value = on ? 1 : 0;
            break;
        }
        case SettingKind::Color: {
            TColor c = 0;
            if (!read.Color(v, s.Name, c)) return false;
            value = static_cast<int>(c);
            break;
        }
        case SettingKind::Whole:
            if (!s.Values.empty()) {
                long long n = 0;
                if (!read.Whole(v, s.Name, kInt32Min, kInt32Max, n)) return false;
                if (std::find(s.Values.begin(), s.Values.end(), n) == s.Values.end()) {
                    std::string list;
                    for (int allowed : s.Values) list += (list.empty() ? "" : ", ") + std::to_string(allowed);
                    return read.Fail(s.Name, Shown(v) + " is not one of " + list);
                }
                value = static_cast<int>(n);
            } else if (!read.Int(v, s.Name, s.Min, s.Max, value)) {
                return false;
            }
            break;
    }
    // Runs only after the value has passed its kind's checks.
    s.Set(out, value);
    return true;
}

// Requires a "world" object with every kWorldState key, "random", each body's x and y, and exactly
// as many repulsor points as World holds.
bool ReadWorldState(Reader& read, const QJsonObject& root, Setup& out) {
    QJsonValue v;
    QJsonObject world;
    if (!read.Field(root, {}, "world", v) || !read.Object(v, "world", world)) return false;
    World& w = out.world;
    // Paths carry the "world." prefix, e.g. "world.sunX".
    for (const StateField& f : kWorldState) {
        const std::string path = std::string("world.") + f.Name;
        if (!read.Field(world, "world", f.Name, v)) return false;
        if (!std::visit(ValueReader<World>{read, v, path, w, f.Min, f.Max}, f.Member)) return false;
    }
    // The random state is required and read apart from the table, in the same order FormatSetup
    // writes it.
    if (!read.Field(world, "world", "random", v) || !read.Random(v, "world.random", w.RandomState)) return false;

    QJsonObject bodies;
    if (!read.Field(world, "world", "bodies", v) || !read.Object(v, "world.bodies", bodies)) return false;
    // Every body named in kBodies must be present, each an object with x and y.
    for (const Body& b : kBodies) {
        const std::string path = std::string("world.bodies.") + b.Name;
        QJsonObject body;
        if (!read.Field(bodies, "world.bodies", b.Name, v) || !read.Object(v, path, body)) return false;
        Agent& a = w.*b.Member;
        if (!read.Field(body, path, "x", v) || !read.Number(v, path + ".x", a.X)) return false;
        if (!read.Field(body, path, "y", v) || !read.Number(v, path + ".y", a.Y)) return false;
    }

    // The list must match World's repulsor count exactly, as Points checks.
    if (!read.Field(world, "world", "repulsors", v)) return false;
    return read.Points(v, "world.repulsors", w.Repulsors.data(), static_cast<int>(w.Repulsors.size()));
}

// The list must hold exactly as many shapes as World has; each needs every key: visible, left,
// top, width and height.
bool ReadObstacles(Reader& read, const QJsonObject& root, Setup& out) {
    QJsonValue v;
    QJsonArray list;
    if (!read.Field(root, {}, "obstacleShapes", v) || !read.Array(v, "obstacleShapes", list)) return false;
    auto& obstacles = out.world.Obstacles;
    // A file with one shape too many or too few fails as a whole, e.g. "obstacleShapes: 3 shapes,
    // not 4".
    if (list.size() != static_cast<qsizetype>(obstacles.size())) {
        return read.Fail("obstacleShapes",
                         std::to_string(list.size()) + " shapes, not " + std::to_string(obstacles.size()));
    }
    for (std::size_t k = 0; k < obstacles.size(); ++k) {
        const std::string path = "obstacleShapes[" + std::to_string(k) + "]";
        QJsonObject o;
        if (!read.Object(list.at(static_cast<qsizetype>(k)), path, o)) return false;
        ObstacleRect& r = obstacles[k];
        if (!read.Field(o, path, "visible", v) || !read.Bool(v, path + ".visible", r.Visible)) return false;
        if (!read.Field(o, path, "left", v) || !read.Int(v, path + ".left", -kFigureLimit, kFigureLimit, r.Left)) {
            return false;
        }
        if (!read.Field(o, path, "top", v) || !read.Int(v, path + ".top", -kFigureLimit, kFigureLimit, r.Top)) {
            return false;
        }
        // Sizes may be zero but never negative.
        if (!read.Field(o, path, "width", v) || !read.Int(v, path + ".width", 0, kFigureLimit, r.Width)) return false;
        if (!read.Field(o, path, "height", v) || !read.Int(v, path + ".height", 0, kFigureLimit, r.Height)) {
            return false;
        }
    }
    return true;
}

// Must run after ReadHead, which has fixed PopulationSize. The list may hold more records than the
// population (up to MaxAgents) but not fewer; records past its end stay as the new World made
// them.
bool ReadAgents(Reader& read, const QJsonObject& root, Setup& out) {
    QJsonValue v;
    QJsonArray list;
    if (!read.Field(root, {}, "agents", v) || !read.Array(v, "agents", list)) return false;
    // A file without its population holds as many agents as it has records for, up to the default.
    if (root.value(QLatin1String("population")).isUndefined() && !list.isEmpty()) {
        out.world.PopulationSize = std::min(out.world.PopulationSize, static_cast<int>(list.size()));
    }
    // With the default population P and a file of 40 records but no "population" key, this is
    // min(P, 40).
    const int population = out.world.PopulationSize;
    // Checked before any record is read, so a list over MaxAgents never indexes past the agent
    // array.
    if (list.size() > MaxAgents) {
        return read.Fail("agents", std::to_string(list.size()) + " agents, more than " + std::to_string(MaxAgents));
    }
    // Each agent counted in the population needs a record.
    if (list.size() < population) {
        return read.Fail("agents",
                         std::to_string(list.size()) + " agents for a population of " + std::to_string(population));
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const std::string path = "agents[" + std::to_string(i) + "]";
        QJsonObject o;
        if (!read.Object(list.at(i), path, o)) return false;
        // The index is below MaxAgents, as checked above.
        Agent& a = out.world.Agents[static_cast<std::size_t>(i)];
        for (const AgentField& f : kAgentFields) {
            if (!read.Field(o, path, f.Name, v)) return false;
            if (!std::visit(ValueReader<Agent>{read, v, path + "." + f.Name, a}, f.Member)) return false;
        }
        for (const FigureField& f : kFigures) {
            if (!read.Field(o, path, f.Name, v)) return false;
            if (!read.Points(v, path + "." + f.Name, f.Of(a), f.Count)) return false;
        }
    }
    return true;
}

}  // namespace

// Public forms of the exact text for each real type; writers wrap the result in quotes.
std::string FormatExact(Real v) {
    return FormatExactReal(v);
}
std::string FormatExact(double v) {
    return FormatExactReal(v);
}
std::string FormatExact(float v) {
    return FormatExactReal(v);
}

// Public forms of ParseExactReal; out is set only on success.
bool ParseExact(std::string_view text, Real& out) {
    return ParseExactReal(text, out);
}
bool ParseExact(std::string_view text, double& out) {
    return ParseExactReal(text, out);
}
bool ParseExact(std::string_view text, float& out) {
    return ParseExactReal(text, out);
}

// Cuts text to LongestSetupName characters and turns each control character into a space. A C1
// control (C2 80..C2 9F) becomes one space for its two bytes. Assumes UTF-8 input and never splits
// a character.
std::string FitSetupName(std::string_view text) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only lead bytes count, so the loop stops at the first byte of the character past the
        // limit: with a limit of 3, "abcd" gives "abc".
        if ((c & 0xC0) != 0x80 && ++characters > static_cast<std::size_t>(LongestSetupName)) break;
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // Skipping the C1 control's second byte keeps it from being copied on its own.
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only checks that the first character after an optional byte-order mark and whitespace is '{'; an
// example recipe passes too, so LooksLikeExampleRecipe is asked first when the two must be told
// apart.
bool LooksLikeSetup(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

namespace {

// The format, the version, the name, the description and every setting.
void WriteHead(Writer& top, const char* format, int version, const Setup& s) {
    // Resets the writer's text, so the head always opens the output; the keys follow in the order
    // ReadTop and ReadHead read them.
    top.out = "{";
    top.Text("format", format);
    top.Whole("version", version);
    top.Text("name", s.Name);
    top.Text("description", s.Description);
    // Each setting is written by its kind: whole as a number, switch as true or false, colour as
    // "#rrggbb".
    for (const SetupSetting& setting : SetupSettings()) {
        const int value = setting.Get(s);
        switch (setting.Kind) {
            case SettingKind::Whole: top.Whole(setting.Name, value); break;
            case SettingKind::Switch: top.Bool(setting.Name, value != 0); break;
            case SettingKind::Color: top.Text(setting.Name, ColorText(static_cast<TColor>(value))); break;
        }
    }
}

}  // namespace

// Writes the head, then "world" (table fields, random, bodies, repulsors), "obstacleShapes" and
// "agents", in the order ReadSetup reads them. The result ends with a newline.
std::string FormatSetup(const Setup& s) {
    const World& w = s.world;
    std::string out;
    // Blank records at the end are left out; ReadAgents keeps them blank on reading.
    const int agents = AgentsWritten(w);
    out.reserve(4096 + static_cast<std::size_t>(agents) * 640);

    // Writer holds the text; the nested sections below append straight to top.out, and only
    // top.Key adds the commas between top-level keys.
    Writer top;
    WriteHead(top, SetupFormatName, SetupVersion, s);

    top.Key("world");
    std::string& o = top.out;
    o += "{";
    bool first = true;
    // Keys inside "world" sit one per line, indented four spaces.
    const auto key = [&](const char* name) {
        o += first ? "\n    " : ",\n    ";
        first = false;
        AppendJsonString(o, name);
        o += ": ";
    };
    for (const StateField& f : kWorldState) {
        key(f.Name);
        std::visit(ValueWriter<World>{o, w}, f.Member);
    }
    // Written after the table fields, where ReadWorldState looks for it.
    key("random");
    ValueWriter<World>{o, w}(&World::RandomState);
    // Only each body's x and y are written, as exact strings.
    key("bodies");
    o += "{";
    for (std::size_t b = 0; b < kBodies.size(); ++b) {
        const Agent& body = w.*kBodies[b].Member;
        o += b == 0 ? "" : ", ";
        AppendJsonString(o, kBodies[b].Name);
        o += ": {\"x\": ";
        AppendJsonString(o, FormatExact(body.X));
        o += ", \"y\": ";
        AppendJsonString(o, FormatExact(body.Y));
        o += "}";
    }
    o += "}";
    // Repulsors are whole points, so they need no exact form.
    key("repulsors");
    AppendPoints(o, w.Repulsors.data(), static_cast<int>(w.Repulsors.size()));
    o += "\n  }";

    // One line per obstacle, in array order, since ReadObstacles matches shapes by index.
    top.Key("obstacleShapes");
    o += "[";
    for (std::size_t k = 0; k < w.Obstacles.size(); ++k) {
        const ObstacleRect& r = w.Obstacles[k];
        o += k == 0 ? "\n    {" : ",\n    {";
        o += std::string("\"visible\": ") + (r.Visible ? "true" : "false") + ", \"left\": " + std::to_string(r.Left) +
             ", \"top\": " + std::to_string(r.Top) + ", \"width\": " + std::to_string(r.Width) +
             ", \"height\": " + std::to_string(r.Height) + "}";
    }
    o += "\n  ]";

    // Only AgentsWritten's count of records, each on its own line.
    top.Key("agents");
    o += "[";
    for (int i = 0; i < agents; ++i) {
        o += i == 0 ? "\n    " : ",\n    ";
        WriteAgent(o, w.Agents[static_cast<std::size_t>(i)]);
    }
    // Closes the list and the top object.
    o += "\n  ]\n}\n";
    // Moves the text out so the large string is not copied.
    return std::move(top.out);
}

namespace {

// What every text of ours passes before its fields are read: its size, its
// encoding, the light pass over its structure, the parse, the format and a
// version this program knows.
bool ReadTop(std::string_view text, const char* format, int newest, const char* kind, Reader& read, SetupError& error,
             QJsonObject& root) {
    // The size check comes first, so an oversized text is turned away before the UTF-8 check, the
    // scan or the parse. On any failure, error holds a message and root is left unset.
    if (text.size() > static_cast<std::size_t>(LargestWorldFile)) {
        error.Message = "the text is " + std::to_string(text.size()) + " bytes long, more than any set-up (" +
                        std::to_string(LargestWorldFile) + " bytes at most)";
        return false;
    }
    // A UTF-8 byte-order mark is dropped, so later offsets count from the first character after
    // it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (const std::size_t bad = FirstBadUtf8(text); bad != std::string_view::npos) {
        error.Message = Where(text, bad) + ": the text is not valid UTF-8";
        return false;
    }
    // The scan runs before the parse so that a duplicate key or an excessive value count fails
    // without Qt building a huge document.
    if (!ScanStructure(text, error)) return false;
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                           &parsed);
    // Qt's byte offset becomes a line and column; a negative offset counts as 0.
    if (parsed.error != QJsonParseError::NoError) {
        error.Message = Where(text, static_cast<std::size_t>(std::max(0, parsed.offset))) + ": " +
                        parsed.errorString().toStdString();
        return false;
    }
    // A valid JSON list or bare value at the top level is not a set-up.
    if (!document.isObject()) return read.Fail("format", "the text holds no set-up (no JSON object)");
    root = document.object();

    QJsonValue v;
    if (!read.Field(root, {}, "format", v)) return false;
    // The format must match exactly; a missing or non-string "format" fails too.
    if (v.toString() != QLatin1String(format)) return read.Fail("format", Shown(v) + " is not \"" + format + "\"");
    long long version = 0;
    // Version must be a whole number from 1.
    if (!read.Field(root, {}, "version", v) || !read.Whole(v, "version", 1, kInt32Max, version)) return false;
    // Older versions pass, and later readers must accept their fields.
    if (version > newest) {
        return read.Fail("version", std::to_string(version) + ": made by a newer Swarmlab; this one reads " + kind +
                                        " up to version " + std::to_string(newest));
    }
    return true;
}

// The name, the description and every setting, onto a new world.
bool ReadHead(Reader& read, const QJsonObject& root, Setup& out) {
    // Everything is reset first, so any setting, name or description the file omits takes the new
    // world's default and nothing from an earlier read remains.
    out.world = World{};
    out.Panel = {};
    out.Name.clear();
    out.Description.clear();
    // Name and description are optional; present ones must be text within their length and free of
    // control characters.
    for (const char* name : {"name", "description"}) {
        const QJsonValue v = root.value(QLatin1String(name));
        if (v.isUndefined()) continue;
        if (!v.isString()) return read.Fail(name, Shown(v) + " is not a text");
        // The first letter tells the two keys apart.
        std::string& field = name[0] == 'n' ? out.Name : out.Description;
        field = v.toString().toStdString();
        const std::size_t longest = name[0] == 'n' ? LongestSetupName : LongestSetupDescription;
        // Lengths count characters, not bytes: "é" counts once.
        const TextMeasure m = Measure(field);
        if (m.Characters > longest) {
            return read.Fail(name, std::to_string(m.Characters) + " characters, more than " + std::to_string(longest));
        }
        if (m.Control) return read.Fail(name, "holds a control character (such as a line break)");
    }
    // Settings are read in SetupSettings() order; the first failure ends the reading.
    for (const SetupSetting& s : SetupSettings()) {
        if (!ReadSetting(read, root, s, out)) return false;
    }
    return true;
}

// Ties a step's kind to its "do" word; FormatExampleRecipe writes these words and ReadStep accepts
// only them.
struct StepName {
    ExampleStep::Kind Kind;
    const char* Name;
};
// The list in a "not one of" message follows this order.
constexpr std::array<StepName, 11> kStepNames{{
    {ExampleStep::Kind::FixCursor, "fixCursor"},
    {ExampleStep::Kind::Obstacle, "obstacle"},
    {ExampleStep::Kind::Launch, "launch"},
    {ExampleStep::Kind::FormRightLane, "formRightLane"},
    {ExampleStep::Kind::SetDirection, "setDirection"},
    {ExampleStep::Kind::SetVelocity, "setVelocity"},
    {ExampleStep::Kind::ColorAll, "colorAll"},
    {ExampleStep::Kind::Follow139Hierarchy, "follow139Hierarchy"},
    {ExampleStep::Kind::FollowNext, "followNext"},
    {ExampleStep::Kind::Ring, "ring"},
    {ExampleStep::Kind::SeekTarget, "seekTarget"},
}};
// The words for a launch step's "from" field.
constexpr std::array<std::pair<Launch, const char*>, 5> kLaunchNames{{
    {Launch::Mars, "mars"},
    {Launch::Jupiter, "jupiter"},
    {Launch::Radius, "radius"},
    {Launch::Top, "top"},
    {Launch::Cursor, "cursor"},
}};
// The reset bars' ranges on the panel.
constexpr int kDirectionLimit = 31400, kSlowestReset = 700, kFastestReset = 7000;
// The most steps of warm-up a recipe may ask, and the most colours one colorAll step may give.
constexpr int kLongestWarmUp = 100000, kMostColors = 16;
// A ring's speed, × 0.001 px a step, as fast as the fastest reset.
constexpr int kFastestRing = kFastestReset;

// Returns an empty string for a kind not in kStepNames.
const char* StepNameOf(ExampleStep::Kind k) {
    for (const StepName& n : kStepNames) {
        if (n.Kind == k) return n.Name;
    }
    return "";
}

// Requires a JSON number from 0 to 1 inclusive; 0.5 passes, 1.2 and "0.5" (a string) fail.
bool ReadFraction(Reader& read, const QJsonObject& o, const std::string& path, const char* name, double& out) {
    QJsonValue v;
    if (!read.Field(o, path, name, v)) return false;
    // Written as a negated range test, so only values inside 0..1 pass.
    if (!v.isDouble() || !(v.toDouble() >= 0.0 && v.toDouble() <= 1.0)) {
        return read.Fail(path + "." + name, Shown(v) + " is not a fraction of the world from 0 to 1");
    }
    out = v.toDouble();
    return true;
}

// Reads x and y as fractions of the world, a radius from 0 to 0.5 of its smaller side, and a whole
// speed from 0 to kFastestRing, kept in Value.
bool ReadRing(Reader& read, const QJsonObject& o, const std::string& path, ExampleStep& out) {
    QJsonValue v;
    if (!ReadFraction(read, o, path, "x", out.X) || !ReadFraction(read, o, path, "y", out.Y) ||
        !read.Field(o, path, "radius", v)) {
        return false;
    }
    // A radius of 0.5 reaches the smaller side's edges from its centre; anything past that fails.
    if (!v.isDouble() || !(v.toDouble() >= 0.0 && v.toDouble() <= 0.5)) {
        return read.Fail(path + ".radius", Shown(v) + " is not a fraction of the world's smaller side from 0 to 0.5");
    }
    out.Radius = v.toDouble();
    // The speed's range matches the fastest reset, 7000.
    return read.Field(o, path, "speed", v) && read.Int(v, path + ".speed", 0, kFastestRing, out.Value);
}

// Reads one step: an object whose "do" names a kind, then that kind's own fields. Keys a kind does
// not use are ignored.
bool ReadStep(Reader& read, const QJsonValue& value, const std::string& path, ExampleStep& out) {
    QJsonObject o;
    QJsonValue v;
    if (!read.Object(value, path, o) || !read.Field(o, path, "do", v)) return false;
    const auto named = std::find_if(kStepNames.begin(), kStepNames.end(),
                                    [&](const StepName& n) { return v.toString() == QLatin1String(n.Name); });
    // A non-string "do" converts to empty text, matches no name and fails here.
    if (!v.isString() || named == kStepNames.end()) {
        std::string list;
        for (const StepName& n : kStepNames) list += (list.empty() ? "" : ", ") + std::string(n.Name);
        return read.Fail(path + ".do", Shown(v) + " is not one of " + list);
    }
    // Reset so fields that the kind does not read keep their defaults.
    out = {};
    out.What = named->Kind;
    switch (out.What) {
        case ExampleStep::Kind::FixCursor:
        case ExampleStep::Kind::Obstacle:
            return ReadFraction(read, o, path, "x", out.X) && ReadFraction(read, o, path, "y", out.Y);
        // The launch origin must be one of kLaunchNames' words.
        case ExampleStep::Kind::Launch: {
            if (!read.Field(o, path, "from", v)) return false;
            const auto from = std::find_if(kLaunchNames.begin(), kLaunchNames.end(),
                                           [&](const auto& n) { return v.toString() == QLatin1String(n.second); });
            if (!v.isString() || from == kLaunchNames.end()) {
                return read.Fail(path + ".from", Shown(v) + " is not one of mars, jupiter, radius, top, cursor");
            }
            out.From = from->first;
            return true;
        }
        case ExampleStep::Kind::SetDirection:
        case ExampleStep::Kind::SetVelocity: {
            // Direction values run from -31400 to 31400, velocity values from 700 to 7000, the
            // panel's reset ranges.
            const bool direction = out.What == ExampleStep::Kind::SetDirection;
            return read.Field(o, path, "value", v) &&
                   read.Int(v, path + ".value", direction ? -kDirectionLimit : kSlowestReset,
                            direction ? kDirectionLimit : kFastestReset, out.Value);
        }
        case ExampleStep::Kind::ColorAll: {
            QJsonArray list;
            if (!read.Field(o, path, "colors", v) || !read.Array(v, path + ".colors", list)) return false;
            // One to sixteen colours; an empty list fails.
            if (list.isEmpty() || list.size() > kMostColors) {
                return read.Fail(path + ".colors",
                                 std::to_string(list.size()) + " colours, not 1 to " + std::to_string(kMostColors));
            }
            for (qsizetype k = 0; k < list.size(); ++k) {
                TColor c = 0;
                if (!read.Color(list.at(k), path + ".colors[" + std::to_string(k) + "]", c)) return false;
                out.Colors.push_back(c);
            }
            return true;
        }
        case ExampleStep::Kind::Ring: return ReadRing(read, o, path, out);
        // Both indices must name an agent slot, 0 to MaxAgents-1; the target is kept in Value.
        case ExampleStep::Kind::SeekTarget:
            return read.Field(o, path, "agent", v) && read.Int(v, path + ".agent", 0, MaxAgents - 1, out.Agent) &&
                   read.Field(o, path, "target", v) && read.Int(v, path + ".target", 0, MaxAgents - 1, out.Value);
        case ExampleStep::Kind::FormRightLane:
        case ExampleStep::Kind::Follow139Hierarchy:
        case ExampleStep::Kind::FollowNext: return true;
    }
    // Reached only for a kind outside the listed cases.
    return true;
}

}  // namespace

// Reads a whole set-up into out; on failure, out may hold a partly read set-up, since ReadHead has
// already replaced its world.
bool ReadSetup(std::string_view text, Setup& out, SetupError& error) {
    Reader read(error);
    QJsonObject root;
    if (!ReadTop(text, SetupFormatName, SetupVersion, "set-ups", read, error, root)) return false;
    if (!ReadHead(read, root, out)) return false;
    // Order matters: ReadAgents uses the population that ReadHead has set.
    return ReadWorldState(read, root, out) && ReadObstacles(read, root, out) && ReadAgents(read, root, out);
}

// A text cheap to test: it must look like a set-up, and the first "format" key in the text must be
// followed, past whitespace and colons, by the quoted example format name.
bool LooksLikeExampleRecipe(std::string_view text) {
    if (!LooksLikeSetup(text)) return false;
    // The format comes first in every file written here; a set-up never names this one.
    const std::size_t at = text.find("\"format\"");
    if (at == std::string_view::npos) return false;
    // 8 is the length of "\"format\"", so the search starts just after the key.
    const std::size_t value = text.find_first_not_of(" \t\r\n:", at + 8);
    // Compares the name with its quotes, so a longer name that only begins the same fails.
    return value != std::string_view::npos &&
           text.substr(value, std::strlen(ExampleFormatName) + 2) == "\"" + std::string(ExampleFormatName) + "\"";
}

// Reads settings into *out.Settings, which must point to a Setup, then the seed, the start steps
// and the warm-up; on failure out may be partly filled.
bool ReadExampleRecipe(std::string_view text, ExampleRecipe& out, SetupError& error) {
    Reader read(error);
    QJsonObject root;
    if (!ReadTop(text, ExampleFormatName, ExampleVersion, "examples", read, error, root)) return false;
    // The recipe's settings share the set-up's head, with the same resets and defaults.
    if (!ReadHead(read, root, *out.Settings)) return false;
    QJsonValue v;
    long long seed = 0;
    // Seeds are whole numbers a JSON reader keeps exactly.
    if (!read.Field(root, {}, "seed", v) || !read.Whole(v, "seed", 0, 9007199254740991LL, seed)) return false;
    // The range check above keeps the seed non-negative, so the conversion keeps its value.
    out.Seed = static_cast<std::uint64_t>(seed);
    QJsonArray list;
    // Cleared before reading, so a failed read leaves only the steps read so far.
    out.Start.clear();
    if (!read.Field(root, {}, "start", v) || !read.Array(v, "start", list)) return false;
    for (qsizetype k = 0; k < list.size(); ++k) {
        ExampleStep step;
        if (!ReadStep(read, list.at(k), "start[" + std::to_string(k) + "]", step)) return false;
        out.Start.push_back(std::move(step));
    }
    // Warm-up runs from 0 to kLongestWarmUp, i.e. 100000.
    return read.Field(root, {}, "warmUp", v) && read.Int(v, "warmUp", 0, kLongestWarmUp, out.WarmUp);
}

// Mirrors ReadExampleRecipe: head, "seed", "start" with one step per line, then "warmUp".
// Fractions and the radius are bare JSON numbers, since ReadFraction and ReadRing accept only
// numbers.
std::string FormatExampleRecipe(const ExampleRecipe& r) {
    Writer top;
    WriteHead(top, ExampleFormatName, ExampleVersion, *r.Settings);
    top.Whole("seed", static_cast<long long>(r.Seed));
    top.Key("start");
    std::string& o = top.out;
    o += "[";
    for (std::size_t k = 0; k < r.Start.size(); ++k) {
        const ExampleStep& step = r.Start[k];
        // Each step opens with its "do" word and then adds only its kind's fields.
        o += k == 0 ? "\n    {\"do\": " : ",\n    {\"do\": ";
        AppendJsonString(o, StepNameOf(step.What));
        switch (step.What) {
            case ExampleStep::Kind::FixCursor:
            case ExampleStep::Kind::Obstacle:
                // The shortest exact form keeps each fraction's double value through a JSON
                // number.
                o += ", \"x\": " + FormatExactReal(step.X) + ", \"y\": " + FormatExactReal(step.Y);
                break;
            case ExampleStep::Kind::Launch:
                // Writes "from" only when the origin has a word in kLaunchNames.
                for (const auto& [from, name] : kLaunchNames) {
                    if (from == step.From) (o += ", \"from\": ") += std::string("\"") + name + "\"";
                }
                break;
            case ExampleStep::Kind::SetDirection:
            case ExampleStep::Kind::SetVelocity: o += ", \"value\": " + std::to_string(step.Value); break;
            case ExampleStep::Kind::ColorAll:
                o += ", \"colors\": [";
                for (std::size_t c = 0; c < step.Colors.size(); ++c) {
                    if (c > 0) o += ", ";
                    AppendJsonString(o, ColorText(step.Colors[c]));
                }
                o += "]";
                break;
            case ExampleStep::Kind::Ring:
                o += ", \"x\": " + FormatExactReal(step.X) + ", \"y\": " + FormatExactReal(step.Y) +
                     ", \"radius\": " + FormatExactReal(step.Radius) + ", \"speed\": " + std::to_string(step.Value);
                break;
            case ExampleStep::Kind::SeekTarget:
                o += ", \"agent\": " + std::to_string(step.Agent) + ", \"target\": " + std::to_string(step.Value);
                break;
            case ExampleStep::Kind::FormRightLane:
            case ExampleStep::Kind::Follow139Hierarchy:
            case ExampleStep::Kind::FollowNext: break;
        }
        o += "}";
    }
    // An empty start list is written "[]"; otherwise the bracket closes on its own line.
    o += r.Start.empty() ? "]" : "\n  ]";
    top.Whole("warmUp", r.WarmUp);
    o += "\n}\n";
    return std::move(top.out);
}

}  // namespace swarm
