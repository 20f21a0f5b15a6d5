// Makes the shipped example set-ups: each recipe sets the panel of a real
// window as a user would, runs the world a while and saves it as "Save
// Set-up" does; the set-up is then opened and saved once more, so the file is
// exactly what saving it after opening writes. Also writes a picture of each
// after 1,000 further steps.
//   make_examples OUT_DIR [PICTURE_DIR [README_PICTURE_DIR]]

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include "core/drawer.h"
#include "core/random.h"
#include "core/step.h"
#include "music/midi_output.h"
#include "persist/setup.h"
#include "ui/Unit1.h"
#include "ui/controls.h"
#include "ui/paintbox.h"

using namespace swarm;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Recipe {
    const char* file;
    const char* name;
    const char* description;
    int rule;
    int population;
    int warmUpSteps;
    std::function<void(TForm1&)> set;
};

// The panel's controls by their object names, as the table of settings names them.
template <class T>
T* Control(TForm1& f, const char* name) {
    T* control = f.findChild<T*>(QLatin1String(name));
    if (control == nullptr) throw std::logic_error(std::string("no control named ") + name);
    return control;
}

void Click(TForm1& f, TShiftState held, int x, int y) {
    f.PaintBox1MouseDown(Qt::LeftButton, held, x, y);
}

void ThreeObstacles(TForm1& f, std::initializer_list<QPoint> corners) {
    Control<TRadioGroup>(f, "RadioGroupObstacles")->SetItemIndex(1);
    for (const QPoint& p : corners) Click(f, ssCtrl | ssLeft, p.x() + 15, p.y() + 15);
}

