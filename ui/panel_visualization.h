#pragma once

// The " Agent Visualization " group: how agents are drawn and coloured, the
// anaglyph's depth and ratio, and the measure radius.

#include "ui/controls.h"
#include "ui/panel_host.h"

namespace swarm {

class VisualizationGroup {
public:
    explicit VisualizationGroup(PanelHost& host) : host_(host) {}

    /// The group box and its controls at their designed values, inside `panel`.
    void Build(QWidget* panel);
    void Connect();

    // What the other groups may ask: each moves its control as a user would,
    // so the control's own handler runs.
    void SelectColorMode(int item) { RadioGroupColor->SetItemIndex(item); }
    void SelectShape(int item) { RadioGroupAgentViz->SetItemIndex(item); }
    void SelectTrail(int item) { RadioGroupTrail->SetItemIndex(item); }
    void SelectPen(int item) { RadioGroupOutline->SetItemIndex(item); }
    void SelectPenWidthItem(int item) { RadioGroupPenWidth->SetItemIndex(item); }
    void SetAgentSize(int size) { TrackBarSize->SetPosition(size); }
    void SetColorRange(int range) { TrackBarColorRange->SetPosition(range); }
    void SetDepthBar(int position) { TrackBarDepth->SetPosition(position); }
    /// The measure radius reaches at most half the world's height.
    void SetMeasureRadiusLimit(int worldHeight) { TrackBarMeasureRadius->SetMax(worldHeight / 2); }

    TGroupBox* GroupBox1 = nullptr;
    TTrackBar* TrackBarSize = nullptr;
    TEdit* EditSize = nullptr;
    TLabel* Label11 = nullptr;
    TRadioGroup* RadioGroupAgentViz = nullptr;
    TRadioGroup* RadioGroupColor = nullptr;
    TRadioGroup* RadioGroupSpectrum = nullptr;
    TRadioGroup* RadioGroupTrail = nullptr;
    TRadioGroup* RadioGroupOutline = nullptr;
    TRadioGroup* RadioGroupPenWidth = nullptr;
    TTrackBar* TrackBarColorRange = nullptr;
    TEdit* EditColorRange = nullptr;
    TLabel* Label10 = nullptr;
    TTrackBar* TrackBarDepth = nullptr;
    TEdit* EditDepth = nullptr;
    TLabel* Label8 = nullptr;
    TTrackBar* TrackBarCyan = nullptr;
    TEdit* EditCyan = nullptr;
    TLabel* Label13 = nullptr;
    TTrackBar* TrackBarMeasureRadius = nullptr;
    TEdit* EditMeasureRadius = nullptr;
    TLabel* Label7 = nullptr;

    void RadioGroupColorClick();
    void RadioGroupSpectrumClick();
    void TrackBarColorRangeChange();
    void TrackBarCyanChange();
    void RadioGroupAgentVizClick();
    void TrackBarSizeChange();
    void TrackBarDepthChange();
    void RadioGroupPenWidthClick();
    void RadioGroupTrailClick();
    void RadioGroupOutlineClick();
    void TrackBarMeasureRadiusChange();

private:
    /// Paints every active agent over, or draws every one, into the back buffer.
    void EraseAllAgents();
    void DrawAllAgents();

    PanelHost& host_;
};

}  // namespace swarm
