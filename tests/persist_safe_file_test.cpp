// The one writer and reader of every file the program keeps: an existing file
// is replaced whole or not at all, and only regular files are read.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "file_conditions.h"
#include "file_rules.h"
#include "persist/safe_file.h"

using namespace swarm;
using swarm::testing::FileSizeLimit;
using swarm::testing::LockedFolder;

namespace {

const QString kUnchanged = QStringLiteral("The old file is unchanged.");

// Bytes that differ from place to place, so that a piece put back in the wrong
// place shows.
std::string Pattern(std::size_t size, char seed) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 7 + i / 251);
    return out;
}

struct SafeFile : ::testing::Test {
    QTemporaryDir dir;

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QString Write(const char* name, const std::string& bytes) {
        const QString path = Path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
        return path;
    }

    static std::string Contents(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
        return f.readAll().toStdString();
    }

    QStringList Entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

struct Stamp {
    off_t size = -1;
    timespec modified{};
    explicit Stamp(const QString& path) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) return;
        size = info.st_size;
        modified = info.st_mtim;
    }
    bool operator==(const Stamp& o) const {
        return size == o.size && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

}  // namespace

TEST_F(SafeFile, WritesANewFileOrReplacesAnOldOneWhole) {
    struct Case {
        const char* what;
        std::string old;  // empty: no file before
        std::string now;
    };
    const Case cases[] = {
        {"new file", "", Pattern(5000, 'a')},
        {"longer than the old one", Pattern(300, 'o'), Pattern(9000, 'n')},
        {"shorter than the old one", Pattern(9000, 'o'), Pattern(300, 'n')},
        {"empty over a file", Pattern(100, 'o'), ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir fresh;
        dir.swap(fresh);
        const QString path = c.old.empty() ? Path("file.txt") : Write("file.txt", c.old);
        const FileResult result = WriteFileSafely(path, c.now);
        ASSERT_TRUE(result) << c.what << ": " << result.Error.toStdString();
        EXPECT_TRUE(result.Error.isEmpty()) << c.what;
        EXPECT_EQ(Contents(path), c.now) << c.what;
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")}) << c.what << ": no leftovers";
    }
}

// The disk fills up part-way: the old file stays as it was, and the message
// says so; a new file is not left behind half-written.
TEST_F(SafeFile, AFullDiskKeepsTheOldFileByteForByte) {
    const std::string old = Pattern(2000, 'o');
    const QString path = Write("kept.bmp", old);
    const Stamp before(path);
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        const FileResult result = WriteFileSafely(path, Pattern(10000, 'n'));
        EXPECT_FALSE(result);
        EXPECT_TRUE(result.Error.contains(path)) << result.Error.toStdString();
        EXPECT_TRUE(result.Error.endsWith(kUnchanged)) << result.Error.toStdString();

        const FileResult fresh = WriteFileSafely(Path("new.bmp"), Pattern(10000, 'n'));
        EXPECT_FALSE(fresh);
        EXPECT_FALSE(fresh.Error.contains(QStringLiteral("old file")))
            << "there was none: " << fresh.Error.toStdString();
    }
    EXPECT_EQ(Contents(path), old);
    EXPECT_TRUE(Stamp(path) == before);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("kept.bmp")}) << "no leftovers";
}

// No temporary file can go beside the target: the target itself is rewritten,
// longer or shorter, while a new name still cannot be made.
TEST_F(SafeFile, AFolderThatTakesNoNewFilesGetsTheFileRewrittenInPlace) {
    const QString path = Write("existing.bmp", Pattern(8192, 'o'));
    LockedFolder lock(dir.path());
    if (!lock.Locked()) GTEST_SKIP() << "this file system cannot lock a folder";
    ASSERT_FALSE(QFile(Path("probe")).open(QIODevice::WriteOnly)) << "the folder still takes new files";

    for (const std::size_t size : {20000u, 1000u, 8192u, 0u}) {
        const std::string now = Pattern(size, static_cast<char>('a' + size % 13));
        const FileResult result = WriteFileSafely(path, now);
        ASSERT_TRUE(result) << size << ": " << result.Error.toStdString();
        EXPECT_EQ(Contents(path), now) << size;
    }
    const FileResult refused = WriteFileSafely(Path("new.bmp"), "new");
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.Error.contains(Path("new.bmp"))) << refused.Error.toStdString();
    EXPECT_FALSE(QFile::exists(Path("new.bmp")));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("existing.bmp")});
}

