// Makes the shipped examples. Each is a recipe: its settings come from the
// panel of a real window, set as a user would (so every preset a control
// moves comes along), with a seed and what is done to the fresh world before
// it runs; the world itself is made when the example opens, at the display's
// size. Also writes a picture of each, made at 1920 x 1080 and at 1366 x 768,
// after 1,000 steps.
//   make_examples OUT_DIR [PICTURE_DIR [README_PICTURE_DIR]]

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include "core/drawer.h"
#include "core/step.h"
#include "music/midi_output.h"
#include "persist/example_recipe.h"
#include "persist/setup.h"
#include "ui/Unit1.h"
#include "ui/controls.h"
#include "ui/paintbox.h"

using namespace swarm;

namespace {

// Width of the larger picture size. Only a picture of this width, the 1920 x 1080 one, also gets
// the scaled copy in README_PICTURE_DIR.
constexpr int kWidth = 1920;
// Every recipe gets one picture per size, named by width and height, for example
// 01-murmuration-1920x1080.png and 01-murmuration-1366x768.png.
const QSize kPictureSizes[] = {{1920, 1080}, {1366, 768}};

// One example as main builds it. Prepare sets population and rule first, so the presets those
// controls move come along. Then set adjusts the rest. file is the base name of the .swarm and
// .png files, warmUpSteps becomes the recipe's WarmUp, and start becomes its Start.
struct Recipe {
    const char* file;
    const char* name;
    const char* description;
    int rule;
    int population;
    int warmUpSteps;
    std::function<void(TForm1&)> set;  ///< the panel's controls, nothing else
    std::vector<ExampleStep> start{};
};

// A step carrying a position. The recipes pass values between 0 and 1 here, such as 0.72, 0.5,
// which their comments place right of the middle.
ExampleStep Fix(ExampleStep::Kind what, double x, double y) {
    ExampleStep s;
    s.What = what;
    s.X = x;
    s.Y = y;
    return s;
}

// A step with only its kind set. Every other field keeps ExampleStep's defaults.
ExampleStep Do(ExampleStep::Kind what) {
    ExampleStep s;
    s.What = what;
    return s;
}

// The colours move into the step. TColor is 0x00BBGGRR, so each value is read with red in its low
// byte.
ExampleStep ColorAll(std::vector<TColor> colors) {
    ExampleStep s;
    s.What = ExampleStep::Kind::ColorAll;
    s.Colors = std::move(colors);
    return s;
}

// A step carrying one integer in Value. SetVelocity, SetDirection and SeekTarget read their number
// from it.
ExampleStep SetTo(ExampleStep::Kind what, int value) {
    ExampleStep s;
    s.What = what;
    s.Value = value;
    return s;
}

// Builds on SetTo, so Value is the target and Agent the seeker. Seek(0, 0) in Follow the Leader
// makes agent 0 its own target.
ExampleStep Seek(int agent, int target) {
    ExampleStep s = SetTo(ExampleStep::Kind::SeekTarget, target);
    s.Agent = agent;
    return s;
}

// A Launch step. From picks where the agents are launched, such as Radius, Mars or Top.
ExampleStep LaunchFrom(Launch from) {
    ExampleStep s;
    s.What = ExampleStep::Kind::Launch;
    s.From = from;
    return s;
}

// Builds on Fix, so X and Y give the centre. Value is reused for the speed in thousandths of a px
// per step, so 450 in Traffic Waves is 0.45 px per step.
ExampleStep Ring(double x, double y, double radius, int speedMilli) {
    ExampleStep s = Fix(ExampleStep::Kind::Ring, x, y);
    s.Radius = radius;
    s.Value = speedMilli;
    return s;
}

// The panel's controls by their object names, as the table of settings names them.
template <class T>
T* Control(TForm1& f, const char* name) {
    // findChild searches the whole widget tree by object name. A missing control throws rather
    // than returning null, so a renamed control stops the tool at that recipe instead of crashing
    // on a null pointer.
    T* control = f.findChild<T*>(QLatin1String(name));
    if (control == nullptr) throw std::logic_error(std::string("no control named ") + name);
    return control;
}

// The example's own pace: the Time bar's pause after each step, in ms, and
// the render interval's item (0 shows every step). A minute at pause d is
// some 60000 / (d + the step's own cost) steps.
void Pace(TForm1& f, int delayMs, int renderItem = 0) {
    // The Time bar runs opposite to the pause: its position is Max minus the delay. So Pace(f, 10)
    // puts the bar 10 below its maximum, and a delay of 0 puts it at the maximum.
    TTrackBar* time = Control<TTrackBar>(f, "TrackBarSimSpeed");
    time->SetPosition(time->Max() - delayMs);
    Control<TRadioGroup>(f, "RadioGroupRenderInterval")->SetItemIndex(renderItem);
}

// Built once on the first call and returned by reference. main hands out seeds in this order, so
// inserting a recipe changes the seed of every recipe after it.
const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes{
        {"01-murmuration", "Murmuration",
         "Rule 2: six hundred agents steer by the average heading of those in sight, coloured by direction. "
         "Watch flocks of one colour form, sweep across the screen, bounce off the edges and break against "
         "each other; the colours show which way each flock is heading.",
         2, 600, 300,
         [](TForm1& f) {
             // Space item 0 is Bounded and colour item 7 is Direction: Colors, as in core/texts.h,
             // where the item index is the setting's value.
             Pace(f, 10);
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(0);
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(80);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(25);
             Control<TTrackBar>(f, "TrackBarVariance")->SetPosition(50);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(7);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(9);
         }},
        {"02-copycats", "Copycats",
         "Rule 1: every agent copies the velocity of its nearest neighbour. Watch the crowd lock into small "
         "gangs that move as one, coloured by speed; when two gangs meet, one takes over the other's "
         "heading and speed.",
         1, 400, 60,
         [](TForm1& f) {
             // Colour item 1 is Speed:Colors. The other controls keep the presets that population
             // and rule brought.
             Pace(f, 10);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(9);
         }},
        {"03-colour-contagion",
         "Colour Contagion",
         "Rule 5: each agent takes the colour of its nearest neighbour, while everyone keeps drifting. Four "
         "colours start evenly mixed; watch patches of one colour grow and shrink as they fight for the "
         "world. Given long enough, a colour dies out.",
         5,
         500,
         30,
         [](TForm1& f) {
             // Colour item 0 is Assigned by User, so the colours the ColorAll step gives are what
             // rule 5 passes from neighbour to neighbour.
             Pace(f, 20);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(0);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(9);
         },
         {ColorAll({0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808080})}},
        {"04-starburst",
         "Starburst",
         "Rule 3: everyone seeks the fixed cursor point, overshoots it and swings back. Watch "
         "their trails, coloured by time, draw a star of long rays that fills in and keeps changing colour at "
         "its heart as the agents keep diving through the middle.",
         3,
         200,
         30,
         [](TForm1& f) {
             // Colour item 5 is Time: Colors Async. TrackBarColorRange 2000 widens the value range
             // those colours span, against the default of 500.
             Pace(f, 10);
             Control<TRadioGroup>(f, "RadioGroupPenWidth")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(500);
             Control<TRadioGroup>(f, "RadioGroupTrail")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupAgentViz")->SetItemIndex(3);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(5);
             Control<TTrackBar>(f, "TrackBarColorRange")->SetPosition(2000);
         },
         // Right of the middle, clear of the panel where the screen is small.
         {Fix(ExampleStep::Kind::FixCursor, 0.72, 0.5)}},
        {"05-personal-space",
         "Personal Space",
         "Rule 12: each agent flees its nearest neighbour when it is closer than the sight radius and seeks "
         "it when farther. Seven hundred slow agents crowd the world, so everyone keeps its distance: watch "
         "them settle into rows of an even lattice that shivers and shifts, coloured by direction.",
         12,
         700,
         300,
         [](TForm1& f) {
             // A sight radius of 60 is the distance at which rule 12 turns from fleeing to
             // seeking. Low independence lets the neighbour dominate the steering blend.
             Pace(f, 10);
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(60);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(10);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(7);
             Control<TRadioGroup>(f, "RadioGroupAgentViz")->SetItemIndex(2);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(4);
         },
         {SetTo(ExampleStep::Kind::SetVelocity, 700)}},
        {"06-follow-the-leader",
         "Follow the Leader",
         "Rule 6 with the 1:3:9 hierarchy: agent 0 goes its own way, bouncing off the edges; agents 1 to 3 "
         "chase it, three more chase each of them, and so on down the tree. Watch the trails, coloured by "
         "tag, braid behind the leader and swing round whenever it bounces.",
         6,
         121,
         100,
         [](TForm1& f) {
             // Bounded space (item 0) makes the leader bounce, and colour item 12 is Agent Tag:
             // Colors. The population of 121 is 1 + 3 + 9 + 27 + 81, a full tree four levels below
             // the leader.
             Pace(f, 5);
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(0);
             Control<TRadioGroup>(f, "RadioGroupTrail")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupAgentViz")->SetItemIndex(3);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(12);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(60);
         },
         {Do(ExampleStep::Kind::Follow139Hierarchy), Seek(0, 0)}},
        {"07-traffic-waves",
         "Traffic Waves",
         "Rule 10: two hundred cars on a ring road, each following the car ahead and changing speed as the "
         "gap to it changes. The road starts smooth and even; watch small knots of cars form where one "
         "brakes, the cars behind pile up into jams that crawl round the ring, coloured by speed, and the "
         "road bends as it fills with them.",
         10,
         200,
         0,
         [](TForm1& f) {
             // warmUpSteps is 0, so the example opens on the smooth ring the Ring step lays out.
             // FollowNext runs first.
             Pace(f, 4);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarColorRange")->SetPosition(220);
         },
         // Right of the middle, clear of the panel where the screen is small.
         {Do(ExampleStep::Kind::FollowNext), Ring(0.7, 0.5, 0.42, 450)}},
        {"08-lissajous", "Lissajous",
         "Rule 13: each agent places the next on a fixed point of a Lissajous curve and heads for it, so the "
         "chain holds the crossing figure still. Watch the colours, by time and offset along the chain, run "
         "along the figure and round again.",
         13, 300, 50,
         [](TForm1& f) {
             // Time colours with a range of 1000, so the colour bands run along the chain as the
             // clock advances.
             Pace(f, 5);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(5);
             Control<TTrackBar>(f, "TrackBarColorRange")->SetPosition(1000);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(12);
         }},
        {"09-one-sun",
         "One Sun",
         "Rule 18: asteroids launched in a line below the sun fall round it on ellipses. Watch their trails, "
         "coloured by speed, wind a disc round the sun: red and fast close in, blue and slow far out. Those "
         "thrown too hard fly off in straight rays and are launched again below the sun (Evolve LV).",
         18,
         300,
         20,
         [](TForm1& f) {
             // Space item 5 is Evolve LV, which matches the description's relaunch of whoever
             // flies off.
             Pace(f, 5);
             Control<TRadioGroup>(f, "RadioGroupPenWidth")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(1500);
             // Whoever flies off is launched again, so the figure keeps being drawn.
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(5);
         },
         {LaunchFrom(Launch::Radius)}},
        {"10-two-suns",
         "Two Suns",
         "Rule 19: a swarm between two suns. Watch the trails, coloured by speed, loop round one sun, get "
         "thrown over to the other and back in figures of eight; stragglers fly off in straight rays and are "
         "launched again below the centre (Evolve LV).",
         19,
         300,
         20,
         [](TForm1& f) {
             // The same setup as One Sun, but with a lower launch bar position of 1200 for the
             // two-sun rule 19.
             Pace(f, 5);
             Control<TRadioGroup>(f, "RadioGroupPenWidth")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(1200);
             // Whoever flies off is launched again, so the figure keeps being drawn.
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(5);
         },
         {LaunchFrom(Launch::Radius)}},
        {"11-sun-mars-jupiter",
         "Sun, Mars and Jupiter",
         "Rule 21: Mars and Jupiter circle the sun while asteroids launched from Mars are tugged by the sun "
         "and both planets. Watch the ring of asteroids spread into a belt of trails, coloured by speed, as "
         "the planets sweep past. Asteroids that fly off are launched again below the sun (Evolve LV); the "
         "screen clears once a minute.",
         21,
         400,
         30,
         [](TForm1& f) {
             // Space item 5 is Evolve LV. The clear-screen item is set before the space mode, as
             // in the other recipes.
             Pace(f, 5);
             // The belt fills the screen within a minute: cleared once a minute to start again.
             Control<TRadioGroup>(f, "RadioGroupClearScreenTimer")->SetItemIndex(3);
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(1000);
             // Whoever flies off is launched again, so the figure keeps being drawn.
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(5);
         },
         {LaunchFrom(Launch::Mars)}},
        {"12-fall-to-earth",
         "Fall to Earth",
         "Rule 22: a row of thirty agents along the top, thrown up and to the right, falls to the ground and "
         "bounces between the walls. Watch their trails, coloured by speed, weave a net of arcs across the "
         "whole screen as the bounces fall out of step; the screen clears every ten seconds to start the "
         "net again.",
         22,
         30,
         5,
         [](TForm1& f) {
             // Only 30 agents, with pen width item 1 and trails kept, so the arcs stay visible.
             // The Top launch is followed by a SetDirection step whose Value is -7854.
             Pace(f, 20);
             Control<TRadioGroup>(f, "RadioGroupPenWidth")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupClearScreenTimer")->SetItemIndex(2);
             Control<TRadioGroup>(f, "RadioGroupAgentViz")->SetItemIndex(3);
             Control<TRadioGroup>(f, "RadioGroupTrail")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(2500);
         },
         // Along the whole width, so the arcs show beside the panel from the start.
         {LaunchFrom(Launch::Top), SetTo(ExampleStep::Kind::SetDirection, -7854)}},
        {"13-anaglyph-flock", "Anaglyph Flock",
         "Rule 2 in depth: the agents align with those in sight in three dimensions, and red and cyan eyes "
         "draw each one at its depth. Put on red-cyan glasses and watch flocks drift through the box, bounce "
         "off its walls, front and back, and break up against each other.",
         2, 250, 300,
         [](TForm1& f) {
             // Colour item 11 is the 3D Stereo Anaglyph, the one value for which Stereo3D is set,
             // so depth moves and counts.
             Pace(f, 10);
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(0);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(11);
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(120);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(60);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(14);
             Control<TTrackBar>(f, "TrackBarDepth")->SetPosition(60);
         }},
        {"14-obstacle-course",
         "Obstacle Course",
         "Rule 3: a crowd heads for the cursor point on the right edge, past three walls. Watch a stream "
         "squeeze through the gap between the walls while others pile up against them and slip round; "
         "whoever leaves the world by the exit comes back at a random place (Evolve Ran), so the stream "
         "keeps flowing.",
         3,
         400,
         150,
         [](TForm1& f) {
             // Space item 3 is Evolve Ran. The start steps fix the cursor at the right edge, then
             // place three Obstacle steps, one for each of the world's three obstacle rectangles.
             Pace(f, 10);
             Control<TRadioGroup>(f, "RadioGroupObstacles")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(1000);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(3);
         },
         // The walls stand on the right, clear of the panel where the screen is small, with a gap
         // between the block and the tall wall on the way to the exit: a wall straight across
         // that way would hold the crowd against it.
         {Fix(ExampleStep::Kind::FixCursor, 1.0, 0.5), Fix(ExampleStep::Kind::Obstacle, 0.74, 0.22),
          Fix(ExampleStep::Kind::Obstacle, 0.86, 0.53), Fix(ExampleStep::Kind::Obstacle, 0.72, 0.05)}},
        {"15-duet", "Duet",
         "Rule 2 with music: two musicians, agents 0 and 1, play glockenspiel and electric piano; each plays "
         "the note of its heading. Watch the small flock, coloured by direction, swing round at the edges "
         "of the world and listen to the tunes change as the musicians turn with it.",
         2, 60, 100,
         [](TForm1& f) {
             // Musician1 and Musician2 hold Tags and are written on the world directly, not
             // through a control. The sound item is set last, after the instruments, the beat rate
             // and the musicians.
             Pace(f, 20);
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(0);
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(300);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(100);
             Control<TTrackBar>(f, "TrackBarVariance")->SetPosition(150);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(16);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(7);
             Control<TRadioGroup>(f, "RadioGroupInstrument1")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupInstrument2")->SetItemIndex(2);
             Control<TRadioGroup>(f, "RadioGroupBeatsPerSecond")->SetItemIndex(2);
             f.world().Musician1 = 0;
             f.world().Musician2 = 1;
             Control<TRadioGroup>(f, "RadioGroupSound")->SetItemIndex(1);
         }},
    };
    // The same vector on every call, since it is built only once.
    return recipes;
}

