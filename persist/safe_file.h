#pragma once

// Every file the program writes goes through here (set-ups, population files,
// pictures, videos, and any later kind: WriteFileSafely for a content held in
// memory, SafeFileWriter for one written as it is made), so all keep the same
// rules; and size-limited reads. An existing file is replaced whole or not at all.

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

/// A file written through a descriptor, piece by piece, and put in place
/// whole by Commit: the rules every file the program writes follows.
/// - A symbolic link is kept: its target is what gets written.
/// - A target that exists but is not a regular file (a folder, a pipe, a
///   device) is refused untouched.
/// - A new file gets the mode the user's umask gives; a replaced file keeps
///   its old mode.
/// - The content grows in an anonymous file of the target's folder
///   (O_TMPFILE), linked into place at Commit, so that even a killed process
///   leaves nothing behind; where the file system has no anonymous files, in a
///   hidden file beside the target ("." + name + random letters, shortened to
///   what the file system takes), removed on failure.
/// Nothing replaces the target until Commit succeeds; destroyed uncommitted,
/// the writer leaves the target as it was and no temporary file.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    /// Where the new content grows: an anonymous file where the file system
    /// has them, else a hidden one; or a hidden one always (for tests).
    enum class Temporary { AnonymousWhereItCan, Hidden };
    /// Starts the new content of `path`. The error says "Cannot create PATH: ...".
    FileResult Open(const QString& path, Temporary temporary = Temporary::AnonymousWhereItCan);
    /// Open for reading and writing at any offset; -1 when not open.
    int Descriptor() const { return fd_; }
    /// Puts the written content in place of the target. The error names the
    /// file and, when one was there, says that it is unchanged.
    FileResult Commit();
    /// Drops the new content: the target stays as it was.
    void Cancel();

    /// The file that Commit writes: the path given, or the end of its links.
    QString Target() const { return target_; }
    /// The hidden temporary file, or empty when the content grows in an anonymous one.
    QString TemporaryPath() const { return temporary_; }
    /// True when a target was there at Open.
    bool Replacing() const { return replacing_; }

private:
    QString path_, target_, temporary_;
    int fd_ = -1;
    bool replacing_ = false;
    unsigned mode_ = 0;
};

/// Writes `bytes` as the whole content of the file at `path` through a
/// SafeFileWriter, replacing what was there only once every byte is written.
/// Where the folder takes no new files and the target is a writable file,
/// the target is rewritten in place by WriteFileInPlace.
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
