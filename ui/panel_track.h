#pragma once

// The " Track & Probe Agent " group: single out one agent by its index (only
// it stays drawn) and show a snapshot of the agent probed with a
// shift-wheel-click.

#include "ui/controls.h"
#include "ui/panel_host.h"

namespace swarm {

class TrackProbeGroup {
public:
    explicit TrackProbeGroup(PanelHost& host) : host_(host) {}

    /// The group box and its controls at their designed values, inside `panel`.
    void Build(QWidget* panel);
    void Connect();

    /// Tracks the world's picked agent and shows its snapshot.
    void ProbePickedAgent();
    /// Writes the probe edits from the agent PickedAgent.
    void ProbeFill();

    TGroupBox* GroupBox7 = nullptr;
    TRadioGroup* RadioGroupTrack = nullptr;
    TTrackBar* TrackBarTrackAgent = nullptr;
    TPanel* PanelNudgeLeft = nullptr;
    TEdit* EditAgentToTrack = nullptr;
    TPanel* PanelNudgeRight = nullptr;
    TEdit* EditWho = nullptr;
    TEdit* EditX = nullptr;
    TEdit* EditY = nullptr;
    TEdit* EditDX = nullptr;
    TEdit* EditDY = nullptr;
    TEdit* EditDir = nullptr;
    TEdit* EditVel = nullptr;
    TEdit* EditAlive = nullptr;
    TEdit* EditNN = nullptr;
    TEdit* EditNNR = nullptr;
    TEdit* EditAge = nullptr;
    TEdit* EditSex = nullptr;
    TEdit* EditHunger = nullptr;
    TEdit* EditWealth = nullptr;

    void TrackBarTrackAgentChange();
    void EditAgentToTrackChange();
    void PanelNudgeLeftClick();
    void PanelNudgeRightClick();
    void RadioGroupTrackClick();

private:
    PanelHost& host_;
};

}  // namespace swarm
