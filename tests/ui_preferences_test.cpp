// Preferences kept between runs: the panel's place, the MIDI output by name,
// the file dialogs' folders; a damaged store is ignored.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"
#include "music/midi_output.h"
#include "ui/dialogs.h"
#include "ui/preferences.h"

using namespace swarm;
using swarm::testing::FormTest;

namespace {

struct Preferences : FormTest {
    void SetUp() override {
        // Clear runs before the form opens, so every test starts from an empty store and the first
        // form finds no saved place, folder or MIDI output.
        preferences::Clear();
        keepPreferences = true;
        OpenForm();
    }

    // Closes the window as the user does, then opens the program again.
    void Restart() {
        // Closing first matters: the moved panel place survives into the next form only through
        // this close-then-open path, as the first test checks.
        form->close();
        OpenForm();
    }
};

TEST_F(Preferences, PanelOpensWhereItWasLeft) {
    const QPoint designed = form->GroupBoxControls->pos();
    // An arbitrary offset of (37, 41) from the designed place; after the restart the panel must
    // sit at exactly designed + (37, 41).
    form->GroupBoxControls->move(designed + QPoint(37, 41));
    Restart();
    EXPECT_EQ(form->GroupBoxControls->pos(), designed + QPoint(37, 41));

    // A place off this screen is not taken: the panel could not be reached.
    form->GroupBoxControls->move(-5000, 90000);
    Restart();
    EXPECT_EQ(form->GroupBoxControls->pos(), designed);
}

TEST_F(Preferences, FoldersAreKeptPerDialog) {
    EXPECT_EQ(preferences::Folder(QStringLiteral("setup")), QString());
    preferences::SetFolder(QStringLiteral("setup"), QStringLiteral("/home/someone/worlds"));
    preferences::SetFolder(QStringLiteral("image"), QStringLiteral("/home/someone/pictures"));
    EXPECT_EQ(preferences::Folder(QStringLiteral("setup")), QStringLiteral("/home/someone/worlds"));
    EXPECT_EQ(preferences::Folder(QStringLiteral("image")), QStringLiteral("/home/someone/pictures"));
    // Even with two keys set, an empty key gives an empty folder.
    EXPECT_EQ(preferences::Folder(QString()), QString());
}

// A folder is kept only once a save or an open in it has worked: after a
// failed one (a recording into /proc) the next dialog does not start there.
TEST_F(Preferences, AFolderIsKeptOnlyOnceASaveOrOpenInItWorked) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        const char* key;
        bool open;
        const char* name;  // in the temporary folder when it works, in /proc when it fails
        std::function<void(Preferences&)> act;
    };
    // Each Open case follows its Save case, because the temporary folder outlives the loop: Open
    // Set-up reads the world.swarm that Save Set-up left there, and likewise for agents.txt.
    const Case cases[] = {
        {"Save Set-up", "setup", false, "world.swarm", [](Preferences& t) { t.form->SaveSetup1->trigger(); }},
        {"Open Set-up", "setup", true, "world.swarm", [](Preferences& t) { t.form->OpenSetup1->trigger(); }},
        {"Save population", "population", false, "agents.txt",
         [](Preferences& t) { QTest::mouseClick(t.form->Files.ButtonSavePopulation, Qt::LeftButton); }},
        {"Open population", "population", true, "agents.txt",
         [](Preferences& t) { QTest::mouseClick(t.form->Files.ButtonOpenPopulation, Qt::LeftButton); }},
        {"Save Image", "image", false, "picture.bmp",
         [](Preferences& t) { QTest::mouseClick(t.form->Files.ButtonSaveImage, Qt::LeftButton); }},
        {"Record Video", "video", false, "video.mp4",
         [](Preferences& t) {
             t.form->RecordVideo1->trigger();
             // Against /proc the first trigger never starts a recording; the error is already
             // reported, so there is nothing to stop.
             if (!t.form->IsRecording()) return;
             t.form->RecordVideo1->trigger();
             // The second trigger stops the recording, and the file is finished in the background.
             // The folder check comes only after this wait, up to 30 s.
             QTRY_VERIFY_WITH_TIMEOUT(!t.form->IsFinishingRecording(), 30000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both Set-up cases share the key "setup". Without this Clear, Open Set-up's failure check
        // would still see the folder stored by Save Set-up.
        preferences::Clear();
        const QString name = QString::fromLatin1(c.name);
        const auto answer = [&](const QString& path) {
            dialogs.errors.clear();
            (c.open ? dialogs.openAnswer : dialogs.saveAnswer) = path;
            c.act(*this);
        };
        answer(QStringLiteral("/proc/") + name);
        EXPECT_EQ(dialogs.errors.size(), 1u);
        EXPECT_EQ(preferences::Folder(QString::fromLatin1(c.key)), QString()) << "not after a failure";
        answer(dir.filePath(name));
        // The first error text is printed only when there is one, so errors[0] is never read from
        // an empty list.
        EXPECT_TRUE(dialogs.errors.empty()) << (dialogs.errors.empty() ? "" : dialogs.errors[0].toStdString());
        EXPECT_EQ(preferences::Folder(QString::fromLatin1(c.key)), dir.path());
    }
}

// The real dialog keeps nothing by itself: what it chose may still fail.
TEST_F(Preferences, TheDialogsChoiceAloneKeepsNoFolder) {
    QTemporaryDir dir;
    QtDialogs real;
    const FileDialogOptions save{QStringLiteral("Record Video"),
                                 QStringLiteral(".mp4"),
                                 QStringLiteral("MP4 Video|*.mp4"),
                                 false,
                                 QString(),
                                 false,
                                 QStringLiteral("video")};
    bool answered = false;
    // This zero-delay timer fires inside the modal dialog's own event loop. It types the full path
    // and presses Return. If the dialog has no fileNameEdit, it rejects the dialog so the test
    // cannot hang, and answered stays false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            dialog->reject();
            return;
        }
        name->setText(dir.filePath(QStringLiteral("video.mp4")));
        QTest::keyClick(name, Qt::Key_Return);
        answered = true;
    });
    const std::optional<QString> chosen = real.SaveFileName(nullptr, save);
    ASSERT_TRUE(answered) << "the dialog did not come up";
    ASSERT_EQ(chosen, dir.filePath(QStringLiteral("video.mp4")));
    // The dialog returned a path, yet no folder was stored: only a save that succeeds does that.
    EXPECT_EQ(preferences::Folder(QStringLiteral("video")), QString());
}

