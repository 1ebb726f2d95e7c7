/*
 * Routes SIGTERM and SIGINT into the event loop: the handler sets a flag and writes one byte into
 * a socket pair. A QSocketNotifier, parented to owner, watches the read end and runs onTerminate
 * on owner's thread. SA_RESTART lets system calls interrupted by the signal resume.
 */
#include "platform/TerminationSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

int gSignalPipe[2] = {-1, -1};
std::atomic<bool> gRequested{false};

void OnTerminateSignal(int) {
    gRequested = true;
    const char c = 1;
    // The result is ignored because the handler has no way to report a failure.
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

} // namespace

void InstallTerminationHandler(QObject *owner, std::function<void()> onTerminate) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onTerminate] {
        char c;
        // One byte is read per activation; any further bytes keep the notifier active and lead to
        // one more call each.
        [[maybe_unused]] ssize_t n = ::read(gSignalPipe[0], &c, 1);
        if (onTerminate)
            onTerminate();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

bool TerminationRequested() { return gRequested; }

} // namespace platform
