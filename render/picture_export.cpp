#include "render/picture_export.h"

#include <QImageWriter>
#include <QSaveFile>

namespace swarm {

namespace {

PictureSaveResult Failed(const QString& why) {
    return {false, why.isEmpty() ? QStringLiteral("Unknown error") : why};
}

}  // namespace

PictureSaveResult SavePicture(const BackBuffer& buffer, const QString& path) {
    const QImage& image = buffer.Image();
    if (image.isNull()) return Failed(QStringLiteral("There is no picture to save."));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Failed(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image)) {
        const QString why = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return Failed(QStringLiteral("Cannot write %1: %2").arg(path, why));
    }
    if (!file.commit()) {
        return Failed(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
    return {true, {}};
}

}  // namespace swarm
