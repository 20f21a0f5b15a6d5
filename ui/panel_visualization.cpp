// The agent visualization group: how agents are drawn and coloured, and the
// colour and drawing handlers.

#include "core/drawer.h"
#include "core/step.h"
#include "core/texts.h"
#include "ui/Unit1.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

namespace {

constexpr int kStereoColorMode = 11;
constexpr int kThinLineShape = 3;

// The colours of " CMYG to all", by agent index mod 4.
constexpr TColor kCmyg[4] = {0x00FFFF00, 0x00FF00FF, 0x0000FFFF, 0x00808080};

}  // namespace

void TForm1::BuildVisualizationGroup() {
    QWidget* g = GroupBox1;
    // A track bar with its mirror edit and bold label, in one of two columns.
    const auto row = [g](const char* setting, int frequency, int x, int y, TTrackBar*& track, TEdit*& edit,
                         TLabel*& label) {
        const SetupSetting& s = Setting(setting);
        track = SettingTrackBar(s, g, frequency);
        track->setGeometry(x, y, 150, 26);
        edit = SettingMirror(s, g, true);
        edit->setGeometry(x + 152, y + 2, 44, 20);
        label = SettingBoldLabel(s, g);
        label->setGeometry(x + 200, y + 4, 100, 16);
    };
    const auto radio = [g](const char* setting, const QStringList& items, int columns) {
        return SettingRadioGroup(Setting(setting), items, columns, kRadioColor, g);
    };

    row("agentSize", 5, 4, 20, TrackBarSize, EditSize, Label11);
    Label11->setGeometry(204, 24, 40, 16);
    RadioGroupAgentViz = radio("shape", ItemsOf(ShapeTexts), 4);
    RadioGroupAgentViz->setGeometry(248, 14, 368, 38);

    RadioGroupColor = radio("colorMode", ItemsOf(ColorModeTexts), 4);
    RadioGroupColor->setGeometry(8, 56, 608, 88);
    RadioGroupSpectrum = radio("spectrum", ItemsOf(SpectrumBandTexts), 8);
    RadioGroupSpectrum->setGeometry(8, 148, 608, 38);

    RadioGroupTrail = radio("trails", Items({"No", "Yes"}), 2);
    RadioGroupTrail->setGeometry(8, 190, 140, 38);
    RadioGroupOutline = radio("pen", ItemsOf(PenModeTexts), 3);
    RadioGroupOutline->setGeometry(154, 190, 224, 38);
    RadioGroupPenWidth = radio("penWidth", Items({"1", "2", "3", "4"}), 4);
    RadioGroupPenWidth->setGeometry(384, 190, 232, 38);

    row("colorRange", 500, 4, 240, TrackBarColorRange, EditColorRange, Label10);
    row("stereoDepth", 10, 312, 240, TrackBarDepth, EditDepth, Label8);
    row("cyanLevel", 25, 4, 280, TrackBarCyan, EditCyan, Label13);
    row("measureRadius", 100, 312, 280, TrackBarMeasureRadius, EditMeasureRadius, Label7);
}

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

void TForm1::ConnectVisualization() {
    TrackBarSize->OnChange = Handler(&TForm1::TrackBarSizeChange);
    RadioGroupAgentViz->OnClick = Handler(&TForm1::RadioGroupAgentVizClick);
    RadioGroupColor->OnClick = Handler(&TForm1::RadioGroupColorClick);
    RadioGroupSpectrum->OnClick = Handler(&TForm1::RadioGroupSpectrumClick);
    RadioGroupTrail->OnClick = Handler(&TForm1::RadioGroupTrailClick);
    RadioGroupOutline->OnClick = Handler(&TForm1::RadioGroupOutlineClick);
    RadioGroupPenWidth->OnClick = Handler(&TForm1::RadioGroupPenWidthClick);
    TrackBarColorRange->OnChange = Handler(&TForm1::TrackBarColorRangeChange);
    TrackBarDepth->OnChange = Handler(&TForm1::TrackBarDepthChange);
    TrackBarCyan->OnChange = Handler(&TForm1::TrackBarCyanChange);
    ButtonSelectColor->OnClick = Handler(&TForm1::ButtonSelectColorClick);
    ButtonSetAllToCMYG->OnClick = Handler(&TForm1::ButtonSetAllToCMYGClick);
    ButtonAllSelectedColor->OnClick = Handler(&TForm1::ButtonAllSelectedColorClick);
}

