#pragma once

// The program asked to end from outside: SIGTERM (the session ends, `kill`)
// and SIGINT (Ctrl+C in the terminal) close the main window as its Exit item
// does, so a recording is finished and the program exits normally. The
// handler only writes a byte to a socket; the window hears of it through a
// QSocketNotifier in its event loop.

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

namespace swarm {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    /// Installs the handlers for SIGTERM and SIGINT; one at a time.
    explicit QuitSignals(QWidget* window);
    /// Puts the handlers that were there before back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /// False when the socket or the handlers could not be set up (the
    /// signals then end the program at once, as without this).
    bool Installed() const { return installed_; }

private:
    void Arrived();

    QPointer<QWidget> window_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace swarm
