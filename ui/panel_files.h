#pragma once

// The " Agents " and " Image " groups: the population saved to a text file
// and opened again, and the picture saved as a bitmap.

#include "persist/population_text.h"
#include "ui/controls.h"
#include "ui/panel_host.h"

namespace swarm {

/// What opening a population asks of the population bar's group.
class PopulationControl {
public:
    /// What the population bar makes of a file's population size (see ReadPopulation).
    virtual AgentsHeldBy PopulationAgentsHeld() = 0;
    /// The part of opening a population after the file is read and checked, before its step.
    virtual void ApplyPopulation(const PopulationText& file) = 0;

protected:
    ~PopulationControl() = default;
};

class FilesGroup {
public:
    FilesGroup(PanelHost& host, PopulationControl& population) : host_(host), population_(population) {}

    /// Both group boxes and their buttons, inside `panel`.
    void Build(QWidget* panel);
    void Connect();

    TGroupBox* GroupBox5 = nullptr;  // agents
    TButton* ButtonSavePopulation = nullptr;
    TButton* ButtonOpenPopulation = nullptr;
    TGroupBox* GroupBox4 = nullptr;  // image
    TButton* ButtonSaveImage = nullptr;

    void ButtonSavePopulationClick();
    void ButtonOpenPopulationClick();
    void ButtonSaveImageClick();
    void SavePopulation();
    void OpenPopulation();

private:
    PanelHost& host_;
    PopulationControl& population_;
};

}  // namespace swarm
