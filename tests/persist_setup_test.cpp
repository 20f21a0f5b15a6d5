// The set-up text without widgets: exact reals, the whole world read back bit
// for bit, every refusal naming its field, the file told apart by content.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/drawer.h"
#include "core/step.h"
#include "persist/example_recipe.h"
#include "persist/examples.h"
#include "persist/setup.h"
#include "persist/world_file.h"
#include "setting_rows.h"
#include "setup_compare.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

// Checks the set-up text format without any window: reals written in exact text and read back bit
// for bit; whole worlds written through SetupOf and FormatSetup, read back by ReadSetup, compared
// with WorldDifference and then stepped on to show their running state came through; refusals
// checked to name the field at fault; example recipes written, read and made into worlds; and
// world files classified by their content, not their names. Most tests start from a busy world
// stepped a few times, edit its JSON through Qt or as raw text, and check the reader's verdict and
// message. NewWorld heap-allocates each fresh World these tests use.
std::unique_ptr<World> NewWorld() {
    return std::make_unique<World>();
}

// Wraps the world with the given panel and the fixed name "Busy" and description "A busy world",
// then formats it; several tests later compare read-back names against these two strings.
std::string TextOf(const World& w, SetupPanel panel = {}) {
    return FormatSetup(*SetupOf(w, panel, "Busy", "A busy world"));
}

// A stepped busy world's set-up text.
std::string BusyText(int rule = 2, int steps = 50) {
    auto w = NewWorld();
    MakeBusyWorld(*w, rule);
    NullDrawer d;
    // Stepping before writing means the text holds a world in mid-run, not just its starting
    // layout, so the edits made by later tests land in realistic text.
    Steps(*w, d, steps);
    return TextOf(*w);
}

template <class T>
bool SameBitsOf(const T& a, const T& b) {
    // For a 16-byte type, the extended real built in the first test (8 mantissa bytes, then 2
    // sign-and-exponent bytes), only the first 10 bytes carry the value and the rest is padding
    // with unspecified contents, so only those 10 are compared; doubles and floats are compared
    // whole.
    return std::memcmp(&a, &b, sizeof(T) == 16 ? 10 : sizeof(T)) == 0;
}

TEST(ExactReal, ReadsBackEveryExtendedBitPattern) {
    // A fixed seed makes every run draw the same values, so a failing pattern repeats; the
    // hand-picked values cover both zeros, a value far below the normal range, the largest, the
    // smallest normal and the smallest subnormal.
    std::mt19937_64 random(7);
    std::vector<Real> values{0.0L,
                             -0.0L,
                             1.0L,
                             -1.5L,
                             0.002L,
                             1e-4950L,
                             std::numeric_limits<Real>::max(),
                             std::numeric_limits<Real>::min(),
                             std::numeric_limits<Real>::denorm_min()};
    for (int k = 0; k < 20000; ++k) {
        // Normal numbers over the whole exponent range, and subnormals (no integer bit).
        constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
        // On every tenth k the integer bit is cleared and the exponent field below is 0, giving a
        // subnormal or zero; otherwise the integer bit is set and the exponent is 1 + r % 0x7FFE,
        // i.e. 1 to 0x7FFE, so the all-ones exponent of infinities and NaNs never appears.
        const std::uint64_t mantissa = k % 10 == 0 ? random() & ~kIntegerBit : random() | kIntegerBit;
        // The sign comes from bit 15 of a separate random draw and is ORed above the 15-bit
        // exponent.
        const std::uint16_t signExponent = static_cast<std::uint16_t>((random() & 0x8000) |
                                                                      (k % 10 == 0 ? 0 : 1 + random() % 0x7FFE));
        Real v = 0;
        // The mantissa fills bytes 0 to 7 and the sign-and-exponent fills bytes 8 and 9, the
        // layout SameBitsOf compares.
        std::memcpy(&v, &mantissa, 8);
        std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &signExponent, 2);
        values.push_back(v);
    }
    for (const Real v : values) {
        const std::string text = FormatExact(v);
        // Starting back at 1 rather than at v means a parse that reports success without writing
        // fails the bit comparison for every value except 1.
        Real back = 1;
        ASSERT_TRUE(ParseExact(text, back)) << text;
        ASSERT_TRUE(SameBitsOf(v, back)) << text;
    }
}

TEST(ExactReal, ReadsBackDoublesAndFloats) {
    std::mt19937_64 random(11);
    for (int k = 0; k < 20000; ++k) {
        // Each 64-bit draw serves twice: whole as a double, and through its low 32 bits as a
        // float.
        const std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Only finite values are written; skipping here also skips the float taken from the same
        // draw.
        if (!std::isfinite(d)) continue;
        double backD = 1;
        ASSERT_TRUE(ParseExact(FormatExact(d), backD));
        ASSERT_TRUE(SameBitsOf(d, backD)) << FormatExact(d);
        const auto half = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &half, sizeof f);
        if (!std::isfinite(f)) continue;
        float backF = 1;
        ASSERT_TRUE(ParseExact(FormatExact(f), backF));
        ASSERT_TRUE(SameBitsOf(f, backF)) << FormatExact(f);
    }
}

TEST(ExactReal, ReadsHexadecimalAndRefusesOtherText) {
    Real v = 0;
    // 0x1.8p+3 is 1.5 × 2^3 = 12, and -0xcp-2 is -12 / 4 = -3, so hexadecimal mantissas and binary
    // exponents are both accepted.
    EXPECT_TRUE(ParseExact("0x1.8p+3", v));
    EXPECT_EQ(v, 12.0L);
    EXPECT_TRUE(ParseExact("-0xcp-2", v));
    EXPECT_EQ(v, -3.0L);
    // Each text must be refused whole: empty, letters, a trailing letter, a space on either side,
    // two signs, a hex prefix without digits and an exponent without digits, so the parser neither
    // skips whitespace nor stops early at an invalid character.
    for (const char* bad : {"", "abc", "1.5x", " 1", "1 ", "+-1", "--1", "0x", "1e"}) {
        EXPECT_FALSE(ParseExact(bad, v)) << bad;
    }
}

TEST(SetupText, NewWorldHoldsEverySettingAtItsDeclaredDefault) {
    auto w = NewWorld();
    // Empty panel, name and description: only the settings are checked, each read through its own
    // getter from the set-up of a default world.
    const auto s = SetupOf(*w, {}, {}, {});
    for (const SetupSetting& setting : SetupSettings()) {
        EXPECT_EQ(setting.Get(*s), setting.Default) << setting.Name;
    }
}

// A new world's value is one a file may hold, and the control shows it (or
// its designed first value) inside the control's own range.
TEST(SetupText, EveryDefaultIsAValueTheFileAndTheControlAccept) {
    for (const SetupSetting& setting : SetupSettings()) {
        SCOPED_TRACE(setting.Name);
        // The default must lie within Min..Max, the range a file may hold, and appear in the value
        // list when the setting has one.
        EXPECT_GE(setting.Default, setting.Min);
        EXPECT_LE(setting.Default, setting.Max);
        if (!setting.Values.empty()) {
            EXPECT_NE(std::find(setting.Values.begin(), setting.Values.end(), setting.Default), setting.Values.end());
        }
        EXPECT_FALSE(setting.ControlRange.Empty());
        // Only whole-number settings that have a control and no value list are held to a start
        // value inside the control's own range.
        if (setting.Control != nullptr && setting.Kind == SettingKind::Whole && setting.Values.empty()) {
            EXPECT_GE(setting.ControlStart, setting.ControlRange.Min);
            EXPECT_LE(setting.ControlStart, setting.ControlRange.Max);
        }
        // A setting has a mirror exactly when it has a start text; one without the other fails.
        EXPECT_EQ(setting.Mirror != nullptr, !setting.StartText.empty());
    }
}

