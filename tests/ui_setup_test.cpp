// Set-ups on the real main window: saved and opened through the pop-up menu,
// copied and pasted, dropped on the display; the panel set through the table
// of settings; refusals that change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "core/drawer.h"
#include "core/step.h"
#include "form_fixture.h"
#include "music/musicians.h"
#include "persist/setup.h"
#include "persist/world_file.h"
#include "render/screen_drawer.h"
#include "setting_rows.h"
#include "setup_compare.h"
#include "ui/Unit1.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

std::string Contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll().toStdString();
}

// Everything the panel shows: every bar's position, every group's item, every
// edit's text, the colour swatch; and the window's title.
std::map<QString, QString> PanelOf(TForm1& f) {
    std::map<QString, QString> out;
    for (auto* bar : f.findChildren<TTrackBar*>()) {
        out[bar->objectName()] = QStringLiteral("%1 of %2..%3").arg(bar->Position()).arg(bar->Min()).arg(bar->Max());
    }
    for (auto* radio : f.findChildren<TRadioGroup*>()) out[radio->objectName()] = QString::number(radio->ItemIndex());
    for (auto* edit : f.findChildren<TEdit*>()) out[edit->objectName()] = edit->Text();
    out[QStringLiteral("ShapeColor")] = QString::number(f.SeekColor.ShapeColor->BrushColor());
    out[QStringLiteral("title")] = f.windowTitle();
    return out;
}

// What opening shows: every agent drawn once, as the window draws it, which
// sets the figures a world never drawn before lacks.
void DrawOnce(World& w) {
    BufferedDrawer d;
    d.Resize(w.WorldWidth, w.WorldHeight);
    RenderAll(w, d);
}

struct SetupWindow : FormControlsTest {
    QTemporaryDir dir;

    QString Path(const QString& name) { return dir.filePath(name); }

