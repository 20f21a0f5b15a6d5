// One QApplication for the whole widget test program, on the off-screen platform.

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "music/midi_output.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef SWARM_TEST_SCREEN
        // A program of tests on a screen of its own size.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" SWARM_TEST_SCREEN);
#else
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        // Preferences go to a folder of the test's own, never the user's.
        QStandardPaths::setTestModeEnabled(true);
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, preferences_.path());
            QSettings::setPath(format, QSettings::SystemScope, preferences_.path());
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setApplicationName(QStringLiteral("Swarmlab"));
        // Closing a test's window must not end anything.
        QApplication::setQuitOnLastWindowClosed(false);
        // Windows under test play into nothing: no sound from the tests, no sound font to load.
        swarm::SetMidiDevices(&silent_);
    }
    void TearDown() override {
        swarm::SetMidiDevices(nullptr);
        app_.reset();
    }

private:
    struct SilentDevices : swarm::MidiDevices {
        std::vector<swarm::MidiDevice> List() override {
            return {{swarm::BuiltInSynthesizerId, swarm::BuiltInSynthesizerName}};
        }
        std::unique_ptr<swarm::MidiOutput> Open(int, const std::string&, swarm::MidiStatusChanged) override {
            return swarm::SilentMidiOutput({swarm::MidiState::Ready, {}});
        }
    } silent_;
    QTemporaryDir preferences_;
    int argc_ = 1;
    char name_[16] = "ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