TEST(SetupText, ATrackBarKeepsItsOwnRangeWhereItOffersLessThanAFileHolds) {
    const SetupSetting& population = Setting("population");
    // A file may hold up to MaxAgents, while the track bar spans only
    // MinPopulation..MaxPopulation, so the two ranges are kept separately.
    EXPECT_EQ(population.Max, MaxAgents);
    EXPECT_EQ(population.ControlRange.Min, MinPopulation);
    EXPECT_EQ(population.ControlRange.Max, MaxPopulation);
    const SetupSetting& radius = Setting("sightRadius");
    // Sight radius shares one range with its control, and its start value and start text both come
    // from a default-constructed World.
    EXPECT_EQ(radius.ControlRange.Min, radius.Min);
    EXPECT_EQ(radius.ControlRange.Max, radius.Max);
    EXPECT_EQ(radius.ControlStart, World{}.SightRadius);
    EXPECT_EQ(radius.StartText, std::to_string(World{}.SightRadius));
    // Setting throws std::logic_error for a name the table lacks.
    EXPECT_THROW(Setting("noSuchSetting"), std::logic_error);
}

TEST(SetupText, SettingNamesAreUniqueAndEachSetterKeepsItsValue) {
    auto s = NewSetup();
    for (const SetupSetting& setting : SetupSettings()) {
        // The lookup must return this very entry; a second entry with the same name would be found
        // as the first and fail here.
        EXPECT_EQ(FindSetupSetting(setting.Name), &setting) << setting.Name;
        // The value set is the last listed value or Max, the far end of what a file may hold, so a
        // setter that clips or narrows the value shows up.
        const int value = !setting.Values.empty() ? setting.Values.back() : setting.Max;
        setting.Set(*s, value);
        EXPECT_EQ(setting.Get(*s), value) << setting.Name;
    }
}

// Runs the round trip once per rule number supplied by INSTANTIATE_TEST_SUITE_P.
class SetupRules : public ::testing::TestWithParam<int> {};

// The whole world goes into the text and comes back bit for bit, and the
// world read back steps on exactly as the one that was written.
TEST_P(SetupRules, ReadBackWorldStepsOnExactlyAsTheSavedOne) {
    const int rule = GetParam();
    auto saved = NewWorld();
    MakeBusyWorld(*saved, rule);
    NullDrawer d;
    Steps(*saved, d, 120);
    // Five panel values unlike an empty panel, one of them negative, so every panel field must
    // survive the round trip.
    const SetupPanel panel{10, 0, 3, -1200, 4000};
    const std::string text = TextOf(*saved, panel);

    auto read = NewSetup();
    SetupError error;
    ASSERT_TRUE(ReadSetup(text, *read, error)) << error.Message;
    // An empty difference means every field the comparer looks at matched.
    EXPECT_EQ(WorldDifference(read->world, *saved), "");
    EXPECT_EQ(read->Panel, panel);
    EXPECT_EQ(read->Name, "Busy");
    EXPECT_EQ(read->Description, "A busy world");
    // Writing what was read must reproduce the same bytes; a field dropped or reformatted on the
    // way would show here.
    EXPECT_EQ(FormatSetup(*read), text);

    // The saved world runs 120 more steps while a fresh world given the read set-up runs its own
    // 120; matching afterwards means everything stepping depends on came through the text, not
    // only what is visible.
    Steps(*saved, d, 120);
    auto opened = NewWorld();
    StoreSetupWorld(*opened, *read);
    Steps(*opened, d, 120);
    EXPECT_EQ(WorldDifference(*opened, *saved), "");
}

// Range(0, 23) is half-open, giving rules 0 through 22.
INSTANTIATE_TEST_SUITE_P(EveryRule, SetupRules, ::testing::Range(0, 23));

TEST(SetupText, KeepsRecordsBeyondThePopulation) {
    auto w = NewWorld();
    MakeBusyWorld(*w, 2, 400);
    // The population is lowered after the world is made, and agent 990, far past it, gets a
    // changed target; the text must still carry such records, since WorldDifference compares them.
    w->PopulationSize = 120;
    w->Agents[990].SeekTarget = 7;
    const std::string text = TextOf(*w);
    auto read = NewSetup();
    SetupError error;
    ASSERT_TRUE(ReadSetup(text, *read, error)) << error.Message;
    EXPECT_EQ(WorldDifference(read->world, *w), "");
}

TEST(SetupText, WritesOnlyTheActiveAgentsOfAFreshWorld) {
    auto w = NewWorld();
    MakeBusyWorld(*w, 2, 50);
    const std::string text = TextOf(*w);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // With no records past the population, the agents array holds exactly the 50 active ones;
    // format and version sit at the top level.
    EXPECT_EQ(root.value("agents").toArray().size(), 50);
    EXPECT_EQ(root.value("format").toString(), "swarmlab-setup");
    EXPECT_EQ(root.value("version").toInt(), 1);
}

TEST(SetupText, IgnoresUnknownFieldsAndKeepsUnicodeNames) {
    QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(BusyText())).object();
    // Unknown keys are added both at the top and inside world, where they must be ignored rather
    // than refused.
    root.insert("comment", "made by hand");
    QJsonObject world = root.value("world").toObject();
    world.insert("weather", QJsonArray{1, 2});
    root.insert("world", world);
    // The name gets non-ASCII characters and quotes that the JSON writer must escape.
    root.insert("name", QStringLiteral("Schwärme \"one\" \u00e9"));
    auto read = NewSetup();
    SetupError error;
    ASSERT_TRUE(ReadSetup(QJsonDocument(root).toJson().toStdString(), *read, error)) << error.Message;
    // The reader stores names as UTF-8 bytes, so the expected string spells the inserted
    // characters in UTF-8.
    EXPECT_EQ(read->Name, "Schw\xC3\xA4rme \"one\" \xC3\xA9");
    auto again = NewSetup();
    // A second round trip, this time through FormatSetup, checks that writing keeps the characters
    // and escapes the quotes.
    ASSERT_TRUE(ReadSetup(FormatSetup(*read), *again, error)) << error.Message;
    EXPECT_EQ(again->Name, read->Name);
}

// A change to the JSON of a valid set-up, and what the refusal must say.
struct Breakage {
    // Label shown when the case fails.
    std::string name;
    // Edits a copy of the valid JSON in place.
    std::function<void(QJsonObject&)> apply;
    // Text the refusal's message must contain; it is searched for, not compared whole.
    std::string message;
};

void SetIn(QJsonObject& root, const QString& group, const QString& key, const QJsonValue& v) {
    // QJsonObject::value returns a copy, so the group is copied out, changed and inserted back;
    // changing the copy alone would leave root as it was.
    QJsonObject o = root.value(group).toObject();
    o.insert(key, v);
    root.insert(group, o);
}

void SetAgent(QJsonObject& root, int i, const QString& key, const QJsonValue& v) {
    // The same copy-edit-reinsert applies twice here: the record inside the array, then the array
    // inside root.
    QJsonArray agents = root.value("agents").toArray();
    QJsonObject a = agents.at(i).toObject();
    // An undefined value removes the key, which is how cases make an agent's field missing.
    if (v.isUndefined()) {
        a.remove(key);
    } else {
        a.insert(key, v);
    }
    agents.replace(i, a);
    root.insert("agents", agents);
}

