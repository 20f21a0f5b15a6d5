// The seek assignments' and the colour assignments' groups inside the agent
// settings: who seeks whom, and the colour given to agents by hand.

#include "ui/panel_seek_color.h"

#include "core/commands.h"
#include "core/drawer.h"
#include "core/step.h"
#include "ui/dialogs.h"
#include "ui/form_drawer.h"
#include "ui/panel_build.h"
#include "ui/panel_visualization.h"

namespace swarm {

using namespace panel;

namespace {

// The colours of " CMYG to all", by agent index mod 4.
constexpr TColor kCmyg[4] = {0x00FFFF00, 0x00FF00FF, 0x0000FFFF, 0x00808080};

}  // namespace

// Both boxes are built inside `agentSettings` with fixed places: the seek box spans y 258 to 330,
// and the colour box starts below it at y 338. Every control is created here, so Connect must run
// only after Build.
void SeekColorGroup::Build(QWidget* agentSettings) {
    GroupBox3 = Named(new TGroupBox(QStringLiteral(" Assign an Agent an Agent to Seek "), kGroupColor, agentSettings),
                      "GroupBox3");
    GroupBox3->setGeometry(8, 258, 300, 72);
    QWidget* g = GroupBox3;
    // Every seek button sits on one row at y 24, 26 high; only the left edge and the width vary,
    // e.g. "3" at x 158 is 32 wide and ends at 190, just short of the radio group at x 198.
    const auto button = [g](const char* name, const char* caption, int x, int width) {
        return Button(name, QString::fromUtf8(caption), g, {x, 24, width, 26});
    };
    ButtonFollowRandomAgent = button("ButtonFollowRandomAgent", "Rand", 8, 46);
    ButtonFollowNext = button("ButtonFollowNext", "Next", 58, 46);
    ButtonFollow139Hierarchy = button("ButtonFollow139Hierarchy", "1:3:9", 108, 46);
    ButtonFollowThree = button("ButtonFollowThree", "3", 158, 32);
    // Item 0 is "Y"; RadioGroupAgent0FollowsClick reads that item as "agent 0 follows the cursor".
    RadioGroupAgent0Follows = SettingRadioGroup(Setting("agent0FollowsCursor"), Items({"Y", "N"}), 2, kSmallRadioColor,
                                                g);
    RadioGroupAgent0Follows->setGeometry(198, 14, 94, 46);

    GroupBox10 = Named(
        new TGroupBox(QStringLiteral(" Assign a Color to alt-left-clicked  "), kGroupColor, agentSettings),
        "GroupBox10");
    GroupBox10->setGeometry(8, 338, 300, 45);
    g = GroupBox10;
    ButtonSelectColor = Button("ButtonSelectColor", QStringLiteral("Select "), g, {8, 16, 60, 24});
    ShapeColor = Named(new TShape(g), "ShapeColor");
    // The swatch starts out with the world's current SelectedColor, so it matches the colour in
    // use before any pick.
    ShapeColor->SetBrushColor(host_.world().SelectedColor);
    ShapeColor->setGeometry(74, 18, 36, 20);
    ButtonSetAllToCMYG = Button("ButtonSetAllToCMYG", QStringLiteral(" CMYG to all"), g, {118, 16, 92, 24});
    // Below the box's lower edge, so it never shows.
    ButtonAllSelectedColor = Button("ButtonAllSelectedColor", QStringLiteral("to all"), g, {100, 90, 60, 24});
}

void SeekColorGroup::Connect() {
    // Each click is routed through GroupHandler to a member of this group; the control pointers it
    // reads are the ones Build filled in.
    ButtonFollowRandomAgent->OnClick = GroupHandler(this, &SeekColorGroup::ButtonFollowRandomAgentClick);
    ButtonFollowNext->OnClick = GroupHandler(this, &SeekColorGroup::ButtonFollowNextClick);
    ButtonFollow139Hierarchy->OnClick = GroupHandler(this, &SeekColorGroup::ButtonFollow139HierarchyClick);
    ButtonFollowThree->OnClick = GroupHandler(this, &SeekColorGroup::ButtonFollowThreeClick);
    RadioGroupAgent0Follows->OnClick = GroupHandler(this, &SeekColorGroup::RadioGroupAgent0FollowsClick);
    ButtonSelectColor->OnClick = GroupHandler(this, &SeekColorGroup::ButtonSelectColorClick);
    ButtonSetAllToCMYG->OnClick = GroupHandler(this, &SeekColorGroup::ButtonSetAllToCMYGClick);
    ButtonAllSelectedColor->OnClick = GroupHandler(this, &SeekColorGroup::ButtonAllSelectedColorClick);
}

// --- Seek assignments

void SeekColorGroup::ButtonFollowRandomAgentClick() {
    FollowRandom(host_.world());
}

void SeekColorGroup::ButtonFollowNextClick() {
    FollowNext(host_.world());
}

void SeekColorGroup::ButtonFollow139HierarchyClick() {
    Follow139Hierarchy(host_.world());
}

void SeekColorGroup::ButtonFollowThreeClick() {
    FollowThree(host_.world());
}

void SeekColorGroup::RadioGroupAgent0FollowsClick() {
    // Only item 0 ("Y") turns following on; any other index, including none selected, turns it
    // off.
    host_.world().Agent0FollowsCursor = RadioGroupAgent0Follows->ItemIndex() == 0;
}

// --- Colour

void SeekColorGroup::ButtonSelectColorClick() {
    // The dialog opens on the current colour. An empty result, as when the dialog is cancelled,
    // leaves both the world and the swatch unchanged.
    const std::optional<TColor> chosen = host_.dialogs().PickColor(host_.Window(), host_.world().SelectedColor);
    if (!chosen) return;
    // The world's colour and the swatch are updated together, so the swatch always shows what "to
    // all" would apply.
    host_.world().SelectedColor = *chosen;
    ShapeColor->SetBrushColor(*chosen);
}

// Colours agents 0 up to ActiveCount(w) - 1. Each one gets `colorOf(index, SelectedColor)` and is
// drawn at once with its new colour; afterwards the world takes one step, but only while the host
// is not closing.
void SeekColorGroup::ColorAllAgents(TColor (*colorOf)(int index, TColor selected)) {
    World& w = host_.world();
    for (int i = 0; i < ActiveCount(w); ++i) {
        w.Agents[i].Color = colorOf(i, w.SelectedColor);
        // Both the radio group and the world's ColorMode are set to the assigned-colour mode, so
        // the colours just written are the ones drawn.
        visualization_.SelectColorMode(ToInt(ColorKind::Assigned));
        w.ColorMode = ToInt(ColorKind::Assigned);
        host_.drawer().DrawAgent(w, w.Agents[i]);
    }
    if (!host_.Closing()) StepWorld(w, host_.drawer());
}

void SeekColorGroup::ButtonSetAllToCMYGClick() {
    // Cycles the four colours by index: agent 4 gets kCmyg[0], agent 5 gets kCmyg[1], and agent 7
    // gets kCmyg[3].
    ColorAllAgents([](int i, TColor) { return kCmyg[i % 4]; });
}

void SeekColorGroup::ButtonAllSelectedColorClick() {
    // Every active agent gets the same colour, the one currently selected.
    ColorAllAgents([](int, TColor selected) { return selected; });
}

}  // namespace swarm
