// The track and probe group: single out one agent by its index (only it stays
// drawn) and show a snapshot of the agent probed with a shift-wheel-click.

#include "ui/panel_track.h"

#include <array>

#include "core/world.h"
#include "ui/conversions.h"
#include "ui/panel_build.h"
#include "ui/probe_format.h"

namespace swarm {

using namespace panel;

namespace {

constexpr TColor kNudgeColor = 0x4A4537;
constexpr TColor kProbeMotionColor = 0xD6D7D8;  // light grey: tag, velocity, heading, speed
constexpr TColor kProbeColor = 0xC0C0C0;        // silver

}  // namespace

void TrackProbeGroup::Build(QWidget* panel) {
    GroupBox7 = Named(new TGroupBox(QStringLiteral(" Track && Probe Agent (shift-wheel-click)"), kGroupColor, panel),
                      "GroupBox7");
    GroupBox7->setGeometry(17, 800, 754, 87);
    QWidget* g = GroupBox7;
    RadioGroupTrack = SettingRadioGroup(Setting("track"), Items({"No", "Yes"}), 1, kRadioColor, g);
    RadioGroupTrack->setGeometry(10, 18, 56, 62);
    const SetupSetting& tracked = Setting("trackedAgent");
    TrackBarTrackAgent = SettingTrackBar(tracked, g, 50);
    TrackBarTrackAgent->setGeometry(72, 23, 251, 26);

    const auto nudge = [g](const char* name, const char* caption, int x) {
        auto* p = Named(new TPanel(QString::fromLatin1(caption), kNudgeColor, g), name);
        SetWidgetColors(p, kNudgeColor, clWhite);
        p->setGeometry(x, 54, 42, 20);
        return p;
    };
    PanelNudgeLeft = nudge("PanelNudgeLeft", "<<<", 164);
    EditAgentToTrack = SettingMirror(tracked, g, false);
    EditAgentToTrack->SetNumbersOnly(true);
    EditAgentToTrack->setGeometry(210, 54, 36, 20);
    PanelNudgeRight = nudge("PanelNudgeRight", ">>>", 249);

    // Two rows of seven, each edit under its label, in the order of the record.
    struct Probe {
        TEdit** edit;
        const char* name;
        const char* label;
        const char* labelName;
        TColor color;
        int width;
    };
    const std::array<Probe, 14> probes{{
        {&EditWho, "EditWho", "Tag", "LabelWho", kProbeMotionColor, 34},
        {&EditX, "EditX", "X", "LabelX", kProbeColor, 58},
        {&EditY, "EditY", "Y", "LabelY", kProbeColor, 58},
        {&EditDX, "EditDX", "dX", "LabelDX", kProbeMotionColor, 58},
        {&EditDY, "EditDY", "dY", "LabelDY", kProbeMotionColor, 58},
        {&EditDir, "EditDir", "Dir", "LabelDir", kProbeMotionColor, 58},
        {&EditVel, "EditVel", "Vel", "LabelVel", kProbeMotionColor, 58},
        {&EditAlive, "EditAlive", "Alive", "LabelAlive", kProbeColor, 54},
        {&EditNN, "EditNN", "nn", "LabelNN", kProbeColor, 54},
        {&EditNNR, "EditNNR", "nnR", "LabelNNR", kProbeColor, 54},
        {&EditAge, "EditAge", "Age", "LabelAge", kProbeColor, 54},
        {&EditSex, "EditSex", "Sex", "LabelSex", kProbeColor, 54},
        {&EditHunger, "EditHunger", "Hun", "LabelHunger", kProbeColor, 54},
        {&EditWealth, "EditWealth", "Wth", "LabelWealth", kProbeColor, 54},
    }};
    int x = 334;
    for (size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        if (i == 7) x = 334;
        const int top = i < 7 ? 14 : 48;
        auto* label = Named(new TLabel(QString::fromLatin1(p.label), g), p.labelName);
        label->setGeometry(x, top, p.width, 13);
        auto* edit = Named(new TEdit(QString(), g), p.name);
        edit->SetColors(p.color, clBlack);
        edit->setReadOnly(true);
        // Up to 15 significant digits do not fit the box; the tooltip shows them all.
        edit->SetTextAsToolTip(true);
        edit->setGeometry(x, top + 13, p.width, 20);
        *p.edit = edit;
        x += p.width + 4;
    }
}

void TrackProbeGroup::Connect() {
    RadioGroupTrack->OnClick = GroupHandler(this, &TrackProbeGroup::RadioGroupTrackClick);
    TrackBarTrackAgent->OnChange = GroupHandler(this, &TrackProbeGroup::TrackBarTrackAgentChange);
    EditAgentToTrack->OnChange = GroupHandler(this, &TrackProbeGroup::EditAgentToTrackChange);
    PanelNudgeLeft->OnClick = GroupHandler(this, &TrackProbeGroup::PanelNudgeLeftClick);
    PanelNudgeRight->OnClick = GroupHandler(this, &TrackProbeGroup::PanelNudgeRightClick);
}

// Every record of the table, active or not, is hidden but the tracked one;
// this holds whether tracking is on or not.
void TrackProbeGroup::TrackBarTrackAgentChange() {
    World& w = host_.world();
    w.TrackedAgent = TrackBarTrackAgent->Position();
    EditAgentToTrack->SetText(QString::number(w.TrackedAgent));
    for (Agent& a : w.Agents) a.NotDrawn = true;
    if (w.TrackedAgent >= 0 && w.TrackedAgent < MaxAgents)
        w.Agents[static_cast<size_t>(w.TrackedAgent)].NotDrawn = false;
    host_.Redraw();
}

// The track bar clamps the typed index; when it moves, its handler writes the
// clamped index back here.
void TrackProbeGroup::EditAgentToTrackChange() {
    const int typed = StrToInt(EditAgentToTrack->Text());
    TrackBarTrackAgent->SetPosition(typed);
    // Clamped onto the position it already had, the bar stays silent: the text
    // still shows the agent that is tracked.
    if (TrackBarTrackAgent->Position() != typed) {
        EditAgentToTrack->SetText(QString::number(TrackBarTrackAgent->Position()));
    }
}

void TrackProbeGroup::PanelNudgeLeftClick() {
    TrackBarTrackAgent->SetPosition(TrackBarTrackAgent->Position() - 1);
}

void TrackProbeGroup::PanelNudgeRightClick() {
    TrackBarTrackAgent->SetPosition(TrackBarTrackAgent->Position() + 1);
}

void TrackProbeGroup::RadioGroupTrackClick() {
    World& w = host_.world();
    w.TrackOn = RadioGroupTrack->ItemIndex() != 0;
    if (!w.TrackOn) {
        for (Agent& a : w.Agents) a.NotDrawn = false;
    }
    host_.Redraw();
}

void TrackProbeGroup::ProbePickedAgent() {
    TrackBarTrackAgent->SetPosition(host_.world().PickedAgent);
    ProbeFill();
}

// A snapshot of the picked agent; the edits keep it while the agent moves on.
void TrackProbeGroup::ProbeFill() {
    const World& w = host_.world();
    if (w.PickedAgent < 0 || w.PickedAgent >= MaxAgents) return;
    const Agent& a = w.Agents[static_cast<size_t>(w.PickedAgent)];
    const auto whole = [](std::int32_t n) { return QString::number(n); };
    EditWho->SetText(whole(a.Tag));
    EditDX->SetText(FloatToStr(a.DX));
    EditDY->SetText(FloatToStr(a.DY));
    EditDir->SetText(FloatToStr(AgentHeading(a)));
    EditVel->SetText(FloatToStr(AgentSpeed(a)));
    EditX->SetText(FloatToStr(a.X));
    EditY->SetText(FloatToStr(a.Y));
    EditAlive->SetText(whole(a.Alive));
    EditAge->SetText(whole(a.Age));
    EditSex->SetText(whole(a.Sex));
    EditHunger->SetText(whole(a.Hunger));
    EditWealth->SetText(whole(a.Wealth));
    EditNN->SetText(whole(a.NN));
    EditNNR->SetText(whole(a.NNR));
}

}  // namespace swarm