    QString Write(const QString& name, const std::string& text) {
        const QString path = Path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    void SaveSetup(const QString& path) {
        dialogs.saveAnswer = path;
        form->SaveSetup1->trigger();
    }

    void OpenSetup(const QString& path) {
        dialogs.openAnswer = path;
        form->OpenSetup1->trigger();
    }

    // The busy world of a rule, put in place through the window's own opening.
    void PlaceBusyWorld(int rule) {
        auto s = NewSetup();
        MakeBusyWorld(s->world, rule);
        s->Name = "Busy";
        form->ApplySetup(*s);
    }

    void StepForm(int n) { Steps(w(), form->drawer(), n); }
};

class SetupExactness : public SetupWindow, public ::testing::WithParamInterface<int> {};

// Saved after 500 steps and opened in a fresh window, the world takes the same
// 500 further steps as the one that went on, bit for bit; saving what was
// opened gives the same bytes.
TEST_P(SetupExactness, OpenedWorldGoesOnAsTheSavedOne) {
    PlaceBusyWorld(GetParam());
    StepForm(500);
    const QString path = Path(QStringLiteral("busy.swarm"));
    SaveSetup(path);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    StepForm(500);
    const auto uninterrupted = std::make_unique<World>(w());

    OpenForm();
    OpenSetup(path);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    const QString again = Path(QStringLiteral("again.swarm"));
    SaveSetup(again);
    EXPECT_EQ(Contents(again), Contents(path));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Busy — Swarmlab"));

    StepForm(500);
    EXPECT_EQ(WorldDifference(w(), *uninterrupted), "");
}

INSTANTIATE_TEST_SUITE_P(Rules, SetupExactness, ::testing::Values(2, 10, 18, 21));

TEST_F(SetupWindow, PanelShowsEverySettingOfTheOpenedSetup) {
    auto s = NewSetup();
    MakeBusyWorld(s->world, 2);
    // A value away from the default for every setting.
    for (const SetupSetting& setting : SetupSettings()) {
        int other = setting.Default;
        for (int v : setting.Values) other = other == setting.Default ? v : other;
        const int value = !setting.Values.empty()               ? other
                          : setting.Kind == SettingKind::Color  ? 0x123456
                          : setting.Kind == SettingKind::Switch ? 1 - setting.Default
                                                                : (setting.Min + setting.Max) / 2 + 1;
        setting.Set(*s, value);
    }
    s->world.PopulationSize = 200;  // the agents the busy world holds
    s->Panel.AutoRun = 0;
    form->ApplySetup(*s);
    DrawOnce(s->world);
    for (const SetupSetting& setting : SetupSettings()) {
        if (setting.Control == nullptr) continue;
        QWidget* control = form->findChild<QWidget*>(QLatin1String(setting.Control));
        ASSERT_NE(control, nullptr) << setting.Name;
        const int shown = ControlValueOf(setting, setting.Get(*s));
        if (auto* bar = qobject_cast<TTrackBar*>(control)) {
            EXPECT_EQ(bar->Position(), std::clamp(shown, bar->Min(), bar->Max())) << setting.Name;
        } else if (auto* radio = qobject_cast<TRadioGroup*>(control)) {
            EXPECT_EQ(radio->ItemIndex(), shown) << setting.Name;
        } else if (auto* shape = qobject_cast<TShape*>(control)) {
            EXPECT_EQ(shape->BrushColor(), static_cast<TColor>(shown)) << setting.Name;
        }
    }
    EXPECT_EQ(WorldDifference(w(), s->world), "");
    EXPECT_EQ(form->AgentSettings.EditRadius->Text(), QString::number(s->world.SightRadius));
    EXPECT_EQ(form->TimeSpace.TimerClearScreen->isActive(), s->Panel.ClearIntervalSeconds > 0);
    EXPECT_EQ(form->Musicians.TimerSound->isActive(), s->world.MusicOn);
}

// A file written before a setting existed opens with that setting's default,
// on the panel as in the world: each setting taken out of a shipped example's
// recipe in turn, opened from a file.
TEST_F(SetupWindow, ExampleMissingASettingShowsItsDefault) {
    const QStringList files = QDir(QStringLiteral(":/examples")).entryList({QStringLiteral("*.swarm")});
    ASSERT_GE(files.size(), 12);
    int k = 0;
    for (const SetupSetting& setting : SetupSettings()) {
        const QString file = files.at(k++ % files.size());
        const std::string text = Contents(QStringLiteral(":/examples/") + file);
        const std::string key = "\n  \"" + std::string(setting.Name) + "\": ";
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << setting.Name;
        const std::string without = text.substr(0, at) + text.substr(text.find('\n', at + 1));

        dialogs.errors.clear();
        OpenSetup(Write(QStringLiteral("older.swarm"), without));
        ASSERT_TRUE(dialogs.errors.empty()) << setting.Name << ": " << dialogs.errors.front().toStdString();
        // A recipe holds no agents: a missing population is the default's too.
        const int expected = setting.Default;
        EXPECT_EQ(setting.Get(*form->CurrentSetup()), expected) << file.toStdString() << " without " << setting.Name;
        if (setting.Control == nullptr) continue;
        QWidget* control = form->findChild<QWidget*>(QLatin1String(setting.Control));
        ASSERT_NE(control, nullptr) << setting.Name;
        const int shown = ControlValueOf(setting, expected);
        if (auto* bar = qobject_cast<TTrackBar*>(control)) {
            EXPECT_EQ(bar->Position(), std::clamp(shown, bar->Min(), bar->Max())) << setting.Name;
        } else if (auto* radio = qobject_cast<TRadioGroup*>(control)) {
            EXPECT_EQ(radio->ItemIndex(), shown) << setting.Name;
        } else if (auto* shape = qobject_cast<TShape*>(control)) {
            EXPECT_EQ(shape->BrushColor(), static_cast<TColor>(shown)) << setting.Name;
        }
    }
}

// Every control of the panel that holds a setting is in the table, and every
// control the table names is on the panel: a setting added to one cannot be
// forgotten by the other.
TEST_F(SetupWindow, TableCoversEveryControlOfThePanel) {
    std::map<QString, const SetupSetting*> named;
    for (const SetupSetting& s : SetupSettings()) {
        if (s.Control != nullptr) named[QLatin1String(s.Control)] = &s;
        if (s.Mirror != nullptr) named[QLatin1String(s.Mirror)] = &s;
    }
    for (auto* bar : form->GroupBoxControls->findChildren<TTrackBar*>()) {
        EXPECT_TRUE(named.count(bar->objectName())) << bar->objectName().toStdString() << " is not in the table";
    }
    for (auto* radio : form->GroupBoxControls->findChildren<TRadioGroup*>()) {
        EXPECT_TRUE(named.count(radio->objectName())) << radio->objectName().toStdString() << " is not in the table";
    }
    // Edits the user types into are settings; the focus sink is not.
    for (auto* edit : form->GroupBoxControls->findChildren<TEdit*>()) {
        if (edit == form->TimeSpace.EditFocus || edit->isReadOnly()) continue;
        EXPECT_TRUE(named.count(edit->objectName())) << edit->objectName().toStdString() << " is not in the table";
    }
    for (const auto& [name, setting] : named) {
        QWidget* control = form->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString() << " of " << setting->Name << " is not on the panel";
        const bool fits = qobject_cast<TTrackBar*>(control) || qobject_cast<TRadioGroup*>(control) ||
                          qobject_cast<TShape*>(control) || qobject_cast<TEdit*>(control);
        EXPECT_TRUE(fits) << name.toStdString();
        if (auto* radio = qobject_cast<TRadioGroup*>(control)) {
            // Every value the setting allows is an item of its group.
            const int last = setting->Values.empty() ? ControlValueOf(*setting, setting->Max)
                                                     : ControlValueOf(*setting, setting->Values.back());
            EXPECT_LT(last, radio->Count()) << setting->Name;
        }
    }
    const SetupSetting* instrument = FindSetupSetting("instrument1");
    ASSERT_NE(instrument, nullptr);
    ASSERT_EQ(instrument->Values.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(instrument->Values[i], InstrumentPrograms[i]);
}

TEST_F(SetupWindow, PanelChangesReachTheSetupAndComeBackInAFreshWindow) {
    Pick(form->AgentSettings.RadioGroupRules, 9);
    Pick(form->Visualization.RadioGroupColor, 7);
    Pick(form->TimeSpace.RadioGroupClearScreenTimer, 2);
    Pick(form->Musicians.RadioGroupBeatsPerSecond, 2);
    form->AgentSettings.TrackBarRadius->SetPosition(123);
    form->AgentSettings.TrackBarSetDirection->SetPosition(-5000);
    TypeOver(form->AgentSettings.EditLaunchVelocity, QStringLiteral("2500"));
    dialogs.colorAnswer = 0x3366CC;
    Click(form->SeekColor.ButtonSelectColor);
    StepForm(20);
    const auto panel = PanelOf(*form);
    form->CopySetup1->trigger();
    const auto before = std::make_unique<World>(w());

    OpenForm();
    form->PasteSetup1->trigger();
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(WorldDifference(w(), *before), "");
    auto pasted = PanelOf(*form);
    // A fresh window shows the instrument and depth the world holds, where the
    // window before still showed its designed items.
    for (const char* own : {"RadioGroupInstrument1", "TrackBarDepth", "EditDepth", "title"}) {
        pasted.erase(QLatin1String(own));
    }
    for (const auto& [name, value] : pasted) {
        EXPECT_EQ(value, panel.at(name)) << name.toStdString();
    }
    EXPECT_TRUE(form->TimeSpace.TimerClearScreen->isActive());
    EXPECT_EQ(form->TimeSpace.TimerClearScreen->interval(), 10000);
    EXPECT_EQ(form->Musicians.TimerSound->interval(), 1000 / 3);
}

TEST_F(SetupWindow, PasteWithoutASetupSaysSoAndChangesNothing) {
    StepForm(3);
    const auto before = std::make_unique<World>(w());
    const auto panel = PanelOf(*form);
    for (const QString& text : {QString(), QStringLiteral("300\n2\n0\n0\n"), QStringLiteral("hello")}) {
        dialogs.errors.clear();
        QApplication::clipboard()->setText(text);
        form->PasteSetup1->trigger();
        ASSERT_EQ(dialogs.errors.size(), 1u);
        EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("The clipboard holds no set-up.")))
            << dialogs.errors[0].toStdString();
    }
    dialogs.errors.clear();
    QApplication::clipboard()->setText(QStringLiteral("{\"format\": \"swarmlab-setup\", \"version\": 1}"));
    form->PasteSetup1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], QStringLiteral("Cannot paste the set-up: world: missing"));
    EXPECT_EQ(WorldDifference(w(), *before), "");
    EXPECT_EQ(PanelOf(*form), panel);
}