std::vector<Breakage> Breakages() {
    // Hand-written breakages, each with the wording it expects, then generated cases for each
    // setting in the table.
    std::vector<Breakage> out{
        {"agent x not a number", [](QJsonObject& r) { SetAgent(r, 57, "x", "abc"); },
         "agents[57].x: \"abc\" is not a number"},
        {"agent x infinite", [](QJsonObject& r) { SetAgent(r, 3, "dy", "inf"); },
         "agents[3].dy: \"inf\" is not a finite number"},
        {"agent x too large", [](QJsonObject& r) { SetAgent(r, 3, "x", "1e400"); },
         "agents[3].x: \"1e400\" is too large"},
        {"agent field missing", [](QJsonObject& r) { SetAgent(r, 9, "tag", QJsonValue::Undefined); },
         "agents[9].tag: missing"},
        {"agent colour", [](QJsonObject& r) { SetAgent(r, 1, "color", "white"); },
         "agents[1].color: \"white\" is not a colour"},
        {"agent figure",
         [](QJsonObject& r) {
             // The count is checked before the elements: a list of two numbers is refused as 2
             // points, not 4.
             SetAgent(r, 2, "square", QJsonArray{1, 2});
         },
         "agents[2].square: 2 points, not 4"},
        {"agent figure far away",
         [](QJsonObject& r) {
             // The middle point's y of 5000000 is past the ±1048576 bound, and the message's path
             // goes down to the point and the coordinate index.
             SetAgent(r, 2, "triangle", QJsonArray{QJsonArray{0, 0}, QJsonArray{0, 5000000}, QJsonArray{0, 0}});
         },
         "agents[2].triangle[1][1]: 5000000 is outside -1048576..1048576"},
        {"agent not an object",
         [](QJsonObject& r) {
             QJsonArray agents = r.value("agents").toArray();
             // Replacing agent 4 with a plain number checks that each record must be an object.
             agents.replace(4, 17);
             r.insert("agents", agents);
         },
         "agents[4]: 17 is not an object"},
        {"too few agents",
         [](QJsonObject& r) {
             QJsonArray agents = r.value("agents").toArray();
             // Per the expected message, BusyText's world has a population of 160, so dropping the
             // last record leaves one record too few.
             agents.removeLast();
             r.insert("agents", agents);
         },
         "agents: 159 agents for a population of 160"},
        {"sight radius", [](QJsonObject& r) { r.insert("sightRadius", 5000); }, OutsideRange("sightRadius", 5000)},
        {"fraction", [](QJsonObject& r) { r.insert("agentSize", 2.5); }, "agentSize: 2.5 is not a whole number"},
        {"render interval", [](QJsonObject& r) { r.insert("renderInterval", 5); },
         "renderInterval: 5 is not one of 1, 10, 100, 1000"},
        {"switch", [](QJsonObject& r) { r.insert("trails", 1); }, "trails: 1 is not true or false"},
        {"selected colour", [](QJsonObject& r) { r.insert("selectedColor", "#12345"); },
         "selectedColor: \"#12345\" is not a colour"},
        {"world width", [](QJsonObject& r) { SetIn(r, "world", "width", 100000); },
         "world.width: 100000 is outside 16..8192"},
        {"world not an object", [](QJsonObject& r) { r.insert("world", "big"); }, "world: \"big\" is not an object"},
        {"random", [](QJsonObject& r) { SetIn(r, "world", "random", 12); }, "world.random: 12 is not a 64-bit"},
        {"nearest index", [](QJsonObject& r) { SetIn(r, "world", "nearestIndex", 1000); },
         "world.nearestIndex: 1000 is outside 0..999"},
        {"body",
         [](QJsonObject& r) {
             QJsonObject world = r.value("world").toObject();
             QJsonObject bodies = world.value("bodies").toObject();
             // Replaces the mars body with one holding only x; the missing y is reported with the
             // full dotted path.
             bodies.insert("mars", QJsonObject{{"x", "1"}});
             world.insert("bodies", bodies);
             r.insert("world", world);
         },
         "world.bodies.mars.y: missing"},
        {"repulsors", [](QJsonObject& r) { SetIn(r, "world", "repulsors", QJsonArray{}); },
         "world.repulsors: 0 points, not 4"},
        {"obstacles count",
         [](QJsonObject& r) {
             QJsonArray o = r.value("obstacleShapes").toArray();
             // Three obstacle shapes are required; removing the first leaves two.
             o.removeFirst();
             r.insert("obstacleShapes", o);
         },
         "obstacleShapes: 2 shapes, not 3"},
        {"obstacle width",
         [](QJsonObject& r) {
             QJsonArray list = r.value("obstacleShapes").toArray();
             QJsonObject o = list.at(1).toObject();
             // A negative width is outside 0..1048576.
             o.insert("width", -4);
             list.replace(1, o);
             r.insert("obstacleShapes", list);
         },
         "obstacleShapes[1].width: -4 is outside 0..1048576"},
        {"wrong format", [](QJsonObject& r) { r.insert("format", "swarmlab-population"); },
         "format: \"swarmlab-population\" is not \"swarmlab-setup\""},
        {"no format", [](QJsonObject& r) { r.remove("format"); }, "format: missing"},
        {"newer version", [](QJsonObject& r) { r.insert("version", 2); }, "made by a newer Swarmlab"},
        {"version text", [](QJsonObject& r) { r.insert("version", "1"); }, "version: \"1\" is not a whole number"},
        {"name", [](QJsonObject& r) { r.insert("name", 5); }, "name: 5 is not a text"},
        {"name too long", [](QJsonObject& r) { r.insert("name", QString(LongestSetupName + 1, u'\u00e9')); },
         "name: " + std::to_string(LongestSetupName + 1) + " characters, more than " +
             std::to_string(LongestSetupName)},
        {"description too long",
         [](QJsonObject& r) { r.insert("description", QString(LongestSetupDescription + 1, u'x')); },
         "description: " + std::to_string(LongestSetupDescription + 1) + " characters"},
        {"name with a line break", [](QJsonObject& r) { r.insert("name", "Two\nlines"); },
         "name: holds a control character"},
        {"description with an escape character", [](QJsonObject& r) { r.insert("description", "a\x1b[2Jb"); },
         "description: holds a control character"},
        {"description with a C1 control", [](QJsonObject& r) { r.insert("description", QStringLiteral("a\u0085b")); },
         "description: holds a control character"},
        {"colour of nine characters", [](QJsonObject& r) { r.insert("selectedColor", "#ff123456"); },
         "selectedColor: \"#ff123456\" is not a colour"},
        {"agent colour of nine characters", [](QJsonObject& r) { SetAgent(r, 5, "color", "#00123456"); },
         "agents[5].color: \"#00123456\" is not a colour"},
        {"world colour of nine characters", [](QJsonObject& r) { SetIn(r, "world", "currentColor", "#01ffffff"); },
         "world.currentColor: \"#01ffffff\" is not a colour"},
    };
    // Every setting of the table: of the wrong type, out of range.
    for (const SetupSetting& s : SetupSettings()) {
        const QString name = QString::fromLatin1(s.Name);
        // The wrong type is text for a whole-number setting and the number 2 otherwise; only the
        // name and colon are expected, since the wording differs by kind.
        const QJsonValue wrong = s.Kind == SettingKind::Whole ? QJsonValue("abc") : QJsonValue(2);
        out.push_back({std::string(s.Name) + " wrong type", [name, wrong](QJsonObject& r) { r.insert(name, wrong); },
                       std::string(s.Name) + ": "});
        // Only whole-number settings get an out-of-range case, at Max + 1, one past what a file
        // may hold.
        if (s.Kind == SettingKind::Whole) {
            out.push_back({std::string(s.Name) + " out of range",
                           [name, &s](QJsonObject& r) { r.insert(name, s.Max + 1); },
                           std::string(s.Name) + ": " + std::to_string(s.Max + 1) + " is "});
        }
    }
    return out;
}

