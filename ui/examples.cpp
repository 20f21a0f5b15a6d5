/*
 * Lists the example set-ups bundled as Qt resources. On the first call it reads each file's JSON
 * name and description into a static vector, and every later call returns that same vector.
 */
#include "ui/examples.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace swarm {

const std::vector<ExampleInfo>& ShippedExamples() {
    // The lambda runs once, on first use. C++ makes this static initialisation thread-safe, and
    // the list never changes afterwards.
    static const std::vector<ExampleInfo> examples = [] {
        std::vector<ExampleInfo> out;
        const QDir dir(QStringLiteral(":/examples"));
        for (const QString& file : dir.entryList({QStringLiteral("*.swarm")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            // A resource that cannot be opened is left out of the list.
            if (!f.open(QIODevice::ReadOnly)) continue;
            // The full check happens when one is opened; the menu needs the name alone.
            const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
            out.push_back({dir.filePath(file), root.value(QLatin1String("name")).toString(),
                           root.value(QLatin1String("description")).toString()});
        }
        return out;
    }();
    return examples;
}

}  // namespace swarm
