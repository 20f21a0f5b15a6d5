#include "persist/population_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <system_error>

namespace swarm {

namespace {

constexpr int kLastRule = RuleCount - 1;
// The one rule after whose counters the file carries the planetary system's bodies.
constexpr RuleKind kRuleWithBodies = RuleKind::OrbitTwoSuns;

void AppendInt(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The values of the text one by one, with the line each starts on.
class Values {
public:
    explicit Values(std::string_view text) : text_(text) {}

    /// The next value, or false at the end of the text.
    bool Next(std::string_view& value) {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) {
            const char c = text_[pos_++];
            // LF, CR LF and a lone CR each end one line.
            if (c == '\n' || (c == '\r' && (pos_ == text_.size() || text_[pos_] != '\n'))) ++line_;
        }
        if (pos_ == text_.size()) return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
        value = text_.substr(start, pos_ - start);
        return true;
    }

    int Line() const { return line_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// A value as it may be shown in a message: printable, and not too long.
std::string Shown(std::string_view value) {
    constexpr std::size_t kLongest = 24;
    std::string out;
    for (std::size_t i = 0; i < value.size() && i < kLongest; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    if (value.size() > kLongest) out += "...";
    return "\"" + out + "\"";
}

// A leading "+" is accepted, as the standard streams accept it.
std::string_view WithoutPlus(std::string_view value) {
    if (value.size() > 1 && value[0] == '+' && value[1] != '-' && value[1] != '+') value.remove_prefix(1);
    return value;
}

// What a value is, put into words only when a message needs it.
struct Field {
    const char* Name;
    int Agent = -1;  ///< the agent an agent line's value belongs to
    std::string Text() const { return Agent < 0 ? Name : "agent " + std::to_string(Agent) + "'s " + Name; }
};

class Reader {
public:
    Reader(std::string_view text, PopulationTextError& error) : values_(text), error_(error) {}

    bool Int(const Field& what, std::int32_t& out) {
        std::string_view value;
        if (!NextValue(what, value)) return false;
        const std::string_view digits = WithoutPlus(value);
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
            return Fail(Shown(value) + " is out of range (" + what.Text() + ")");
        }
        if (ec != std::errc() || end != digits.data() + digits.size()) {
            return Fail(Shown(value) + " is not a whole number (" + what.Text() + ")");
        }
        out = v;
        return true;
    }

    bool Number(const Field& what, Real& out) {
        std::string_view value;
        if (!NextValue(what, value)) return false;
        // The standard library's long double conversion may look past the end
        // of the value, so it gets a terminated copy.
        number_.assign(WithoutPlus(value));
        const char* const first = number_.c_str();
        const char* const last = first + number_.size();
        Real v = 0;
        const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
        if (ec == std::errc::result_out_of_range && end == last) {
            return Fail(Shown(value) + " is out of range (" + what.Text() + ")");
        }
        if (ec != std::errc() || end != last) {
            return Fail(Shown(value) + " is not a number (" + what.Text() + ")");
        }
        if (!std::isfinite(v)) return Fail(Shown(value) + " is not a finite number (" + what.Text() + ")");
        // The step computes in double precision.
        if (std::fabs(v) > static_cast<Real>(DBL_MAX))
            return Fail(Shown(value) + " is too large (" + what.Text() + ")");
        out = v;
        return true;
    }

    /// Refuses the value just read.
    bool Fail(std::string what) {
        error_.Line = valueLine_;
        error_.What = std::move(what);
        return false;
    }

private:
    bool NextValue(const Field& what, std::string_view& value) {
        if (!values_.Next(value)) {
            // The line the file ends on is the one its last value stands on.
            error_.Line = valueLine_;
            error_.What = "the file ends before " + what.Text();
            return false;
        }
        valueLine_ = values_.Line();
        return true;
    }

    Values values_;
    PopulationTextError& error_;
    std::string number_;
    int valueLine_ = 1;
};

// An editor may save the text with a UTF-8 byte order mark, which is skipped,
// or as UTF-16 or UTF-32, which this reader does not take: the name of such an
// encoding, found by its mark or by the zero bytes between ASCII characters.
const char* WideEncoding(std::string_view text) {
    const auto at = [text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100u; };
    if ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) ||
        (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF)) {
        return "UTF-32";
    }
    if ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)) return "UTF-16";
    if ((at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0) ||
        (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0 && at(3) != 0x100u)) {
        return "UTF-32";
    }
    if ((at(0) != 0 && at(0) != 0x100u && at(1) == 0) || (at(0) == 0 && at(1) != 0 && at(1) != 0x100u)) {
        return "UTF-16";
    }
    return nullptr;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

const char* const kBodyFields[6] = {"the sun's x", "the sun's y", "Mars's x", "Mars's y", "Jupiter's x", "Jupiter's y"};

}  // namespace