TEST(SetupText, RefusesEveryBrokenFieldNamingIt) {
    // Each breakage edits its own copy of this one valid object, so cases never affect each other.
    const QJsonObject valid = QJsonDocument::fromJson(QByteArray::fromStdString(BusyText())).object();
    for (const Breakage& b : Breakages()) {
        QJsonObject root = valid;
        b.apply(root);
        auto read = NewSetup();
        SetupError error;
        // The reader must refuse the text and its message must contain the expected wording.
        EXPECT_FALSE(ReadSetup(QJsonDocument(root).toJson().toStdString(), *read, error)) << b.name;
        EXPECT_NE(error.Message.find(b.message), std::string::npos)
            << b.name << ": got \"" << error.Message << "\", wanted \"" << b.message << "\"";
    }
}

// The world's running state is what reading back exactly depends on: still required.
TEST(SetupText, RefusesAMissingPartOfTheWorldsState) {
    const QJsonObject valid = QJsonDocument::fromJson(QByteArray::fromStdString(BusyText())).object();
    // Unlike a table setting, none of these parts has a default, so removing any one refuses the
    // whole text.
    const std::vector<std::pair<std::function<void(QJsonObject&)>, std::string>> cases{
        {[](QJsonObject& r) { SetAgent(r, 9, "tag", QJsonValue::Undefined); }, "agents[9].tag: missing"},
        {[](QJsonObject& r) { r.remove("agents"); }, "agents: missing"},
        {[](QJsonObject& r) { r.remove("world"); }, "world: missing"},
        {[](QJsonObject& r) { r.remove("obstacleShapes"); }, "obstacleShapes: missing"},
        {[](QJsonObject& r) {
             QJsonObject world = r.value("world").toObject();
             world.remove("random");
             r.insert("world", world);
         },
         "world.random: missing"},
        {[](QJsonObject& r) {
             QJsonObject world = r.value("world").toObject();
             world.remove("bodies");
             r.insert("world", world);
         },
         "world.bodies: missing"},
        {[](QJsonObject& r) {
             QJsonObject world = r.value("world").toObject();
             world.remove("iterations");
             r.insert("world", world);
         },
         "world.iterations: missing"},
        {[](QJsonObject& r) { r.remove("version"); }, "version: missing"},
    };
    for (const auto& [apply, message] : cases) {
        QJsonObject root = valid;
        apply(root);
        auto read = NewSetup();
        SetupError error;
        EXPECT_FALSE(ReadSetup(QJsonDocument(root).toJson().toStdString(), *read, error)) << message;
        EXPECT_NE(error.Message.find(message), std::string::npos) << error.Message;
    }
}

// A file written before a setting existed: the setting takes the table's default.
TEST(SetupText, AMissingSettingTakesItsDefault) {
    auto w = NewWorld();
    MakeBusyWorld(*w, 2);
    auto whole = SetupOf(*w, {}, "Busy", "");
    // Every setting away from its default, so that taking the default shows.
    for (const SetupSetting& s : SetupSettings()) {
        // Picks a value away from the default: Min when the default is Max, else Max; from a value
        // list, the first entry unless it is the default, then the second; a switch flips; a
        // colour takes 0x123456 or, when that is the default, 0x654321.
        int other = s.Default == s.Max ? s.Min : s.Max;
        if (!s.Values.empty()) other = s.Values[s.Values.front() == s.Default ? 1 : 0];
        if (s.Kind == SettingKind::Switch) other = s.Default == 0 ? 1 : 0;
        if (s.Kind == SettingKind::Color) other = s.Default == 0x123456 ? 0x654321 : 0x123456;
        s.Set(*whole, other);
    }
    // The text is written once with every setting moved, then cut one top-level key at a time.
    const QJsonObject valid = QJsonDocument::fromJson(QByteArray::fromStdString(FormatSetup(*whole))).object();
    for (const SetupSetting& s : SetupSettings()) {
        QJsonObject root = valid;
        root.remove(QString::fromLatin1(s.Name));
        auto read = NewSetup();
        SetupError error;
        ASSERT_TRUE(ReadSetup(QJsonDocument(root).toJson().toStdString(), *read, error))
            << s.Name << ": " << error.Message;
        // The removed setting falls back to its default, while every other keeps its moved value,
        // so removing one key never shifts another.
        EXPECT_EQ(s.Get(*read), s.Default) << s.Name;
        // Confirms the setting had really been moved; otherwise the default check above would pass
        // for any reader.
        EXPECT_NE(s.Get(*whole), s.Default) << s.Name;
        for (const SetupSetting& other : SetupSettings()) {
            if (&other == &s) continue;
            EXPECT_EQ(other.Get(*read), other.Get(*whole)) << s.Name << " took " << other.Name;
        }
    }
}

// What a later program would find in the shipped examples were it to add a
// setting: each recipe, and each set-up saved from one, opens with any one
// setting taken away, at that setting's default.
TEST(SetupText, EveryExampleMissingAnySettingOpensWithItsDefault) {
    // SWARM_EXAMPLES names the directory of shipped examples; at least 12 .swarm files must be
    // there, read in name order.
    const QDir dir(QStringLiteral(SWARM_EXAMPLES));
    const QStringList files = dir.entryList({QStringLiteral("*.swarm")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 12);
    for (const QString& file : files) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string recipeText = f.readAll().toStdString();
        ExampleRecipe recipe;
        SetupError error;
        ASSERT_TRUE(ReadExampleRecipe(recipeText, recipe, error)) << error.Message;
        // Each recipe is made into a whole set-up at 1920×1080.
        const auto whole = MakeExampleSetup(recipe, 1920, 1080);
        // The settings are read apart from the agents: one agent's record keeps the test quick.
        const std::string full = FormatSetup(*whole);
        // second is where the second agent record starts; cutting there keeps one record, and
        // closing the agents list and the top-level object gives valid text, since the agents
        // array is the last thing written.
        const std::size_t second = full.find(",\n    {\"x\"", full.find("\"agents\""));
        std::string small = full.substr(0, second) + "\n  ]\n}\n";
        const std::string population = "\"population\": " + std::to_string(whole->world.PopulationSize) + ",";
        // The population becomes 1 to match the one record kept, since fewer records than the
        // population are refused.
        small.replace(small.find(population), population.size(), "\"population\": 1,");
        for (const SetupSetting& s : SetupSettings()) {
            // Population's default depends on how many records there are, so it is taken out of
            // the full text instead of the cut one.
            const bool isPopulation = s.Name == std::string_view("population");
            // Taken out of the text as written, the rest untouched.
            const auto without = [&](const std::string& text) {
                // A top-level key starts a line after two spaces, so this matches only top-level
                // keys and not keys inside world or an agent.
                const std::string key = "\n  \"" + std::string(s.Name) + "\": ";
                const std::size_t at = text.find(key);
                EXPECT_NE(at, std::string::npos) << s.Name;
                if (at == std::string::npos) return text;
                // Removes from the newline before the key up to the next newline, dropping that
                // key's line and leaving every other byte as written.
                return text.substr(0, at) + text.substr(text.find('\n', at + 1));
            };
            auto read = NewSetup();
            ASSERT_TRUE(ReadSetup(without(isPopulation ? full : small), *read, error))
                << file.toStdString() << " without " << s.Name << ": " << error.Message;
            // Without its population, a set-up holds as many agents as it has records for, up to the default.
            int records = 0;
            // Counts agent records in the full text: each begins with {"x" after the agents key.
            for (std::size_t at = full.find("{\"x\"", full.find("\"agents\"")); at != std::string::npos;
                 at = full.find("{\"x\"", at + 1)) {
                ++records;
            }
            // Without a population, the expected value is the default capped by the records
            // present: a default larger than the record count gives the record count.
            const int expected = isPopulation ? std::min(s.Default, records) : s.Default;
            EXPECT_EQ(s.Get(*read), expected) << file.toStdString() << " saved, without " << s.Name;
            ExampleRecipe shorter;
            ASSERT_TRUE(ReadExampleRecipe(without(recipeText), shorter, error))
                << file.toStdString() << " without " << s.Name << ": " << error.Message;
            // The recipe itself, read without the setting, also takes the default.
            EXPECT_EQ(s.Get(*shorter.Settings), s.Default) << file.toStdString() << " without " << s.Name;
        }
    }
}

