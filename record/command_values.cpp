/*
 * Parses command-line values and catches interrupts for runs without a window. ReadWorldSize
 * builds on WholeNumber's range check. CatchInterrupts points SIGINT and SIGTERM at a handler that
 * only sets a file-local atomic flag, and the caller polls that flag through the pointer it gets
 * back.
 */
#include "record/command_values.h"

#include <signal.h>

#include <QStringList>

namespace swarm {

namespace {

std::atomic<bool> interrupted{false};
// A lock-free atomic keeps the store in the handler valid inside a signal.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void Interrupt(int) {
    interrupted.store(true);
}

}  // namespace

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::optional<long long> WholeNumber(const QString& text, long long min, long long max) {
    bool ok = false;
    const long long n = text.toLongLong(&ok);
    if (!ok || n < min || n > max) return std::nullopt;
    return n;
}

bool ReadWorldSize(const QString& value, int& width, int& height, QString& error) {
    // "640X480" is lowered and split into "640" and "480", while "640x480x2" gives three pieces
    // and is refused.
    const QStringList sides = value.toLower().split(u'x');
    // Limiting each side to 1..LargestWorldSide keeps the casts to int below in range.
    const auto w = sides.size() == 2 ? WholeNumber(sides[0], 1, LargestWorldSide) : std::nullopt;
    const auto h = sides.size() == 2 ? WholeNumber(sides[1], 1, LargestWorldSide) : std::nullopt;
    if (!w || !h) {
        error =
            QStringLiteral("--size: \"%1\" is not WIDTHxHEIGHT, each from 1 to %2").arg(value).arg(LargestWorldSide);
        return false;
    }
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}

bool ReadSeed(const QString& value, std::uint64_t& seed, QString& error) {
    bool ok = false;
    const qulonglong n = value.toULongLong(&ok);
    if (!ok) {
        error = QStringLiteral("--seed: \"%1\" is not a whole number").arg(value);
        return false;
    }
    seed = n;
    return true;
}

const std::atomic<bool>* CatchInterrupts() {
    // Clearing the flag stops an earlier interrupt from ending the new run.
    interrupted.store(false);
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return &interrupted;
}

}  // namespace swarm
