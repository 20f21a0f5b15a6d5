/*
 * Lists the examples found under the program's resources, finds one by name or file stem, and
 * reads it into a recipe and then into a set-up. ShippedExamples builds its list once, on first
 * call. FindExample returns pointers into that list, which never changes afterwards. The recipe
 * overload of ReadExample opens the resource and checks its text. The sized overload calls it and
 * makes the world from the recipe at the given size.
 */
#include "persist/examples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace swarm {

const std::vector<ExampleInfo>& ShippedExamples() {
    // A function-local static, so the resource folder is scanned once, on the first call, and
    // every later call returns the same vector.
    static const std::vector<ExampleInfo> examples = [] {
        std::vector<ExampleInfo> out;
        const QDir dir(QStringLiteral(":/examples"));
        for (const QString& file : dir.entryList({QStringLiteral("*.swarm")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) continue;
            // The full check happens when one is opened; the list needs the name alone.
            const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
            out.push_back({dir.filePath(file), QFileInfo(file).completeBaseName(),
                           root.value(QLatin1String("name")).toString(),
                           root.value(QLatin1String("description")).toString()});
        }
        return out;
    }();
    return examples;
}

const ExampleInfo* FindExample(QStringView nameOrStem) {
    for (const ExampleInfo& e : ShippedExamples()) {
        // The name and the stem are tried for each entry in file-name order, so the first entry
        // matching either one wins.
        if (nameOrStem.compare(e.Name, Qt::CaseInsensitive) == 0 ||
            nameOrStem.compare(e.Stem, Qt::CaseInsensitive) == 0) {
            return &e;
        }
    }
    return nullptr;
}

FileResult ReadExample(const ExampleInfo& example, ExampleRecipe& out) {
    QFile f(example.Resource);
    if (!f.open(QIODevice::ReadOnly)) return {false, QStringLiteral("Cannot open the example %1").arg(example.Name)};
    const QByteArray bytes = f.readAll();
    SetupError error;
    if (!ReadExampleRecipe(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), out, error)) {
        return {false,
                QStringLiteral("Cannot open %1: %2").arg(example.Resource, QString::fromStdString(error.Message))};
    }
    return {true, {}};
}

FileResult ReadExample(const ExampleInfo& example, std::unique_ptr<Setup>& out, int width, int height) {
    // Cleared first so that every failure path leaves `out` empty.
    out.reset();
    ExampleRecipe recipe;
    const FileResult read = ReadExample(example, recipe);
    if (!read) return read;
    out = MakeExampleSetup(recipe, width, height);
    return {true, {}};
}

}  // namespace swarm
