#include "persist/examples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "persist/world_file.h"

namespace swarm {

const std::vector<ExampleInfo>& ShippedExamples() {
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
        if (nameOrStem.compare(e.Name, Qt::CaseInsensitive) == 0 ||
            nameOrStem.compare(e.Stem, Qt::CaseInsensitive) == 0) {
            return &e;
        }
    }
    return nullptr;
}

FileResult ReadExample(const ExampleInfo& example, std::unique_ptr<Setup>& out) {
    out.reset();
    QFile f(example.Resource);
    if (!f.open(QIODevice::ReadOnly)) return {false, QStringLiteral("Cannot open the example %1").arg(example.Name)};
    const QByteArray bytes = f.readAll();
    WorldFile file;
    const FileResult read = ReadWorldText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                          example.Resource, {}, file);
    if (!read) return read;
    if (!file.setup) return {false, QStringLiteral("Cannot open %1: it is not a set-up").arg(example.Resource)};
    out = std::move(file.setup);
    return {true, {}};
}

}  // namespace swarm