std::string PopulationTextError::Message() const {
    if (Line <= 0) return What;
    std::string out = "line ";
    AppendInt(out, Line);
    return out + ": " + What;
}

std::string FormatReal(Real value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string FormatPopulation(const World& w) {
    std::string out;
    const int count = ActiveCount(w);
    out.reserve(64 + static_cast<std::size_t>(count) * 48);
    const auto line = [&out](std::initializer_list<long long> ints, std::initializer_list<Real> reals) {
        bool first = true;
        for (long long v : ints) {
            if (!first) out += ' ';
            AppendInt(out, v);
            first = false;
        }
        for (Real v : reals) {
            if (!first) out += ' ';
            out += FormatReal(v);
            first = false;
        }
        out += '\n';
    };
    line({w.PopulationSize}, {});
    line({w.Rule}, {});
    line({w.IterationCount}, {});
    line({w.EvolvedCount}, {});
    if (RuleOf(w) == kRuleWithBodies) {
        for (const Agent* body : {&w.SystemSun, &w.MarsBody, &w.JupiterBody}) line({}, {body->X, body->Y});
    }
    for (int i = 0; i < count; ++i) {
        const Agent& a = w.Agents[i];
        line({i}, {a.X, a.Y, a.DX, a.DY});
    }
    return out;
}

bool ReadPopulation(std::string_view text, const AgentsHeldBy& agentsHeld, PopulationText& out,
                    PopulationTextError& error) {
    if (const char* encoding = WideEncoding(text)) {
        error.Line = 0;
        error.What = std::string("the file is ") + encoding + " text; save it as plain text";
        return false;
    }
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    Reader read(text, error);
    out.HasBodies = false;
    out.Bodies.fill(0);
    out.Filled.fill(false);

    std::int32_t size = 0, rule = 0;
    if (!read.Int({"the population size"}, size)) return false;
    if (size < 1 || size > MaxAgents) {
        return read.Fail("the population size " + std::to_string(size) + " is outside 1.." + std::to_string(MaxAgents));
    }
    if (!read.Int({"the rule"}, rule)) return false;
    if (rule < 0 || rule > kLastRule) {
        return read.Fail("the rule " + std::to_string(rule) + " is outside 0.." + std::to_string(kLastRule));
    }
    if (!read.Int({"the step count"}, out.IterationCount)) return false;
    if (!read.Int({"the evolved-agent count"}, out.EvolvedCount)) return false;
    out.PopulationSize = size;
    out.Rule = rule;

    out.HasBodies = static_cast<RuleKind>(rule) == kRuleWithBodies;
    if (out.HasBodies) {
        for (int v = 0; v < 6; ++v) {
            if (!read.Number({kBodyFields[v]}, out.Bodies[v])) return false;
        }
    }

    out.AgentsHeld = std::clamp(agentsHeld ? agentsHeld(size) : size, 1, MaxAgents);

    // Each line fills the agent at the running count; the count then goes on
    // from the line's own index, so an index that differs re-synchronises it.
    // A file never gives more agent lines than its own size, even when the
    // world will hold more (a size of 1 or 2 meets the bar's least position, 3).
    const int lines = std::min(out.AgentsHeld, size);
    long long running = 0;
    while (running < lines) {
        const auto i = static_cast<int>(running);
        std::int32_t index = 0;
        if (!read.Int({"line index", i}, index)) return false;
        if (index < -1) return read.Fail("the agent index " + std::to_string(index) + " is below -1");
        StoredAgent values;
        if (!read.Number({"X", i}, values.X) || !read.Number({"Y", i}, values.Y) ||
            !read.Number({"DX", i}, values.DX) || !read.Number({"DY", i}, values.DY)) {
            return false;
        }
        out.Agents[i] = values;
        out.Filled[i] = true;
        running = static_cast<long long>(index) + 1;
    }
    return true;
}

void StorePopulationHeader(World& w, const PopulationText& file) {
    w.PopulationSize = file.PopulationSize;
    w.Rule = file.Rule;
    w.IterationCount = file.IterationCount;
    w.EvolvedCount = file.EvolvedCount;
    if (!file.HasBodies) return;
    Agent* bodies[3] = {&w.SystemSun, &w.MarsBody, &w.JupiterBody};
    for (int b = 0; b < 3; ++b) {
        bodies[b]->X = file.Bodies[2 * b];
        bodies[b]->Y = file.Bodies[2 * b + 1];
    }
}

void StoreAgentLines(World& w, const PopulationText& file) {
    for (int i = 0; i < MaxAgents; ++i) {
        if (!file.Filled[i]) continue;
        Agent& a = w.Agents[i];
        a.X = file.Agents[i].X;
        a.Y = file.Agents[i].Y;
        a.DX = file.Agents[i].DX;
        a.DY = file.Agents[i].DY;
    }
}

}  // namespace swarm
