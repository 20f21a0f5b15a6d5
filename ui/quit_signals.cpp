#include "ui/quit_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace swarm {

namespace {

// The handler's end and the window's end of the socket pair.
int signalFds[2] = {-1, -1};
struct sigaction previousTerm {
}, previousInt{};

extern "C" void WriteQuitByte(int) {
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a full socket already holds a request to quit.
    [[maybe_unused]] const ssize_t n = ::write(signalFds[0], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QWidget* window) : QObject(window), window_(window) {
    if (signalFds[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) != 0) {
        signalFds[0] = signalFds[1] = -1;
        return;
    }
    ::fcntl(signalFds[0], F_SETFL, ::fcntl(signalFds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(signalFds[1], F_SETFL, ::fcntl(signalFds[1], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Arrived);

    struct sigaction quit {};
    quit.sa_handler = WriteQuitByte;
    sigemptyset(&quit.sa_mask);
    quit.sa_flags = SA_RESTART;
    installed_ = ::sigaction(SIGTERM, &quit, &previousTerm) == 0 && ::sigaction(SIGINT, &quit, &previousInt) == 0;
}

QuitSignals::~QuitSignals() {
    if (notifier_ == nullptr) return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    delete notifier_;
    ::close(signalFds[0]);
    ::close(signalFds[1]);
    signalFds[0] = signalFds[1] = -1;
}

void QuitSignals::Arrived() {
    char bytes[64];
    while (::read(signalFds[1], bytes, sizeof bytes) > 0) {}
    // A dialog open on top would keep the program waiting for an answer nobody gives.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == window_ || !modal->close()) break;
    }
    if (window_ != nullptr) window_->close();
}

}  // namespace swarm
