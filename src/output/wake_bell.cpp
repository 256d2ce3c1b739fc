#include "output/wake_bell.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace hd {

WakeBell::WakeBell(QObject *parent) : QObject(parent), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &WakeBell::take);
    }
}

WakeBell::~WakeBell()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeBell::ring()
{
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        if (::write(fd_, &one, sizeof one) == sizeof one)
            return;
    }
    // No counter (out of descriptors): a queued call does the same job.
    QMetaObject::invokeMethod(this, &WakeBell::take, Qt::QueuedConnection);
}

void WakeBell::take()
{
    if (fd_ >= 0) {
        // Resets the counter, so that rings after this read wake the loop
        // again; reading an empty counter (after a fallback call) just fails.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd_, &count, sizeof count);
    }
    emit rung();
}

}  // namespace hd