void TForm1::EraseAllAgents() {
    World& w = *world_;
    for (int i = 0; i < ActiveCount(w); ++i) drawer_.EraseAgent(w, w.Agents[i]);
}

void TForm1::DrawAllAgents() {
    World& w = *world_;
    for (int i = 0; i < ActiveCount(w); ++i) drawer_.DrawAgent(w, w.Agents[i]);
}

// --- Colour

void TForm1::RadioGroupColorClick() {
    World& w = *world_;
    drawer_.RefreshForm();
    w.ColorMode = RadioGroupColor->ItemIndex();
    // The anaglyph's outlines are drawn two pixels wide.
    if (w.ColorMode == kStereoColorMode) {
        w.Stereo3D = true;
        RadioGroupPenWidth->SetItemIndex(1);
    } else {
        w.Stereo3D = false;
        RadioGroupPenWidth->SetItemIndex(0);
    }
    Redraw();
    for (int i = 0; i < ActiveCount(w); ++i) {
        drawer_.EraseAgent(w, w.Agents[i]);
        drawer_.DrawAgent(w, w.Agents[i]);
    }
}

void TForm1::RadioGroupSpectrumClick() {
    world_->SpectrumBand = RadioGroupSpectrum->ItemIndex();
}

void TForm1::TrackBarColorRangeChange() {
    world_->ColorRange = TrackBarColorRange->Position();
    EditColorRange->SetText(QString::number(world_->ColorRange));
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
        RadioGroupColor->SetItemIndex(0);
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

void TForm1::TrackBarCyanChange() {
    const int level = 255 - TrackBarCyan->Position();
    world_->CyanEyeColor = static_cast<TColor>(level * 256 + level * 65536);
    EditCyan->SetText(QString::number(level));
}

// --- Drawing

void TForm1::RadioGroupAgentVizClick() {
    World& w = *world_;
    EraseAllAgents();  // with the old shape
    Redraw();
    DispatchEvents();
    w.ShapeMode = RadioGroupAgentViz->ItemIndex();
    // Thin lines are drawn in the pen colour: black lines would not show.
    RadioGroupOutline->SetItemIndex(w.ShapeMode == kThinLineShape ? 1 : 0);
    Redraw();
    DrawAllAgents();
}

void TForm1::TrackBarSizeChange() {
    world_->AgentSize = TrackBarSize->Position();
    EditSize->SetText(QString::number(world_->AgentSize));
}

void TForm1::TrackBarDepthChange() {
    int depth = TrackBarDepth->Position() - 100;
    // The depth divides the shift of the anaglyph: never -1, 0 or 1.
    if (depth >= -1 && depth <= 1) depth = -2;
    world_->StereoDepth = depth;
    EditDepth->SetText(QString::number(depth));
}

void TForm1::RadioGroupPenWidthClick() {
    const int width = RadioGroupPenWidth->ItemIndex() + 1;
    drawer_.SetPenWidth(width);
    world_->PenWidth = width;
    Redraw();
}

void TForm1::RadioGroupTrailClick() {
    world_->TrailsOn = RadioGroupTrail->ItemIndex() != 0;
    if (!world_->TrailsOn) Redraw();
}

void TForm1::RadioGroupOutlineClick() {
    world_->PenMode = static_cast<std::uint8_t>(RadioGroupOutline->ItemIndex());
}

}  // namespace swarm
