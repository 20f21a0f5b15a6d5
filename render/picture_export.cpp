/*
 * Encodes the back buffer's image as BMP bytes in memory through a QBuffer, or gives an error
 * message when there is no image or the writer fails.
 */
#include "render/picture_export.h"

#include <QBuffer>
#include <QImageWriter>

namespace swarm {

PictureSaveResult EncodePicture(const BackBuffer& buffer, QByteArray& bytes) {
    const QImage& image = buffer.Image();
    if (image.isNull()) return {false, QStringLiteral("There is no picture to save.")};
    QByteArray encoded;
    QBuffer device(&encoded);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, "bmp");
    if (!writer.write(image))
        return {false, QStringLiteral("The picture could not be encoded: %1").arg(writer.errorString())};
    // The caller's bytes are replaced only once encoding has succeeded.
    bytes = std::move(encoded);
    return {true, {}};
}

}  // namespace swarm
