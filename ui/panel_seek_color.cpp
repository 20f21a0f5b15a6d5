// The seek assignments' and the colour assignments' groups inside the agent
// settings: who seeks whom, and the colour given to agents by hand.

#include "core/drawer.h"
#include "core/step.h"
#include "ui/Unit1.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

namespace {

// The colours of " CMYG to all", by agent index mod 4.
constexpr TColor kCmyg[4] = {0x00FFFF00, 0x00FF00FF, 0x0000FFFF, 0x00808080};

}  // namespace

void TForm1::BuildColorGroup() {
    QWidget* g = GroupBox10;
    ButtonSelectColor = Button("ButtonSelectColor", QStringLiteral("Select "), g, {8, 16, 60, 24});
    ShapeColor = Named(new TShape(g), "ShapeColor");
    ShapeColor->SetBrushColor(world_->SelectedColor);
    ShapeColor->setGeometry(74, 18, 36, 20);
    ButtonSetAllToCMYG = Button("ButtonSetAllToCMYG", QStringLiteral(" CMYG to all"), g, {118, 16, 92, 24});
    // Below the box's lower edge, so it never shows.
    ButtonAllSelectedColor = Button("ButtonAllSelectedColor", QStringLiteral("to all"), g, {100, 90, 60, 24});
}

void TForm1::ButtonSelectColorClick() {
    const std::optional<TColor> chosen = dialogs_->PickColor(this, world_->SelectedColor);
    if (!chosen) return;
    world_->SelectedColor = *chosen;
    ShapeColor->SetBrushColor(*chosen);
}

void TForm1::ColorAllAgents(TColor (*colorOf)(int index, TColor selected)) {
    World& w = *world_;
    for (int i = 0; i < ActiveCount(w); ++i) {
        w.Agents[i].Color = colorOf(i, w.SelectedColor);
        Visualization.SelectColorMode(0);
        w.ColorMode = 0;
        drawer_.DrawAgent(w, w.Agents[i]);
    }
    if (!closing_) StepWorld(w, drawer_);
}

void TForm1::ButtonSetAllToCMYGClick() {
    ColorAllAgents([](int i, TColor) { return kCmyg[i % 4]; });
}

void TForm1::ButtonAllSelectedColorClick() {
    ColorAllAgents([](int, TColor selected) { return selected; });
}

}  // namespace swarm
