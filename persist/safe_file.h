#pragma once

// Whole-file writes and size-limited reads of the files the program keeps:
// an existing file is replaced whole or not at all.

#include <cstddef>
#include <functional>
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
/// was there only once every byte is written. The new content goes to a
/// temporary file beside the target, renamed over it when complete; where the
/// folder takes no new files and the target is a writable file, the target is
/// rewritten in place by WriteFileInPlace. Targets that exist but are not
/// regular files (folders, pipes, devices) are refused untouched.
FileResult WriteFileSafely(const QString& path, std::string_view bytes);

/// Writes one piece of the new content at `offset` of the open file `fd`:
/// the bytes written, or -1 with errno set. Tests put failures in here.
using FilePieceWriter = std::function<long long(int fd, const char* data, std::size_t size, long long offset)>;

/// Rewrites the existing regular file at `path` in place with `bytes`. The
/// whole new size is reserved first (nothing is touched if it cannot be) and
/// the old content is kept in memory: if any write fails, the old bytes and
/// the old length are put back. `writePiece` replaces the plain positioned
/// write of the new content when given.
FileResult WriteFileInPlace(const QString& path, std::string_view bytes, const FilePieceWriter& writePiece = {});

/// Reads the whole file at `path` into `bytes`, refusing files over `limit`
/// bytes (`tooLarge` is the reason given then) and anything that is not a
/// regular file, before reading from it: a pipe or a device could block.
FileResult ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge, std::string& bytes);

}  // namespace swarm