// The clipboard obeys the limits of a file: its size, the values it holds, the
// name and description; each refusal says which, and nothing changes.
TEST_F(SetupWindow, PasteObeysTheLimitsOfASetupFile) {
    PlaceBusyWorld(2);
    const auto before = std::make_unique<World>(w());
    const auto panel = PanelOf(*form);
    QJsonObject named = QJsonDocument::fromJson(QByteArray::fromStdString(FormatSetup(*form->CurrentSetup()))).object();
    named.insert("name", QString(LongestSetupName + 1, u'n'));
    QJsonObject described = named;
    described.insert("name", "Fine");
    described.insert("description", "two\nlines");
    QString lists = QStringLiteral("{\"format\": \"swarmlab-setup\", \"version\": 1, \"x\": [");
    for (long long k = 0; k <= LargestSetupValueCount; ++k) lists += QStringLiteral("[1],");
    lists += QStringLiteral("[1]]}");
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("{") + QString(LargestWorldFile, u' ') + QStringLiteral("}"),
         QStringLiteral("Cannot paste the set-up: the clipboard holds %1 characters, more than any set-up")
             .arg(LargestWorldFile + 2)},
        {lists, QStringLiteral("Cannot paste the set-up: the text holds more than")},
        {QString::fromUtf8(QJsonDocument(named).toJson()),
         QStringLiteral("Cannot paste the set-up: name: %1 characters, more than %2")
             .arg(LongestSetupName + 1)
             .arg(LongestSetupName)},
        {QString::fromUtf8(QJsonDocument(described).toJson()),
         QStringLiteral("Cannot paste the set-up: description: holds a control character")},
    };
    for (const auto& [text, message] : cases) {
        dialogs.errors.clear();
        QApplication::clipboard()->setText(text);
        form->PasteSetup1->trigger();
        ASSERT_EQ(dialogs.errors.size(), 1u) << message.toStdString();
        EXPECT_TRUE(dialogs.errors[0].startsWith(message)) << dialogs.errors[0].toStdString();
    }
    EXPECT_EQ(WorldDifference(w(), *before), "");
    EXPECT_EQ(PanelOf(*form), panel);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Busy — Swarmlab"));
}