// A recipe with every kind of start step: written, read back and written again
// alike; made twice at one size, the same world bit for bit; made at another
// size, the start's places follow the size.
TEST(ExampleRecipes, ReadBackAsWrittenAndMadeAtAnySize) {
    ExampleRecipe r;
    r.Settings->Name = "Everything";
    r.Settings->Description = "Every step once";
    r.Settings->world.PopulationSize = 40;
    r.Settings->world.Rule = 21;
    r.Settings->world.Independence = 250;
    r.Seed = 9007199254740991ULL;
    r.WarmUp = 3;
    // Builds a step of the given kind with every other field left at its default.
    const auto step = [](ExampleStep::Kind k) {
        ExampleStep s;
        s.What = k;
        return s;
    };
    ExampleStep cursor = step(ExampleStep::Kind::FixCursor), wall = step(ExampleStep::Kind::Obstacle);
    // Places are fractions of the world: the cursor at a quarter across and on the bottom edge,
    // the obstacle at 0.1 across and 0.3 down.
    cursor.X = 0.25;
    cursor.Y = 1;
    wall.X = 0.1;
    wall.Y = 0.3;
    ExampleStep launch = step(ExampleStep::Kind::Launch), direction = step(ExampleStep::Kind::SetDirection);
    launch.From = Launch::Mars;
    direction.Value = -31400;
    ExampleStep velocity = step(ExampleStep::Kind::SetVelocity), colors = step(ExampleStep::Kind::ColorAll);
    velocity.Value = 7000;
    colors.Colors = {0x0000FF, 0x808080};
    r.Start = {cursor,    wall,     launch, step(ExampleStep::Kind::FormRightLane),
               direction, velocity, colors, step(ExampleStep::Kind::Follow139Hierarchy)};

    const std::string text = FormatExampleRecipe(r);
    EXPECT_TRUE(LooksLikeExampleRecipe(text));
    ExampleRecipe read;
    SetupError error;
    ASSERT_TRUE(ReadExampleRecipe(text, read, error)) << error.Message;
    // Writing the read recipe must give the same text, and its steps and seed must compare equal.
    EXPECT_EQ(FormatExampleRecipe(read), text);
    EXPECT_EQ(read.Start, r.Start);
    EXPECT_EQ(read.Seed, r.Seed);

    const auto made = MakeExampleSetup(read, 1366, 768);
    // Made twice at one size, the two set-ups must format identically, so making depends only on
    // the recipe and the size.
    EXPECT_EQ(FormatSetup(*made), FormatSetup(*MakeExampleSetup(read, 1366, 768)));
    const World& w = made->world;
    EXPECT_EQ(w.WorldWidth, 1366);
    EXPECT_EQ(w.WorldHeight, 768);
    EXPECT_TRUE(w.CursorFixed);
    EXPECT_EQ(w.CursorX, 342);  // 0.25 × 1366 = 341.5, rounded
    EXPECT_EQ(w.CursorY, 768);
    EXPECT_TRUE(w.Obstacles[0].Visible);
    // 0.1 × 1366 = 136.6 rounds to 137, and 0.3 × 768 = 230.4 rounds to 230.
    EXPECT_EQ(w.Obstacles[0].Left, 137);
    EXPECT_EQ(w.Obstacles[0].Top, 230);
    EXPECT_EQ(w.Gravitation, 250) << "the independence bar sets the gravitation too";
    // Agent 3 has the second colour and agent 4 the first.
    EXPECT_EQ(w.Agents[3].Color, 0x808080u);
    EXPECT_EQ(w.Agents[4].Color, 0x0000FFu);
    EXPECT_EQ(w.Agents[9].SeekTarget, 2) << "the 1:3:9 hierarchy";
    // A warm-up of 3 leaves the made world's iteration count at 3.
    EXPECT_EQ(w.IterationCount, 3) << "warmed up";
    EXPECT_EQ(MakeExampleSetup(read, 1920, 1080)->world.WorldWidth, 1920);

    // Through the file reader, a recipe is told from a set-up by its format.
    WorldFile file;
    // The text arrives with only a label, not a file name, so the reader must classify it by its
    // format field; exactly one of recipe, setup and population is filled.
    ASSERT_TRUE(ReadWorldText(text, QStringLiteral("pasted"), {}, file));
    EXPECT_TRUE(file.recipe && !file.setup && !file.population);
}

// The warm-up runs off-line: an example's step delay (its pace in the window)
// is not slept while it is made. A pause shows as the thread giving up the
// processor; 20 steps of 50 ms would give 20 such switches.
TEST(ExampleRecipes, MakingOneNeverSleepsItsStepDelay) {
    ExampleRecipe r;
    r.Settings->world.StepDelayMs = 50;
    r.Settings->world.PopulationSize = 20;
    r.WarmUp = 20;
    rusage before{}, after{};
    // RUSAGE_THREAD counts for the calling thread only; ru_nvcsw is its count of voluntary context
    // switches, which each sleep adds to.
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
    const auto made = MakeExampleSetup(r, 640, 480);
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
    EXPECT_EQ(made->world.IterationCount, 20);
    // Under 10 leaves room for incidental switches while staying far below the 20 that sleeping
    // every step would cause.
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 10);
}

