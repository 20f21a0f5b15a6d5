#pragma once

// The seek and colour groups inside the agent settings: who seeks whom
// (" Assign an Agent an Agent to Seek "), and the colour given to agents by
// hand (" Assign a Color to alt-left-clicked ").

#include "ui/controls.h"
#include "ui/panel_host.h"

namespace swarm {

class VisualizationGroup;

class SeekColorGroup {
public:
    SeekColorGroup(PanelHost& host, VisualizationGroup& visualization) : host_(host), visualization_(visualization) {}

    /// Both group boxes and their controls at their designed values, inside `agentSettings`.
    void Build(QWidget* agentSettings);
    void Connect();

    TGroupBox* GroupBox3 = nullptr;
    TButton* ButtonFollowRandomAgent = nullptr;
    TButton* ButtonFollowNext = nullptr;
    TButton* ButtonFollow139Hierarchy = nullptr;
    TButton* ButtonFollowThree = nullptr;
    TRadioGroup* RadioGroupAgent0Follows = nullptr;
    TGroupBox* GroupBox10 = nullptr;
    TButton* ButtonSelectColor = nullptr;
    TShape* ShapeColor = nullptr;
    TButton* ButtonSetAllToCMYG = nullptr;
    TButton* ButtonAllSelectedColor = nullptr;

    void ButtonFollowRandomAgentClick();
    void ButtonFollowNextClick();
    void ButtonFollow139HierarchyClick();
    void ButtonFollowThreeClick();
    void RadioGroupAgent0FollowsClick();
    void ButtonSelectColorClick();
    void ButtonSetAllToCMYGClick();
    void ButtonAllSelectedColorClick();

private:
    /// Gives every active agent its colour from `colorOf`, selecting colour
    /// mode 0 and drawing each, then steps once.
    void ColorAllAgents(TColor (*colorOf)(int index, TColor selected));

    PanelHost& host_;
    VisualizationGroup& visualization_;
};

}  // namespace swarm