// A folder that takes no new files on a disk with too little room for the new
// content: the space cannot be reserved, so the file is not touched at all
// (it used to be cut short to what fitted, its header promising the rest).
TEST_F(SafeFile, AFullDiskInAFolderThatTakesNoNewFilesRefusesBeforeTouchingTheFile) {
    const std::string old = Pattern(8192, 'o');
    const QString path = Write("existing.bmp", old);
    const Stamp before(path);
    LockedFolder lock(dir.path());
    if (!lock.Locked()) GTEST_SKIP() << "this file system cannot lock a folder";

    FileResult result;
    {
        FileSizeLimit limit(12288);
        ASSERT_TRUE(limit.Set());
        result = WriteFileSafely(path, Pattern(6220854, 'n'));
    }
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.Error.contains(path)) << result.Error.toStdString();
    EXPECT_TRUE(result.Error.endsWith(kUnchanged)) << result.Error.toStdString();
    EXPECT_EQ(Contents(path), old);
    EXPECT_TRUE(Stamp(path) == before) << "not touched: same length, same modification time";
}

// Space reserved, yet a write fails part-way (an I/O error, a file system that
// cannot promise space): the old bytes and the old length are put back.
TEST_F(SafeFile, AnInPlaceWriteThatFailsPartWayPutsTheOldBytesBack) {
    struct Case {
        const char* what;
        std::size_t oldSize, newSize;
        int error;               // errno of the failing write
        long long failingWrite;  // what the failing write returns
    };
    const Case cases[] = {
        {"longer, an I/O error", 3000, 50000, EIO, -1},
        {"shorter, no space", 50000, 3000, ENOSPC, -1},
        {"same size, a write that writes nothing", 4096, 4096, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string old = Pattern(c.oldSize, 'o');
        const QString path = Write("existing.txt", old);
        int calls = 0;
        // The first piece goes half-way into the file, then the writes fail.
        const FilePieceWriter failing = [&](int fd, const char* data, std::size_t size, long long offset) -> long long {
            if (++calls == 1) return ::pwrite(fd, data, size / 2, offset);
            errno = c.error;
            return c.failingWrite;
        };
        const FileResult result = WriteFileInPlace(path, Pattern(c.newSize, 'n'), failing);
        EXPECT_FALSE(result) << c.what;
        EXPECT_GE(calls, 2) << c.what << ": the first piece was written";
        EXPECT_TRUE(result.Error.contains(path)) << result.Error.toStdString();
        EXPECT_TRUE(result.Error.endsWith(kUnchanged)) << c.what << ": " << result.Error.toStdString();
        EXPECT_EQ(Contents(path), old) << c.what;
    }

    // Without failures the same writer replaces the content whole.
    const QString path = Write("existing.txt", Pattern(50000, 'o'));
    ASSERT_TRUE(WriteFileInPlace(path, Pattern(3000, 'n')));
    EXPECT_EQ(Contents(path), Pattern(3000, 'n'));
}

// Reading a named pipe would wait for a writer with the window frozen; a
// folder or a device is no file of ours either. Each is named in the refusal.
TEST_F(SafeFile, OnlyRegularFilesAreReadOrReplaced) {
    const QString pipe = Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    struct Case {
        QString path;
        const char* says;
    };
    const Case cases[] = {
        {pipe, "a named pipe is not a regular file"},
        {Path("folder"), "a folder is not a regular file"},
        {QStringLiteral("/dev/null"), "a character device is not a regular file"},
    };
    for (const Case& c : cases) {
        auto reading = std::async(std::launch::async, [&] {
            std::string bytes = "kept";
            const FileResult r = ReadWholeFile(c.path, 1 << 20, QStringLiteral("too large"), bytes);
            return std::make_pair(r, bytes);
        });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the blocked read go, then fail.
            QFile writer(c.path);
            writer.open(QIODevice::WriteOnly);
            writer.close();
            reading.wait();
            FAIL() << c.path.toStdString() << ": the read waited for a writer";
        }
        const auto [result, bytes] = reading.get();
        EXPECT_FALSE(result) << c.path.toStdString();
        EXPECT_EQ(result.Error, QStringLiteral("Cannot open %1: %2").arg(c.path, QString::fromLatin1(c.says)));
        EXPECT_EQ(bytes, "kept");
    }

    // Saving over a pipe or a folder is refused and leaves it what it was.
    for (const QString& path : {pipe, Path("folder")}) {
        const FileResult result = WriteFileSafely(path, "text");
        EXPECT_FALSE(result) << path.toStdString();
        EXPECT_TRUE(result.Error.contains(QStringLiteral("is not a regular file"))) << result.Error.toStdString();
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("folder"), QStringLiteral("pipe")}));
}

