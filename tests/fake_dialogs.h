#pragma once

// Dialogs that answer at once with what the test set, and remember what was asked.

#include <optional>
#include <vector>

#include <QString>

#include "ui/dialogs.h"

namespace swarm::testing {

struct FakeDialogs : Dialogs {
    std::optional<QString> saveAnswer;
    std::optional<QString> openAnswer;
    std::optional<TColor> colorAnswer;
    std::vector<FileDialogOptions> saveAsked;
    std::vector<FileDialogOptions> openAsked;
    std::vector<QString> errors;
    std::vector<QString> abouts;  // "title: text"

    std::optional<QString> SaveFileName(QWidget*, const FileDialogOptions& options) override {
        saveAsked.push_back(options);
        return saveAnswer;
    }
    std::optional<QString> OpenFileName(QWidget*, const FileDialogOptions& options) override {
        openAsked.push_back(options);
        return openAnswer;
    }
    // Ignores the starting colour and records nothing.
    std::optional<TColor> PickColor(QWidget*, TColor) override { return colorAnswer; }
    void ShowError(QWidget*, const QString& message) override { errors.push_back(message); }
    void ShowAbout(QWidget*, const QString& title, const QString& text) override {
        abouts.push_back(title + QStringLiteral(": ") + text);
    }
};

}  // namespace swarm::testing
