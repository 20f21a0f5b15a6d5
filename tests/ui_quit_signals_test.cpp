// The program asked to end from outside (SIGTERM, SIGINT): it closes its
// window as Exit does, finishes a recording under way and exits normally.

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <functional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"
#include "ui/quit_signals.h"
#include "video_decoder.h"

using namespace swarm;
using swarm::testing::DecodedVideo;
using swarm::testing::DecodeVideo;
using swarm::testing::FormControlsTest;

namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// The signals a process catches, from its /proc status line "SigCgt".
unsigned long long CaughtSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool Catches(qint64 pid, int signal) {
    return (CaughtSignals(pid) >> (signal - 1)) & 1u;
}

struct SignalCase {
    const char* name;
    int signal;
};

class QuitSignalProgram : public ::testing::TestWithParam<SignalCase> {};

// The real program, shown off screen: once it catches the signal, sending it
// ends the program normally, with status 0, soon.
TEST_P(QuitSignalProgram, ExitsNormally) {
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its preferences go to a folder of the test's own.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SWARMLAB_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    const qint64 pid = program.processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Catches(pid, SIGTERM) && Catches(pid, SIGINT); }, 60000))
        << "the program never set up its handlers; it says: " << program.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), GetParam().signal), 0);
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalProgram,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

struct QuitSignalWindow : FormControlsTest, ::testing::WithParamInterface<SignalCase> {
    QTemporaryDir dir;
    void After(int ms, std::function<void()> action) { QTimer::singleShot(ms, form.get(), std::move(action)); }
};

// The signal arrives while the world runs and a recording is under way: the
// window closes, the video is whole and playable, no temporary file is left.
TEST_P(QuitSignalWindow, WhileRecordingFinishesTheFile) {
    new QuitSignals(form.get());
    const QString path = dir.filePath(QStringLiteral("signal.mp4"));
    dialogs.saveAnswer = path;
    form->RecordVideo1->trigger();
    ASSERT_TRUE(form->IsRecording());
    After(500, [&] { std::raise(GetParam().signal); });
    After(10000, [&] { form->TimeSpace.ButtonStopClick(); });
    Click(form->TimeSpace.ButtonRun);  // runs until the window closes
    EXPECT_TRUE(form->Closing());
    EXPECT_FALSE(form->IsRecording());
    EXPECT_FALSE(form->IsFinishingRecording());
    EXPECT_TRUE(form->LastRecordingReport().startsWith(QStringLiteral("Recorded 0:0")))
        << form->LastRecordingReport().toStdString();
    const DecodedVideo v = DecodeVideo(path, false);
    ASSERT_TRUE(v.Ok) << v.Error;
    // Half a second; on a busy machine the frames a late window missed are left out.
    EXPECT_GE(v.Frames.size(), 3u);
    EXPECT_EQ(static_cast<long long>(v.Frames.size()), form->LastRecordingSummary().Frames);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("signal.mp4")});
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalWindow,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
