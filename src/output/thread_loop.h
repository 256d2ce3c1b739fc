// The loop of a thread that waits for one kind of work and nothing else.
//
// A frame wakes the frame thread and each writer with work once. Through a
// Qt event loop each such wake is a queued event: an allocation, the event
// dispatcher's poll and its bookkeeping, several times the cost of the work
// itself on a small machine. Here a wake is a semaphore post, taken only when
// no wake is pending yet; the thread runs `work` once per wake it takes.
//
// Work posted before ring() is seen by the run that follows: ring() sets the
// pending flag after the work is stored, and the loop clears it before it
// looks for work.
//
// A loop may be kept on one CPU. The frame thread and the writers pass each
// frame along among themselves; woken on whichever CPU is idle, every such
// wake is an interrupt to another CPU, which on a virtual machine costs more
// than the frame's work. On one CPU the same hand-overs are plain switches,
// and a writer waiting for USB needs no CPU at all.
#pragma once

#include <sched.h>

#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <functional>

namespace hd {

class ThreadLoop {
public:
    ThreadLoop() = default;
    ThreadLoop(const ThreadLoop &) = delete;
    ThreadLoop &operator=(const ThreadLoop &) = delete;
    ~ThreadLoop() { stop(); }

    // Runs `work` on `thread` (not yet started) once per taken wake, until
    // stop(), on CPU `cpu` when it is not -1. `work` must not throw.
    void start(QThread *thread, std::function<void()> work, int cpu = -1)
    {
        thread_ = thread;
        cpu_ = cpu;
        work_ = std::move(work);
        stopping_.store(false);
        ended_.store(false);
        running_.store(true, std::memory_order_release);
        thread_->start();
    }
    // The body of the thread's run().
    void run()
    {
        if (cpu_ >= 0)
            keep_on_cpu(cpu_);
        for (;;) {
            wakes_.acquire();
            if (stopping_.load(std::memory_order_acquire))
                break;
            pending_.store(false);
            work_();
        }
        // Joining through QThread::wait is a futex that race checkers do not
        // see; this store, read back by stop(), makes the end explicit.
        ended_.store(true, std::memory_order_release);
    }
    // Any thread. False when the loop is not running; the caller then runs
    // the work its own way.
    bool ring()
    {
        if (!running_.load(std::memory_order_acquire))
            return false;
        if (!pending_.exchange(true))
            wakes_.release();
        return true;
    }
    bool running() const { return running_.load(std::memory_order_acquire); }
    // Ends the loop after the run in progress and waits for the thread.
    void stop()
    {
        if (!running_.exchange(false))
            return;
        stopping_.store(true, std::memory_order_release);
        wakes_.release();
        thread_->wait();
        while (!ended_.load(std::memory_order_acquire))
            QThread::yieldCurrentThread();
    }

private:
    // The calling thread runs on `cpu` only, scheduled as a batch task: a
    // woken thread then does not preempt the one still waking the others.
    static void keep_on_cpu(int cpu)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        sched_param batch{};
        sched_setscheduler(0, SCHED_BATCH, &batch);
    }

    QThread *thread_ = nullptr;
    int cpu_ = -1;
    std::function<void()> work_;
    QSemaphore wakes_;
    std::atomic<bool> pending_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false};
};

}  // namespace hd
