// The population file's text, without widgets: the writer's exact form, the
// reader's tolerance of white space, and every kind of file it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/world.h"
#include "persist/population_text.h"

using namespace swarm;

namespace {

// Reads a file from the SWARM_TEST_DATA folder in binary mode, so its bytes, line ends included,
// come back unchanged for byte-for-byte comparison with the writer.
std::string Golden(const char* name) {
    std::ifstream in(std::string(SWARM_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts newline characters; the writer ends every line, the last one too, with one, so this is
// the number of lines.
int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Three agents whose values show every number form.
std::unique_ptr<World> SmallWorld(int rule) {
    auto w = std::make_unique<World>();
    // A size of 3 means only three agent lines are written, so the golden files stay small.
    w->PopulationSize = 3;
    w->Rule = rule;
    w->IterationCount = 12345;
    // A negative evolved count shows that whole numbers in the header keep their sign.
    w->EvolvedCount = -7;
    // The sun and the two bodies are set for both rules, but only the rule 19 file carries them,
    // as BodiesOnlyUnderRule19 shows when reading back.
    w->SystemSun.X = 960;
    w->SystemSun.Y = 540;
    w->MarsBody.X = 0.000012345L;
    w->MarsBody.Y = -0.5L;
    w->JupiterBody.X = 1234567;
    w->JupiterBody.Y = 123.456789L;
    // Each row is X, Y, DX, DY of one agent: plain whole numbers, values cut at six significant
    // digits, exponent forms, a half that rounds up to 1e+06, and a negative zero.
    const Real values[3][4] = {
        {450, 123.456789L, -0.5L, 0.000012345L},
        {1234567, -1234567, 0, -0.0L},
        {0.1L, 999999.5L, 999999, 2.5L},
    };
    for (int i = 0; i < 3; ++i) {
        Agent& a = w->Agents[i];
        a.X = values[i][0];
        a.Y = values[i][1];
        a.DX = values[i][2];
        a.DY = values[i][3];
        a.Z = 77;  // never stored
        a.Tag = i + 100;
    }
    return w;
}

// A world of 300 agents at known, awkward places.
std::unique_ptr<World> FullWorld(int rule) {
    auto w = std::make_unique<World>();
    w->Rule = rule;
    w->IterationCount = 4321;
    w->EvolvedCount = 17;
    // The loop runs to the World's default PopulationSize, which the tests below expect to be 300.
    for (int i = 0; i < w->PopulationSize; ++i) {
        Agent& a = w->Agents[i];
        // Steps with many fractional digits give values that change when cut to six significant
        // digits, so read-back equality is tested against Rounded.
        a.X = 1.0L / 3 + i * 7.123456789L;
        a.Y = 1000 - i * 3.14159265358979L;
        a.DX = std::sin(static_cast<double>(i)) * 2.5;
        a.DY = -std::cos(static_cast<double>(i)) / 1000;
    }
    return w;
}

// ok is what ReadPopulation returns; file and error are the outputs it fills.
struct Read {
    bool ok = false;
    std::unique_ptr<PopulationText> file = std::make_unique<PopulationText>();
    PopulationTextError error;
};

// An empty held, the default, leaves the number of agent lines read to the file's own size, so the
// full-world tests read all 300.
Read ReadText(const std::string& text, const AgentsHeldBy& held = {}) {
    Read r;
    r.ok = ReadPopulation(text, held, *r.file, r.error);
    return r;
}

// Gives the value a save and a load return: FormatReal cuts it to six significant digits and stold
// reads that text back, so 123.456789 becomes 123.457.
Real Rounded(Real v) {
    return std::stold(FormatReal(v));
}

}  // namespace

TEST(PopulationWriter, RealsAsPercentGWithSixDigits) {
    struct Case {
        Real value;
        const char* text;
    };
    // The switch to exponent form follows the exponent after rounding. 0.0001 (exponent -4) and
    // 100000 (exponent 5) stay plain, while 0.000012345 and 1234567 become e-05 and e+06. 999999.5
    // rounds up to 1e+06. Trailing zeros are dropped, and negative zero keeps its sign.
    const Case cases[] = {
        {450, "450"},
        {123.456789L, "123.457"},
        {-0.5L, "-0.5"},
        {0.000012345L, "1.2345e-05"},
        {1234567, "1.23457e+06"},
        {0.0001L, "0.0001"},
        {100000, "100000"},
        {999999.5L, "1e+06"},
        {0, "0"},
        {-0.0L, "-0"},
        {1e-300L, "1e-300"},
        {2.5L, "2.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatReal(c.value), c.text) << static_cast<double>(c.value);
}

TEST(PopulationWriter, GoldenFilesByteForByte) {
    EXPECT_EQ(FormatPopulation(*SmallWorld(2)), Golden("population_rule2.txt"));
    EXPECT_EQ(FormatPopulation(*SmallWorld(19)), Golden("population_rule19.txt"));
}

TEST(PopulationWriter, LineCountsAndTheFormOfEachLine) {
    // Rule 2 gives four header lines (size, rule, step count, evolved count) plus 300 agent lines,
    // 304 in all; rule 19 adds three lines for the sun, Mars and Jupiter, 307 in all.
    const std::string rule2 = FormatPopulation(*FullWorld(2));
    const std::string rule19 = FormatPopulation(*FullWorld(19));
    EXPECT_EQ(Lines(rule2), 304);
    EXPECT_EQ(Lines(rule19), 307);
    // Single spaces, no separator at a line's end, a line end after the last line.
    EXPECT_EQ(rule2.find("  "), std::string::npos);
    EXPECT_EQ(rule2.find(" \n"), std::string::npos);
    EXPECT_EQ(rule2.back(), '\n');
    EXPECT_EQ(rule2.find("\r"), std::string::npos);
    EXPECT_EQ(rule2.find(','), std::string::npos);
    // The header values stand one to a line: 300, rule 2, step 4321 and evolved 17, fourteen
    // characters with their line ends.
    EXPECT_EQ(rule2.substr(0, 14), "300\n2\n4321\n17\n");
    // rfind from size - 2 skips the final newline and lands on the one before the last line, whose
    // first field is the last agent's index, 299.
    EXPECT_EQ(rule2.substr(rule2.rfind('\n', rule2.size() - 2) + 1, 4), "299 ");
}

TEST(PopulationReader, WhatIsWrittenReadsBackRoundedToSixDigits) {
    for (int rule : {2, 19}) {
        const auto saved = FullWorld(rule);
        const std::string text = FormatPopulation(*saved);
        const Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << r.error.Message();

        auto loaded = std::make_unique<World>();
        // The loaded world starts with another size and with agent 7's Z and Tag set. The checks
        // below then show that storing replaces the size but touches only X, Y, DX and DY of an
        // agent.
        loaded->PopulationSize = 5;
        loaded->Agents[7].Z = 9;
        loaded->Agents[7].Tag = 3;
        StorePopulationHeader(*loaded, *r.file);
        StoreAgentLines(*loaded, *r.file);
        EXPECT_EQ(loaded->PopulationSize, 300);
        EXPECT_EQ(loaded->Rule, rule);
        EXPECT_EQ(loaded->IterationCount, 4321);
        EXPECT_EQ(loaded->EvolvedCount, 17);
        for (int i = 0; i < 300; ++i) {
            const Agent& a = saved->Agents[i];
            const Agent& b = loaded->Agents[i];
            // Exact equality: each stored value equals the written six-digit text read back as a
            // long double.
            ASSERT_EQ(b.X, Rounded(a.X)) << i;
            ASSERT_EQ(b.Y, Rounded(a.Y)) << i;
            ASSERT_EQ(b.DX, Rounded(a.DX)) << i;
            ASSERT_EQ(b.DY, Rounded(a.DY)) << i;
        }
        // Nothing else of an agent is stored.
        EXPECT_EQ(loaded->Agents[7].Z, 9);
        EXPECT_EQ(loaded->Agents[7].Tag, 3);
        // Agent 300 lies past the file's 300 agents and stays zero.
        EXPECT_EQ(loaded->Agents[300].X, 0);
        // Written again, the rounded world gives the same text.
        EXPECT_EQ(FormatPopulation(*loaded), text);
    }
}

TEST(PopulationReader, BodiesOnlyUnderRule19) {
    const Read r19 = ReadText(Golden("population_rule19.txt"));
    ASSERT_TRUE(r19.ok) << r19.error.Message();
    World w;
    StorePopulationHeader(w, *r19.file);
    // Under rule 19 the header store copies the body lines into the sun, Mars and Jupiter. Mars's
    // y, -0.5, is exact at six digits, while Jupiter's values come back rounded.
    EXPECT_EQ(w.SystemSun.X, 960);
    EXPECT_EQ(w.MarsBody.Y, -0.5L);
    EXPECT_EQ(w.JupiterBody.X, Rounded(1234567));
    EXPECT_EQ(w.JupiterBody.Y, Rounded(123.456789L));

    const Read r2 = ReadText(Golden("population_rule2.txt"));
    ASSERT_TRUE(r2.ok) << r2.error.Message();
    World untouched;
    untouched.SystemSun.X = 5;
    // Under rule 2 the header store sets the rule but leaves the sun as it was, at 5.
    StorePopulationHeader(untouched, *r2.file);
    EXPECT_EQ(untouched.SystemSun.X, 5);
    EXPECT_EQ(untouched.Rule, 2);
}

TEST(PopulationReader, AnyWhiteSpaceSeparatesTheValues) {
    const std::string lf = Golden("population_rule19.txt");
    const Read want = ReadText(lf);
    ASSERT_TRUE(want.ok);
    // Builds a variant of the golden text with every newline swapped for the given string.
    const auto replaced = [&lf](const std::string& by) {
        std::string out;
        for (char c : lf) out += c == '\n' ? by : std::string(1, c);
        return out;
    };
    std::string spaced = lf;
    std::replace(spaced.begin(), spaced.end(), ' ', '\t');
    struct Case {
        const char* what;
        std::string text;
    };
    // In the extra-spaces case, two leading spaces come first and then each line end becomes a
    // space, two newlines and three spaces. The plus-sign case writes the rule 19 golden values
    // with plus signs on the header's whole numbers and the sun's x. Text after the last agent
    // line is never parsed, so it cannot refuse the file.
    const Case cases[] = {
        {"CR LF", replaced("\r\n")},
        {"lone CR", replaced("\r")},
        {"tabs", spaced},
        {"extra spaces and blank lines", "  " + replaced(" \n\n   ")},
        {"all on one line", replaced(" ")},
        {"no final line end", lf.substr(0, lf.size() - 1)},
        {"leading plus signs",
         "+3\n+19\n+12345\n-7\n+960 540\n1.2345e-05 -0.5\n1.23457e+06 123.457\n"
         "0 450 123.457 -0.5 1.2345e-05\n1 1.23457e+06 -1.23457e+06 0 -0\n"
         "2 0.1 1e+06 999999 2.5\n"},
        {"trailing text after the last agent line", lf + "this is ignored\n"},
    };
    for (const Case& c : cases) {
        const Read r = ReadText(c.text);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error.Message();
        EXPECT_EQ(r.file->Rule, 19) << c.what;
        EXPECT_EQ(r.file->Bodies, want.file->Bodies) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(r.file->Filled[i]) << c.what;
            EXPECT_EQ(r.file->Agents[i].X, want.file->Agents[i].X) << c.what;
            EXPECT_EQ(r.file->Agents[i].DY, want.file->Agents[i].DY) << c.what;
        }
    }
}

TEST(PopulationReader, RefusesABadFileNamingTheLineAndTheFault) {
    // A valid header (size 3, rule 2, step 0, evolved 0) and three valid agent lines; each case
    // breaks one value.
    const std::string head = "3\n2\n0\n0\n";
    const std::string agents = "0 1 2 3 4\n1 1 2 3 4\n2 1 2 3 4\n";
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", 1, "the file ends before the population size"},
        {"only white space", " \r\n\t\n", 1, "the file ends before the population size"},
        {"short header", "3\n2\n0\n", 3, "the file ends before the evolved-agent count"},
        {"short body lines", "3\n19\n0\n0\n1 2\n3 4\n5\n", 7, "the file ends before Jupiter's y"},
        {"ends inside an agent line", head + "0 1 2 3 4\n1 1 2\n", 6, "the file ends before agent 1's DX"},
        {"one agent line missing", head + "0 1 2 3 4\n1 1 2 3 4\n", 6, "the file ends before agent 2's line index"},
        {"size not a number", "abc\n2\n0\n0\n" + agents, 1, "\"abc\" is not a whole number (the population size)"},
        {"size with a decimal point", "3.5\n2\n0\n0\n" + agents, 1, "\"3.5\" is not a whole number"},
        {"comma decimal", head + "0 1,5 2 3 4\n1 1 2 3 4\n2 1 2 3 4\n", 5, "\"1,5\" is not a number (agent 0's X)"},
        {"number glued to text", head + "0 1 2 3 4\n1 1 2 3 4x\n2 1 2 3 4\n", 6,
         "\"4x\" is not a number (agent 1's DY)"},
        {"hexadecimal", head + "0 0x10 2 3 4\n" + agents, 5, "\"0x10\" is not a number"},
        {"size 0", "0\n2\n0\n0\n", 1, "the population size 0 is outside 1..1000"},
        {"size -5", "-5\n2\n0\n0\n", 1, "the population size -5 is outside 1..1000"},
        {"size 1001", "1001\n2\n0\n0\n", 1, "the population size 1001 is outside 1..1000"},
        {"size beyond int", "99999999999\n2\n0\n0\n", 1, "\"99999999999\" is out of range (the population size)"},
        {"rule 23", "3\n23\n0\n0\n" + agents, 2, "the rule 23 is outside 0..22"},
        {"rule -1", "3\n-1\n0\n0\n" + agents, 2, "the rule -1 is outside 0..22"},
        {"step count beyond int", "3\n2\n2147483648\n0\n" + agents, 3,
         "\"2147483648\" is out of range (the step count)"},
        {"index -2", head + "0 1 2 3 4\n-2 1 2 3 4\n2 1 2 3 4\n", 6, "the agent index -2 is below -1"},
        {"infinite", head + "0 1 2 3 4\n1 inf 2 3 4\n2 1 2 3 4\n", 6, "\"inf\" is not a finite number (agent 1's X)"},
        {"nan", head + "0 1 2 3 4\n1 1 nan 3 4\n2 1 2 3 4\n", 6, "\"nan\" is not a finite number (agent 1's Y)"},
        {"beyond double", head + "0 1 2 1e400 4\n" + agents, 5, "\"1e400\" is too large (agent 0's DX)"},
        {"beyond long double", head + "0 1 2 3 1e5000\n" + agents, 5, "\"1e5000\" is out of range (agent 0's DY)"},
        {"infinite body", "3\n19\n0\n0\n1 2\n-inf 4\n5 6\n" + agents, 6, "\"-inf\" is not a finite number (Mars's x)"},
        {"CR LF lines counted once", "3\r\n2\r\n0\r\n0\r\n0 1 2 3 4\r\n1 x 2 3 4\r\n", 6, "\"x\" is not a number"},
        {"unprintable bytes shown as ?", head + "0 1\x01\xff 2 3 4\n", 5, "\"1??\" is not a number"},
    };
    for (const Case& c : cases) {
        const Read r = ReadText(c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error.Line, c.line) << c.what << ": " << r.error.Message();
        EXPECT_NE(r.error.What.find(c.says), std::string::npos) << c.what << ": " << r.error.Message();
        // Every message begins with "line N: ", where N is the error's Line.
        EXPECT_EQ(r.error.Message().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << r.error.Message();
    }
}

TEST(PopulationReader, AnIndexThatDiffersResynchronisesTheRunningCount) {
    const std::string head = "6\n2\n0\n0\n";
    struct Case {
        const char* what;
        std::string lines;
        std::vector<int> filled;  // agents given values, in order of the last write
        Real agent0X;
    };
    const Case cases[] = {
        {"every index as written",
         "0 10 0 0 0\n1 11 0 0 0\n2 12 0 0 0\n3 13 0 0 0\n4 14 0 0 0\n5 15 0 0 0\n",
         {0, 1, 2, 3, 4, 5},
         10},
        {"skips ahead", "0 10 0 0 0\n2 11 0 0 0\n4 12 0 0 0\n5 13 0 0 0\n", {0, 1, 3, 5}, 10},
        {"goes back", "0 10 0 0 0\n1 11 0 0 0\n0 12 0 0 0\n5 13 0 0 0\n", {0, 1, 2}, 10},
        {"an index past the size ends the lines", "7 10 0 0 0\n", {0}, 10},
        {"-1 refills agent 0", "-1 10 0 0 0\n-1 20 0 0 0\n5 30 0 0 0\n", {0}, 30},
        {"an index at the size ends the lines", "0 10 0 0 0\n6 11 0 0 0\nnot read\n", {0, 1}, 10},
    };
    for (const Case& c : cases) {
        const Read r = ReadText(head + c.lines);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error.Message();
        std::vector<int> filled;
        for (int i = 0; i < MaxAgents; ++i) {
            if (r.file->Filled[i]) filled.push_back(i);
        }
        EXPECT_EQ(filled, c.filled) << c.what;
        EXPECT_EQ(r.file->Agents[0].X, c.agent0X) << c.what;
    }
}

TEST(PopulationReader, ReadsAsManyAgentLinesAsTheWorldWillHold) {
    std::string text = "800\n2\n5\n6\n";
    // Every agent line is valid, so only the held count decides where reading ends.
    for (int i = 0; i < 800; ++i) text += std::to_string(i) + " " + std::to_string(i) + " 1 0 0\n";
    struct Case {
        const char* what;
        int held;
        int lastFilled;
    };
    const Case cases[] = {
        {"the whole file", 800, 799},
        {"the bar's largest position", 700, 699},
        {"more than the file holds reads only its lines", 1000, 799},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // held is given the file's size and returns how many agent lines the world takes. The
        // reader records that as AgentsHeld and reads no more than it or the size, whichever is
        // less.
        const Read r = ReadText(text, [&](int size) {
            asked = size;
            return c.held;
        });
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error.Message();
        EXPECT_EQ(asked, 800) << c.what;
        EXPECT_EQ(r.file->AgentsHeld, c.held) << c.what;
        EXPECT_TRUE(r.file->Filled[c.lastFilled]) << c.what;
        EXPECT_FALSE(r.file->Filled[c.lastFilled + 1]) << c.what;
        EXPECT_EQ(r.file->PopulationSize, 800) << c.what;
    }
    // Lines past those the world holds are not read, so they are not checked either.
    const Read r = ReadText("3\n2\n0\n0\n0 1 2 3 4\nrubbish\n", [](int) { return 1; });
    EXPECT_TRUE(r.ok) << r.error.Message();
}

TEST(PopulationReader, NumbersAreReadInTheClassicFormWhateverTheLocale) {
    // The conversions do not consult the C or C++ locale; the widget tests
    // repeat this under a comma-decimal locale.
    const Read r = ReadText("3\n2\n0\n0\n0 1.5 -2.25e+02 .5 5.\n1 0 0 0 0\n2 0 0 0 0\n");
    ASSERT_TRUE(r.ok) << r.error.Message();
    EXPECT_EQ(r.file->Agents[0].X, 1.5L);
    EXPECT_EQ(r.file->Agents[0].Y, -225.0L);
    EXPECT_EQ(r.file->Agents[0].DX, 0.5L);
    EXPECT_EQ(r.file->Agents[0].DY, 5.0L);
}

TEST(PopulationReader, ReadsNothingPastTheEndOfItsText) {
    // Values at the very end of a buffer with no terminator after it: under
    // the address sanitizer a conversion that looks further is caught here.
    for (const std::string text : {"1\n2\n0\n0\n0 1 2 3 4", "1\n2\n0\n0\n0 1 2 3 inf", "1\n2\n0\n0\n0 1 2 3 nan",
                                   "1\n2\n0\n0\n0 1 2 3 1e", "1\n2\n0\n0\n0 1 2 3 -"}) {
        // Copies the text into a buffer of exactly its size with no terminator after it. Only the
        // case ending in 4 is a valid file; the four others, ending in inf, nan, 1e and -, are
        // refused.
        const auto exact = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), exact.get());
        PopulationText file;
        PopulationTextError error;
        const bool ok = ReadPopulation(std::string_view(exact.get(), text.size()), {}, file, error);
        EXPECT_EQ(ok, text.back() == '4') << text << ": " << error.Message();
    }
}

// Editors save text with a byte order mark, or as UTF-16 or UTF-32. The UTF-8
// mark is skipped (the rest is ASCII); the wide encodings are named in the
// refusal instead of a "???3" that is not a whole number.
TEST(PopulationReader, SkipsAUtf8MarkAndRefusesWideTextByName) {
    const std::string text = "3\r\n2\r\n10\r\n0\r\n0 1.5 2 3 4\r\n1 1 2 3 4\r\n2 1 x 3 4\r\n";
    const std::string good = text.substr(0, text.find("2 1 x")) + "2 1 2 3 4\r\n";

    const Read marked = ReadText("\xEF\xBB\xBF" + good);
    ASSERT_TRUE(marked.ok) << marked.error.Message();
    EXPECT_EQ(marked.file->PopulationSize, 3);
    EXPECT_EQ(marked.file->IterationCount, 10);
    EXPECT_EQ(marked.file->Agents[0].X, 1.5L);
    // Lines are still counted from the first.
    const Read markedBad = ReadText("\xEF\xBB\xBF" + text);
    EXPECT_EQ(markedBad.error.Message(), "line 7: \"x\" is not a number (agent 2's Y)");

    // Re-encodes good as UTF-16 (width 2) or UTF-32 (width 4). Each byte becomes a code unit of
    // width bytes, least significant first unless bigEndian, optionally after the mark U+FEFF, so
    // "3" becomes 33 00 in UTF-16 LE.
    const auto wide = [&good](int width, bool bigEndian, bool mark) {
        std::string out;
        const auto put = [&](char32_t c) {
            for (int b = 0; b < width; ++b) {
                const int shift = 8 * (bigEndian ? width - 1 - b : b);
                out += static_cast<char>((c >> shift) & 0xFF);
            }
        };
        if (mark) put(0xFEFF);
        for (char c : good) put(static_cast<unsigned char>(c));
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"UTF-16 LE with its mark", wide(2, false, true), "the file is UTF-16 text; save it as plain text"},
        {"UTF-16 BE with its mark", wide(2, true, true), "the file is UTF-16 text; save it as plain text"},
        {"UTF-16 LE without a mark", wide(2, false, false), "the file is UTF-16 text; save it as plain text"},
        {"UTF-16 BE without a mark", wide(2, true, false), "the file is UTF-16 text; save it as plain text"},
        {"UTF-32 LE with its mark", wide(4, false, true), "the file is UTF-32 text; save it as plain text"},
        {"UTF-32 BE with its mark", wide(4, true, true), "the file is UTF-32 text; save it as plain text"},
        {"UTF-32 LE without a mark", wide(4, false, false), "the file is UTF-32 text; save it as plain text"},
        {"UTF-32 BE without a mark", wide(4, true, false), "the file is UTF-32 text; save it as plain text"},
    };
    for (const Case& c : cases) {
        const Read r = ReadText(c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error.Message(), c.says) << c.what;
    }
    // One ASCII digit is no wide text.
    const Read one = ReadText("3");
    EXPECT_EQ(one.error.Message(), "line 1: the file ends before the rule");
}
