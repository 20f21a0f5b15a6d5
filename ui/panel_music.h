#pragma once

// The music group (" Assign Agents as Musicians … "): the musicians' switch,
// players, keys, notes per second and instruments, the memo of struck notes
// and the sound timer; and the MIDI output they play on, chosen in the pop-up
// menu's "MIDI Output".

#include <QString>

#include "music/musicians.h"
#include "ui/controls.h"
#include "ui/panel_host.h"

class QMenu;
class QPlainTextEdit;
class QTimer;

namespace swarm {

class MusicGroup {
public:
    explicit MusicGroup(PanelHost& host) : host_(host) {}

    /// The group box and its controls at their designed values, inside `agentSettings`.
    void Build(QWidget* agentSettings);
    /// "MIDI Output" in the window's pop-up menu, filled as it opens.
    void BuildMidiOutputMenu(QMenu* popup);
    void Connect();

    /// The MIDI output chosen last time, when its port is present now.
    void ChooseRememberedMidiOutput();
    /// Opens the chosen MIDI output and shows why it is silent, if it is.
    void OpenMusic();
    void CloseMusic();
    /// Lists the built-in synthesiser and the MIDI ports present now in "MIDI Output".
    void FillMidiOutputMenu();
    /// Closes the current MIDI output and opens the given device instead.
    void SelectMidiOutput(int id, const QString& name);
    swarm::Music& music() { return music_; }

    // What the auto run and the set-ups may ask: each moves its control as a
    // user would, so the control's own handler runs.
    void ToggleSound() { RadioGroupSound->SetItemIndex(RadioGroupSound->ItemIndex() == 1 ? 0 : 1); }
    void SelectNotesPerSecond(int item) { RadioGroupBeatsPerSecond->SetItemIndex(item); }
    int NotesPerSecondItem() const { return RadioGroupBeatsPerSecond->ItemIndex(); }

    TGroupBox* GroupBox2 = nullptr;
    TRadioGroup* RadioGroupSound = nullptr;
    TRadioGroup* RadioGroupVoices = nullptr;
    TRadioGroup* RadioGroupKeyboard = nullptr;
    TRadioGroup* RadioGroupBeatsPerSecond = nullptr;
    TRadioGroup* RadioGroupInstrument1 = nullptr;
    TRadioGroup* RadioGroupInstrument2 = nullptr;
    QPlainTextEdit* MemoProbe = nullptr;
    TLabel* LabelMidiStatus = nullptr;  // why there is no sound, when there is none
    QTimer* TimerSound = nullptr;
    QMenu* MidiOutput1 = nullptr;  // "MIDI Output", filled as it opens

    void RadioGroupSoundClick();
    void RadioGroupInstrument1Click();
    void RadioGroupInstrument2Click();
    void RadioGroupVoicesClick();
    void RadioGroupKeyboardClick();
    void RadioGroupBeatsPerSecondClick();
    void TimerSoundTimer();

private:
    void ShowMidiStatus();
    /// The output's stream opened while music is on, closed while it is off.
    void FollowMusicSwitch();

    PanelHost& host_;
    swarm::Music music_;
    QString midiNotice_;  ///< why the MIDI output chosen last time is not the one playing
};

}  // namespace swarm
