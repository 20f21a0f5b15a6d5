#include "persist/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <QFile>
#include <QFileInfo>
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

FileResult WriteFileSafely(const QString& path, std::string_view bytes) {
    const QFileInfo target(path);
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return Failed("Cannot write", path, NotRegular(info.st_mode));
    }
#endif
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
