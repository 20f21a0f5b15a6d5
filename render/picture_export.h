#pragma once

// Saving the back buffer as a Windows bitmap. The file is written beside the
// target and renamed over it only once complete, so a failed save leaves an
// existing file as it was. Where the folder allows no new file but the target
// itself is writable, the target is written in place.

#include <QString>

#include "render/back_buffer.h"

namespace swarm {

struct PictureSaveResult {
    bool Ok = false;
    QString Error;  ///< why the save failed; empty on success
    explicit operator bool() const { return Ok; }
};

/// Writes the back buffer, full size, as a BMP file at `path`.
PictureSaveResult SavePicture(const BackBuffer& buffer, const QString& path);

}  // namespace swarm