// A file's name too long for a set-up's name is cut to fit, so that the saved file opens again.
TEST_F(SetupWindow, SavingUnderALongFileNameNamesTheSetupWithinTheLimit) {
    PlaceBusyWorld(2);
    auto s = form->CurrentSetup();
    s->Name.clear();
    form->ApplySetup(*s);
    const QString path = Path(QString(200, u'a') + QStringLiteral(".swarm"));
    SaveSetup(path);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(form->windowTitle(), QString(LongestSetupName, u'a') + QStringLiteral(" — Swarmlab"));
    OpenSetup(path);
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
}

// Each broken set-up is refused with the field and the fault, and the world,
// the panel and the display stay as they were.
TEST_F(SetupWindow, RefusedSetupChangesNothing) {
    auto good = NewSetup();
    MakeBusyWorld(good->world, 21);
    const std::string text = FormatSetup(*good);
    const auto edited = [&text](const std::function<void(QJsonObject&)>& change) {
        QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        change(root);
        return QJsonDocument(root).toJson().toStdString();
    };
    std::string badUtf8 = text;
    badUtf8.insert(badUtf8.find("\"rule\""), "\xFF");
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {"wrong type", edited([](QJsonObject& r) { r.insert("colorRange", "wide"); }),
         "colorRange: \"wide\" is not a whole number"},
        {"out of range", edited([](QJsonObject& r) { r.insert("sightRadius", 5000); }),
         OutsideRange("sightRadius", 5000)},
        {"missing", edited([](QJsonObject& r) { r.remove("agents"); }), "agents: missing"},
        {"given twice", std::string(text).insert(text.find("\"rule\""), "\"rule\": 3, "), "rule: given twice"},
        {"wrong format", edited([](QJsonObject& r) { r.insert("format", "other"); }), "format: \"other\" is not"},
        {"newer version", edited([](QJsonObject& r) { r.insert("version", 7); }), "made by a newer Swarmlab"},
        {"truncated", text.substr(0, text.size() - 40), "line "},
        {"bad UTF-8", badUtf8, "the text is not valid UTF-8"},
    };
    PlaceBusyWorld(2);
    StepForm(10);
    const auto before = std::make_unique<World>(w());
    const auto panel = PanelOf(*form);
    const QImage picture = form->drawer().Picture();
    for (const Case& c : cases) {
        dialogs.errors.clear();
        const QString path = Write(QStringLiteral("broken.swarm"), c.text);
        OpenSetup(path);
        ASSERT_EQ(dialogs.errors.size(), 1u) << c.what;
        EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Cannot open ") + path + QStringLiteral(": ")))
            << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errors[0].contains(QString::fromStdString(c.message)))
            << c.what << ": " << dialogs.errors[0].toStdString();
        EXPECT_EQ(WorldDifference(w(), *before), "") << c.what;
        EXPECT_EQ(PanelOf(*form), panel) << c.what;
        EXPECT_TRUE(form->drawer().Picture() == picture) << c.what << ": the display changed";
    }
}

