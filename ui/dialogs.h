#pragma once

// The file and colour dialogs and the error box, behind one interface so that
// tests can answer them without a modal window.

#include <optional>

#include <QString>

#include "core/world.h"

class QWidget;

namespace swarm {

struct FileDialogOptions {
    QString Title;                 ///< empty: the toolkit's own title
    QString DefaultExt;            ///< ".bmp": added when the name has no extension
    QString Filter;                ///< "Bitmaps|*.bmp": description|pattern pairs
    bool OverwritePrompt = false;  ///< ask before replacing an existing file
    QString InitialName;           ///< "*.txt": the name the dialog starts with
    bool MustExist = true;         ///< opening: only a file that exists may be chosen
    QString FolderKey;             ///< the dialogs sharing this key start in the folder last used; empty: none kept
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    /// The chosen file name, or nothing when the user cancels.
    virtual std::optional<QString> SaveFileName(QWidget* parent, const FileDialogOptions& options) = 0;
    virtual std::optional<QString> OpenFileName(QWidget* parent, const FileDialogOptions& options) = 0;
    /// The chosen colour, or nothing when the user cancels.
    virtual std::optional<TColor> PickColor(QWidget* parent, TColor initial) = 0;
    /// The standard error box with the message.
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
    /// The standard "about" box: `text` is rich text.
    virtual void ShowAbout(QWidget* parent, const QString& title, const QString& text);
};

class QtDialogs final : public Dialogs {
public:
    std::optional<QString> SaveFileName(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<QString> OpenFileName(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<TColor> PickColor(QWidget* parent, TColor initial) override;
    void ShowError(QWidget* parent, const QString& message) override;
};

/// Keeps the folder of `file` as the last one of the dialogs sharing
/// `options.FolderKey`. Called once the save or open in it has succeeded: a
/// folder where it failed (/proc, a full disk) is not offered again.
void RememberFolder(const FileDialogOptions& options, const QString& file);

/// "Bitmaps|*.bmp|All|*.*" -> "Bitmaps (*.bmp);;All (*.*)".
QString ToQtFilter(const QString& filter);

/// The file an open dialog's choice names: a name that exists as typed is
/// taken as typed; otherwise a name without an extension gets `defaultExt`.
QString OpenedFileName(const QString& chosen, const QString& defaultExt);

}  // namespace swarm