TEST_F(SafeFile, ReadsAWholeFileUpToTheLimit) {
    const std::string text = Pattern(200000, 't');
    const QString path = Write("text.txt", text);
    std::string bytes;
    const FileResult read = ReadWholeFile(path, 200000, QStringLiteral("too large"), bytes);
    ASSERT_TRUE(read) << read.Error.toStdString();
    EXPECT_EQ(bytes, text);

    bytes = "kept";
    const FileResult refused = ReadWholeFile(path, 199999, QStringLiteral("The file is too large"), bytes);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Error, QStringLiteral("Cannot open %1: The file is too large").arg(path));
    EXPECT_EQ(bytes, "kept");

    const FileResult missing = ReadWholeFile(Path("missing.txt"), 100, QStringLiteral("too large"), bytes);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.Error.startsWith(QStringLiteral("Cannot open %1: ").arg(Path("missing.txt"))));
}

// The same rules through either kind of temporary file: the umask, the old
// mode, links, long names, no leftovers.
TEST(SafeFileWriterRules, KeptWithAnAnonymousOrAHiddenTemporary) {
    for (const auto temporary : {SafeFileWriter::Temporary::AnonymousWhereItCan, SafeFileWriter::Temporary::Hidden}) {
        SCOPED_TRACE(temporary == SafeFileWriter::Temporary::Hidden ? "hidden" : "anonymous");
        swarm::testing::ExpectFileRules(QStringLiteral(".txt"), [temporary](const QString& path, QString& error) {
            SafeFileWriter file;
            FileResult r = file.Open(path, temporary);
            if (r) {
                const std::string text = "new content of " + path.toStdString();
                if (::pwrite(file.Descriptor(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
                    return false;
                r = file.Commit();
            }
            error = r.Error;
            return r.Ok;
        });
    }
    swarm::testing::ExpectFileRules(QStringLiteral(".swarm"), [](const QString& path, QString& error) {
        const FileResult r = WriteFileSafely(path, "the new set-up");
        error = r.Error;
        return r.Ok;
    });
}

// While it is written, the new content has no name where the file system has
// anonymous files (so a killed program leaves nothing); a dropped or failed
// write leaves no hidden file either.
TEST_F(SafeFile, AnUnfinishedFileLeavesNothingBehind) {
    const QString path = Write("kept.txt", "old");
    {
        SafeFileWriter file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_EQ(::pwrite(file.Descriptor(), "new", 3, 0), 3);
        if (file.TemporaryPath().isEmpty()) {
            EXPECT_EQ(Entries(), QStringList{QStringLiteral("kept.txt")}) << "anonymous while written";
        } else {
            std::cout << "[ INFO ] this file system has no anonymous files: a hidden one is used\n";
        }
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("kept.txt")});
    {
        SafeFileWriter file;
        ASSERT_TRUE(file.Open(path, SafeFileWriter::Temporary::Hidden));
        EXPECT_TRUE(QFileInfo(file.TemporaryPath()).fileName().startsWith(QStringLiteral(".kept.txt.")));
        EXPECT_EQ(Entries().size(), 2);
        file.Cancel();
    }
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("kept.txt")});
}
