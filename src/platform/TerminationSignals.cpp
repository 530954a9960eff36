/*
 * Carries termination signals from their handler into the Qt event loop through a pipe. OnSignal
 * counts the signal and writes a byte, which wakes a QSocketNotifier; its slot compares the count
 * with the one it last handled and calls the matching function. Handler and slot share wakeFds,
 * received and lastSignal, so Install opens the pipe before it sets the handler.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};

int wakeFds[2] = {-1, -1};
volatile sig_atomic_t received = 0;
volatile sig_atomic_t lastSignal = 0;

// Only async-signal-safe calls: count, write a byte, and from the second
// signal on give the signals their default action back.
void OnSignal(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    lastSignal = signal;
    received = received + 1;
    // A full pipe makes this fail at once without harm: the bytes in it already wake the loop, and
    // received keeps the count.
    [[maybe_unused]] const ssize_t n = write(wakeFds[1], "", 1);
    if (received >= 2) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        for (const int handled : Handled)
            sigaction(handled, &fallback, nullptr);
    }
    errno = savedErrno;
}

} // namespace

void Install(std::function<void()> endGracefully, std::function<void(int signal)> endAtOnce)
{
    if (wakeFds[0] >= 0 || pipe2(wakeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [endGracefully = std::move(endGracefully), endAtOnce = std::move(endAtOnce),
                      handled = sig_atomic_t(0)]() mutable {
                         char buffer[16];
                         // Bytes left in the pipe would activate the notifier again; the read end
                         // does not block, so the loop ends when it is empty.
                         while (read(wakeFds[0], buffer, sizeof buffer) > 0) {
                         }
                         const sig_atomic_t now = received;
                         if (handled == 0 && now >= 1)
                             endGracefully();
                         // Two signals may arrive before the slot runs: with handled 0 and now 2
                         // both functions are called, endGracefully first.
                         if (handled < 2 && now >= 2)
                             endAtOnce(lastSignal);
                         handled = now;
                     });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // While one of the signals is handled the others wait, so none can interrupt the handler
    // between reading and writing received.
    for (const int signal : Handled)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : Handled) {
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

} // namespace TerminationSignals
