#include "render/picture_export.h"

#include <QFile>
#include <QFileInfo>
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

// Writes straight into an existing file, for a folder that takes no new
// entries: nothing to rename, so a failure here can leave the file cut short.
PictureSaveResult SaveInPlace(const QImage& image, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Failed(QStringLiteral("Cannot create %1: %2").arg(path, FileReason(file)));
    }
    QImageWriter writer(&file, "bmp");
    const bool written = writer.write(image);
    const bool flushed = written && file.flush();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
        const QString why = file.error() != QFileDevice::NoError ? FileReason(file) : writer.errorString();
        return Failed(QStringLiteral("Cannot write %1: %2").arg(path, why));
    }
    return {true, {}};
}

}  // namespace

PictureSaveResult SavePicture(const BackBuffer& buffer, const QString& path) {
    const QImage& image = buffer.Image();
    if (image.isNull()) return Failed(QStringLiteral("There is no picture to save."));

    QSaveFile file(path);
    // Qt falls back to writing in place only when the folder refuses by its
    // permissions; a folder locked otherwise (immutable, some mounts) is
    // handled below the same way.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo target(path);
        if (target.isFile() && target.isWritable()) return SaveInPlace(image, path);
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
