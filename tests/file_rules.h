/*
 * ExpectFileRules runs a SaveTo callback through three groups of cases, each in a fresh temporary
 * folder. Six cases pair a umask with an old mode or no old file. Two cases save through symbolic
 * links, one to an existing file and one to a missing one. The last saves a name of near-maximal
 * length twice. After saves the folder listing must hold only the expected entries, so a temporary
 * file left by the save fails the check.
 */
#pragma once

// The rules every file the program writes keeps, checked for one kind of file:
// a new file takes the user's umask, a replaced one keeps its mode, a symbolic
// link stays and its target is written, a name as long as the file system
// takes works, and nothing but the file is left in the folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace swarm::testing {

/// Writes a file of its kind at the path; false with the reason on failure.
using SaveTo = std::function<bool(const QString& path, QString& error)>;

// Sets the process umask and restores the old one on destruction. The mask is process-wide, so it
// must live exactly across the save call.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

// lstat reports a symbolic link itself, not its target. Masking with 07777 keeps permission,
// setuid, setgid and sticky bits and drops the file type. A missing path gives 0.
inline mode_t ModeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

inline QByteArray BytesOf(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as the text "<unreadable>".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline QStringList EntriesOf(const QString& folder) {
    // Hidden and System are included so dot-files and dangling links are listed too. Sorting by
    // name makes lists comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

inline void PutFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // The chmod after writing sets the mode exactly, whatever the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

inline void ExpectFileRules(const QString& extension, const SaveTo& save) {
    const QByteArray old("the old content");
    struct ModeCase {
        const char* what;
        mode_t umask;
        mode_t oldMode;  // 0: no file before
        mode_t expected;
    };
    // New files get 0666 minus the umask: 077 gives 0600, 022 gives 0644, 027 gives 0640. A
    // replaced file keeps its old mode even when the umask would narrow it (0640 under 077) or
    // widen it (0600 under 022).
    const ModeCase modes[] = {
        {"new file, umask 077", 077, 0, 0600},         {"new file, umask 022", 022, 0, 0644},
        {"new file, umask 027", 027, 0, 0640},         {"old 0600 file, umask 022", 022, 0600, 0600},
        {"old 0640 file, umask 077", 077, 0640, 0640}, {"old 0664 file, umask 022", 022, 0664, 0664},
    };
    for (const ModeCase& c : modes) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file") + extension);
        if (c.oldMode != 0) PutFile(path, old, c.oldMode);
        QString error;
        {
            // The mask is scoped to the save alone; the checks after run under the previous umask.
            Umask mask(c.umask);
            ASSERT_TRUE(save(path, error)) << error.toStdString();
        }
        EXPECT_EQ(ModeOf(path), c.expected);
        EXPECT_NE(BytesOf(path), old);
        // Only the saved file may remain in the folder.
        EXPECT_EQ(EntriesOf(dir.path()), QStringList{QFileInfo(path).fileName()});
    }

    {
        SCOPED_TRACE("a symbolic link to an old file, and one to no file yet");
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real") + extension);
        const QString link = dir.filePath(QStringLiteral("link") + extension);
        const QString dangling = dir.filePath(QStringLiteral("dangling") + extension);
        PutFile(real, old, 0600);
        ASSERT_EQ(::symlink("real" + extension.toLocal8Bit(), QFile::encodeName(link).constData()), 0);
        ASSERT_EQ(::symlink("later" + extension.toLocal8Bit(), QFile::encodeName(dangling).constData()), 0);
        QString error;
        ASSERT_TRUE(save(link, error)) << error.toStdString();
        ASSERT_TRUE(save(dangling, error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real) << "the link stays a link";
        EXPECT_EQ(QFileInfo(dangling).symLinkTarget(), dir.filePath(QStringLiteral("later") + extension));
        EXPECT_NE(BytesOf(real), old) << "its target is written";
        EXPECT_EQ(ModeOf(real), 0600u);
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("later") + extension)).isFile());
        // Four entries: real, link, dangling, and the "later" file created through the dangling
        // link.
        EXPECT_EQ(EntriesOf(dir.path()).size(), 4);
    }

    {
        SCOPED_TRACE("a name as long as the file system takes, new and replaced");
        QTemporaryDir dir;
        const long nameMax = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
        // The whole name is one character under the limit. With NAME_MAX 255 and ".csv", that is
        // 250 n's plus the 4-character extension, 254 in all.
        const QString name = QString(nameMax - 1 - extension.size(), u'n') + extension;
        const QString path = dir.filePath(name);
        QString error;
        ASSERT_TRUE(save(path, error)) << error.toStdString();
        // The second save replaces the file the first one made, covering the replace path at this
        // length.
        ASSERT_TRUE(save(path, error)) << error.toStdString();
        EXPECT_EQ(EntriesOf(dir.path()), QStringList{name});
    }
}

}  // namespace swarm::testing
