#include "persist/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace swarm {

namespace {

// Qt loses errno on some buffered write failures and says only "Unknown error".
QString Reason(const QFileDevice& file) {
    const QString text = file.errorString();
    if (!text.isEmpty() && text != QLatin1String("Unknown error")) return text;
    switch (file.error()) {
        case QFileDevice::WriteError: return QStringLiteral("The file could not be written (is the disk full?)");
        case QFileDevice::ReadError: return QStringLiteral("The file could not be read");
        case QFileDevice::OpenError: return QStringLiteral("The file could not be opened");
        case QFileDevice::PermissionsError: return QStringLiteral("Permission denied");
        case QFileDevice::RenameError: return QStringLiteral("The finished file could not replace the old one");
        case QFileDevice::ResourceError: return QStringLiteral("Out of resources (is the disk full?)");
        default: return QStringLiteral("The file could not be saved");
    }
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

FileResult Failed(const char* what, const QString& path, const QString& why) {
    return {false, QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, why)};
}

// A failed save of a file that was there says what became of it.
FileResult Kept(const char* what, const QString& path, const QString& why) {
    return Failed(what, path, why + QStringLiteral(". The old file is unchanged."));
}

#ifdef Q_OS_UNIX

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

QString NotRegular(mode_t mode) {
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "a special file";
    return QStringLiteral("%1 is not a regular file").arg(QLatin1String(kind));
}

// Opens without waiting (a pipe's open blocks until the other end opens),
// then makes sure it is a regular file before anything is read or written.
int OpenRegular(const QString& path, int access, struct stat& info, QString& why) {
    const QByteArray name = QFile::encodeName(path);
    Descriptor fd(::open(name.constData(), access | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        why = ErrnoText(errno);
        return -1;
    }
    if (::fstat(fd.Get(), &info) != 0) {
        why = ErrnoText(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        why = NotRegular(info.st_mode);
        return -1;
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.Release();
}

// All of `bytes` from the start of the file, piece by piece; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes, const FilePieceWriter& writePiece) {
    constexpr std::size_t kPiece = 1 << 20;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t size = std::min(kPiece, bytes.size() - done);
        const auto offset = static_cast<long long>(done);
        const long long n = writePiece ? writePiece(fd, bytes.data() + done, size, offset)
                                       : static_cast<long long>(::pwrite(fd, bytes.data() + done, size, offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reserves `size` bytes for the file; 0, or the error, the file left as it was.
// A reservation the kernel refuses may still mark the file modified, so what
// can be known beforehand (the process's file size limit, the free space) is
// checked first, and a refused one has the old length and times put back.
int Reserve(int fd, const struct stat& info, std::size_t size) {
    if (size == 0) return 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    struct statvfs disk {};
    const auto held = static_cast<unsigned long long>(info.st_blocks) * 512ULL;
    if (::fstatvfs(fd, &disk) == 0 && size > held &&
        size - held > static_cast<unsigned long long>(disk.f_bfree) * disk.f_frsize) {
        return ENOSPC;
    }
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (error == 0) return 0;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_size != info.st_size) {
        [[maybe_unused]] const int undone = ::ftruncate(fd, info.st_size);
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(fd, times);
    return error;
}

// The end of a chain of symbolic links, which need not exist yet; empty for a loop.
QString EndOfLinks(const QString& path) {
    QFileInfo file(path);
    for (int depth = 0; depth < 40; ++depth) {
        if (!file.isSymLink()) return file.filePath();
        file.setFile(file.symLinkTarget());
    }
    return {};
}

// A new hidden name beside `target`: "." + its name + "." + six random
// letters, the name cut short so that the whole fits the file system.
QString HiddenName(const QString& target) {
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    const qsizetype nameMax = limit > 8 ? limit : 255;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix = QStringLiteral(".");
    for (int i = 0; i < 6; ++i) suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    QString name = info.fileName();
    while (!name.isEmpty() && QFile::encodeName(u'.' + name + suffix).size() > nameMax) {
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return info.absolutePath() + u'/' + u'.' + name + suffix;
}

// Gives the anonymous file `fd` the name `path`: through /proc, or by
// AT_EMPTY_PATH where /proc is missing; 0, or -1 with errno set.
int LinkAnonymous(int fd, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error != ENOENT) return -1;
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0) return 0;
    errno = error;
    return -1;
}

#endif

}  // namespace

FileResult WriteFileInPlace(const QString& path, std::string_view bytes, const FilePieceWriter& writePiece) {
#ifdef Q_OS_UNIX
    struct stat info {};
    QString why;
    Descriptor fd(OpenRegular(path, O_RDWR, info, why));
    if (fd.Get() < 0) return Kept("Cannot write", path, why);

    const auto oldSize = static_cast<std::size_t>(info.st_size);
    std::string old(oldSize, '\0');
    std::size_t got = 0;
    while (got < oldSize) {
        const ssize_t n = ::pread(fd.Get(), old.data() + got, oldSize - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return Kept("Cannot write", path,
                        QStringLiteral("The old file could not be read to keep it: ") + ErrnoText(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    old.resize(got);

    // Reserved space cannot run out part-way through the write.
    if (const int error = Reserve(fd.Get(), info, bytes.size()); error != 0) {
        return Kept("Cannot write", path,
                    QStringLiteral("There is no room for the new file (%1)").arg(ErrnoText(error)));
    }

    bool written = WriteAll(fd.Get(), bytes, writePiece);
    if (written && bytes.size() < old.size()) written = ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0;
    if (written) written = ::fsync(fd.Get()) == 0;
    if (written) return {true, {}};

    const QString failure = ErrnoText(errno);
    const bool restored = WriteAll(fd.Get(), old, {}) && ::ftruncate(fd.Get(), static_cast<off_t>(old.size())) == 0 &&
                          ::fsync(fd.Get()) == 0;
    if (restored) return Kept("Cannot write", path, failure);
    return Failed("Cannot write", path,
                  QStringLiteral("%1. The old content could not be put back either (%2); the file is damaged.")
                      .arg(failure, ErrnoText(errno)));
#else
    Q_UNUSED(bytes);
    Q_UNUSED(writePiece);
    return Kept("Cannot write", path, QStringLiteral("The folder takes no new files"));
#endif
}

SafeFileWriter::~SafeFileWriter() {
    Cancel();
}

void SafeFileWriter::Cancel() {
#ifdef Q_OS_UNIX
    if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
#endif
}

FileResult SafeFileWriter::Open(const QString& path, Temporary temporary) {
    Cancel();
    path_ = path;
    target_ = path;
    replacing_ = false;
#ifdef Q_OS_UNIX
    target_ = EndOfLinks(path);
    if (target_.isEmpty()) return Failed("Cannot write", path, ErrnoText(ELOOP));
    const QByteArray target = QFile::encodeName(target_);
    struct stat info {};
    if (::stat(target.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return Failed("Cannot write", path, NotRegular(info.st_mode));
        replacing_ = true;
        mode_ = info.st_mode & 07777;
        // A file the user may not write is not replaced behind the permissions' back.
        if (::access(target.constData(), W_OK) != 0) return Kept("Cannot write", path, ErrnoText(errno));
    } else if (errno != ENOENT) {
        return Failed("Cannot create", path, ErrnoText(errno));
    }
    // The kernel takes the umask off a new file's 0666; a replaced one keeps its mode.
    const mode_t mode = replacing_ ? static_cast<mode_t>(mode_) : 0666;
    const QString folder = QFileInfo(target_).absolutePath();
    int error = EOPNOTSUPP;
    if (temporary == Temporary::AnonymousWhereItCan) {
        fd_ = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        error = errno;
    }
    // Without anonymous files (an old kernel says EISDIR), a hidden one.
    if (fd_ < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            temporary_ = HiddenName(target_);
            fd_ = ::open(QFile::encodeName(temporary_).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
            error = errno;
            if (fd_ < 0 && error != EEXIST) break;
        }
        if (fd_ < 0) temporary_.clear();
    }
    if (fd_ < 0) {
        const QString why = QFileInfo(folder).isDir() ? ErrnoText(error) : QStringLiteral("No such folder");
        return replacing_ ? Kept("Cannot create", path, why) : Failed("Cannot create", path, why);
    }
    return {true, {}};
#else
    Q_UNUSED(temporary);
    return Failed("Cannot create", path, QStringLiteral("Not supported on this system"));
#endif
}

FileResult SafeFileWriter::Commit() {
#ifdef Q_OS_UNIX
    const auto fail = [this](int error) {
        Cancel();
        return replacing_ ? Kept("Cannot write", path_, ErrnoText(error))
                          : Failed("Cannot write", path_, ErrnoText(error));
    };
    if (fd_ < 0) return fail(EBADF);
    if (::fsync(fd_) != 0) return fail(errno);
    // Created with the old mode, less the umask: the old mode whole.
    if (replacing_ && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) return fail(errno);
    const QByteArray target = QFile::encodeName(target_);
    if (temporary_.isEmpty()) {
        if (!replacing_) {
            if (LinkAnonymous(fd_, target_) == 0) {
                Cancel();
                return {true, {}};
            }
            if (errno != EEXIST) return fail(errno);
        }
        // A name can only be given to a free one: a hidden name first, then the rename over the target.
        for (int attempt = 0; attempt < 100 && temporary_.isEmpty(); ++attempt) {
            const QString hidden = HiddenName(target_);
            if (LinkAnonymous(fd_, hidden) == 0) {
                temporary_ = hidden;
            } else if (errno != EEXIST) {
                return fail(errno);
            }
        }
        if (temporary_.isEmpty()) return fail(EEXIST);
    }
    if (::rename(QFile::encodeName(temporary_).constData(), target.constData()) != 0) return fail(errno);
    temporary_.clear();
    Cancel();
    return {true, {}};
#else
    return Failed("Cannot write", path_, QStringLiteral("Not supported on this system"));
#endif
}

FileResult WriteFileSafely(const QString& path, std::string_view bytes) {
#ifdef Q_OS_UNIX
    SafeFileWriter file;
    if (const FileResult opened = file.Open(path); !opened) {
        // The folder takes no new files: the target itself is rewritten.
        const QFileInfo target(file.Target());
        if (file.Replacing() && target.isFile() && target.isWritable()) return WriteFileInPlace(path, bytes);
        return opened;
    }
    if (!WriteAll(file.Descriptor(), bytes, {})) {
        const QString why = ErrnoText(errno);
        file.Cancel();
        return file.Replacing() ? Kept("Cannot write", path, why) : Failed("Cannot write", path, why);
    }
    return file.Commit();
#else
    const QFileInfo target(path);
    const bool replacing = target.exists();
    QSaveFile file(path);
    // Unbuffered, so a write that stops short (a full disk, a size limit) says
    // so here: buffered, Qt may drop the rest and still commit the short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The target passed QSaveFile's own checks, so the temporary file
        // beside it could not be made: the folder takes no new files.
        if (target.isFile() && target.isWritable()) return WriteFileInPlace(path, bytes);
        return replacing ? Kept("Cannot create", path, Reason(file)) : Failed("Cannot create", path, Reason(file));
    }
    const auto size = static_cast<qint64>(bytes.size());
    const qint64 written = file.write(bytes.data(), size);
    if (written != size || !file.flush()) {
        const QString why = written >= 0 && file.error() == QFileDevice::NoError
                                ? QStringLiteral("Only part of the file could be written (is the disk full?)")
                                : Reason(file);
        file.cancelWriting();
        return replacing ? Kept("Cannot write", path, why) : Failed("Cannot write", path, why);
    }
    if (!file.commit()) {
        return replacing ? Kept("Cannot write", path, Reason(file)) : Failed("Cannot write", path, Reason(file));
    }
    return {true, {}};
#endif
}

FileResult ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge, std::string& bytes) {
    QFile file;
#ifdef Q_OS_UNIX
    struct stat info {};
    QString why;
    const int fd = OpenRegular(path, O_RDONLY, info, why);
    if (fd < 0) return Failed("Cannot open", path, why);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failed("Cannot open", path, Reason(file));
    }
    if (info.st_size > limit) return Failed("Cannot open", path, tooLarge);
#else
    file.setFileName(path);
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
        return Failed("Cannot open", path, QStringLiteral("it is not a regular file"));
    }
    if (!file.open(QIODevice::ReadOnly)) return Failed("Cannot open", path, Reason(file));
#endif
    // Read in pieces up to the limit: the size may change while it is read.
    std::string content;
    char piece[64 * 1024];
    for (;;) {
        const qint64 got = file.read(piece, sizeof piece);
        if (got < 0) return Failed("Cannot read", path, Reason(file));
        if (got == 0) break;
        content.append(piece, static_cast<std::size_t>(got));
        if (static_cast<qint64>(content.size()) > limit) return Failed("Cannot open", path, tooLarge);
    }
    bytes = std::move(content);
    return {true, {}};
}

}  // namespace swarm
