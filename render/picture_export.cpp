#include "render/picture_export.h"

#include <QImageWriter>
#include <QSaveFile>

namespace swarm {

namespace {

PictureSaveResult Failed(const QString& why) {
    return {false, why};
}

// Qt loses errno on some buffered write failures and says only "Unknown error".
QString FileReason(const QFileDevice& file) {
    const QString text = file.errorString();
    if (!text.isEmpty() && text != QLatin1String("Unknown error")) return text;
    switch (file.error()) {
        case QFileDevice::WriteError: return QStringLiteral("The file could not be written (is the disk full?)");
        case QFileDevice::OpenError: return QStringLiteral("The file could not be opened");
        case QFileDevice::PermissionsError: return QStringLiteral("Permission denied");
        case QFileDevice::RenameError: return QStringLiteral("The finished file could not replace the old one");
        case QFileDevice::ResourceError: return QStringLiteral("Out of resources (is the disk full?)");
        default: return QStringLiteral("The file could not be saved");
    }
}

}  // namespace

PictureSaveResult SavePicture(const BackBuffer& buffer, const QString& path) {
    const QImage& image = buffer.Image();
    if (image.isNull()) return Failed(QStringLiteral("There is no picture to save."));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Failed(QStringLiteral("Cannot create %1: %2").arg(path, FileReason(file)));
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image)) {
        const QString why = file.error() != QFileDevice::NoError ? FileReason(file) : writer.errorString();
        file.cancelWriting();
        return Failed(QStringLiteral("Cannot write %1: %2").arg(path, why));
    }
    if (!file.commit()) {
        return Failed(QStringLiteral("Cannot write %1: %2").arg(path, FileReason(file)));
    }
    return {true, {}};
}

}  // namespace swarm
