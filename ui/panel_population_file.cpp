// The " Agents " group: the population saved to a text file and opened again.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/drawer.h"
#include "core/step.h"
#include "persist/population_file.h"
#include "persist/population_text.h"
#include "ui/Unit1.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

namespace {

const FileDialogOptions kSaveDialog1{QStringLiteral("Save Agent Data"), QStringLiteral(".txt"),
                                     QStringLiteral("Text|*.txt"), true, QString(), true};
const FileDialogOptions kOpenDialog1{QString(), QStringLiteral(".txt"), QStringLiteral("Text|*.txt"), false,
                                     QStringLiteral("*.txt"), false};

[[noreturn]] void Refuse(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

}  // namespace

void TForm1::BuildAgentsGroup() {
    ButtonSavePopulation = Button("ButtonSavePopulation", QStringLiteral("Save"), GroupBox5, {10, 18, 60, 30});
    ButtonSavePopulation->setFont(PanelFont(11, true));
    ButtonOpenPopulation = Button("ButtonOpenPopulation", QStringLiteral("Open"), GroupBox5, {10, 50, 60, 30});
    ButtonOpenPopulation->setFont(PanelFont(11, true));
}

void TForm1::ConnectPopulationFile() {
    ButtonSavePopulation->OnClick = Handler(&TForm1::ButtonSavePopulationClick);
    ButtonOpenPopulation->OnClick = Handler(&TForm1::ButtonOpenPopulationClick);
}

void TForm1::ButtonSavePopulationClick() {
    SavePopulation();
}

void TForm1::ButtonOpenPopulationClick() {
    OpenPopulation();
}

void TForm1::SavePopulation() {
    const std::optional<QString> path = dialogs_->SaveFileName(this, kSaveDialog1);
    if (!path) return;
    const PopulationFileResult saved = SavePopulationFile(*world_, *path);
    if (!saved) Refuse(saved.Error);
}

void TForm1::OpenPopulation() {
    if (const std::optional<QString> path = dialogs_->OpenFileName(this, kOpenDialog1)) {
        const PopulationBar bar{TrackBarPopulation->Min(), TrackBarPopulation->Max(),
                                [this] { return TrackBarPopulation->Position(); },
                                [this](int size) { TrackBarPopulation->SetPosition(size); }};
        const PopulationFileResult opened = OpenPopulationFile(*world_, drawer_, *path, bar);
        if (!opened) Refuse(opened.Error);
    }
    if (closing_) return;
    StepWorld(*world_, drawer_);
    Redraw();
}

}  // namespace swarm
