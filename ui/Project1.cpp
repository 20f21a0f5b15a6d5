#include <cstdio>
#include <iostream>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include "experiment/experiment_main.h"
#include "record/offline_render.h"
#include "ui/Unit1.h"
#include "ui/command_line.h"
#include "ui/experiment_plot.h"
#include "ui/handler.h"
#include "ui/quit_signals.h"

int main(int argc, char** argv) {
    // Experiments run headless too.
    if (const QStringList arguments = swarm::CommandLineArguments(argc, argv);
        !arguments.isEmpty() && arguments.first() == QLatin1String("experiment")) {
        // The summary's plot is drawn off-screen: no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Swarmlab"));
        swarm::SetSummaryPlotter(swarm::DrawSummaryPlot);
        return swarm::ExperimentMain(QCoreApplication::arguments().mid(2), std::cout, std::cerr);
    }
    // Off-line rendering needs no window and no display.
    if (swarm::WantsOfflineRender(swarm::CommandLineArguments(argc, argv))) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Swarmlab"));
        return swarm::OfflineRenderMain(QCoreApplication::arguments().mid(1), std::cerr);
    }

    // Read before the toolkit starts: --help and --version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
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