TEST_F(SetupWindow, OpenDialogsAskForSetupsAndACancelChangesNothing) {
    const auto before = std::make_unique<World>(w());
    dialogs.openAnswer.reset();
    form->OpenSetup1->trigger();
    dialogs.saveAnswer.reset();
    form->SaveSetup1->trigger();
    ASSERT_FALSE(dialogs.openAsked.empty());
    EXPECT_EQ(dialogs.openAsked.back().Title, QStringLiteral("Open Set-up"));
    EXPECT_EQ(dialogs.openAsked.back().DefaultExt, QStringLiteral(".swarm"));
    ASSERT_FALSE(dialogs.saveAsked.empty());
    EXPECT_EQ(dialogs.saveAsked.back().Title, QStringLiteral("Save Set-up"));
    EXPECT_TRUE(dialogs.saveAsked.back().OverwritePrompt);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Swarmlab"));
}

TEST_F(SetupWindow, SavingNamesAnUnnamedSetupAfterItsFile) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Swarmlab"));
    const QString path = Path(QStringLiteral("My Flock.swarm"));
    SaveSetup(path);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("My Flock — Swarmlab"));
    auto read = NewSetup();
    SetupError error;
    ASSERT_TRUE(ReadSetup(Contents(path), *read, error)) << error.Message;
    EXPECT_EQ(read->Name, "My Flock");
}

// The command line and a dropped file open a population file exactly as the
// " Agents " group's Open does.
TEST_F(SetupWindow, PopulationFileOpensByContentAsTheAgentsOpenDoes) {
    std::string text = "300\n8\n4000\n9\n";
    for (int i = 0; i < 300; ++i) text += std::to_string(i) + " " + std::to_string(10 + i) + " 20.5 0.25 -1\n";
    const QString path = Write(QStringLiteral("agents.swarm"), text);
    const auto prepare = [this] {
        Randomize(w(), 42);
        Click(form->TimeSpace.ButtonReset);
    };
    prepare();
    dialogs.openAnswer = path;
    Click(form->Files.ButtonOpenPopulation);
    const auto viaButton = std::make_unique<World>(w());

    OpenForm();
    prepare();
    form->OpenWorldFile(path);
    EXPECT_EQ(WorldDifference(w(), *viaButton), "");
    EXPECT_EQ(w().Rule, 8);
}

TEST_F(SetupWindow, DroppedFileOpens) {
    auto s = NewSetup();
    MakeBusyWorld(s->world, 18);
    s->Name = "Dropped";
    const QString path = Write(QStringLiteral("dropped.swarm"), FormatSetup(*s));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(50, 50);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->PaintBox1, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->PaintBox1, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QTRY_COMPARE(form->windowTitle(), QStringLiteral("Dropped — Swarmlab"));
    DrawOnce(s->world);
    EXPECT_EQ(WorldDifference(w(), s->world), "");
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace

namespace {

bool AllFinite(const World& w) {
    for (int i = 0; i < ActiveCount(w); ++i) {
        const Agent& a = w.Agents[static_cast<std::size_t>(i)];
        for (const Real v : {a.X, a.Y, a.Z, a.DX, a.DY, a.DZ, a.PrevX, a.PrevY, a.Spacing, a.PrevSpacing}) {
            if (!std::isfinite(v)) return false;
        }
        if (!std::isfinite(a.Headway) || !std::isfinite(a.PrevHeadway)) return false;
    }
    return true;
}

long long LitPixels(const QImage& picture) {
    long long lit = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) lit += (row[x] & 0xFFFFFF) != 0;
    }
    return lit;
}

