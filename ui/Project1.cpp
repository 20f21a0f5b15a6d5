#include <QApplication>
#include <QMessageBox>

#include "ui/Unit1.h"
#include "ui/handler.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Swarmlab"));
    try {
        swarm::TForm1 form;
        form.show();
        app.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), swarm::CurrentExceptionMessage());
    }
    return 0;
}
