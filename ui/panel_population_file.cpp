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
                                     QStringLiteral("Text|*.txt"), true, QString(), true,
                                     QStringLiteral("population")};
const FileDialogOptions kOpenDialog1{QString(), QStringLiteral(".txt"), QStringLiteral("Text|*.txt"), false,
                                     QStringLiteral("*.txt"), false, QStringLiteral("population")};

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
        std::string text;
        const PopulationFileResult read = ReadPopulationFile(*path, text);
        if (!read) Refuse(read.Error);

        // The whole file is read and checked before anything changes; a file
        // that is refused leaves the world, the panel and the picture as they were.
        auto file = std::make_unique<PopulationText>();
        PopulationTextError error;
        if (!ReadPopulation(text, PopulationAgentsHeld(), *file, error)) {
            Refuse(QStringLiteral("Cannot open %1: %2").arg(*path, QString::fromStdString(error.Message())));
        }
        ApplyPopulation(*file);
    }
    if (closing_) return;
    StepWorld(*world_, drawer_);
    Redraw();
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