void Musicians(TForm1& f, QPoint first, QPoint second) {
    Click(f, ssShift | ssLeft, second.x(), second.y());
    Click(f, ssShift | ssLeft, first.x(), first.y());
}

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes{
        {"01-murmuration", "Murmuration",
         "Rule 2: six hundred agents steer by the average heading of those in sight and gather into flocks, "
         "coloured by direction.",
         2, 600, 300,
         [](TForm1& f) {
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(80);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(25);
             Control<TTrackBar>(f, "TrackBarVariance")->SetPosition(50);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(7);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(9);
         }},
        {"02-copycats", "Copycats",
         "Rule 1: every agent copies the velocity of its nearest neighbour, and the crowd locks into a few "
         "streams.",
         1, 400, 60,
         [](TForm1& f) {
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(9);
         }},
        {"03-colour-contagion", "Colour Contagion",
         "Rule 5: each agent takes the colour of its nearest neighbour; four colours fight for the world.", 5, 500, 30,
         [](TForm1& f) {
             Control<TButton>(f, "ButtonSetAllToCMYG")->Click();
             Control<TRadioGroup>(f, "RadioGroupRules")->SetItemIndex(5);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(9);
         }},
        {"04-starburst", "Starburst",
         "Rule 3: everyone seeks the fixed cursor point, overshoots and turns back; their trails draw a star.", 3, 200,
         30,
         [](TForm1& f) {
             Click(f, ssLeft, kWidth / 2, kHeight / 2);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(150);
             Control<TRadioGroup>(f, "RadioGroupTrail")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupAgentViz")->SetItemIndex(3);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(5);
             Control<TTrackBar>(f, "TrackBarColorRange")->SetPosition(2000);
         }},
        {"05-personal-space", "Personal Space",
         "Rule 12: agents seek those farther than the sight radius and flee the nearer ones, and settle into "
         "an even lattice.",
         12, 500, 300,
         [](TForm1& f) {
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(45);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(30);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(7);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(7);
         }},
        {"06-follow-the-leader", "Follow the Leader",
         "Rule 6 with the 1:3:9 hierarchy: each agent seeks its leader's leader, the tree unfolds across the "
         "world.",
         6, 121, 100,
         [](TForm1& f) {
             Control<TButton>(f, "ButtonFollow139Hierarchy")->Click();
             Control<TRadioGroup>(f, "RadioGroupTrail")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupAgentViz")->SetItemIndex(3);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(12);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(60);
         }},
        {"07-traffic-waves", "Traffic Waves",
         "Rule 10: one lane of cars, each keeping its headway to the car ahead; jams travel backwards as "
         "density waves.",
         10, 120, 200,
         [](TForm1& f) {
             Control<TButton>(f, "ButtonFormRightLane")->Click();
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
         }},
        {"08-lissajous", "Lissajous",
         "Rule 13: each agent places the next on a Lissajous curve and heads for it; the chain draws the figure "
         "in the colours of the agents' tags.",
         13, 300, 50,
         [](TForm1& f) {
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(12);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(12);
         }},
        {"09-one-sun", "One Sun",
         "Rule 18: asteroids launched from a ring fall round one sun on ellipses, drawn as trails.", 18, 300, 20,
         [](TForm1& f) {
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(1500);
             Control<TButton>(f, "ButtonLaunchAsteroidsFromRadius")->Click();
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(2);
         }},
        {"10-two-suns", "Two Suns",
         "Rule 19: a swarm between two suns, thrown from one orbit to the other in figures of eight.", 19, 300, 20,
         [](TForm1& f) {
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(1200);
             Control<TButton>(f, "ButtonLaunchAsteroidsFromRadius")->Click();
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(2);
         }},
        {"11-sun-mars-jupiter", "Sun, Mars and Jupiter",
         "Rule 21: Mars and Jupiter circle the sun while asteroids launched from Mars are tugged by both "
         "planets.",
         21, 400, 30,
         [](TForm1& f) {
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(1000);
             Control<TButton>(f, "ButtonLaunchAsteroidsFromMars")->Click();
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(2);
         }},
        {"12-fall-to-earth", "Fall to Earth",
         "Rule 22: a column of agents thrown sideways falls to the ground and bounces in arcs between the walls.", 22,
         200, 5,
         [](TForm1& f) {
             Control<TRadioGroup>(f, "RadioGroupAgentViz")->SetItemIndex(3);
             Control<TRadioGroup>(f, "RadioGroupTrail")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
             Control<TTrackBar>(f, "TrackBarLaunchVelocity")->SetPosition(2500);
             Control<TButton>(f, "ButtonLaunchAsteroidsFromRadius")->Click();
         }},
        {"13-anaglyph-flock", "Anaglyph Flock",
         "Rule 2 in depth: red and cyan eyes draw each agent at its depth; watch it with red-cyan glasses.", 2, 250,
         300,
         [](TForm1& f) {
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(11);
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(120);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(60);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(14);
             Control<TTrackBar>(f, "TrackBarDepth")->SetPosition(60);
         }},
        {"14-obstacle-course", "Obstacle Course",
         "Rule 3: a crowd heads for the cursor point behind three walls and finds its way round them.", 3, 400, 150,
         [](TForm1& f) {
             Click(f, ssLeft, kWidth - 260, kHeight / 2);
             ThreeObstacles(f, {QPoint(1150, 250), QPoint(1350, 560), QPoint(1000, 800)});
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(300);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupSpace")->SetItemIndex(0);
         }},
        {"15-duet", "Duet",
         "Two musicians, shown white, play glockenspiel and electric piano as their headings turn in a small "
         "flock.",
         2, 60, 100,
         [](TForm1& f) {
             Control<TTrackBar>(f, "TrackBarRadius")->SetPosition(300);
             Control<TTrackBar>(f, "TrackBarIndependence")->SetPosition(100);
             Control<TTrackBar>(f, "TrackBarVariance")->SetPosition(150);
             Control<TTrackBar>(f, "TrackBarSize")->SetPosition(16);
             Control<TRadioGroup>(f, "RadioGroupColor")->SetItemIndex(7);
             Control<TRadioGroup>(f, "RadioGroupInstrument1")->SetItemIndex(1);
             Control<TRadioGroup>(f, "RadioGroupInstrument2")->SetItemIndex(2);
             Control<TRadioGroup>(f, "RadioGroupBeatsPerSecond")->SetItemIndex(2);
             const Agent& a = f.world().Agents[0];
             const Agent& b = f.world().Agents[1];
             Musicians(f, QPoint(static_cast<int>(a.X), static_cast<int>(a.Y)),
                       QPoint(static_cast<int>(b.X), static_cast<int>(b.Y)));
             Control<TRadioGroup>(f, "RadioGroupSound")->SetItemIndex(1);
         }},
    };
    return recipes;
}

