// The world group's time and space controls: simulation speed, population
// size and the space mode.

#include "core/drawer.h"
#include "core/population.h"
#include "core/texts.h"
#include "ui/Unit1.h"
#include "ui/conversions.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

void TForm1::BuildWorldSettings() {
    QWidget* g = GroupBox11;
    TrackBarSimSpeed = TrackBar("TrackBarSimSpeed", g, 0, 50, 50, 2);
    TrackBarSimSpeed->setGeometry(4, 80, 150, 26);
    EditDelay = Named(SettingEdit(QStringLiteral("0"), g, true), "EditDelay");
    EditDelay->SetNumbersOnly(true);
    EditDelay->setGeometry(156, 82, 36, 20);
    Label2 = BoldLabel("Label2", QStringLiteral("Slow <-> Fast"), g);
    Label2->setGeometry(196, 84, 94, 16);

    TrackBarPopulation = TrackBar("TrackBarPopulation", g, MinPopulation, MaxPopulation, 300, 50);
    TrackBarPopulation->setGeometry(4, 106, 150, 26);
    EditPop = Named(SettingEdit(QStringLiteral("300"), g, false), "EditPop");
    EditPop->SetNumbersOnly(true);
    EditPop->setGeometry(156, 108, 36, 20);
    Label3 = BoldLabel("Label3", QStringLiteral("Population"), g);
    Label3->setGeometry(196, 110, 94, 16);
}

void TForm1::BuildSpaceGroup() {
    RadioGroupSpace = RadioGroup("RadioGroupSpace", QStringLiteral(" Space "), ItemsOf(SpaceModeTexts), 2, 1,
                                 kRadioColor, GroupBox11);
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

}  // namespace swarm
