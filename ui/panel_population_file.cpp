// The " Agents " group: the population saved to a text file and opened
// again; the " Image " group: the picture saved as a bitmap.

#include "ui/panel_files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/drawer.h"
#include "core/step.h"
#include "persist/population_file.h"
#include "persist/population_text.h"
#include "persist/safe_file.h"
#include "render/picture_export.h"
#include "ui/dialogs.h"
#include "ui/form_drawer.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

namespace {

// Both population dialogs are also given to RememberFolder after a file is saved or opened; they
// share the extension .txt and the last field population, where the image dialog uses image.
const FileDialogOptions kSaveDialog1{
    QStringLiteral("Save Agent Data"), QStringLiteral(".txt"), QStringLiteral("Text|*.txt"), true, QString(), true,
    QStringLiteral("population")};
const FileDialogOptions kOpenDialog1{
    QString(), QStringLiteral(".txt"),      QStringLiteral("Text|*.txt"), false, QStringLiteral("*.txt"),
    false,     QStringLiteral("population")};

// Callers rely on it never returning: each line after an if (!...) Refuse check runs only when
// that check passed.
[[noreturn]] void Refuse(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

}  // namespace

// Both boxes sit on one row at y 800: Agents, from x 777 and 81 wide, ends at 858, six pixels
// before Image at 864.
void FilesGroup::Build(QWidget* panel) {
    GroupBox5 = Named(new TGroupBox(QStringLiteral(" Agents "), kGroupColor, panel), "GroupBox5");
    GroupBox5->setGeometry(777, 800, 81, 87);
    GroupBox4 = Named(new TGroupBox(QStringLiteral(" Image "), kGroupColor, panel), "GroupBox4");
    GroupBox4->setGeometry(864, 800, 80, 87);
    ButtonSavePopulation = Button("ButtonSavePopulation", QStringLiteral("Save"), GroupBox5, {10, 18, 60, 30});
    ButtonSavePopulation->setFont(PanelFont(11, true));
    ButtonOpenPopulation = Button("ButtonOpenPopulation", QStringLiteral("Open"), GroupBox5, {10, 50, 60, 30});
    ButtonOpenPopulation->setFont(PanelFont(11, true));
    ButtonSaveImage = Button("ButtonSaveImage", QStringLiteral("Save"), GroupBox4, {10, 32, 60, 30});
    ButtonSaveImage->setFont(PanelFont(11, true));
}

void FilesGroup::Connect() {
    ButtonSavePopulation->OnClick = GroupHandler(this, &FilesGroup::ButtonSavePopulationClick);
    ButtonOpenPopulation->OnClick = GroupHandler(this, &FilesGroup::ButtonOpenPopulationClick);
    ButtonSaveImage->OnClick = GroupHandler(this, &FilesGroup::ButtonSaveImageClick);
}

void FilesGroup::ButtonSavePopulationClick() {
    SavePopulation();
}

void FilesGroup::ButtonOpenPopulationClick() {
    OpenPopulation();
}

void FilesGroup::SavePopulation() {
    // A cancelled dialog gives no path, and nothing is saved or reported.
    const std::optional<QString> path = host_.dialogs().SaveFileName(host_.Window(), kSaveDialog1);
    if (!path) return;
    const PopulationFileResult saved = SavePopulationFile(host_.world(), *path);
    if (!saved) Refuse(saved.Error);
    // Reached only after a successful write, so a failed save leaves the remembered folder
    // unchanged.
    RememberFolder(kSaveDialog1, *path);
}

void FilesGroup::OpenPopulation() {
    // Only choosing a file enters this block; the step and redraw after it run even when the
    // dialog is cancelled, unless the window is closing.
    if (const std::optional<QString> path = host_.dialogs().OpenFileName(host_.Window(), kOpenDialog1)) {
        std::string text;
        // A failure to read throws before any parsing, with the reader's own error text.
        const PopulationFileResult read = ReadPopulationFile(*path, text);
        if (!read) Refuse(read.Error);

        // The whole file is read and checked before anything changes; a file
        // that is refused leaves the world, the panel and the picture as they were.
        auto file = std::make_unique<PopulationText>();
        PopulationTextError error;
        // PopulationAgentsHeld is asked of the population group, so the population bar judges the
        // file's population size; a failed check puts the file's path before the parser's message.
        if (!ReadPopulation(text, population_.PopulationAgentsHeld(), *file, error)) {
            Refuse(QStringLiteral("Cannot open %1: %2").arg(*path, QString::fromStdString(error.Message())));
        }
        population_.ApplyPopulation(*file);
        RememberFolder(kOpenDialog1, *path);
    }
    // A population applied while the window started closing is neither stepped nor redrawn.
    if (host_.Closing()) return;
    StepWorld(host_.world(), host_.drawer());
    host_.Redraw();
}

void FilesGroup::ButtonSaveImageClick() {
    const FileDialogOptions dialog{QString(), QStringLiteral(".bmp"), QStringLiteral("Bitmaps|*.bmp"), true, QString(),
                                   true,      QStringLiteral("image")};
    const std::optional<QString> path = host_.dialogs().SaveFileName(host_.Window(), dialog);
    if (!path) return;
    QByteArray bmp;
    // The picture is encoded in memory first, so an encoding failure throws before any file is
    // touched; the bytes written are exactly bmp's size.
    const PictureSaveResult encoded = EncodePicture(host_.drawer().Buffer(), bmp);
    if (!encoded) throw std::runtime_error(encoded.Error.toStdString());
    const FileResult saved = WriteFileSafely(*path,
                                             std::string_view(bmp.constData(), static_cast<std::size_t>(bmp.size())));
    if (!saved) throw std::runtime_error(saved.Error.toStdString());
    // As with the population, the folder is remembered only after the write succeeds.
    RememberFolder(dialog, *path);
}

}  // namespace swarm
