#include "persist/population_file.h"

#include <string_view>

#include <QFile>
#include <QSaveFile>

#include "persist/population_text.h"

namespace swarm {

namespace {

// A population file is well under a megabyte; anything far larger is not one.
constexpr qint64 kLargestFile = 64LL * 1024 * 1024;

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

PopulationFileResult Failed(const char* what, const QString& path, const QString& why) {
    return {false, QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, why)};
}

}  // namespace

PopulationFileResult SavePopulationFile(const World& w, const QString& path) {
    std::string text = FormatPopulation(w);
#ifdef _WIN32
    // The platform's text line end.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 32);
    for (char c : text) crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    text = std::move(crlf);
#endif
    QSaveFile file(path);
    // Unbuffered, so a write that stops short (a full disk, a size limit) says
    // so here: buffered, Qt may drop the rest and still commit the short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Failed("Cannot create", path, Reason(file));
    const auto size = static_cast<qint64>(text.size());
    const qint64 written = file.write(text.data(), size);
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

PopulationFileResult ReadPopulationFile(const QString& path, std::string& text) {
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
        if (static_cast<qint64>(content.size()) > kLargestFile) {
            return Failed("Cannot open", path, QStringLiteral("The file is too large for a population file"));
        }
    }
    text = std::move(content);
    return {true, {}};
}

}  // namespace swarm