// List always puts the built-in synthesizer first, then the test's ports. Open returns a silent
// output in the Ready state whatever id is asked for.
struct Ports : MidiDevices {
    std::vector<MidiDevice> ports;
    std::vector<MidiDevice> List() override {
        std::vector<MidiDevice> out{{BuiltInSynthesizerId, BuiltInSynthesizerName}};
        out.insert(out.end(), ports.begin(), ports.end());
        return out;
    }
    std::unique_ptr<MidiOutput> Open(int, const std::string&, MidiStatusChanged) override {
        return SilentMidiOutput({MidiState::Ready, {}});
    }
};

TEST_F(Preferences, MidiOutputReopensByNameOrSaysWhyNot) {
    Ports devices;
    devices.ports = {{3, "Hardware Synth"}};
    // The previous device source is kept and restored at the end so that later tests get it back.
    MidiDevices* before = SetMidiDevices(&devices);
    form->Musicians.SelectMidiOutput(3, QStringLiteral("Hardware Synth"));
    Restart();
    EXPECT_EQ(form->Musicians.music().MidiDeviceName, "Hardware Synth");
    EXPECT_EQ(form->Musicians.music().MidiDeviceId, 3);
    EXPECT_TRUE(form->Musicians.LabelMidiStatus->text().isEmpty());

    // Unplugged, and another port in its place: the built-in synthesiser plays.
    devices.ports = {{3, "Another Port"}};
    Restart();
    EXPECT_EQ(form->Musicians.music().MidiDeviceId, BuiltInSynthesizerId);
    EXPECT_EQ(form->Musicians.LabelMidiStatus->text(),
              QStringLiteral("The MIDI output \"Hardware Synth\" chosen last time is not present; the built-in "
                             "synthesiser plays instead."));
    form->Musicians.SelectMidiOutput(BuiltInSynthesizerId, QString::fromLatin1(BuiltInSynthesizerName));
    // Choosing any output clears the fallback message.
    EXPECT_TRUE(form->Musicians.LabelMidiStatus->text().isEmpty());
    SetMidiDevices(before);
}

TEST_F(Preferences, DamagedStoreIsIgnored) {
    form->GroupBoxControls->move(form->GroupBoxControls->pos() + QPoint(10, 10));
    form->close();
    // Same organisation and application name in native format, so fileName gives the very store
    // that close has just written.
    const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Swarmlab"),
                                   QStringLiteral("Swarmlab"))
                             .fileName();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Binary junk, and values of the wrong kinds where the preferences are.
    f.write(QByteArray("\x00\x01\xff[junk\n", 9));
    f.write("[panel]\nx=abc\ny=@Rect(1 2 3 4)\n[midi]\noutput=@ByteArray(\xff\xfe)\n");
    f.close();
    OpenForm();
    // The panel is at its designed place rather than the one moved above, and the damaged MIDI
    // entry left no status message.
    EXPECT_EQ(form->GroupBoxControls->pos(), QPoint(24, 32));
    EXPECT_EQ(form->Musicians.music().MidiDeviceId, BuiltInSynthesizerId);
    EXPECT_TRUE(form->Musicians.LabelMidiStatus->text().isEmpty())
        << form->Musicians.LabelMidiStatus->text().toStdString();
}

}  // namespace