TEST(ExampleRecipes, RefusedNamingTheFieldAtFault) {
    ExampleRecipe r;
    ExampleStep cursor;
    // A recipe with one default step; the texts edited below show it written as fixCursor at 0.5,
    // 0.5.
    r.Start = {cursor};
    const std::string good = FormatExampleRecipe(r);
    // Replaces the first occurrence of from; when from is absent it flags a failure and returns
    // the text unchanged.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text, message;
    } cases[] = {
        {"an unknown step", with("\"fixCursor\"", "\"dance\""), "start[0].do: \"dance\" is not one of fixCursor"},
        {"a place off the world", with("\"x\": 0.5", "\"x\": 1.5"),
         "start[0].x: 1.5 is not a fraction of the world from 0 to 1"},
        {"a place as text", with("\"y\": 0.5", "\"y\": \"0.5\""), "start[0].y: \"0.5\" is not a fraction"},
        {"a place missing", with(", \"y\": 0.5", ""), "start[0].y: missing"},
        {"a launch from nowhere",
         with("{\"do\": \"fixCursor\", \"x\": 0.5, \"y\": 0.5}", "{\"do\": \"launch\", \"from\": \"moon\"}"),
         "start[0].from: \"moon\" is not one of mars"},
        {"no colours",
         with("{\"do\": \"fixCursor\", \"x\": 0.5, \"y\": 0.5}", "{\"do\": \"colorAll\", \"colors\": []}"),
         "start[0].colors: 0 colours, not 1 to 16"},
        {"a colour by name",
         with("{\"do\": \"fixCursor\", \"x\": 0.5, \"y\": 0.5}", "{\"do\": \"colorAll\", \"colors\": [\"red\"]}"),
         "start[0].colors[0]: \"red\" is not a colour"},
        {"a direction past the bar",
         with("{\"do\": \"fixCursor\", \"x\": 0.5, \"y\": 0.5}", "{\"do\": \"setDirection\", \"value\": 40000}"),
         "start[0].value: 40000 is outside -31400..31400"},
        {"a negative seed", with("\"seed\": 1", "\"seed\": -1"), "seed: -1 is outside"},
        {"no seed", with("\"seed\": 1,", ""), "seed: missing"},
        {"a warm-up too long", with("\"warmUp\": 0", "\"warmUp\": 100001"), "warmUp: 100001 is outside 0..100000"},
        {"a newer version", with("\"version\": 1", "\"version\": 2"), "version: 2: made by a newer Swarmlab"},
        {"a step given twice", with("\"x\": 0.5", "\"x\": 0.5, \"x\": 0.25"), "given twice"},
    };
    // Each altered text must be refused with a message containing the expected wording.
    for (const Case& c : cases) {
        ExampleRecipe read;
        SetupError error;
        EXPECT_FALSE(ReadExampleRecipe(c.text, read, error)) << c.name;
        EXPECT_NE(error.Message.find(c.message), std::string::npos) << c.name << ": " << error.Message;
    }
    // Neither reader takes the other's text.
    auto setup = NewSetup();
    SetupError error;
    // The recipe text is refused as a set-up by its format, and a set-up's text is refused as a
    // recipe the same way.
    EXPECT_FALSE(ReadSetup(good, *setup, error));
    EXPECT_NE(error.Message.find("is not \"swarmlab-setup\""), std::string::npos) << error.Message;
    ExampleRecipe read;
    EXPECT_FALSE(ReadExampleRecipe(FormatSetup(*NewSetup()), read, error));
    EXPECT_NE(error.Message.find("is not \"swarmlab-example\""), std::string::npos) << error.Message;
}

// The shipped examples without a window: found by name or file name, each read whole.
TEST(Examples, FoundByNameOrFileAndReadWithoutWidgets) {
    const auto& examples = ShippedExamples();
    // One shipped example for each .swarm file in the examples directory.
    ASSERT_EQ(examples.size(), QDir(QStringLiteral(SWARM_EXAMPLES)).entryList({QStringLiteral("*.swarm")}).size());
    for (const ExampleInfo& e : examples) {
        EXPECT_FALSE(e.Name.isEmpty()) << e.Stem.toStdString();
        // Display name, file stem and upper-cased name all find this same entry, so lookup ignores
        // case.
        EXPECT_EQ(FindExample(e.Name), &e);
        EXPECT_EQ(FindExample(e.Stem), &e);
        EXPECT_EQ(FindExample(e.Name.toUpper()), &e);
        std::unique_ptr<swarm::Setup> setup;
        const FileResult read = ReadExample(e, setup);
        ASSERT_TRUE(read) << read.Error.toStdString();
        ASSERT_TRUE(setup);
        // Reading each example gives the same name and description its entry lists.
        EXPECT_EQ(QString::fromStdString(setup->Name), e.Name);
        EXPECT_EQ(QString::fromStdString(setup->Description), e.Description);
    }
    // A lower-case name finds its example, while an unknown name and empty text find none.
    ASSERT_NE(FindExample(u"two suns"), nullptr);
    EXPECT_EQ(FindExample(u"two suns")->Stem, QStringLiteral("10-two-suns"));
    EXPECT_EQ(FindExample(u"Three Suns"), nullptr);
    EXPECT_EQ(FindExample(u""), nullptr);
}

TEST(SetupText, RefusesAKeyGivenTwiceNamingIt) {
    const std::string text = BusyText();
    struct Case {
        std::string name, text, message;
    };
    std::string top = text;
    // A second rule key is placed just before the first at the top level.
    top.insert(top.find("\"rule\":"), "\"rule\": 10,\n  ");
    std::string escaped = text;
    // The duplicate is spelt with a JSON escape; the expected message shows the keys are compared
    // after unescaping.
    escaped.insert(escaped.find("\"rule\":"), "\"\\u0072ule\": 10,\n  ");
    std::string inAgent = text;
    // Walks to the fourth record start (k = 0 to 3), which is agent 3; the key is inserted just
    // after its opening brace.
    const std::size_t agent3 = [&] {
        std::size_t at = inAgent.find("\"agents\"");
        for (int k = 0; k <= 3; ++k) at = inAgent.find("{\"x\"", at + 1);
        return at;
    }();
    inAgent.insert(agent3 + 1, "\"tag\": 4, ");
    std::string inWorld = text;
    // The duplicate goes directly before the world's own random key, inside the same object.
    inWorld.insert(inWorld.find("\"random\""), "\"random\": \"0x1\", ");
    std::string inBody = text;
    // Adding 9 steps past the nine characters of "mars": { so the key lands inside the body
    // object.
    inBody.insert(inBody.find("\"mars\": {") + 9, "\"y\": \"1\", ");
    const std::vector<Case> cases{
        {"top level", top, "rule: given twice"},
        {"spelt with an escape", escaped, "rule: given twice"},
        {"in an agent", inAgent, "agents[3].tag: given twice"},
        {"in the world", inWorld, "world.random: given twice"},
        {"in a body", inBody, "world.bodies.mars.y: given twice"},
    };
    for (const Case& c : cases) {
        auto read = NewSetup();
        SetupError error;
        EXPECT_FALSE(ReadSetup(c.text, *read, error)) << c.name;
        // Here the whole message must match exactly, path and all.
        EXPECT_EQ(error.Message, c.message) << c.name;
    }
    // The same key in different objects is no repetition.
    auto read = NewSetup();
    SetupError error;
    // The unedited text repeats keys such as x across agents and bodies and must still be
    // accepted.
    EXPECT_TRUE(ReadSetup(text, *read, error)) << error.Message;
}

