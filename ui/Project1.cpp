#include <iostream>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/Unit1.h"
#include "record/offline_render.h"
#include "ui/handler.h"

int main(int argc, char** argv) {
    // Off-line rendering needs no window and no display.
    if (swarm::WantsOfflineRender(swarm::CommandLineArguments(argc, argv))) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Swarmlab"));
        return swarm::OfflineRenderMain(QCoreApplication::arguments().mid(1), std::cerr);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Swarmlab"));
    try {
        swarm::TForm1 form;
        // For the soak test only: auto run switched on at start, its timers this many times faster.
        if (const int speedUp = qEnvironmentVariableIntValue("SWARMLAB_SOAK_SPEEDUP"); speedUp > 0) {
            form.SpeedUpAutoRun(speedUp);
            QTimer::singleShot(0, &form, [&form] { swarm::RunHandler([&form] { form.RadioGroupAuto->SetItemIndex(1); }); });
        }
        form.show();
        app.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), swarm::CurrentExceptionMessage());
    }
    return 0;
}
