// The agent visualization group: how agents are drawn and coloured, and the
// colour and drawing handlers.

#include "ui/panel_visualization.h"

#include "core/drawer.h"
#include "core/step.h"
#include "core/texts.h"
#include "ui/form_drawer.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

// Places the group box and all its controls at fixed coordinates in `panel`. Every control pointer
// is set here, so Connect must follow Build.
void VisualizationGroup::Build(QWidget* panel) {
    GroupBox1 = Named(new TGroupBox(QStringLiteral(" Agent Visualization "), kGroupColor, panel), "GroupBox1");
    GroupBox1->setGeometry(320, 25, 624, 330);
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
    // The size row's label is moved after the fact and narrowed to 40, so it ends at 244, before
    // the shape radio group at x 248.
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

    // The second argument is the track bar's tick frequency; the rows at x 4 and x 312 form the
    // two columns.
    row("colorRange", 500, 4, 240, TrackBarColorRange, EditColorRange, Label10);
    row("stereoDepth", 10, 312, 240, TrackBarDepth, EditDepth, Label8);
    row("cyanLevel", 25, 4, 280, TrackBarCyan, EditCyan, Label13);
    row("measureRadius", 100, 312, 280, TrackBarMeasureRadius, EditMeasureRadius, Label7);
}

void VisualizationGroup::Connect() {
    TrackBarSize->OnChange = GroupHandler(this, &VisualizationGroup::TrackBarSizeChange);
    RadioGroupAgentViz->OnClick = GroupHandler(this, &VisualizationGroup::RadioGroupAgentVizClick);
    RadioGroupColor->OnClick = GroupHandler(this, &VisualizationGroup::RadioGroupColorClick);
    RadioGroupSpectrum->OnClick = GroupHandler(this, &VisualizationGroup::RadioGroupSpectrumClick);
    RadioGroupTrail->OnClick = GroupHandler(this, &VisualizationGroup::RadioGroupTrailClick);
    RadioGroupOutline->OnClick = GroupHandler(this, &VisualizationGroup::RadioGroupOutlineClick);
    RadioGroupPenWidth->OnClick = GroupHandler(this, &VisualizationGroup::RadioGroupPenWidthClick);
    TrackBarColorRange->OnChange = GroupHandler(this, &VisualizationGroup::TrackBarColorRangeChange);
    TrackBarDepth->OnChange = GroupHandler(this, &VisualizationGroup::TrackBarDepthChange);
    TrackBarCyan->OnChange = GroupHandler(this, &VisualizationGroup::TrackBarCyanChange);
    TrackBarMeasureRadius->OnChange = GroupHandler(this, &VisualizationGroup::TrackBarMeasureRadiusChange);
}

// Only agents 0 to ActiveCount - 1 are erased; inactive records are left alone.
void VisualizationGroup::EraseAllAgents() {
    World& w = host_.world();
    for (int i = 0; i < ActiveCount(w); ++i) host_.drawer().EraseAgent(w, w.Agents[i]);
}

void VisualizationGroup::DrawAllAgents() {
    World& w = host_.world();
    for (int i = 0; i < ActiveCount(w); ++i) host_.drawer().DrawAgent(w, w.Agents[i]);
}

// --- Colour

void VisualizationGroup::RadioGroupColorClick() {
    World& w = host_.world();
    // The form is refreshed before the new mode is read and applied.
    host_.drawer().RefreshForm();
    w.ColorMode = RadioGroupColor->ItemIndex();
    // The anaglyph's outlines are drawn two pixels wide.
    if (ColorModeOf(w) == ColorKind::StereoAnaglyph) {
        w.Stereo3D = true;
        // Pen width item 1 means width 2, since RadioGroupPenWidthClick adds 1 to the item index;
        // every other mode goes back to item 0, which is width 1.
        RadioGroupPenWidth->SetItemIndex(1);
    } else {
        w.Stereo3D = false;
        RadioGroupPenWidth->SetItemIndex(0);
    }
    // After the redraw, each active agent is erased and then drawn again under the new ColorMode.
    host_.Redraw();
    for (int i = 0; i < ActiveCount(w); ++i) {
        host_.drawer().EraseAgent(w, w.Agents[i]);
        host_.drawer().DrawAgent(w, w.Agents[i]);
    }
}

void VisualizationGroup::RadioGroupSpectrumClick() {
    host_.world().SpectrumBand = RadioGroupSpectrum->ItemIndex();
}

void VisualizationGroup::TrackBarColorRangeChange() {
    host_.world().ColorRange = TrackBarColorRange->Position();
    EditColorRange->SetText(QString::number(host_.world().ColorRange));
}

void VisualizationGroup::TrackBarCyanChange() {
    // The bar runs the other way: position 55 gives level 200. The level fills the second and
    // third bytes and leaves the lowest byte zero: 200 * 256 + 200 * 65536 = 13158400. The edit
    // shows the level, not the position.
    const int level = 255 - TrackBarCyan->Position();
    host_.world().CyanEyeColor = static_cast<TColor>(level * 256 + level * 65536);
    EditCyan->SetText(QString::number(level));
}

// --- Drawing

void VisualizationGroup::RadioGroupAgentVizClick() {
    World& w = host_.world();
    // This must happen before ShapeMode changes, so each agent is erased with the shape it was
    // drawn in.
    EraseAllAgents();  // with the old shape
    host_.Redraw();
    // Queued events are handled after the erase and redraw, before the new shape is stored.
    host_.DispatchEvents();
    w.ShapeMode = RadioGroupAgentViz->ItemIndex();
    // Thin lines are drawn in the pen colour: black lines would not show.
    RadioGroupOutline->SetItemIndex(ShapeOf(w) == ShapeKind::ThinLine ? 1 : 0);
    host_.Redraw();
    DrawAllAgents();
}

void VisualizationGroup::TrackBarSizeChange() {
    host_.world().AgentSize = TrackBarSize->Position();
    EditSize->SetText(QString::number(host_.world().AgentSize));
}

void VisualizationGroup::TrackBarDepthChange() {
    // Position 100 is depth 0. Positions 99, 100 and 101 all become -2, and position 130 gives 30.
    int depth = TrackBarDepth->Position() - 100;
    // The depth divides the shift of the anaglyph: never -1, 0 or 1.
    if (depth >= -1 && depth <= 1) depth = -2;
    host_.world().StereoDepth = depth;
    EditDepth->SetText(QString::number(depth));
}

void VisualizationGroup::RadioGroupPenWidthClick() {
    // Item 0 is width 1 and item 3 is width 4. The drawer gets the width before the world stores
    // it, and then the display is redrawn.
    const int width = RadioGroupPenWidth->ItemIndex() + 1;
    host_.drawer().SetPenWidth(width);
    host_.world().PenWidth = width;
    host_.Redraw();
}

void VisualizationGroup::RadioGroupTrailClick() {
    World& w = host_.world();
    w.TrailsOn = RadioGroupTrail->ItemIndex() != 0;
    // The display is redrawn only when trails are switched off; switching them on leaves what is
    // already shown.
    if (!w.TrailsOn) host_.Redraw();
}

void VisualizationGroup::RadioGroupOutlineClick() {
    // The item index is stored unchanged as the pen mode: item 0 is the first entry of
    // PenModeTexts.
    host_.world().PenMode = static_cast<std::uint8_t>(RadioGroupOutline->ItemIndex());
}

void VisualizationGroup::TrackBarMeasureRadiusChange() {
    host_.world().MeasureRadius = TrackBarMeasureRadius->Position();
    EditMeasureRadius->SetText(QString::number(host_.world().MeasureRadius));
}

}  // namespace swarm
