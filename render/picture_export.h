#pragma once

// The back buffer encoded as a Windows bitmap, in memory: the file itself is
// written by the safe file layer, so that a failed save leaves an existing
// file as it was.

#include <QByteArray>
#include <QString>

#include "render/back_buffer.h"

namespace swarm {

struct PictureSaveResult {
    bool Ok = false;
    QString Error;  ///< why the picture could not be encoded; empty on success
    explicit operator bool() const { return Ok; }
};

/// The back buffer, full size, as the bytes of a BMP file.
PictureSaveResult EncodePicture(const BackBuffer& buffer, QByteArray& bytes);

}  // namespace swarm
