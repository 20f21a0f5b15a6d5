/*
 * Catches whatever an event handler throws and passes the exception's message to one replaceable
 * error sink. It falls back to stderr when no sink is set or when the sink itself throws.
 */
#include "ui/handler.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace swarm {

namespace {

ErrorSink& Sink() {
    // A function-local static, so the sink exists before any handler runs, whatever the order of
    // static initialisation.
    static ErrorSink sink;
    return sink;
}

void Report(const QString& message) noexcept {
    try {
        if (Sink()) {
            Sink()(message);
            return;
        }
    } catch (...) {
        // The error box itself failed; fall through to stderr.
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

ErrorSink SetErrorSink(ErrorSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

QString CurrentExceptionMessage() {
    try {
        // Rethrows the exception in flight. Called outside a catch block, this would terminate the
        // program.
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

void RunHandler(const std::function<void()>& handler) noexcept {
    if (!handler) return;
    try {
        handler();
    } catch (...) {
        QString message;
        // Getting the message is guarded too, so nothing can escape this noexcept function.
        try {
            message = CurrentExceptionMessage();
        } catch (...) {}
        Report(message);
    }
}

}  // namespace swarm