// Every example opens from its menu item without an error, made at the
// display's size; it starts running once the menu's event has returned; saved,
// it is an ordinary set-up that opens to the same world; after 1,000 steps no
// agent has gone infinite and the picture is not blank.
TEST_F(SetupWindow, EveryExampleOpensAtTheDisplaysSizeRunsAndSaves) {
    form->FillExamplesMenu();
    const qsizetype examples = form->Examples1->actions().size();
    ASSERT_GE(examples, 12);
    const QSize display = form->DisplaySize();
    for (qsizetype k = 0; k < examples; ++k) {
        form->FillExamplesMenu();
        QAction* item = form->Examples1->actions().at(k);
        const std::string name = item->text().toStdString();
        EXPECT_FALSE(item->text().isEmpty());
        EXPECT_FALSE(item->statusTip().isEmpty()) << name;

        dialogs.errors.clear();
        item->trigger();
        ASSERT_TRUE(dialogs.errors.empty()) << name << ": " << dialogs.errors.front().toStdString();
        EXPECT_EQ(form->windowTitle(), item->text() + QStringLiteral(" — Swarmlab"));
        EXPECT_EQ(QSize(w().WorldWidth, w().WorldHeight), display) << name;
        EXPECT_TRUE(w().Stopped) << name << ": the run waits for the menu to close";
        EXPECT_FALSE(form->GroupBoxControls->isVisible()) << name << ": the panel hides the example";
        const int opened = w().IterationCount;
        // Once the menu's event has returned, the example runs until stopped.
        bool ran = false;
        QTimer::singleShot(300, form.get(), [&] {
            ran = !w().Stopped && w().IterationCount > opened;
            form->TimeSpace.ButtonStopClick();
        });
        QTest::qWait(600);
        EXPECT_TRUE(ran) << name << ": did not start running";
        EXPECT_TRUE(w().Stopped) << name;

        // Saved under the name offered, it keeps its name and opens to the same world in a fresh window.
        const QString saved = Path(SetupFileName(name));
        SaveSetup(saved);
        EXPECT_EQ(dialogs.saveAsked.back().InitialName, SetupFileName(name));
        const auto before = form->CurrentSetup();
        OpenForm();
        OpenSetup(saved);
        // Opening draws every agent afresh: one moved by another after it was drawn gets its figure anew.
        const QString difference = QString::fromStdString(WorldDifference(w(), before->world))
                                       .remove(QRegularExpression(
                                           QStringLiteral("agent \\d+: ((Triangle|CyanTriangle|Square) )+; ")));
        EXPECT_EQ(difference.toStdString(), "") << name;
        EXPECT_EQ(form->SetupName(), name);

        // The example's own pace is for watching: here the steps need not wait.
        w().StepDelayMs = 0;
        StepForm(1000);
        EXPECT_TRUE(AllFinite(w())) << name;
        EXPECT_GT(LitPixels(form->drawer().Picture()), 500) << name << ": the picture is blank";
    }
}

// An example's recipe opened from a file is made at the display's size too,
// but does not start by itself.
TEST_F(SetupWindow, ARecipeOpenedFromAFileIsMadeAtTheDisplaysSizeAndWaits) {
    OpenSetup(QStringLiteral(SWARM_EXAMPLES "/09-one-sun.swarm"));
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    EXPECT_EQ(QSize(w().WorldWidth, w().WorldHeight), form->DisplaySize());
    EXPECT_EQ(form->SetupName(), "One Sun");
    QTest::qWait(100);
    EXPECT_TRUE(w().Stopped);
    EXPECT_TRUE(form->GroupBoxControls->isVisible());
}

}  // namespace
