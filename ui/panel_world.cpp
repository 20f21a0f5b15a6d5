// The world group's time and space controls: simulation speed, population
// size and the space mode.

#include "core/drawer.h"
#include "core/population.h"
#include "core/texts.h"
#include "persist/population_text.h"
#include "ui/Unit1.h"
#include "ui/conversions.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

void TForm1::BuildWorldSettings() {
    QWidget* g = GroupBox11;
    const SetupSetting& delay = Setting("stepDelay");
    TrackBarSimSpeed = SettingTrackBar(delay, g, 2);
    TrackBarSimSpeed->setGeometry(4, 80, 150, 26);
    EditDelay = SettingMirror(delay, g, true);
    EditDelay->SetNumbersOnly(true);
    EditDelay->setGeometry(156, 82, 36, 20);
    Label2 = SettingBoldLabel(delay, g);
    Label2->setGeometry(196, 84, 94, 16);

    const SetupSetting& population = Setting("population");
    TrackBarPopulation = SettingTrackBar(population, g, 50);
    TrackBarPopulation->setGeometry(4, 106, 150, 26);
    EditPop = SettingMirror(population, g, false);
    EditPop->SetNumbersOnly(true);
    EditPop->setGeometry(156, 108, 36, 20);
    Label3 = SettingBoldLabel(population, g);
    Label3->setGeometry(196, 110, 94, 16);
}

void TForm1::BuildSpaceGroup() {
    RadioGroupSpace = SettingRadioGroup(Setting("space"), ItemsOf(SpaceModeTexts), 2, kRadioColor, GroupBox11);
    RadioGroupSpace->setGeometry(6, 242, 180, 80);
    // " Auto Run " sits below the evolved count.
    BuildAutoRunGroup();
}

void TForm1::ConnectWorldSettings() {
    TrackBarSimSpeed->OnChange = Handler(&TForm1::TrackBarSimSpeedChange);
    TrackBarPopulation->OnChange = Handler(&TForm1::TrackBarPopulationChange);
    EditPop->OnChange = Handler(&TForm1::EditPopChange);
    RadioGroupSpace->OnClick = Handler(&TForm1::RadioGroupSpaceClick);
}

void TForm1::TrackBarSimSpeedChange() {
    world_->StepDelayMs = TrackBarSimSpeed->Max() - TrackBarSimSpeed->Position();
    EditDelay->SetText(QString::number(world_->StepDelayMs));
}

void TForm1::TrackBarPopulationChange() {
    World& w = *world_;
    w.PreviousPopulation = w.PopulationSize;
    w.PopulationSize = TrackBarPopulation->Position();
    EditPop->SetText(QString::number(w.PopulationSize));
    if (w.PopulationSize < w.PreviousPopulation) drawer_.RefreshDisplay();
    ResetPopulation(w, drawer_);
}

void TForm1::EditPopChange() {
    const int value = StrToInt(EditPop->Text());
    if (value >= TrackBarPopulation->Min() && value <= TrackBarPopulation->Max()) {
        TrackBarPopulation->SetPosition(value);
    } else {
        EditPop->SetText(QString::number(world_->PopulationSize));
    }
}

void TForm1::RadioGroupSpaceClick() {
    World& w = *world_;
    w.SpaceMode = RadioGroupSpace->ItemIndex();
    // "Evolve Ran" goes on counting from where it was.
    if (SpaceOf(w) != SpaceKind::EvolveRandom) {
        w.EvolvedCount = 0;
        EditEvolvedNewAgents->SetText(CountToStr(w.EvolvedCount));
    }
}

AgentsHeldBy TForm1::PopulationAgentsHeld() {
    return [this](int sizeInFile) {
        const int position = std::clamp(sizeInFile, TrackBarPopulation->Min(), TrackBarPopulation->Max());
        return position != TrackBarPopulation->Position() ? position : sizeInFile;
    };
}

void TForm1::ApplyPopulation(const PopulationText& file) {
    Redraw();
    StorePopulationHeader(*world_, file);
    // A size the bar changes runs its handler: the population is re-seeded
    // at the bar's size and the file's counters are lost.
    TrackBarPopulation->SetPosition(file.PopulationSize);
    StoreAgentLines(*world_, file);
}

}  // namespace swarm