TEST(SetupText, RefusesMoreThanAnySetupHoldsBeforeParsing) {
    struct Case {
        std::string name, text, message;
    };
    // LargestSetupValueCount + 1 lists of one element each, one more than allowed; the header
    // keeps the rest looking like a set-up.
    std::string lists = "{\"format\": \"swarmlab-setup\", \"version\": 1, \"x\": [";
    for (long long k = 0; k <= LargestSetupValueCount; ++k) lists += k == 0 ? "[1]" : ",[1]";
    lists += "]}";
    // The same count of bare numbers with no header at all; it must be refused for its count
    // before any format check.
    std::string numbers = "{\"x\": [";
    for (long long k = 0; k <= LargestSetupValueCount; ++k) numbers += k == 0 ? "1" : ",1";
    numbers += "]}";
    // 100000 nested lists, far deeper than any set-up nests.
    std::string deep = "{\"format\": \"swarmlab-setup\", \"x\": ";
    deep += std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string large = BusyText();
    // Padding of LargestWorldFile bytes makes the text longer than the size limit by itself.
    large.insert(large.find("\"rule\""), "\"padding\": \"" + std::string(LargestWorldFile, 'x') + "\",\n  ");
    const std::vector<Case> cases{
        {"one-element lists", lists, "more than any set-up"},
        {"small numbers", numbers, "more than any set-up"},
        {"too long a text", large, "bytes long, more than any set-up"},
        {"nested deep", deep, "]: lists and objects nested deeper than in any set-up"},
    };
    // The lists text must stay under the size limit, so it is refused for its value count and not
    // for its length.
    ASSERT_LT(lists.size(), static_cast<std::size_t>(LargestWorldFile));
    for (const Case& c : cases) {
        auto read = NewSetup();
        SetupError error;
        EXPECT_FALSE(ReadSetup(c.text, *read, error)) << c.name;
        EXPECT_NE(error.Message.find(c.message), std::string::npos) << c.name << ": " << error.Message;
    }
}

// The limits leave room for the fullest world a set-up can describe.
TEST(SetupText, TheFullestWorldFitsTheLimitsTwice) {
    auto w = NewWorld();
    MakeBusyWorld(*w, 2);
    w->PopulationSize = MaxAgents;
    // Every real at its longest text, every figure point at its farthest.
    const Real longest = -1.2345678901234567891e-4000L;
    for (Agent& a : w->Agents) {
        // Every real of every agent gets a long negative value with a four-digit exponent.
        a.X = a.Y = a.Z = a.DX = a.DY = a.DZ = a.PrevX = a.PrevY = a.Spacing = a.PrevSpacing = longest;
        a.Headway = a.PrevHeadway = -1.2345678901234567e-300;
        a.DrawScale = -1.23456789e-30f;
        a.Color = 0xFFFFFF;
        a.NotDrawn = true;
        a.Tag = a.SeekTarget = a.NN = a.NNR = a.Age = a.Sex = a.Hunger = a.Wealth = a.Alive = -1000000000;
        // Every figure point sits at the far corner of the ±1048576 range.
        for (Point& p : a.Triangle) p = {-1048576, -1048576};
        for (Point& p : a.CyanTriangle) p = {-1048576, -1048576};
        for (Point& p : a.Square) p = {-1048576, -1048576};
    }
    const std::string text = FormatSetup(
        *SetupOf(*w, {}, std::string(LongestSetupName, 'n'), std::string(LongestSetupDescription, 'd')));
    // As a pretty-printer would lay it out: one value a line, indented.
    const std::string pretty = QJsonDocument::fromJson(QByteArray::fromStdString(text)).toJson().toStdString();
    // Both layouts, at twice their size, must fit under the byte limit.
    EXPECT_LT(2 * std::max(text.size(), pretty.size()), static_cast<std::size_t>(LargestWorldFile))
        << text.size() << " " << pretty.size();
    long long values = 0;
    // Each comma, [ or { marks roughly one value or container; twice that count must still fit
    // under the value limit.
    for (char c : text) values += c == ',' || c == '[' || c == '{';
    EXPECT_LT(2 * values, LargestSetupValueCount) << values;
    auto read = NewSetup();
    SetupError error;
    // The pretty form of the fullest world must still be accepted.
    EXPECT_TRUE(ReadSetup(pretty, *read, error)) << error.Message;
}

TEST(SetupText, FitSetupNameCutsAndCleansAFileName) {
    EXPECT_EQ(FitSetupName("my flock"), "my flock");
    // A tab becomes a space.
    EXPECT_EQ(FitSetupName("tab\there"), "tab here");
    // 300 characters are cut to LongestSetupName.
    EXPECT_EQ(FitSetupName(std::string(300, 'a')), std::string(LongestSetupName, 'a'));
    std::string accents;
    for (int k = 0; k < 200; ++k) accents += "\xC3\xA9";
    std::string fitted = FitSetupName(accents);
    // The cut counts characters, not bytes: each kept character here is two bytes, so the result
    // is twice LongestSetupName bytes.
    EXPECT_EQ(fitted.size(), 2u * LongestSetupName);
}

TEST(SetupText, RefusesBrokenTextSayingWhere) {
    const std::string text = BusyText();
    struct Case {
        std::string name, text, message;
    };
    std::string badUtf8 = text;
    // A malformed byte pair is put just before the name; the message must give its line and
    // column.
    badUtf8.insert(badUtf8.find("Busy"), "\xC3\x28");
    std::string overlong = text;
    // An overlong encoding must be refused like any other malformed UTF-8.
    overlong.insert(overlong.find("Busy"), "\xC0\xAF");
    const std::vector<Case> cases{
        {"truncated", text.substr(0, text.size() / 2), "line "},
        {"bad UTF-8", badUtf8, "line 4, column 12: the text is not valid UTF-8"},
        {"overlong UTF-8", overlong, "the text is not valid UTF-8"},
        {"empty", "", "line 1, column 1: "},
        {"a list", "[1, 2]", "format: the text holds no set-up"},
        {"trailing garbage", text + "}", "line "},
    };
    for (const Case& c : cases) {
        auto read = NewSetup();
        SetupError error;
        EXPECT_FALSE(ReadSetup(c.text, *read, error)) << c.name;
        EXPECT_NE(error.Message.find(c.message), std::string::npos) << c.name << ": " << error.Message;
    }
}

TEST(SetupText, AcceptsAByteOrderMarkAndWindowsLineEnds) {
    std::string text = BusyText();
    std::string crlf = "\xEF\xBB\xBF";
    // Prefixes a byte-order mark and turns each line feed into a carriage return and line feed.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto read = NewSetup();
    SetupError error;
    EXPECT_TRUE(ReadSetup(crlf, *read, error)) << error.Message;
    // Reformatting what was read gives the original line-feed text.
    EXPECT_EQ(FormatSetup(*read), text);
}

