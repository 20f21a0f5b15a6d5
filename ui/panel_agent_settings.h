#pragma once

// The " Agent Settings " group: the rule selector with its presets, sight
// radius, independence, variance and obstacles, and inside it the
// " Agent Resets " and the " Launch Agents or Asteroids from: " groups.

#include "core/modes.h"
#include "ui/controls.h"
#include "ui/panel_host.h"

namespace swarm {

struct World;
class Drawer;
class VisualizationGroup;

/// What the rule presets ask of the space selector's group.
class SpaceControl {
public:
    /// Moves the space selector as a user would, so its handler runs.
    virtual void SelectSpace(SpaceKind space) = 0;

protected:
    ~SpaceControl() = default;
};

class AgentSettingsGroup {
public:
    AgentSettingsGroup(PanelHost& host, VisualizationGroup& visualization, SpaceControl& space)
        : host_(host), visualization_(visualization), space_(space) {}

    /// The group box, the rules, the three bars and the obstacles, inside `panel`.
    void Build(QWidget* panel);
    /// The resets and launches group boxes, after the groups built inside this one before them.
    void BuildCommands();
    void Connect();

    // What the other groups and the auto run may ask: each moves its control
    // as a user would, so the control's own handler runs.
    void SelectRule(int item) { RadioGroupRules->SetItemIndex(item); }
    void SetSightRadius(int radius) { TrackBarRadius->SetPosition(radius); }
    void SetIndependence(int independence) { TrackBarIndependence->SetPosition(independence); }
    void SetVariance(int variance) { TrackBarVariance->SetPosition(variance); }
    void SetLaunchVelocity(int milli) { TrackBarLaunchVelocity->SetPosition(milli); }
    int DirectionBar() const { return TrackBarSetDirection->Position(); }
    int VelocityBar() const { return TrackBarSetVelocity->Position(); }
    /// The reset counts a set-up brings, or the boxes' own names when none were made.
    void ShowResetCounts(int directions, int velocities);

    TGroupBox* GroupBox8 = nullptr;
    TRadioGroup* RadioGroupRules = nullptr;
    TTrackBar* TrackBarRadius = nullptr;
    TEdit* EditRadius = nullptr;
    TLabel* Label4 = nullptr;
    TTrackBar* TrackBarIndependence = nullptr;
    TEdit* EditStubbornness = nullptr;
    TLabel* Label5 = nullptr;
    TTrackBar* TrackBarVariance = nullptr;
    TEdit* EditVariance = nullptr;
    TLabel* Label6 = nullptr;
    TRadioGroup* RadioGroupObstacles = nullptr;
    TLabel* Label12 = nullptr;
    TGroupBox* GroupBox9 = nullptr;  // resets
    TTrackBar* TrackBarSetDirection = nullptr;
    TEdit* EditSetDirection = nullptr;
    TEdit* EditDirX = nullptr;
    TLabel* Label14 = nullptr;
    TTrackBar* TrackBarSetVelocity = nullptr;
    TEdit* EditSetVelocity = nullptr;
    TEdit* EditVelX = nullptr;
    TLabel* Label15 = nullptr;
    TButton* ButtonEqualizeVelocity = nullptr;
    TButton* ButtonFormRightLane = nullptr;
    TButton* Button1 = nullptr;       // "Equalize 3D Depth"
    TGroupBox* GroupBox13 = nullptr;  // launches
    TLabel* Label32 = nullptr;
    TGroupBox* GroupBox12 = nullptr;
    TButton* ButtonLaunchAsteroidsFromMars = nullptr;
    TButton* ButtonLaunchAsteroidsFromJupiter = nullptr;
    TButton* ButtonLaunchAsteroidsFromRadius = nullptr;
    TButton* ButtonLaunchAsteroidsFromTop = nullptr;
    TGroupBox* GroupBox14 = nullptr;
    TTrackBar* TrackBarLaunchVelocity = nullptr;
    TEdit* EditLaunchVelocity = nullptr;
    TLabel* Label22 = nullptr;

    void RadioGroupRulesClick();
    void TrackBarRadiusChange();
    void TrackBarIndependenceChange();
    void TrackBarVarianceChange();
    void RadioGroupObstaclesClick();

    // Resets and launches (ui/panel_commands.cpp).
    void TrackBarSetDirectionChange();
    void EditSetDirectionClick();
    void TrackBarSetVelocityChange();
    void EditSetVelocityClick();
    void ButtonEqualizeVelocityClick();
    void ButtonFormRightLaneClick();
    void Button1Click();
    void ButtonLaunchAsteroidsFromMarsClick();
    void ButtonLaunchAsteroidsFromJupiterClick();
    void ButtonLaunchAsteroidsFromRadiusClick();
    void ButtonLaunchAsteroidsFromTopClick();
    void TrackBarLaunchVelocityChange();
    void EditLaunchVelocityChange();

private:
    void BuildResetsGroup();
    void BuildLaunchGroup();
    void ConnectCommands();
    /// Runs a demonstration that steps and pauses by itself, showing each step.
    void Demonstrate(void (*demonstration)(World&, Drawer&));

    PanelHost& host_;
    VisualizationGroup& visualization_;
    SpaceControl& space_;
};

}  // namespace swarm
