// The music group: the musicians' switch, players, keys, notes per second and
// instruments, the memo of struck notes, the sound timer, and the pop-up
// menu's choice of MIDI output.

#include "ui/panel_music.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

#include "music/midi_output.h"
#include "ui/handler.h"
#include "ui/panel_build.h"
#include "ui/preferences.h"

namespace swarm {

using namespace panel;

namespace {

const QString kMusicCaption = QStringLiteral(
    " Assign Agents as Musicians (shift-left-click).  They will be colored white.  ");
constexpr int kSoundIntervalMs = 200;
// Two lines a note at up to six notes a second: an unattended day would hold
// a million lines. The memo keeps the latest ones, scrolled off at the top.
constexpr int kMemoLines = 10000;

QFont MemoFont() {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(11);
    return f;
}

}  // namespace

void MusicGroup::Build(QWidget* agentSettings) {
    GroupBox2 = Named(new TGroupBox(kMusicCaption, kGroupColor, agentSettings), "GroupBox2");
    GroupBox2->setGeometry(314, 282, 608, 132);
    QWidget* g = GroupBox2;
    const auto radio = [g](const char* setting, const QStringList& items, int columns, const QRect& place) {
        TRadioGroup* r = SettingRadioGroup(Setting(setting), items, columns, kSmallRadioColor, g);
        r->setGeometry(place);
        return r;
    };
    // Two rows of radio groups, the no-sound line under them, the memo on the right.
    RadioGroupSound = radio("music", Items({"N", "Y"}), 2, {6, 16, 74, 40});
    RadioGroupVoices = radio("players", Items({"1", "2"}), 2, {82, 16, 74, 40});
    RadioGroupKeyboard = radio("keys", Items({"7", "47"}), 2, {158, 16, 80, 40});
    const QStringList instruments = Items({"Mbox", "Glock", "Rhodes", "Breath"});
    RadioGroupInstrument1 = radio("instrument1", instruments, 4, {242, 16, 236, 40});
    RadioGroupBeatsPerSecond = radio("notesPerSecond", Items({"1", "2", "3", "4", "5", "6"}), 6, {6, 60, 232, 40});
    RadioGroupInstrument2 = radio("instrument2", instruments, 4, {242, 60, 236, 40});

    LabelMidiStatus = Named(new TLabel(QString(), g), "LabelMidiStatus");
    LabelMidiStatus->setGeometry(8, 106, 470, 18);

    MemoProbe = Named(new QPlainTextEdit(QString::fromLatin1(MemoHeader), g), "MemoProbe");
    MemoProbe->setFont(MemoFont());
    MemoProbe->setMaximumBlockCount(kMemoLines);
    MemoProbe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One memo line a screen line, scrolled sideways where it is wider than the memo.
    MemoProbe->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoProbe->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MemoProbe->setGeometry(482, 16, 120, 108);

    TimerSound = Named(new QTimer(host_.Window()), "TimerSound");
    TimerSound->setInterval(kSoundIntervalMs);
}

void MusicGroup::BuildMidiOutputMenu(QMenu* popup) {
    MidiOutput1 = Named(popup->addMenu(QStringLiteral("MIDI Output")), "MidiOutput1");
    MidiOutput1->menuAction()->setObjectName(QStringLiteral("MidiOutput1"));
    // The ports are asked for only when the sub-menu opens, never while the window opens.
    QAction* builtIn = MidiOutput1->addAction(QString::fromUtf8(BuiltInSynthesizerName));
    builtIn->setCheckable(true);
    builtIn->setChecked(true);
    QObject::connect(MidiOutput1, &QMenu::aboutToShow, host_.Window(),
                     [this] { RunHandler([this] { FillMidiOutputMenu(); }); });
}

void MusicGroup::Connect() {
    RadioGroupSound->OnClick = GroupHandler(this, &MusicGroup::RadioGroupSoundClick);
    RadioGroupVoices->OnClick = GroupHandler(this, &MusicGroup::RadioGroupVoicesClick);
    RadioGroupKeyboard->OnClick = GroupHandler(this, &MusicGroup::RadioGroupKeyboardClick);
    RadioGroupBeatsPerSecond->OnClick = GroupHandler(this, &MusicGroup::RadioGroupBeatsPerSecondClick);
    RadioGroupInstrument1->OnClick = GroupHandler(this, &MusicGroup::RadioGroupInstrument1Click);
    RadioGroupInstrument2->OnClick = GroupHandler(this, &MusicGroup::RadioGroupInstrument2Click);
    QObject::connect(TimerSound, &QTimer::timeout, host_.Window(),
                     [this] { RunHandler([this] { TimerSoundTimer(); }); });
}

void MusicGroup::ChooseRememberedMidiOutput() {
    const QString name = preferences::MidiOutput();
    if (name.isEmpty() || name == QLatin1String(BuiltInSynthesizerName)) return;
    // Only a port chosen before makes the window ask for the ports while it opens.
    for (const MidiDevice& d : CurrentMidiDevices().List()) {
        if (d.Id != BuiltInSynthesizerId && QString::fromStdString(d.Name) == name) {
            music_.MidiDeviceId = d.Id;
            music_.MidiDeviceName = d.Name;
            return;
        }
    }
    midiNotice_ = QStringLiteral(
                      "The MIDI output \"%1\" chosen last time is not present; the built-in "
                      "synthesiser plays instead.")
                      .arg(name);
}

void MusicGroup::OpenMusic() {
    MidiOutOpen(music_, CurrentMidiDevices(), [this] {
        // Called on the synthesiser's own thread: the label is written on this one.
        QMetaObject::invokeMethod(
            host_.Window(), [this] { ShowMidiStatus(); }, Qt::QueuedConnection);
    });
    FollowMusicSwitch();
    ShowMidiStatus();
}

void MusicGroup::FollowMusicSwitch() {
    if (music_.MidiOut) music_.MidiOut->SetActive(host_.world().MusicOn);
}

void MusicGroup::CloseMusic() {
    TimerSound->stop();
    MidiOutClose(music_);
}

void MusicGroup::ShowMidiStatus() {
    QString text;
    if (music_.MidiOut) {
        const MidiStatus s = music_.MidiOut->Status();
        if (s.State == MidiState::NoSound) text = QString::fromStdString(s.Reason);
    }
    LabelMidiStatus->setText(text.isEmpty() ? midiNotice_ : text);
}

void MusicGroup::FillMidiOutputMenu() {
    MidiOutput1->clear();
    auto* group = new QActionGroup(MidiOutput1);
    group->setExclusive(true);
    for (const MidiDevice& d : CurrentMidiDevices().List()) {
        const QString name = QString::fromStdString(d.Name);
        QAction* a = MidiOutput1->addAction(name);
        a->setCheckable(true);
        a->setActionGroup(group);
        a->setChecked(d.Id == music_.MidiDeviceId && (d.Id == BuiltInSynthesizerId || d.Name == music_.MidiDeviceName));
        const int id = d.Id;
        QObject::connect(a, &QAction::triggered, host_.Window(),
                         [this, id, name] { RunHandler([&] { SelectMidiOutput(id, name); }); });
    }
}

void MusicGroup::SelectMidiOutput(int id, const QString& name) {
    if (host_.Closing()) return;
    MidiOutClose(music_);
    music_.MidiDeviceId = id;
    music_.MidiDeviceName = name.toStdString();
    midiNotice_.clear();
    preferences::SetMidiOutput(name);
    OpenMusic();
}

void MusicGroup::RadioGroupSoundClick() {
    World& w = host_.world();
    if (RadioGroupSound->ItemIndex() == 0) {
        w.MusicOn = false;
        TimerSound->stop();
    } else {
        TimerSound->start();
        w.MusicOn = true;
    }
    // The audio stream is open only while music is on.
    FollowMusicSwitch();
}

void MusicGroup::RadioGroupInstrument1Click() {
    const int i = RadioGroupInstrument1->ItemIndex();
    if (i >= 0) host_.world().Instrument1 = InstrumentPrograms[i];
}

void MusicGroup::RadioGroupInstrument2Click() {
    const int i = RadioGroupInstrument2->ItemIndex();
    if (i >= 0) host_.world().Instrument2 = InstrumentPrograms[i];
}

void MusicGroup::RadioGroupVoicesClick() {
    host_.world().TwoPlayers = RadioGroupVoices->ItemIndex() == 1;
}

void MusicGroup::RadioGroupKeyboardClick() {
    host_.world().KeysMode = RadioGroupKeyboard->ItemIndex();
}

void MusicGroup::RadioGroupBeatsPerSecondClick() {
    const int i = RadioGroupBeatsPerSecond->ItemIndex();
    if (i >= 0) TimerSound->setInterval(1000 / (i + 1));
}

void MusicGroup::TimerSoundTimer() {
    TimerSoundTick(host_.world(), music_,
                   [this](const std::string& line) { MemoProbe->appendPlainText(QString::fromStdString(line)); });
}

}  // namespace swarm