TEST(WorldFile, TellsASetupFromAPopulationFileByContent) {
    // A byte-order mark and leading whitespace before a { still count as a set-up, even though the
    // format field is a number; plain number lines and empty text do not.
    EXPECT_TRUE(LooksLikeSetup("\xEF\xBB\xBF \n{\"format\": 1}"));
    EXPECT_FALSE(LooksLikeSetup("300\n2\n0\n0\n"));
    EXPECT_FALSE(LooksLikeSetup(""));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto w = NewWorld();
    MakeBusyWorld(*w, 10);
    const QString setupPath = dir.filePath("busy.txt");  // the name does not decide
    ASSERT_TRUE(SaveSetupFile(*SetupOf(*w, {}, "Busy", ""), setupPath));
    WorldFile file;
    ASSERT_TRUE(ReadWorldFile(setupPath, {}, file));
    ASSERT_TRUE(file.setup);
    EXPECT_FALSE(file.population);
    EXPECT_EQ(WorldDifference(file.setup->world, *w), "");

    const QString populationPath = dir.filePath("agents.swarm");
    // A .swarm name with population content: the content again decides.
    QFile f(populationPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header lines give a population of 3 and rule 4, as the checks below read them, then one
    // line per agent; agent 2's last number, 12, comes back as its DY.
    f.write("3\n4\n10\n0\n0 1 2 3 4\n1 5 6 7 8\n2 9 10 11 12\n");
    f.close();
    ASSERT_TRUE(ReadWorldFile(populationPath, {}, file));
    ASSERT_TRUE(file.population);
    EXPECT_FALSE(file.setup);
    EXPECT_EQ(file.population->Rule, 4);

    auto loaded = NewWorld();
    // LoadWorldFile loads either kind straight into a world; the population load leaves 3 agents.
    ASSERT_TRUE(LoadWorldFile(setupPath, *loaded));
    EXPECT_EQ(WorldDifference(*loaded, *w), "");
    ASSERT_TRUE(LoadWorldFile(populationPath, *loaded));
    EXPECT_EQ(loaded->PopulationSize, 3);
    EXPECT_EQ(loaded->Agents[2].DY, 12);
}

TEST(WorldFile, RefusalNamesTheFileAndTheFieldAndChangesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.swarm");
    std::string text = BusyText();
    // 17 is the length of "sightRadius": 90, so the value 90 becomes 5000, which is out of range.
    text.replace(text.find("\"sightRadius\": 90"), 17, "\"sightRadius\": 5000");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    auto w = NewWorld();
    MakeBusyWorld(*w, 2);
    // A full copy taken before the load, to compare the world against afterwards.
    auto before = std::make_unique<World>(*w);
    const FileResult result = LoadWorldFile(path, *w);
    EXPECT_FALSE(result);
    // The message is the file's path followed by the field's refusal.
    EXPECT_EQ(
        result.Error,
        QStringLiteral("Cannot open %1: %2").arg(path, QString::fromStdString(OutsideRange("sightRadius", 5000))));
    // A refused load must leave the world exactly as it was.
    EXPECT_EQ(WorldDifference(*w, *before), "");
}

TEST(WorldFile, RefusesFilesLargerThanAnyWorldNeeds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.swarm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{");
    // The file starts with { like a set-up but is extended to one byte past the largest allowed
    // size.
    ASSERT_TRUE(f.resize(LargestWorldFile + 1));
    f.close();
    WorldFile file;
    const FileResult result = ReadWorldFile(path, {}, file);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.Error.contains("too large")) << result.Error.toStdString();
}

}  // namespace

// The start steps that lay out a road and name whom each agent follows: written,
// read back the same, carried out on the world, and refused out of range.
namespace recipe_steps {

using swarm::ExampleRecipe;
using swarm::ExampleStep;

// A road recipe: each agent follows the next, a ring places them, then agent 3 is set to seek
// itself, which overrides the follow step for that one agent.
ExampleRecipe RoadRecipe(int population) {
    ExampleRecipe r;
    r.Settings->world.PopulationSize = population;
    r.Settings->world.Rule = 10;
    r.Seed = 7;
    ExampleStep follow;
    follow.What = ExampleStep::Kind::FollowNext;
    ExampleStep ring;
    ring.What = ExampleStep::Kind::Ring;
    // Ring centre at a quarter across and halfway down, radius 0.4, and a speed of 450.
    ring.X = 0.25;
    ring.Y = 0.5;
    ring.Radius = 0.4;
    ring.Value = 450;
    ExampleStep own;
    own.What = ExampleStep::Kind::SeekTarget;
    // Agent 3 gets target 3, its own index.
    own.Agent = 3;
    own.Value = 3;
    r.Start = {follow, ring, own};
    return r;
}

TEST(ExampleRecipeSteps, RoadStepsReadBackAsWritten) {
    const ExampleRecipe r = RoadRecipe(20);
    const std::string text = FormatExampleRecipe(r);
    // The ring step is written with its fields in this order, and its Value appears as speed.
    EXPECT_NE(text.find(R"({"do": "ring", "x": 0.25, "y": 0.5, "radius": 0.4, "speed": 450})"), std::string::npos)
        << text;
    // The seek step writes its Agent as agent and its Value as target.
    EXPECT_NE(text.find(R"({"do": "seekTarget", "agent": 3, "target": 3})"), std::string::npos) << text;
    ExampleRecipe read;
    SetupError error;
    ASSERT_TRUE(ReadExampleRecipe(text, read, error)) << error.Message;
    EXPECT_EQ(read.Start, r.Start);
    EXPECT_EQ(FormatExampleRecipe(read), text);
}

TEST(ExampleRecipeSteps, RingPutsEachAgentJustBehindTheNextAtOneSpeed) {
    const int n = 20;
    const auto setup = MakeExampleSetup(RoadRecipe(n), 1000, 600);
    const World& w = setup->world;
    // At 1000×600 the centre is (0.25 × 1000, 0.5 × 600) = (250, 300) and the radius 0.4 × 600 =
    // 240.
    const double cx = 250, cy = 300, radius = 0.4 * 600;
    for (int i = 0; i < n; ++i) {
        const Agent& a = w.Agents[static_cast<std::size_t>(i)];
        const Agent& next = w.Agents[static_cast<std::size_t>((i + 1) % n)];
        EXPECT_NEAR(std::hypot(static_cast<double>(a.X) - cx, static_cast<double>(a.Y) - cy), radius, 1e-9) << i;
        // A speed of 450 in the recipe comes out as an agent speed of 0.45.
        EXPECT_NEAR(static_cast<double>(AgentSpeed(a)), 0.45, 1e-12) << i;
        // Moving toward the next agent round the circle, not away from it.
        const double toward = static_cast<double>((next.X - a.X) * a.DX + (next.Y - a.Y) * a.DY);
        EXPECT_GT(toward, 0) << i;
        const double gap = std::hypot(static_cast<double>(next.X - a.X), static_cast<double>(next.Y - a.Y));
        // Headway is the straight-line gap to the next agent, and the previous headway starts
        // equal to it.
        EXPECT_NEAR(a.Headway, gap, 1e-9) << i;
        EXPECT_EQ(a.PrevHeadway, a.Headway) << i;
        // Each agent follows the next, wrapping at n, except agent 3, whose later step makes it
        // seek itself.
        EXPECT_EQ(a.SeekTarget, i == 3 ? 3 : (i + 1) % n) << i;
    }
}

TEST(ExampleRecipeSteps, RefusesRoadStepsOutOfRange) {
    const std::string good = FormatExampleRecipe(RoadRecipe(20));
    struct Case {
        const char* from;
        const char* to;
        const char* field;
    };
    // Each case alters one field of the ring or seek step.
    const Case cases[] = {
        {R"("radius": 0.4)", R"("radius": 0.6)", "start[1].radius"},
        {R"("speed": 450)", R"("speed": -1)", "start[1].speed"},
        {R"("speed": 450)", R"("speed": 7001)", "start[1].speed"},
        {R"("x": 0.25)", R"("x": 1.5)", "start[1].x"},
        {R"("agent": 3)", R"("agent": 1000)", "start[2].agent"},
        {R"("target": 3)", R"("target": -1)", "start[2].target"},
        {R"(, "target": 3)", "", "start[2]"},
    };
    // Each altered text must be refused, with the message naming the step and field at fault;
    // removing the target names only the step.
    for (const Case& c : cases) {
        std::string text = good;
        ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        ExampleRecipe read;
        SetupError error;
        EXPECT_FALSE(ReadExampleRecipe(text, read, error)) << c.to;
        EXPECT_NE(error.Message.find(c.field), std::string::npos) << c.to << ": " << error.Message;
    }
}

}  // namespace recipe_steps
