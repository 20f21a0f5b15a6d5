#include "persist/safe_file.h"

#include <QFile>
#include <QSaveFile>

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

FileResult Failed(const char* what, const QString& path, const QString& why) {
    return {false, QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, why)};
}

}  // namespace

FileResult WriteFileSafely(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    // Unbuffered, so a write that stops short (a full disk, a size limit) says
    // so here: buffered, Qt may drop the rest and still commit the short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Failed("Cannot create", path, Reason(file));
    const auto size = static_cast<qint64>(bytes.size());
    const qint64 written = file.write(bytes.data(), size);
    if (written != size || !file.flush()) {
        const QString why = written >= 0 && file.error() == QFileDevice::NoError
                                ? QStringLiteral("Only part of the file could be written (is the disk full?)")
                                : Reason(file);
        file.cancelWriting();
        return Failed("Cannot write", path, why);
    }
    if (!file.commit()) return Failed("Cannot write", path, Reason(file));
    return {true, {}};
}

FileResult ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge, std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Failed("Cannot open", path, Reason(file));
    // Read in pieces up to the limit: devices and pipes report no size.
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
