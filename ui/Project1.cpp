#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/Unit1.h"
#include "ui/handler.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Swarmlab"));
    QApplication::setApplicationVersion(QStringLiteral(SWARMLAB_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.swarmlab.Swarmlab"));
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
