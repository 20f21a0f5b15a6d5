#pragma once

// Whole-file writes and size-limited reads of the files the program keeps:
// an existing file is replaced whole or not at all.

#include <string>
#include <string_view>

#include <QString>

namespace swarm {

struct FileResult {
    bool Ok = false;
    QString Error;  ///< why it failed, naming the file; empty on success
    explicit operator bool() const { return Ok; }
};

/// Writes `bytes` as the whole content of the file at `path`, replacing what
/// was there only once every byte is written.
FileResult WriteFileSafely(const QString& path, std::string_view bytes);

/// Reads the whole file at `path` into `bytes`, refusing files over `limit`
/// bytes; `tooLarge` is the reason given then.
FileResult ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge, std::string& bytes);

}  // namespace swarm
