#include <cstdio>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/Unit1.h"
#include "ui/command_line.h"
#include "ui/handler.h"
#include "ui/quit_signals.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    // The modes without a window need no display.
    if (const swarm::CommandMode* mode = swarm::FindCommandMode(arguments)) {
        // Charts are widgets: a mode that plots has an application of the off-screen platform.
        if (mode->Plots) qputenv("QT_QPA_PLATFORM", "offscreen");
        const std::unique_ptr<QCoreApplication> app = mode->Plots ? std::make_unique<QApplication>(argc, argv)
                                                                  : std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Swarmlab"));
        QCoreApplication::setApplicationVersion(QStringLiteral(SWARMLAB_VERSION));
        return mode->Main(swarm::CommandModeArguments(*mode, arguments), std::cout, std::cerr);
    }

    // Read before the toolkit starts: --help and --version need no display.
    const swarm::CommandLine command = swarm::ParseCommandLine(arguments);
    if (command.What != swarm::CommandLine::Action::Run) {
        std::FILE* out = command.What == swarm::CommandLine::Action::Error ? stderr : stdout;
        std::fputs(command.Text.toLocal8Bit().constData(), out);
        return command.ExitCode();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Swarmlab"));
    QApplication::setApplicationVersion(QStringLiteral(SWARMLAB_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.swarmlab.Swarmlab"));
    try {
        swarm::TForm1 form;
        // SIGTERM and SIGINT close the window as Exit does: a recording is finished, not cut off.
        new swarm::QuitSignals(&form);
        // For the soak test only: auto run switched on at start, its timers this many times faster.
        if (const int speedUp = qEnvironmentVariableIntValue("SWARMLAB_SOAK_SPEEDUP"); speedUp > 0) {
            form.SpeedUpAutoRun(speedUp);
            QTimer::singleShot(0, &form, [&form] { swarm::RunHandler([&form] { form.TimeSpace.SelectAutoRun(1); }); });
        }
        form.show();
        swarm::OpenOnceShown(form, command.File);
        app.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), swarm::CurrentExceptionMessage());
    }
    return 0;
}
