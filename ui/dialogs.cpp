/*
 * Implements Dialogs with Qt's standard dialogs. Both file dialogs go through RunFileDialog, which
 * converts the "description|pattern" filter, starts in the folder kept under FolderKey, and adds
 * the default extension: the dialog adds it on a save, and OpenedFileName adds it on an open.
 */
#include "ui/dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include "ui/controls.h"
#include "ui/preferences.h"

namespace swarm {

// Parts are read in pairs, and an odd last part is ignored; ';' between patterns becomes Qt's
// space, so "Images|*.bmp;*.png" becomes "Images (*.bmp *.png)".
QString ToQtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return out.join(QStringLiteral(";;"));
}

QString OpenedFileName(const QString& chosen, const QString& defaultExt) {
    const QFileInfo file(chosen);
    // With ".swarm" as the extension, a "scene" that does not exist becomes "scene.swarm", while
    // "a.txt" is kept. An extension given without its dot gets one.
    if (file.exists() || defaultExt.isEmpty() || file.fileName().contains(u'.')) return chosen;
    return defaultExt.startsWith(u'.') ? chosen + defaultExt : chosen + u'.' + defaultExt;
}

void RememberFolder(const FileDialogOptions& options, const QString& file) {
    preferences::SetFolder(options.FolderKey, QFileInfo(file).absolutePath());
}

namespace {

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogOptions& options, bool save) {
    QFileDialog dialog(parent, options.Title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save, or an open that need not find an existing file, accepts any name.
    dialog.setFileMode(save || !options.MustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(ToQtFilter(options.Filter));
    // The dialog itself would add the extension to every name without one,
    // also to one that exists as typed; an open adds it only where it must.
    if (save) {
        QString suffix = options.DefaultExt;
        if (suffix.startsWith(u'.')) suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
    }
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
    // The kept folder is used only while it still exists; otherwise the dialog's own start folder
    // applies.
    if (const QString folder = preferences::Folder(options.FolderKey); !folder.isEmpty() && QDir(folder).exists()) {
        dialog.setDirectory(folder);
    }
    if (!options.InitialName.isEmpty()) dialog.selectFile(options.InitialName);
    // Cancelling, or accepting with nothing selected, gives no name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    return save ? chosen : OpenedFileName(chosen, options.DefaultExt);
}

}  // namespace

std::optional<QString> QtDialogs::SaveFileName(QWidget* parent, const FileDialogOptions& options) {
    return RunFileDialog(parent, options, true);
}

std::optional<QString> QtDialogs::OpenFileName(QWidget* parent, const FileDialogOptions& options) {
    return RunFileDialog(parent, options, false);
}

std::optional<TColor> QtDialogs::PickColor(QWidget* parent, TColor initial) {
    const QColor c = QColorDialog::getColor(ToQColor(initial), parent);
    // An invalid colour is how the dialog reports a cancel.
    if (!c.isValid()) return std::nullopt;
    return ToTColor(c);
}

void QtDialogs::ShowError(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
}

void Dialogs::ShowAbout(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

}  // namespace swarm