bool WriteText(const QString& path, const std::string& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// A fresh world of the examples' size, seeded, with the recipe's rule and size.
void Prepare(TForm1& f, const Recipe& r, std::uint64_t seed) {
    auto base = f.CurrentSetup();
    Randomize(base->world, seed);
    PlaceWorldGeometry(base->world, kWidth, kHeight);
    f.ApplySetup(*base);
    Control<TTrackBar>(f, "TrackBarPopulation")->SetPosition(r.population);
    // No records beyond the population: they would only make the file longer.
    for (int i = r.population; i < MaxAgents; ++i) f.world().Agents[static_cast<std::size_t>(i)] = Agent{};
    Control<TButton>(f, "ButtonReset")->Click();
    // After the seeding: the orbit rules place their planets among the agents.
    Control<TRadioGroup>(f, "RadioGroupRules")->SetItemIndex(r.rule);
}

std::string SaveOpenSave(TForm1& f, std::string text) {
    for (int round = 0; round < 4; ++round) {
        auto s = NewSetup();
        SetupError error;
        if (!ReadSetup(text, *s, error)) {
            std::fprintf(stderr, "cannot read back: %s\n", error.Message.c_str());
            return {};
        }
        f.ApplySetup(*s);
        const std::string again = FormatSetup(*f.CurrentSetup());
        if (again == text) return text;
        text = again;
    }
    std::fprintf(stderr, "saving after opening does not settle\n");
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_examples OUT_DIR [PICTURE_DIR [README_PICTURE_DIR]]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tool's windows neither read nor change the user's preferences.
    QTemporaryDir preferences;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferences.path());
    QApplication app(argc, argv);
    struct Silent : MidiDevices {
        std::vector<MidiDevice> List() override { return {{BuiltInSynthesizerId, BuiltInSynthesizerName}}; }
        std::unique_ptr<MidiOutput> Open(int, const std::string&, MidiStatusChanged) override {
            return SilentMidiOutput({MidiState::Ready, {}});
        }
    } silent;
    SetMidiDevices(&silent);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString pictures = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString small = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(out);
    if (!pictures.isEmpty()) QDir().mkpath(pictures);
    if (!small.isEmpty()) QDir().mkpath(small);

    int failures = 0;
    std::uint64_t seed = 1000;
    for (const Recipe& r : Recipes()) {
        auto form = std::make_unique<TForm1>();
        form->show();
        Prepare(*form, r, ++seed);
        r.set(*form);
        for (int k = 0; k < r.warmUpSteps; ++k) StepWorld(form->world(), form->drawer());
        auto s = form->CurrentSetup();
        s->Name = r.name;
        s->Description = r.description;
        const std::string text = SaveOpenSave(*form, FormatSetup(*s));
        const QString file = QDir(out).filePath(QString::fromLatin1(r.file) + QStringLiteral(".swarm"));
        if (text.empty() || !WriteText(file, text)) {
            std::fprintf(stderr, "%s: failed\n", r.file);
            ++failures;
            continue;
        }
        std::printf("%s: %zu bytes\n", qPrintable(file), text.size());
        if (pictures.isEmpty()) continue;
        for (int k = 0; k < 1000; ++k) StepWorld(form->world(), form->drawer());
        // The window as a user sees it with the panel hidden: the obstacles are widgets of their own.
        form->GroupBoxControls->hide();
        form->setGeometry(0, 0, kWidth, kHeight);
        const QImage picture = form->grab(QRect(0, 0, kWidth, kHeight)).toImage();
        picture.save(QDir(pictures).filePath(QString::fromLatin1(r.file) + QStringLiteral(".png")));
        if (!small.isEmpty()) {
            picture.scaledToWidth(480, Qt::SmoothTransformation)
                .save(QDir(small).filePath(QString::fromLatin1(r.file) + QStringLiteral(".png")));
        }
    }
    SetMidiDevices(nullptr);
    return failures == 0 ? 0 : 1;
}