// Truncates any existing file. It returns false when the file cannot be opened or when fewer bytes
// are written than the text holds.
bool WriteText(const QString& path, const std::string& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// The panel of a fresh window with the recipe's population and rule, so that
// each control's presets come along.
void Prepare(TForm1& f, const Recipe& r) {
    // Population comes before rule, and both come before the recipe's own set, so later controls
    // override the presets these two move.
    Control<TTrackBar>(f, "TrackBarPopulation")->SetPosition(r.population);
    Control<TRadioGroup>(f, "RadioGroupRules")->SetItemIndex(r.rule);
}

// The recipe as written, read back and written again: the text must settle.
std::string Settled(const ExampleRecipe& r, ExampleRecipe& read) {
    // On either failure the result is an empty string, which main counts as a failure. On success,
    // read holds the recipe as parsed, and main makes the pictures from it.
    const std::string text = FormatExampleRecipe(r);
    SetupError error;
    if (!ReadExampleRecipe(text, read, error)) {
        std::fprintf(stderr, "cannot read back: %s\n", error.Message.c_str());
        return {};
    }
    if (FormatExampleRecipe(read) != text) {
        std::fprintf(stderr, "the recipe does not read back as written\n");
        return {};
    }
    return text;
}

// The example as a window of that size shows it after 1,000 steps, the panel hidden.
QImage Picture(const ExampleRecipe& r, QSize size) {
    // A fresh window for each picture. MakeExampleSetup builds the world at the picture's size, as
    // the example does when it opens at a display's size.
    auto form = std::make_unique<TForm1>();
    form->show();
    form->ApplySetup(*MakeExampleSetup(r, size.width(), size.height()));
    // The example's pace is for watching; the picture needs only the steps.
    const int delay = std::exchange(form->world().StepDelayMs, 0);
    // Calls StepWorld directly rather than RunLoop, so no events are dispatched between the 1,000
    // steps.
    for (int k = 0; k < 1000; ++k) StepWorld(form->world(), form->drawer());
    form->world().StepDelayMs = delay;
    // The obstacles are widgets of their own, so the window is grabbed, not the picture.
    form->GroupBoxControls->hide();
    form->setGeometry(0, 0, size.width(), size.height());
    return form->grab(QRect(QPoint(0, 0), size)).toImage();
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means usage, 1 means at least one recipe failed, and 0 means all were written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_examples OUT_DIR [PICTURE_DIR [README_PICTURE_DIR]]\n");
        return 2;
    }
    // Set before QApplication is created, so the offscreen platform is chosen and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tool's windows neither read nor change the user's preferences.
    QTemporaryDir preferences;
    // preferences is declared before app, so the temporary directory outlives the application
    // object.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferences.path());
    QApplication app(argc, argv);
    // Lists only the built-in synthesizer and opens a silent output that reports Ready. Duet's
    // sound setting can then be applied without an audio device.
    struct Silent : MidiDevices {
        std::vector<MidiDevice> List() override { return {{BuiltInSynthesizerId, BuiltInSynthesizerName}}; }
        std::unique_ptr<MidiOutput> Open(int, const std::string&, MidiStatusChanged) override {
            return SilentMidiOutput({MidiState::Ready, {}});
        }
    } silent;
    // Registered before any window exists, and cleared at the end before silent goes out of scope.
    SetMidiDevices(&silent);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString pictures = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString small = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(out);
    if (!pictures.isEmpty()) QDir().mkpath(pictures);
    if (!small.isEmpty()) QDir().mkpath(small);

    int failures = 0;
    // The prefix increment gives the first recipe seed 1001, the next 1002, and so on.
    std::uint64_t seed = 1000;
    for (const Recipe& r : Recipes()) {
        ExampleRecipe recipe;
        {
            // The form lives only inside this block and is destroyed once its setup has been
            // taken.
            auto form = std::make_unique<TForm1>();
            Prepare(*form, r);
            r.set(*form);
            recipe.Settings = form->CurrentSetup();
        }
        recipe.Settings->Name = r.name;
        recipe.Settings->Description = r.description;
        // Name, Description, Seed, Start and WarmUp are filled in after the panel's setup is read.
        recipe.Seed = ++seed;
        recipe.Start = r.start;
        recipe.WarmUp = r.warmUpSteps;
        ExampleRecipe read;
        const std::string text = Settled(recipe, read);
        const QString file = QDir(out).filePath(QString::fromLatin1(r.file) + QStringLiteral(".swarm"));
        if (text.empty() || !WriteText(file, text)) {
            std::fprintf(stderr, "%s: failed\n", r.file);
            ++failures;
            continue;
        }
        std::printf("%s: %zu bytes\n", qPrintable(file), text.size());
        // Without PICTURE_DIR, only the .swarm files are written.
        if (pictures.isEmpty()) continue;
        for (const QSize size : kPictureSizes) {
            const QImage picture = Picture(read, size);
            const QString sized =
                QStringLiteral("%1-%2x%3.png").arg(QLatin1String(r.file)).arg(size.width()).arg(size.height());
            picture.save(QDir(pictures).filePath(sized));
            // The 1920 x 1080 picture scaled to a width of 480 becomes 480 x 270 and is saved
            // without the size suffix.
            if (!small.isEmpty() && size.width() == kWidth) {
                picture.scaledToWidth(480, Qt::SmoothTransformation)
                    .save(QDir(small).filePath(QString::fromLatin1(r.file) + QStringLiteral(".png")));
            }
        }
    }
    // Unregisters silent before it is destroyed at the end of main.
    SetMidiDevices(nullptr);
    return failures == 0 ? 0 : 1;
}
