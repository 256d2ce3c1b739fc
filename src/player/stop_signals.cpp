/*
 * Turns SIGINT, SIGTERM and SIGHUP into Qt signals. The handler writes the signal number as one
 * byte into one end of a Unix socket pair. A socket notifier on the other end reads that byte in
 * the event loop and emits reload_requested for SIGHUP, or stop_requested for the others. The
 * destructor restores default handling before it closes the pair.
 */
#include "player/stop_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace hd {

namespace {
// Shared with the handler, which cannot capture state; both ends stay -1 when socketpair fails.
int pipe_fds[2] = {-1, -1};

void on_signal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // Async-signal-safe; a full pipe means a stop is already on its way.
    [[maybe_unused]] const ssize_t n = ::write(pipe_fds[0], &byte, 1);
}
}  // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_fds) != 0)
        return;
    notifier_ = new QSocketNotifier(pipe_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(pipe_fds[1], &byte, 1) != 1)
            return;
        // One byte is read per activation, so several queued signals come out as several
        // emissions.
        if (byte == SIGHUP)
            emit reload_requested();
        else
            emit stop_requested(byte);
    });
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

StopSignals::~StopSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    delete notifier_;
    notifier_ = nullptr;
    for (int &fd : pipe_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

}  // namespace hd
