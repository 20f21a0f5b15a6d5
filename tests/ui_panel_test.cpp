/*
 * Drives the main form's control panel through real key presses, mouse clicks and radio picks,
 * then checks what each control stores in the world, shows in its mirror edit and draws. The Panel
 * fixture opens a fresh form before every test and replaces the drawer's Pause with a recorder, so
 * pauses are counted rather than slept. The test groups are aliases of Panel, and table-driven
 * tests call Open again for each case so every case starts from the form's own defaults. Layout
 * tests compare the controls with the table of settings read through Setting, and later tests move
 * the world through the Step, Run and Stop buttons.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/commands.h"
#include "core/drawer.h"
#include "form_fixture.h"
#include "ui/Unit1.h"
#include "ui/conversions.h"

using namespace swarm;
using swarm::testing::FormControlsTest;

namespace {

// Builds a QStringList from UTF-8 literals, so item lists with symbols or non-ASCII text can be
// written inline and compared with a radio group's Items.
QStringList L(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

// Palettes hold QColor while the expected values are TColor numbers; converting through ToQColor
// lets the two compare directly.
QColor Q(TColor c) {
    return ToQColor(c);
}

// The ends of a setting's control, as the table of settings declares them.
int Bottom(const char* setting) {
    return Setting(setting).ControlRange.Min;
}
int Top(const char* setting) {
    return Setting(setting).ControlRange.Max;
}

// Shared fixture for every test group below; it adds a pause recorder and slider helpers to the
// form fixture.
struct Panel : FormControlsTest {
    std::vector<int> pauses;  // the drawer's pauses, taken at once

    // Every test starts on a freshly opened form, so no test sees settings left by another.
    void SetUp() override { Open(); }

    // Reopening also empties the pause record and the error dialogs, so a case in a loop sees only
    // what its own actions caused.
    void Open() {
        // If opening the form fails fatally, the test stops here instead of touching a missing
        // form.
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        pauses.clear();
        dialogs.errors.clear();
    }

    // Each pause the drawer asks for is appended to pauses in milliseconds, and nothing waits, so
    // a demonstration that pauses many times still runs at once.
    void BeforeShow() override {
        form->drawer().Pause = [this](int ms) { pauses.push_back(ms); };
    }

    /// Moves the thumb one step at a time with the arrow keys.
    void SlideTo(TTrackBar* bar, int target) {
        while (bar->Position() < target) QTest::keyClick(bar, Qt::Key_Right);
        while (bar->Position() > target) QTest::keyClick(bar, Qt::Key_Left);
    }

    // Counts the recorded pauses of exactly ms milliseconds; for example, pauses {500, 50, 500}
    // give 2 for 500 and 1 for 50.
    int PausesOf(int ms) const { return static_cast<int>(std::count(pauses.begin(), pauses.end(), ms)); }
};

using PanelLayout = Panel;
using WorldSettingControls = Panel;
using PopulationEdit = Panel;
using RulePresets = Panel;
using DrawingControls = Panel;
using ColorControls = Panel;
using AgentResets = Panel;
using Launches = Panel;
using SeekAssignments = Panel;
using OrbitTimer = Panel;
using RunningWorld = Panel;

}  // namespace

// --- Layout

// Each row shows its setting as the table declares it: the bar's range and
// first position, the mirror's first text, the label's caption.
TEST_F(PanelLayout, TrackBarsWithTheirEditsAndLabels) {
    // The tick frequency is given per case because the settings table does not hold it; everything
    // else is read from the table.
    struct Case {
        TTrackBar* bar;
        QWidget* parent;
        const char* setting;
        int frequency;
        TEdit* edit;
        TLabel* label;
    };
    TForm1& f = *form;
    const Case cases[] = {
        {f.TimeSpace.TrackBarSimSpeed, f.TimeSpace.GroupBox11, "stepDelay", 2, f.TimeSpace.EditDelay,
         f.TimeSpace.Label2},
        {f.TimeSpace.TrackBarPopulation, f.TimeSpace.GroupBox11, "population", 50, f.TimeSpace.EditPop,
         f.TimeSpace.Label3},
        {f.Visualization.TrackBarSize, f.Visualization.GroupBox1, "agentSize", 5, f.Visualization.EditSize,
         f.Visualization.Label11},
        {f.Visualization.TrackBarColorRange, f.Visualization.GroupBox1, "colorRange", 500,
         f.Visualization.EditColorRange, f.Visualization.Label10},
        {f.Visualization.TrackBarDepth, f.Visualization.GroupBox1, "stereoDepth", 10, f.Visualization.EditDepth,
         f.Visualization.Label8},
        {f.Visualization.TrackBarCyan, f.Visualization.GroupBox1, "cyanLevel", 25, f.Visualization.EditCyan,
         f.Visualization.Label13},
        {f.AgentSettings.TrackBarRadius, f.AgentSettings.GroupBox8, "sightRadius", 50, f.AgentSettings.EditRadius,
         f.AgentSettings.Label4},
        {f.AgentSettings.TrackBarIndependence, f.AgentSettings.GroupBox8, "independence", 200,
         f.AgentSettings.EditStubbornness, f.AgentSettings.Label5},
        {f.AgentSettings.TrackBarVariance, f.AgentSettings.GroupBox8, "variance", 10, f.AgentSettings.EditVariance,
         f.AgentSettings.Label6},
        {f.AgentSettings.TrackBarSetDirection, f.AgentSettings.GroupBox9, "directionReset", 10000,
         f.AgentSettings.EditSetDirection, f.AgentSettings.Label14},
        {f.AgentSettings.TrackBarSetVelocity, f.AgentSettings.GroupBox9, "velocityReset", 1000,
         f.AgentSettings.EditSetVelocity, f.AgentSettings.Label15},
        {f.AgentSettings.TrackBarLaunchVelocity, f.AgentSettings.GroupBox14, "launchVelocity", 1000,
         f.AgentSettings.EditLaunchVelocity, f.AgentSettings.Label22},
    };
    // Each bar, edit and label trio is checked against its table row: object names from Control,
    // Mirror and Label, the bar's range and start position, the edit's start text and the caption.
    // Checking the parent ties all three to the same group box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const SetupSetting& s = Setting(c.setting);
        ASSERT_NE(c.bar, nullptr);
        EXPECT_EQ(c.bar->objectName(), QLatin1String(s.Control));
        EXPECT_EQ(c.bar->parentWidget(), c.parent);
        EXPECT_EQ(c.bar->Min(), s.ControlRange.Min);
        EXPECT_EQ(c.bar->Max(), s.ControlRange.Max);
        EXPECT_EQ(c.bar->Position(), s.ControlStart);
        EXPECT_EQ(c.bar->Frequency(), c.frequency);
        EXPECT_EQ(c.edit->objectName(), QLatin1String(s.Mirror));
        EXPECT_EQ(c.edit->parentWidget(), c.parent);
        EXPECT_EQ(c.edit->Text(), QString::fromStdString(s.StartText));
        // Every mirror edit shares the same background colour.
        EXPECT_EQ(c.edit->palette().color(QPalette::Base), Q(0xD8EBF1));
        EXPECT_EQ(c.label->objectName(), QLatin1String(s.Label));
        EXPECT_EQ(c.label->parentWidget(), c.parent);
        EXPECT_EQ(c.label->text(), QString::fromUtf8(s.Caption));
    }
    // These three edits refuse non-digit keys; the other mirrors have no such limit.
    for (TEdit* digitsOnly : {f.TimeSpace.EditDelay, f.TimeSpace.EditPop, f.AgentSettings.EditLaunchVelocity}) {
        EXPECT_TRUE(digitsOnly->NumbersOnly()) << digitsOnly->objectName().toStdString();
    }
    // The direction and velocity X edits start out showing their own object names, which the reset
    // tests later replace with counts.
    EXPECT_EQ(f.AgentSettings.EditDirX->Text(), QStringLiteral("EditDirX"));
    EXPECT_EQ(f.AgentSettings.EditVelX->Text(), QStringLiteral("EditVelX"));
}

TEST_F(PanelLayout, RadioGroupsWithTheirItemsColumnsAndDefaults) {
    struct Case {
        TRadioGroup* group;
        QWidget* parent;
        const char* title;
        QStringList items;
        int columns;
        int itemIndex;
        TColor color;
    };
    TForm1& f = *form;
    const Case cases[] = {
        {f.TimeSpace.RadioGroupSpace, f.TimeSpace.GroupBox11, " Space ",
         L({"Bounded", "Toroidal", "Infinite", "Evolve Ran", "Evolve CW", "Evolve LV"}), 2, 1, 0x655E4B},
        {f.Visualization.RadioGroupAgentViz, f.Visualization.GroupBox1, " Shape ",
         L({"Fxd Triangle", "Var Triangle", "Fxd  Square", "Thin Line"}), 4, 0, 0x655E4B},
        {f.Visualization.RadioGroupColor, f.Visualization.GroupBox1, " Color ",
         L({"0 Assigned by User", "1 Speed:Colors", "2 Speed: Grays", "3 Time: Colors Sync", "4 Time: Grays Sync",
            "5 Time: Colors Async", "6 Time: Grays Async", "7 Direction: Colors", "8 Direction: Grays",
            "9 Neighbors: Colors", "10 Neighbors: Grays", "11 3D Stereo Anaglyph", "12 Agent Tag: Colors",
            "13 Agent Tag: Grays"}),
         4, 1, 0x655E4B},
        {f.Visualization.RadioGroupSpectrum, f.Visualization.GroupBox1, " Color Spectrum ",
         L({"Full", "K-B", "B-C", "C-G", "G-Y", "Y-R", "R-M", "M-W"}), 8, 0, 0x655E4B},
        {f.Visualization.RadioGroupTrail, f.Visualization.GroupBox1, " Trail ", L({"No", "Yes"}), 2, 0, 0x655E4B},
        {f.Visualization.RadioGroupOutline, f.Visualization.GroupBox1, " Pen ", L({"Black", "Brush", "..."}), 3, 0,
         0x655E4B},
        {f.Visualization.RadioGroupPenWidth, f.Visualization.GroupBox1, " Pen Width ", L({"1", "2", "3", "4"}), 4, 0,
         0x655E4B},
        {f.AgentSettings.RadioGroupRules, f.AgentSettings.GroupBox8, " Agent Behavioral Rules ",
         L({"0 Ignore everyone",
            "1 Copy nearest neighbor",
            "2 Average agents in sight",
            "3 Seek cursor (left-click fix/free)",
            "4 Flee cursor (left-click fix/free)",
            "5 Copy nearest neighbor's color",
            "6 Seek assigned individual",
            "7 ... empty ...",
            "8 Seek nearest neighbor",
            "9 Flee nearest neighbor",
            "10 Traffic Density Waves",
            "11 Quen's Seek Four Points",
            "12 Seek if dist>radius, else flee",
            "13 Quen's Seek Lissajous figure",
            "14 Seek slower, flee faster",
            "15 Seek radius from cursor",
            "16 Orbit cursor",
            "17 Orbit 5 repulsors",
            "18 Orbit 1 Sun",
            "19 Orbit 2 Suns",
            "20 Orbit Sun Mars Jupiter 1",
            "21 Orbit Sun Mars Jupiter 2",
            "22 Fall to Earth"}),
         5, 2, 0x655E4B},
        {f.AgentSettings.RadioGroupObstacles, f.AgentSettings.GroupBox8, " Obstacles ", L({"N", "Y"}), 2, 0, 0x655E4B},
        {f.SeekColor.RadioGroupAgent0Follows, f.SeekColor.GroupBox3, " Cursor ", L({"Y", "N"}), 2, 1, 0x4A4537},
    };
    // Each group is checked for its parent, title, items in order, selected item and background
    // colour.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(c.group, nullptr);
        EXPECT_EQ(c.group->parentWidget(), c.parent);
        EXPECT_EQ(c.group->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.group->Items(), c.items);
        EXPECT_EQ(c.group->ItemIndex(), c.itemIndex);
        EXPECT_EQ(c.group->palette().color(QPalette::Window), Q(c.color));
        // Columns are counted as the distinct x positions of the item buttons; for example, the 23
        // rules laid out in 5 columns give exactly 5 different x values.
        std::set<int> columns;
        for (int i = 0; i < c.group->Count(); ++i) columns.insert(c.group->Button(i)->x());
        EXPECT_EQ(static_cast<int>(columns.size()), c.columns);
    }
}

TEST_F(PanelLayout, GroupsButtonsAndTexts) {
    TForm1& f = *form;
    struct Box {
        TGroupBox* box;
        QWidget* parent;
        const char* title;
        TColor color;
    };
    const Box boxes[] = {
        {f.SeekColor.GroupBox3, f.AgentSettings.GroupBox8, " Assign an Agent an Agent to Seek ", 0x988D74},
        {f.SeekColor.GroupBox10, f.AgentSettings.GroupBox8, " Assign a Color to alt-left-clicked  ", 0x988D74},
        {f.AgentSettings.GroupBox9, f.AgentSettings.GroupBox8, " Agent Resets ", 0x988D74},
        {f.AgentSettings.GroupBox13, f.AgentSettings.GroupBox8, " Launch Agents or Asteroids from: ", 0x783836},
        {f.AgentSettings.GroupBox12, f.AgentSettings.GroupBox13, "", 0xB45A58},
        {f.AgentSettings.GroupBox14, f.AgentSettings.GroupBox13, " Velocity ", 0xB45A58},
    };
    // Each group box must sit in its expected parent box with its title and background colour.
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.title);
        ASSERT_NE(b.box, nullptr);
        EXPECT_EQ(b.box->parentWidget(), b.parent);
        EXPECT_EQ(b.box->title(), QString::fromUtf8(b.title));
        EXPECT_EQ(b.box->palette().color(QPalette::Window), Q(b.color));
    }
    // The fixed height of the colour group is what puts "to all", checked below, outside its
    // visible area.
    EXPECT_EQ(f.SeekColor.GroupBox10->height(), 45);

    struct Button {
        TButton* button;
        QWidget* parent;
        const char* caption;
    };
    const Button buttons[] = {
        {f.SeekColor.ButtonFollowRandomAgent, f.SeekColor.GroupBox3, "Rand"},
        {f.SeekColor.ButtonFollowNext, f.SeekColor.GroupBox3, "Next"},
        {f.SeekColor.ButtonFollow139Hierarchy, f.SeekColor.GroupBox3, "1:3:9"},
        {f.SeekColor.ButtonFollowThree, f.SeekColor.GroupBox3, "3"},
        {f.SeekColor.ButtonSelectColor, f.SeekColor.GroupBox10, "Select "},
        {f.SeekColor.ButtonSetAllToCMYG, f.SeekColor.GroupBox10, " CMYG to all"},
        {f.SeekColor.ButtonAllSelectedColor, f.SeekColor.GroupBox10, "to all"},
        {f.AgentSettings.ButtonEqualizeVelocity, f.AgentSettings.GroupBox9, "Equalize Velocity"},
        {f.AgentSettings.ButtonFormRightLane, f.AgentSettings.GroupBox9, "Form Right Lane"},
        {f.AgentSettings.Button1, f.AgentSettings.GroupBox9, "Equalize 3D Depth"},
        {f.AgentSettings.ButtonLaunchAsteroidsFromMars, f.AgentSettings.GroupBox12, "♂"},
        {f.AgentSettings.ButtonLaunchAsteroidsFromJupiter, f.AgentSettings.GroupBox12, "♃"},
        {f.AgentSettings.ButtonLaunchAsteroidsFromRadius, f.AgentSettings.GroupBox12, "⭅"},
        {f.AgentSettings.ButtonLaunchAsteroidsFromTop, f.AgentSettings.GroupBox12, "⟱"},
    };
    // Each button must sit in its expected group and show its caption exactly, including the
    // padding spaces and the symbol glyphs.
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.caption);
        ASSERT_NE(b.button, nullptr);
        EXPECT_EQ(b.button->parentWidget(), b.parent);
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
    }
    // These three buttons wrap their captions, which is why the overlap test below skips their
    // width check.
    for (TButton* b :
         {f.AgentSettings.ButtonEqualizeVelocity, f.AgentSettings.ButtonFormRightLane, f.AgentSettings.Button1})
        EXPECT_TRUE(b->WordWrap());
    for (TButton* b : {f.AgentSettings.ButtonLaunchAsteroidsFromMars, f.AgentSettings.ButtonLaunchAsteroidsFromJupiter,
                       f.AgentSettings.ButtonLaunchAsteroidsFromRadius, f.AgentSettings.ButtonLaunchAsteroidsFromTop}) {
        // The four launch buttons use a 19-pixel font for their symbol captions.
        EXPECT_EQ(b->font().pixelSize(), 19);
    }
    // "to all" lies below the colour group's lower edge: it never shows.
    EXPECT_EQ(f.SeekColor.ButtonAllSelectedColor->pos(), QPoint(100, 90));
    EXPECT_FALSE(f.SeekColor.GroupBox10->rect().intersects(f.SeekColor.ButtonAllSelectedColor->geometry()));

    EXPECT_EQ(f.AgentSettings.Label12->text(), QStringLiteral("Ctrl-left-click to add 3 obstacles."));
    EXPECT_EQ(f.AgentSettings.Label32->text(), QStringLiteral("Cursor: ctrl-wheel-click"));
    EXPECT_EQ(f.SeekColor.ShapeColor->BrushColor(), clWhite);
    EXPECT_FALSE(f.TimerOrbits->isActive());
    EXPECT_EQ(f.TimerOrbits->interval(), 45000);
}

// Every control of the world, visualization and agent settings groups lies
// inside its box, clear of its neighbours, with its text shown whole.
TEST_F(PanelLayout, NothingOverlapsOrIsCutOff) {
    // A std::function is used so the lambda can call itself for group boxes nested inside a box.
    // For each visible child it checks that the child lies inside the box, that it overlaps none
    // of the later siblings (each pair is tested once, with i below j), and that its text fits.
    const std::function<void(QWidget*)> check = [&](QWidget* box) {
        std::vector<QWidget*> children;
        for (QObject* o : box->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            // EditFocus is designed 15 pixels wide, its text hidden on purpose.
            if (child == nullptr || child->isHidden() || child == form->SeekColor.ButtonAllSelectedColor ||
                child == form->TimeSpace.EditFocus) {
                continue;
            }
            children.push_back(child);
        }
        for (size_t i = 0; i < children.size(); ++i) {
            QWidget* c = children[i];
            const std::string name =
                (box->objectName() + "/" + c->objectName() + " " + c->metaObject()->className()).toStdString();
            EXPECT_TRUE(box->rect().contains(c->geometry())) << name;
            for (size_t j = i + 1; j < children.size(); ++j) {
                EXPECT_FALSE(c->geometry().intersects(children[j]->geometry()))
                    << name << " and " << children[j]->objectName().toStdString();
            }
            const QFontMetrics fm(c->font());
            if (auto* label = qobject_cast<QLabel*>(c)) {
                // For labels and radio buttons the preferred width from sizeHint must fit. For
                // buttons and edits, the text's advance plus 6 pixels of margin must fit.
                EXPECT_LE(label->sizeHint().width(), label->width()) << name;
            } else if (auto* radio = qobject_cast<QRadioButton*>(c)) {
                EXPECT_LE(radio->sizeHint().width(), radio->width()) << name << " " << radio->text().toStdString();
            } else if (auto* button = qobject_cast<TButton*>(c); button != nullptr && !button->WordWrap()) {
                EXPECT_LE(fm.horizontalAdvance(button->text()) + 6, button->width()) << name;
            } else if (auto* edit = qobject_cast<QLineEdit*>(c)) {
                EXPECT_LE(fm.horizontalAdvance(edit->text()) + 6, edit->width()) << name;
            }
            if (auto* group = qobject_cast<QGroupBox*>(c)) {
                // A group's title needs its advance plus 8 pixels. The group's own children are
                // then checked by the same recursion.
                EXPECT_LE(QFontMetrics(group->font()).horizontalAdvance(group->title()) + 8, group->width()) << name;
                check(group);
            }
        }
    };
    for (QWidget* box :
         {static_cast<QWidget*>(form->TimeSpace.GroupBox11), static_cast<QWidget*>(form->Visualization.GroupBox1),
          static_cast<QWidget*>(form->AgentSettings.GroupBox8)}) {
        check(box);
    }
}

TEST_F(PanelLayout, SettingsStartAtTheirDefaultsWhateverTheControlsShow) {
    // A default-built World supplies the stereo depth the form should hold before any control
    // handler has run.
    const World defaults{};
    EXPECT_EQ(w().Gravitation, 0) << "the independence control shows 300, but no handler ran";
    EXPECT_EQ(w().StereoDepth, defaults.StereoDepth);
    EXPECT_EQ(w().CyanEyeColor, 0xD3D300u);
    EXPECT_EQ(w().StepDelayMs, 0);
    EXPECT_EQ(w().PopulationSize, 300);
    EXPECT_EQ(w().Rule, 2);
    EXPECT_EQ(w().SpaceMode, 1);
    EXPECT_EQ(w().ColorMode, 1);
    EXPECT_EQ(w().PenWidth, 1);
    EXPECT_EQ(w().LaunchVelocity, 1.5L);
    EXPECT_FALSE(w().Agent0FollowsCursor);
    EXPECT_EQ(w().DirectionResetCount, 0);
    EXPECT_EQ(w().VelocityResetCount, 0);
}

// --- World and agent settings

TEST_F(WorldSettingControls, EachTrackBarStoresItsSettingAndMirrorsIt) {
    // Each case presses one key on one bar. Home moves the bar to its lower end and End to its
    // upper end, and the case then checks the mirror text and the world field.
    struct Case {
        const char* what;
        TTrackBar* bar;
        Qt::Key key;
        TEdit* edit;
        QString text;
        std::function<void(const World&)> check;
    };
    TForm1& f = *form;
    // For the speed bar, the lower end is the slowest setting and shows a 50 ms delay.
    const Case cases[] = {
        {"slowest", f.TimeSpace.TrackBarSimSpeed, Qt::Key_Home, f.TimeSpace.EditDelay, "50",
         [](const World& w) { EXPECT_EQ(w.StepDelayMs, 50); }},
        {"sight radius", f.AgentSettings.TrackBarRadius, Qt::Key_End, f.AgentSettings.EditRadius,
         QString::number(Top("sightRadius")), [](const World& w) { EXPECT_EQ(w.SightRadius, Top("sightRadius")); }},
        {"independence", f.AgentSettings.TrackBarIndependence, Qt::Key_Home, f.AgentSettings.EditStubbornness,
         QString::number(Bottom("independence")),
         [](const World& w) {
             // The independence bar writes the same value to both Independence and Gravitation.
             EXPECT_EQ(w.Independence, Bottom("independence"));
             EXPECT_EQ(w.Gravitation, Bottom("independence"));
         }},
        {"variation", f.AgentSettings.TrackBarVariance, Qt::Key_End, f.AgentSettings.EditVariance,
         QString::number(Top("variance")), [](const World& w) { EXPECT_EQ(w.Variance, Top("variance")); }},
        {"size", f.Visualization.TrackBarSize, Qt::Key_End, f.Visualization.EditSize, QString::number(Top("agentSize")),
         [](const World& w) { EXPECT_EQ(w.AgentSize, Top("agentSize")); }},
        {"colour range", f.Visualization.TrackBarColorRange, Qt::Key_End, f.Visualization.EditColorRange,
         QString::number(Top("colorRange")), [](const World& w) { EXPECT_EQ(w.ColorRange, Top("colorRange")); }},
        {"3D R/C ratio", f.Visualization.TrackBarCyan, Qt::Key_Home, f.Visualization.EditCyan, "255",
         [](const World& w) { EXPECT_EQ(w.CyanEyeColor, 0x00FFFF00u); }},
        {"3D R/C ratio, far end", f.Visualization.TrackBarCyan, Qt::Key_End, f.Visualization.EditCyan, "0",
         [](const World& w) { EXPECT_EQ(w.CyanEyeColor, 0u); }},
        {"launch velocity", f.AgentSettings.TrackBarLaunchVelocity, Qt::Key_Home, f.AgentSettings.EditLaunchVelocity,
         "1",
         [](const World& w) {
             EXPECT_EQ(w.LaunchVelocityMilli, 1);
             // The stored velocity is the milli value times 0.001, so position 1 gives 0.001.
             EXPECT_EQ(w.LaunchVelocity, 1 * 0.001L);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(c.bar, c.key);
        EXPECT_EQ(c.edit->Text(), c.text);
        c.check(w());
    }
    // None of these bar moves may raise a conversion error.
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WorldSettingControls, RadioGroupsStoreTheirItem) {
    struct Case {
        const char* what;
        TRadioGroup* group;
        int item;
        std::function<void(const World&)> check;
    };
    TForm1& f = *form;
    const Case cases[] = {
        {"spectrum M-W", f.Visualization.RadioGroupSpectrum, 7, [](const World& w) { EXPECT_EQ(w.SpectrumBand, 7); }},
        {"pen ...", f.Visualization.RadioGroupOutline, 2, [](const World& w) { EXPECT_EQ(w.PenMode, 2); }},
        {"trail yes", f.Visualization.RadioGroupTrail, 1, [](const World& w) { EXPECT_TRUE(w.TrailsOn); }},
        {"trail no", f.Visualization.RadioGroupTrail, 0, [](const World& w) { EXPECT_FALSE(w.TrailsOn); }},
        {"space bounded", f.TimeSpace.RadioGroupSpace, 0, [](const World& w) { EXPECT_EQ(w.SpaceMode, 0); }},
        {"cursor Y", f.SeekColor.RadioGroupAgent0Follows, 0,
         [](const World& w) { EXPECT_TRUE(w.Agent0FollowsCursor); }},
        {"cursor N", f.SeekColor.RadioGroupAgent0Follows, 1,
         [](const World& w) { EXPECT_FALSE(w.Agent0FollowsCursor); }},
        {"rule 5", f.AgentSettings.RadioGroupRules, 5, [](const World& w) { EXPECT_EQ(w.Rule, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pick selects the item as a user would, so the group's handler runs and writes to the
        // world.
        Pick(c.group, c.item);
        EXPECT_EQ(c.group->ItemIndex(), c.item);
        c.check(w());
    }
}

// Evolve Ran (item 3) keeps a nonzero evolved count and its formatted text "1,234". Evolve CW
// (item 4) zeroes the count and shows "0".
TEST_F(WorldSettingControls, EvolveRanKeepsTheEvolvedCountOtherSpacesResetIt) {
    w().EvolvedCount = 1234;
    form->TimeSpace.EditEvolvedNewAgents->SetText(QStringLiteral("1,234"));
    Pick(form->TimeSpace.RadioGroupSpace, 3);
    EXPECT_EQ(w().SpaceMode, 3);
    EXPECT_EQ(w().EvolvedCount, 1234);
    EXPECT_EQ(form->TimeSpace.EditEvolvedNewAgents->Text(), QStringLiteral("1,234"));
    Pick(form->TimeSpace.RadioGroupSpace, 4);
    EXPECT_EQ(w().SpaceMode, 4);
    EXPECT_EQ(w().EvolvedCount, 0);
    EXPECT_EQ(form->TimeSpace.EditEvolvedNewAgents->Text(), QStringLiteral("0"));
}

// Y only turns ObstaclesOn on. N turns it off and hides every rectangle, and picking Y again
// afterwards makes none of them visible.
TEST_F(WorldSettingControls, ObstaclesNHidesTheRectanglesAndYShowsNone) {
    w().Obstacles[0].Visible = true;
    w().Obstacles[2].Visible = true;
    Pick(form->AgentSettings.RadioGroupObstacles, 1);
    EXPECT_TRUE(w().ObstaclesOn);
    EXPECT_TRUE(w().Obstacles[0].Visible) << "Y changes no rectangle";
    Pick(form->AgentSettings.RadioGroupObstacles, 0);
    EXPECT_FALSE(w().ObstaclesOn);
    for (const ObstacleRect& o : w().Obstacles) EXPECT_FALSE(o.Visible);
    Pick(form->AgentSettings.RadioGroupObstacles, 1);
    for (const ObstacleRect& o : w().Obstacles) EXPECT_FALSE(o.Visible);
}

// The step first moves the world off its starting state, so that a reseed shows as the iteration
// count returning to 0.
TEST_F(WorldSettingControls, PopulationTrackBarReseedsEveryChange) {
    Click(form->TimeSpace.ButtonStep);
    const Real x5 = w().Agents[5].X;
    // One Right or Left press moves the bar by one, so going from 300 to 299 is a single change.
    // That one change reseeds: the previous population is 300, the iteration count is back to 0
    // and agent 5 has moved.
    SlideTo(form->TimeSpace.TrackBarPopulation, 299);
    EXPECT_EQ(w().PopulationSize, 299);
    EXPECT_EQ(w().PreviousPopulation, 300);
    EXPECT_EQ(form->TimeSpace.EditPop->Text(), QStringLiteral("299"));
    EXPECT_EQ(w().IterationCount, 0) << "re-seeded";
    EXPECT_NE(w().Agents[5].X, x5);
    // End jumps straight to the bar's top, 700, and the edit mirrors it without error.
    QTest::keyClick(form->TimeSpace.TrackBarPopulation, Qt::Key_End);
    EXPECT_EQ(w().PopulationSize, 700);
    EXPECT_EQ(form->TimeSpace.EditPop->Text(), QStringLiteral("700"));
    EXPECT_TRUE(dialogs.errors.empty());
}

// --- The population edit

TEST_F(PopulationEdit, TypingPassesThroughEachPrefix) {
    struct Case {
        const char* typed;
        std::vector<int> sizes;  // after each key
        const char* finalText;
    };
    // In "800", 8 and 80 are taken, but 800 is rejected, so the size stays 80 and the text goes
    // back to "80". "500" passes through 5, 50 and 500. In "1" and "24" the digits 1 and 2 are
    // rejected, so the size stays 300 and the text returns to "300".
    const Case cases[] = {
        {"800", {8, 80, 80}, "80"},
        {"500", {5, 50, 500}, "500"},
        {"1", {300}, "300"},
        {"24", {300, 300}, "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Open();
        // Ctrl+A selects the whole text, so the first typed key replaces it instead of appending
        // to 300.
        QTest::keyClick(form->TimeSpace.EditPop, Qt::Key_A, Qt::ControlModifier);
        const QString typed = QString::fromLatin1(c.typed);
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(form->TimeSpace.EditPop, typed[i].toLatin1());
            EXPECT_EQ(w().PopulationSize, c.sizes[static_cast<size_t>(i)]) << "after key " << i;
            // The bar follows each accepted value, and after a rejected one it stays at the last
            // accepted size.
            EXPECT_EQ(form->TimeSpace.TrackBarPopulation->Position(), w().PopulationSize);
        }
        EXPECT_EQ(form->TimeSpace.EditPop->Text(), QString::fromLatin1(c.finalText));
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

TEST_F(PopulationEdit, NonDigitsCannotBeTyped) {
    // The letter and the minus sign are dropped as they are typed, so "4x0-" arrives as "40".
    TypeOver(form->TimeSpace.EditPop, QStringLiteral("4x0-"));
    EXPECT_EQ(form->TimeSpace.EditPop->Text(), QStringLiteral("40"));
    EXPECT_EQ(w().PopulationSize, 40);
}

TEST_F(PopulationEdit, AnEmptiedEditShowsTheConversionErrorAndChangesNothing) {
    // A step is taken first so the iteration count and agent positions differ from a fresh seed,
    // and an unwanted reseed would show.
    Click(form->TimeSpace.ButtonStep);
    const Real x7 = w().Agents[7].X;
    const int iterations = w().IterationCount;
    QTest::keyClick(form->TimeSpace.EditPop, Qt::Key_A, Qt::ControlModifier);
    // Deleting the only selected text leaves an empty edit. This is converted, fails and reports
    // the error once, while population, bar, agents and iteration count stay as they were.
    QTest::keyClick(form->TimeSpace.EditPop, Qt::Key_Backspace);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(w().PopulationSize, 300);
    EXPECT_EQ(form->TimeSpace.TrackBarPopulation->Position(), 300);
    EXPECT_EQ(w().Agents[7].X, x7);
    EXPECT_EQ(w().IterationCount, iterations);
    EXPECT_EQ(form->TimeSpace.EditPop->Text(), QString());

    // A digit makes the text valid again.
    QTest::keyClick(form->TimeSpace.EditPop, '9');
    // The first digit typed into the empty edit is accepted at once and raises no second error.
    EXPECT_EQ(w().PopulationSize, 9);
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// Accepted: an optional sign, leading zeros and the whole int range. Rejected: empty text, a lone
// sign, a space at either end, an exponent, trailing letters, values beyond int, and a non-ASCII
// digit. Every rejection throws EConvertError with the text quoted in its message.
TEST(StrToInt, WholeDecimalIntegersOnly) {
    struct Case {
        const char* text;
        bool valid;
        int value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"700", true, 700},
        {"-31400", true, -31400},
        {"+5", true, 5},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT_MIN},
        {"", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1e3", false, 0},
        {"12a", false, 0},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"٣", false, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.valid) {
            EXPECT_EQ(StrToInt(text), c.value) << c.text;
        } else {
            // A conversion that returns instead of throwing is itself a failure.
            try {
                StrToInt(text);
                ADD_FAILURE() << c.text << " converted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid integer value").arg(text));
            }
        }
    }
}

// --- Rule presets

TEST_F(RulePresets, OrbitRulesSetTheGravitationalScene) {
    // Each orbit rule is picked on a fresh form, so every preset is tested from the same defaults
    // rather than from the previous rule.
    for (int rule = 16; rule <= 21; ++rule) {
        SCOPED_TRACE(rule);
        Open();
        Pick(form->AgentSettings.RadioGroupRules, rule);
        EXPECT_EQ(w().Rule, rule);
        EXPECT_EQ(w().ShapeMode, 3);
        EXPECT_EQ(w().AgentSize, 1);
        EXPECT_TRUE(w().TrailsOn);
        EXPECT_EQ(w().PenMode, 1);
        EXPECT_EQ(w().Independence, 1000);
        EXPECT_EQ(w().Gravitation, 1000);
        EXPECT_EQ(w().ColorRange, 3000);
        EXPECT_EQ(w().SpaceMode, 3);
        // The orbit presets rename the independence label to Gravitation.
        EXPECT_EQ(form->AgentSettings.Label5->text(), QStringLiteral("Gravitation"));
        // The controls show what the chain set.
        EXPECT_EQ(form->Visualization.RadioGroupAgentViz->ItemIndex(), 3);
        EXPECT_EQ(form->Visualization.RadioGroupOutline->ItemIndex(), 1);
        EXPECT_EQ(form->Visualization.RadioGroupTrail->ItemIndex(), 1);
        EXPECT_EQ(form->TimeSpace.RadioGroupSpace->ItemIndex(), 3);
        EXPECT_EQ(form->Visualization.EditSize->Text(), QStringLiteral("1"));
        EXPECT_EQ(form->AgentSettings.EditStubbornness->Text(), QStringLiteral("1000"));
        EXPECT_EQ(form->Visualization.EditColorRange->Text(), QStringLiteral("3000"));

        // Under rules 20 and 21, agents 0 and 1 are placed as Mars and Jupiter; the test names
        // them that way.
        const Agent& mars = w().Agents[0];
        const Agent& jupiter = w().Agents[1];
        const bool planets = rule == 20 || rule == 21;
        // The expected Y is built from the sun's position by the same arithmetic, so the placed
        // value can be compared exactly.
        const Real marsY = w().SunY + 50 + w().SunY * 0.1357142857142857;
        // A single equality is compared with planets, so placement is required under 20 and 21 and
        // ruled out under 16 to 19.
        EXPECT_EQ(mars.X == w().SunX && mars.Y == marsY && mars.DX == static_cast<Real>(-2.844), planets);
        if (planets) {
            EXPECT_EQ(jupiter.Y, w().SunY + 50 + w().SunY * 0.6871428571428572);
            EXPECT_EQ(jupiter.DX, static_cast<Real>(-1.54));
            EXPECT_EQ(mars.DY, 0);
        }
    }
}

TEST_F(RulePresets, PlanetsArePlacedOnlyWhenTheRuleChangesTo20Or21) {
    Pick(form->AgentSettings.RadioGroupRules, 20);
    const Real placedY = w().Agents[0].Y;
    // Two steps move Mars away from its placed point, so a later re-placement can be seen.
    Click(form->TimeSpace.ButtonStep);
    Click(form->TimeSpace.ButtonStep);
    const Real movedY = w().Agents[0].Y;
    ASSERT_NE(movedY, placedY);
    Pick(form->AgentSettings.RadioGroupRules, 20);  // already selected: nothing runs
    EXPECT_EQ(w().Agents[0].Y, movedY);
    // Changing to 21 places the planets again, at the same point rule 20 used.
    Pick(form->AgentSettings.RadioGroupRules, 21);
    EXPECT_EQ(w().Agents[0].Y, placedY);
}

TEST_F(RulePresets, FallToEarthAndTrafficWaves) {
    struct Case {
        const char* what;
        int colorFirst;          // a colour item picked first, or -1
        std::vector<int> rules;  // picked in order
        std::function<void(Panel&)> check;
    };
    // Each case picks an optional colour item first and then its rules in order, on a fresh form.
    // It then checks the settings the last pick left behind.
    const Case cases[] = {
        {"22 from the start",
         -1,
         {22},
         [](Panel& p) {
             const World& w = p.w();
             EXPECT_EQ(w.Rule, 22);
             EXPECT_EQ(w.LaunchVelocity, 100 * 0.001L);
             EXPECT_EQ(w.LaunchVelocityMilli, 100);
             EXPECT_EQ(p.form->AgentSettings.EditLaunchVelocity->Text(), QStringLiteral("100"));
             EXPECT_EQ(w.SpaceMode, 0);
             EXPECT_EQ(w.ColorRange, 3000);
             EXPECT_EQ(w.Independence, 1000);
             EXPECT_EQ(w.Gravitation, 1000);
             EXPECT_EQ(w.PenWidth, 1);
             EXPECT_EQ(p.form->AgentSettings.Label5->text(), QStringLiteral("Independence"));
             // Rule 22 sets no drawing preset, so the shape stays at the form's default 0.
             EXPECT_EQ(w.ShapeMode, 0) << "no drawing preset";
         }},
        {"22 after 18",
         -1,
         {18, 22},
         [](Panel& p) {
             EXPECT_EQ(p.form->AgentSettings.Label5->text(), QStringLiteral("Independence"));
             EXPECT_EQ(p.w().SpaceMode, 0);
             // After 18, rule 22 brings back the Independence label and bounded space but leaves
             // the orbit preset's thin-line shape.
             EXPECT_EQ(p.w().ShapeMode, 3) << "the thin lines stay";
         }},
        {"10 from the start",
         -1,
         {10},
         [](Panel& p) {
             EXPECT_EQ(p.w().Rule, 10);
             EXPECT_EQ(p.w().AgentSize, 20);
             EXPECT_EQ(p.form->Visualization.EditSize->Text(), QStringLiteral("20"));
             EXPECT_EQ(p.w().Independence, 300);
             EXPECT_EQ(p.w().Gravitation, 0);
             EXPECT_EQ(p.w().SpaceMode, 1);
             // Rule 10 sets agent size 20, independence 300 with no gravitation, toroidal space
             // and colour range 500.
             EXPECT_EQ(p.w().ColorRange, 500);
         }},
        {"10 after 18 keeps the label",
         -1,
         {18, 10},
         [](Panel& p) {
             // Coming from 18, rule 10 keeps the Gravitation label and the trails that 18 turned
             // on.
             EXPECT_EQ(p.w().AgentSize, 20);
             EXPECT_EQ(p.form->AgentSettings.Label5->text(), QStringLiteral("Gravitation"));
             EXPECT_TRUE(p.w().TrailsOn);
         }},
        {"another rule in the anaglyph colour mode returns the pen width to 1",
         11,
         {5},
         [](Panel& p) {
             // The anaglyph colour item widens the pen first. Any other rule then returns the pen
             // width to item 0, width 1.
             EXPECT_EQ(p.form->Visualization.RadioGroupPenWidth->ItemIndex(), 0);
             EXPECT_EQ(p.w().PenWidth, 1);
             EXPECT_EQ(p.form->AgentSettings.Label5->text(), QStringLiteral("Independence"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        if (c.colorFirst >= 0) Pick(form->Visualization.RadioGroupColor, c.colorFirst);
        for (int rule : c.rules) Pick(form->AgentSettings.RadioGroupRules, rule);
        c.check(*this);
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

// --- Colour and drawing

TEST_F(ColorControls, AnaglyphModeWidensThePenAndLeavingItNarrowsIt) {
    // Colour item 11 turns stereo on and selects pen width item 1, so width 2 reaches both the
    // world and the drawing buffer.
    Pick(form->Visualization.RadioGroupColor, 11);
    EXPECT_EQ(w().ColorMode, 11);
    EXPECT_TRUE(w().Stereo3D);
    EXPECT_EQ(form->Visualization.RadioGroupPenWidth->ItemIndex(), 1);
    EXPECT_EQ(w().PenWidth, 2);
    EXPECT_EQ(form->drawer().Buffer().PenWidth(), 2);
    EXPECT_EQ(form->drawer().Picture(), form->drawer().Buffer().Image()) << "RenderAll presented";

    // Leaving the anaglyph item turns stereo off and narrows the pen back to width 1.
    Pick(form->Visualization.RadioGroupColor, 3);
    EXPECT_EQ(w().ColorMode, 3);
    EXPECT_FALSE(w().Stereo3D);
    EXPECT_EQ(form->Visualization.RadioGroupPenWidth->ItemIndex(), 0);
    EXPECT_EQ(w().PenWidth, 1);
    EXPECT_EQ(form->drawer().Buffer().PenWidth(), 1);
}

TEST_F(ColorControls, SelectedColourFillsTheSwatchUnlessCancelled) {
    // A cancelled colour dialog leaves the white selection and swatch. An answered one sets both
    // to the chosen colour.
    dialogs.colorAnswer = std::nullopt;
    Click(form->SeekColor.ButtonSelectColor);
    EXPECT_EQ(w().SelectedColor, clWhite);
    EXPECT_EQ(form->SeekColor.ShapeColor->BrushColor(), clWhite);
    dialogs.colorAnswer = 0x00123456;
    Click(form->SeekColor.ButtonSelectColor);
    EXPECT_EQ(w().SelectedColor, 0x00123456u);
    EXPECT_EQ(form->SeekColor.ShapeColor->BrushColor(), 0x00123456u);
}

TEST_F(ColorControls, ColourAllButtonsColourTheActiveAgentsAndStepOnce) {
    struct Case {
        const char* what;
        // A pointer to a member lets each case name its button once and fetch it from the form
        // that Open rebuilds for that case.
        TButton* SeekColorGroup::*button;
        std::function<TColor(int)> want;
    };
    // Colours are handed out by agent index modulo 4; for example, agent 5 gets cmyg[1].
    static constexpr TColor cmyg[4] = {0x00FFFF00, 0x00FF00FF, 0x0000FFFF, 0x00808080};
    const Case cases[] = {
        {"CMYG", &SeekColorGroup::ButtonSetAllToCMYG, [](int i) { return cmyg[i % 4]; }},
        {"to all", &SeekColorGroup::ButtonAllSelectedColor, [](int) { return TColor{0x00ABCDEF}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        w().SelectedColor = 0x00ABCDEF;
        // Agent 300 is the first record past the population of 300. It gets a marker colour so the
        // test can show it is left untouched.
        w().Agents[300].Color = 0x00010203;
        const int clock = w().ColorClock;
        Click(form->SeekColor.*c.button);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(w().Agents[i].Color, c.want(i)) << i;
        EXPECT_EQ(w().Agents[300].Color, 0x00010203u) << "beyond the population";
        EXPECT_EQ(w().ColorMode, 0);
        EXPECT_EQ(form->Visualization.RadioGroupColor->ItemIndex(), 0);
        // Both buttons switch the colour item to 0, and the colour clock advancing by exactly one
        // shows that they run a single step.
        EXPECT_EQ(w().ColorClock, clock + 1) << "one step";
    }
}

TEST_F(DrawingControls, ShapeChoosesThePen) {
    struct Case {
        int shape;
        int pen;
    };
    // Shape 3 selects pen 1 and every other shape selects pen 0. Shape 3 appears twice to show
    // that the pen follows it again after a different shape.
    for (const Case& c : {Case{3, 1}, Case{1, 0}, Case{3, 1}, Case{2, 0}, Case{0, 0}}) {
        Pick(form->Visualization.RadioGroupAgentViz, c.shape);
        EXPECT_EQ(w().ShapeMode, c.shape);
        EXPECT_EQ(form->Visualization.RadioGroupOutline->ItemIndex(), c.pen) << c.shape;
        EXPECT_EQ(w().PenMode, c.pen) << c.shape;
    }
}

TEST_F(DrawingControls, DepthSkipsMinusOneZeroAndOne) {
    // Before the bar first moves, the depth is 40.
    EXPECT_EQ(w().StereoDepth, 40) << "until the bar first moves";
    struct Case {
        int position;
        int depth;
    };
    // The depth is the position minus 100, except that -1, 0 and 1 all become -2. So 98 gives -2,
    // 99 gives -1 shown as -2, 100 and 101 also give -2, 102 gives 2, and the ends 0 and 200 give
    // -100 and 100.
    for (const Case& c : {Case{98, -2}, Case{99, -2}, Case{100, -2}, Case{101, -2}, Case{102, 2}, Case{103, 3},
                          Case{0, -100}, Case{200, 100}}) {
        SlideTo(form->Visualization.TrackBarDepth, c.position);
        EXPECT_EQ(w().StereoDepth, c.depth) << c.position;
        EXPECT_EQ(form->Visualization.EditDepth->Text(), QString::number(c.depth)) << c.position;
    }
}

TEST_F(DrawingControls, PenWidthSetsTheCanvasAndTheStepsWidth) {
    // Item n gives pen width n+1 on both the world and the canvas, and the presented picture
    // matches the buffer after each change.
    for (int item : {3, 0, 2}) {
        Pick(form->Visualization.RadioGroupPenWidth, item);
        EXPECT_EQ(w().PenWidth, item + 1);
        EXPECT_EQ(form->drawer().Buffer().PenWidth(), item + 1);
        EXPECT_EQ(form->drawer().Picture(), form->drawer().Buffer().Image());
    }
}

TEST_F(DrawingControls, TrailNoWipesTheTrails) {
    // With trails on, five steps leave a trail image in the buffer.
    Pick(form->Visualization.RadioGroupTrail, 1);
    for (int i = 0; i < 5; ++i) Click(form->TimeSpace.ButtonStep);
    const QImage withTrails = form->drawer().Buffer().Image();
    Pick(form->Visualization.RadioGroupTrail, 0);
    // Picking No changes the buffer at once, without waiting for a step.
    QImage fresh = form->drawer().Buffer().Image();
    EXPECT_NE(fresh, withTrails);
    // Drawing every agent once onto the wiped image leaves it unchanged, which shows that the wipe
    // already drew each agent once at its current place.
    RenderAll(w(), form->drawer());
    EXPECT_EQ(form->drawer().Buffer().Image(), fresh) << "every agent once, at its place";
}

// --- Resets

TEST_F(AgentResets, EqualizeVelocityDoesNothingUnderRule7) {
    struct Case {
        int rule;
        bool equalized;
    };
    // Under rule 7 the button leaves velocities alone; under rule 2 it rescales them.
    for (const Case& c : {Case{7, false}, Case{2, true}}) {
        SCOPED_TRACE(c.rule);
        Open();
        Pick(form->AgentSettings.RadioGroupRules, c.rule);
        // A velocity of (3, 4) has speed 5.
        w().Agents[900].DX = 3;
        w().Agents[900].DY = 4;
        Click(form->AgentSettings.ButtonEqualizeVelocity);
        EXPECT_EQ(w().Agents[900].DX == 3, !c.equalized);
        if (c.equalized) {
            // (3, 4) becomes (0.9, 1.2): the same direction scaled by 0.3, giving speed 1.5.
            EXPECT_NEAR(static_cast<double>(w().Agents[900].DX), 0.9, 1e-12);
            EXPECT_NEAR(static_cast<double>(w().Agents[900].DY), 1.2, 1e-12);
        }
    }
}

TEST_F(AgentResets, RightLaneAndDepth) {
    // An agent moving left and down at (-2, 5) ends up moving right at (2, 0), on the world's
    // middle line.
    w().Agents[4].DX = -2;
    w().Agents[4].DY = 5;
    Click(form->AgentSettings.ButtonFormRightLane);
    EXPECT_EQ(w().Agents[4].DX, 2);
    EXPECT_EQ(w().Agents[4].DY, 0);
    EXPECT_EQ(w().Agents[4].Y, w().WorldHeight / 2);

    // Equalize 3D Depth moves the depth bar to 95, which gives depth -5. It also puts every active
    // agent at Z equal to half the world height with DZ 0.
    Click(form->AgentSettings.Button1);
    EXPECT_EQ(form->Visualization.TrackBarDepth->Position(), 95);
    EXPECT_EQ(w().StereoDepth, -5);
    for (int i = 0; i < w().PopulationSize; ++i) {
        ASSERT_EQ(w().Agents[i].Z, w().WorldHeight / 2) << i;
        ASSERT_EQ(w().Agents[i].DZ, 0) << i;
    }
}

TEST_F(AgentResets, DirectionAndVelocityBarsResetEveryRecordAndCountChanges) {
    w().Agents[999].DX = 1;  // a record beyond the population, moving
    // End shows 1 and a heading of 3.14. One Left press then shows 2 and 3.1399. The two changes
    // make DirectionResetCount 2, and even the record beyond the population is turned.
    QTest::keyClick(form->AgentSettings.TrackBarSetDirection, Qt::Key_End);
    EXPECT_EQ(form->AgentSettings.EditDirX->Text(), QStringLiteral("1"));
    EXPECT_EQ(form->AgentSettings.EditSetDirection->Text(), QStringLiteral("3.14"));
    EXPECT_NEAR(static_cast<double>(AgentHeading(w().Agents[999])), 3.14, 1e-9);
    QTest::keyClick(form->AgentSettings.TrackBarSetDirection, Qt::Key_Left);
    EXPECT_EQ(form->AgentSettings.EditDirX->Text(), QStringLiteral("2"));
    EXPECT_EQ(form->AgentSettings.EditSetDirection->Text(), QStringLiteral("3.1399"));

    // One End press on the velocity bar sets speed 7 and counts one velocity reset.
    QTest::keyClick(form->AgentSettings.TrackBarSetVelocity, Qt::Key_End);
    EXPECT_EQ(form->AgentSettings.EditVelX->Text(), QStringLiteral("1"));
    EXPECT_EQ(form->AgentSettings.EditSetVelocity->Text(), QStringLiteral("7"));
    EXPECT_NEAR(static_cast<double>(AgentSpeed(w().Agents[0])), 7.0, 1e-9);
    EXPECT_EQ(w().DirectionResetCount, 2);
    EXPECT_EQ(w().VelocityResetCount, 1);
}

// Clicking into either reset edit runs a demonstration. Directions take 13 steps with 12
// half-second pauses and end at heading -0.4; velocities take 4 steps with 4 pauses and end at
// speed 0.8.
TEST_F(AgentResets, ClickingIntoTheEditsRunsTheDemonstrations) {
    struct Case {
        const char* what;
        TEdit* AgentSettingsGroup::*edit;
        int steps;
        int halfSecondPauses;
        std::function<void(const Agent&)> last;
    };
    const Case cases[] = {
        {"directions", &AgentSettingsGroup::EditSetDirection, 13, 12,
         [](const Agent& a) { EXPECT_NEAR(static_cast<double>(AgentHeading(a)), -0.4, 1e-9); }},
        {"velocities", &AgentSettingsGroup::EditSetVelocity, 4, 4,
         [](const Agent& a) { EXPECT_NEAR(static_cast<double>(AgentSpeed(a)), 0.8, 1e-9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        w().Agents[999].DX = 1;  // a record beyond the population, moving
        const int clock = w().ColorClock;
        Click(form->AgentSettings.*c.edit);
        // Each step advances the colour clock by one, so the clock difference counts the
        // demonstration's steps.
        EXPECT_EQ(w().ColorClock - clock, c.steps);
        EXPECT_EQ(PausesOf(500), c.halfSecondPauses);
        // Record 999 lies beyond the population but was given a velocity, so its final heading or
        // speed shows that the demonstration reaches every record.
        c.last(w().Agents[999]);  // every record, in use or not
        EXPECT_FALSE(form->drawer().IsBlank());
    }
}

// --- Launches

TEST_F(Launches, LaunchVelocityEditClampsThroughTheTrackBar) {
    // 9999 is beyond the bar's top. The bar clamps at 5000 and the edit is rewritten to match the
    // bar.
    TypeOver(form->AgentSettings.EditLaunchVelocity, QStringLiteral("9999"));
    EXPECT_EQ(form->AgentSettings.TrackBarLaunchVelocity->Position(), 5000);
    EXPECT_EQ(form->AgentSettings.EditLaunchVelocity->Text(), QStringLiteral("5000"));
    EXPECT_EQ(w().LaunchVelocityMilli, 5000);
    EXPECT_EQ(w().LaunchVelocity, 5000 * 0.001L);

    // A digit added while the bar is already at its end: the bar stays, the text comes back.
    QTest::keyClick(form->AgentSettings.EditLaunchVelocity, Qt::Key_End);
    QTest::keyClick(form->AgentSettings.EditLaunchVelocity, '0');
    EXPECT_EQ(form->AgentSettings.EditLaunchVelocity->Text(), QStringLiteral("5000"));
    EXPECT_EQ(w().LaunchVelocityMilli, 5000);

    // 0 is below the bar's bottom, so the bar and edit go to 1 and the velocity to 0.001.
    TypeOver(form->AgentSettings.EditLaunchVelocity, QStringLiteral("0"));
    EXPECT_EQ(form->AgentSettings.EditLaunchVelocity->Text(), QStringLiteral("1"));
    EXPECT_EQ(w().LaunchVelocity, 1 * 0.001L);

    TypeOver(form->AgentSettings.EditLaunchVelocity, QStringLiteral("250"));
    EXPECT_EQ(w().LaunchVelocity, 250 * 0.001L);
    // Emptying the edit raises the conversion error once and keeps both the stored 0.25 and the
    // bar at 250.
    QTest::keyClick(form->AgentSettings.EditLaunchVelocity, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->AgentSettings.EditLaunchVelocity, Qt::Key_Delete);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(w().LaunchVelocity, 250 * 0.001L);
    EXPECT_EQ(form->AgentSettings.TrackBarLaunchVelocity->Position(), 250);
}

TEST_F(Launches, ButtonsThrowTheAgentsFromTheirPlaces) {
    struct Case {
        const char* what;
        TButton* AgentSettingsGroup::*button;
        std::function<void(const World&, const Agent& before0)> check;
    };
    // Each launch button throws agent 2 from a different place. From Mars it starts 10 away at
    // speed 6, from Jupiter 20 away, from the radius at the sun's X with DX -1.5, and from the top
    // spread along the width (agent 150 at width/300*150) at Y 0, falling with DY 1.5.
    const Case cases[] = {
        {"Mars", &AgentSettingsGroup::ButtonLaunchAsteroidsFromMars,
         [](const World& w, const Agent& mars) {
             const Agent& a = w.Agents[2];
             EXPECT_NEAR(static_cast<double>(std::hypot(a.X - mars.X, a.Y - mars.Y)), 10, 1e-9);
             EXPECT_NEAR(static_cast<double>(AgentSpeed(a)), 6, 1e-9);
         }},
        {"Jupiter", &AgentSettingsGroup::ButtonLaunchAsteroidsFromJupiter,
         [](const World& w, const Agent&) {
             const Agent& a = w.Agents[2];
             EXPECT_NEAR(static_cast<double>(std::hypot(a.X - w.Agents[1].X, a.Y - w.Agents[1].Y)), 20, 1e-9);
         }},
        {"radius", &AgentSettingsGroup::ButtonLaunchAsteroidsFromRadius,
         [](const World& w, const Agent&) {
             EXPECT_EQ(w.Agents[2].X, w.SunX);
             EXPECT_EQ(w.Agents[2].DX, -1.5L);
         }},
        {"top", &AgentSettingsGroup::ButtonLaunchAsteroidsFromTop,
         [](const World& w, const Agent&) {
             EXPECT_EQ(w.Agents[150].X, static_cast<Real>(w.WorldWidth) / 300 * 150);
             EXPECT_EQ(w.Agents[150].Y, 0);
             EXPECT_EQ(w.Agents[150].DY, 1.5L);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        // Mars is copied before the click, both for the Mars case's distance and for checking that
        // it has not moved.
        const Agent mars = w().Agents[0];
        Click(form->AgentSettings.*c.button);
        c.check(w(), mars);
        EXPECT_EQ(w().Agents[0].X, mars.X) << "the planets stay";
        EXPECT_EQ(w().ColorClock, 400);
    }
}

// --- Seek assignments

TEST_F(SeekAssignments, ButtonsAssignTargets) {
    const int n = w().PopulationSize;
    Click(form->SeekColor.ButtonFollowNext);
    // Next: agent i seeks (i+1) % n, so with 300 agents, agent 299 wraps round to 0.
    for (int i = 0; i < n; ++i) ASSERT_EQ(w().Agents[i].SeekTarget, (i + 1) % n) << i;
    Click(form->SeekColor.ButtonFollow139Hierarchy);
    // 1:3:9: agent i seeks (i-1)/3, so agents 1 to 3 seek 0 and agents 4 to 6 seek 1. Agent 0 is
    // not checked.
    for (int i = 1; i < n; ++i) ASSERT_EQ(w().Agents[i].SeekTarget, (i - 1) / 3) << i;
    Click(form->SeekColor.ButtonFollowThree);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(w().Agents[i].SeekTarget >= 0 && w().Agents[i].SeekTarget < 3) << i;
    Click(form->SeekColor.ButtonFollowRandomAgent);
    std::set<int> targets;
    for (int i = 0; i < n; ++i) targets.insert(w().Agents[i].SeekTarget);
    // Random: more than three distinct targets, all below n. The record at index n keeps its
    // target 0.
    EXPECT_GT(targets.size(), 3u);
    EXPECT_LT(*targets.rbegin(), n);
    EXPECT_EQ(w().Agents[n].SeekTarget, 0) << "beyond the population";
}

// --- The orbital auto run

TEST_F(OrbitTimer, EachTickCarriesOutItsPlanThroughTheControls) {
    // The first tick raises the population to 700, so the ticks in the loop start with a full
    // population.
    form->TimerOrbitsTimer();
    EXPECT_EQ(w().PopulationSize, 700);
    EXPECT_EQ(form->TimeSpace.EditPop->Text(), QStringLiteral("700"));
    for (int tick = 0; tick < 12; ++tick) {
        SCOPED_TRACE(tick);
        // With 700 agents already, nothing before the plan draws a random number.
        auto copy = std::make_unique<World>(w());
        // The plan is made from a copy of the world, leaving the real world untouched until the
        // tick that should carry that plan out.
        const OrbitPlan plan = PlanOrbitsTimer(*copy);
        form->TimerOrbitsTimer();

        EXPECT_EQ(form->Visualization.RadioGroupColor->ItemIndex(), plan.colorItem);
        EXPECT_EQ(w().ColorMode, plan.colorItem);
        int rule = -1, launchSpeed = -1, independence = -1;
        // If the plan holds several actions of one kind, the last one is kept, as it sets the
        // final value.
        for (const OrbitAction& a : plan.actions) {
            if (a.kind == OrbitAction::Kind::Rule) rule = a.value;
            if (a.kind == OrbitAction::Kind::Launch) launchSpeed = a.value;
            if (a.kind == OrbitAction::Kind::Independence) independence = a.value;
        }
        ASSERT_NE(rule, -1);
        EXPECT_EQ(w().Rule, rule);
        EXPECT_EQ(form->AgentSettings.RadioGroupRules->ItemIndex(), rule);
        if (launchSpeed != -1) {
            EXPECT_EQ(form->AgentSettings.TrackBarLaunchVelocity->Position(), launchSpeed);
        }
        // When the plan picks rule 6, the independence bar must show the planned value and the
        // space must be Infinite.
        if (rule == 6) {
            EXPECT_EQ(form->AgentSettings.TrackBarIndependence->Position(), independence);
        }
        EXPECT_EQ(w().SpaceMode, form->TimeSpace.RadioGroupSpace->ItemIndex());
        if (rule == 6) {
            EXPECT_EQ(w().SpaceMode, 2) << "Infinite";
        }
        // After every tick, the 700 agents are left with the Next assignment, where agent i seeks
        // (i+1) % 700.
        for (int i = 0; i < 700; ++i) ASSERT_EQ(w().Agents[i].SeekTarget, (i + 1) % 700) << i;
        EXPECT_EQ(w().PopulationSize, 700);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

// --- With the world running

TEST_F(RunningWorld, ControlsChangedDuringARunActAtTheNextStep) {
    bool checked = false;
    Real x650 = 0;
    int clockAtChange = -1;
    // Fires 20 ms into the run, from the events the run processes between steps. All the controls
    // are changed while the world is running.
    QTimer::singleShot(20, form.get(), [&] {
        ASSERT_FALSE(w().Stopped);
        QTest::keyClick(form->TimeSpace.TrackBarPopulation, Qt::Key_End);
        QTest::keyClick(form->TimeSpace.TrackBarSimSpeed, Qt::Key_Home);
        Pick(form->Visualization.RadioGroupColor, 7);  // before the pen width: it selects width 1
        Pick(form->Visualization.RadioGroupPenWidth, 2);
        Pick(form->TimeSpace.RadioGroupSpace, 0);
        QTest::keyClick(form->AgentSettings.TrackBarRadius, Qt::Key_Home);
        QTest::keyClick(form->AgentSettings.TrackBarVariance, Qt::Key_End);
        Pick(form->AgentSettings.RadioGroupRules, 18);
        x650 = w().Agents[650].X;
        clockAtChange = w().ColorClock;
        // Emptied here so that only the pauses of the following step are recorded.
        pauses.clear();
        // The next dispatch comes after exactly one more step.
        QTimer::singleShot(0, form.get(), [&] {
            EXPECT_EQ(w().ColorClock, clockAtChange + 1);
            EXPECT_NE(w().Agents[650].X, x650) << "the 700 agents move";
            EXPECT_EQ(pauses, std::vector<int>{50}) << "the slowest speed pauses the step";
            // Pen width item 2 gives width 3, after the colour pick above had chosen width 1.
            EXPECT_EQ(form->drawer().Buffer().PenWidth(), 3);
            EXPECT_EQ(w().Rule, 18);
            EXPECT_EQ(w().SpaceMode, 3) << "the orbit preset chose Evolve Ran";
            EXPECT_EQ(w().SightRadius, Bottom("sightRadius"));
            // Variance is at the bar's top end, pressed with End above.
            EXPECT_EQ(w().Variance, 200);
            EXPECT_EQ(w().Gravitation, 1000);
            EXPECT_EQ(w().ColorMode, 7);
            EXPECT_TRUE(w().TrailsOn);
            checked = true;
            // Stopping ends the run, so the Run click below can return.
            Click(form->TimeSpace.ButtonStop);
        });
    });
    // The click returns only after the inner check presses Stop; checked proves that check ran
    // during the run.
    Click(form->TimeSpace.ButtonRun);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(w().Stopped);
    EXPECT_TRUE(dialogs.errors.empty());
}
