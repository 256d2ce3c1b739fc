#include "audio/pulse_capture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <type_traits>

namespace hd::audio {

namespace {

// The sample format a new stream is made with: the type of pa_stream_new's
// third parameter.
template <typename F>
struct ThirdParameter;
template <typename R, typename A, typename B, typename C, typename... Rest>
struct ThirdParameter<R (*)(A, B, C, Rest...)> {
    using type = std::remove_cv_t<std::remove_pointer_t<C>>;
};
using StreamFormat = ThirdParameter<decltype(&pa_stream_new)>::type;

// Errors that mean nobody answered at all, as opposed to a server that
// answered and refused.
bool no_server(int error)
{
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_TIMEOUT:
        return true;
    default:
        return false;
    }
}

int context_error(const pa_context *context)
{
    const int error = pa_context_errno(context);
    return error ? error : PA_ERR_UNKNOWN;
}

}  // namespace

PulseCapture::PulseCapture(std::string source) : source_(std::move(source)) {}

PulseCapture::~PulseCapture() { stop(); }

bool PulseCapture::start()
{
    stop();
    failed_.store(false, std::memory_order_release);
    set_why({});
    ring_.clear();
    const char *device = source_.empty() ? "@DEFAULT_MONITOR@" : source_.c_str();

    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        return refuse(PA_ERR_INTERNAL, device);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "HaloDraft");
    if (!context_)
        return refuse(PA_ERR_INTERNAL, device);
    pa_context_set_state_callback(context_, on_context_state, this);
    // No server named: libpulse takes the desktop's (PULSE_SERVER, the
    // user's runtime directory) and, if its configuration allows, starts one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return refuse(context_error(context_), device);

    pa_threaded_mainloop_lock(loop_);
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_unlock(loop_);
        return refuse(PA_ERR_INTERNAL, device);
    }
    // A socket that accepts and then never answers must not hold start() up.
    timed_out_ = false;
    pa_time_event *deadline = pa_context_rttime_new(
        context_, pa_rtclock_now() + 5 * PA_USEC_PER_SEC,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self) {
            auto *me = static_cast<PulseCapture *>(self);
            me->timed_out_ = true;
            pa_threaded_mainloop_signal(me->loop_, 0);
        },
        this);

    // The loop locked, until the state reads ready (0), turns bad (the
    // context's error) or the deadline passes.
    const auto wait_ready = [this](const auto &ready, const auto &bad) {
        for (;;) {
            if (ready())
                return 0;
            if (bad())
                return context_error(context_);
            if (timed_out_)
                return int(PA_ERR_TIMEOUT);
            pa_threaded_mainloop_wait(loop_);
        }
    };
    int error = wait_ready([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                           [this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); });
    if (!error) {
        const StreamFormat format{PA_SAMPLE_FLOAT32LE, std::uint32_t(kRate), 1};
        stream_ = pa_stream_new(context_, "Desktop sound for the lights", &format, nullptr);
        if (!stream_)
            error = context_error(context_);
    }
    if (!error) {
        pa_stream_set_state_callback(stream_, on_stream_state, this);
        pa_stream_set_read_callback(stream_, on_read, this);
        // A fragment every 10 ms instead of the server's default of
        // seconds, so what is heard reaches the lights at once. The server
        // keeps as much as it likes for us when we are late.
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(-1);
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(kRate / 100 * sizeof(float));
        if (pa_stream_connect_record(stream_, device, &attr, PA_STREAM_ADJUST_LATENCY) < 0)
            error = context_error(context_);
    }
    if (!error)
        error = wait_ready([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                           [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)); });
    pa_threaded_mainloop_get_api(loop_)->time_free(deadline);
    running_ = !error;
    pa_threaded_mainloop_unlock(loop_);
    return error ? refuse(error, device) : true;
}

void PulseCapture::stop()
{
    // Joins the loop's thread: no callback runs after this.
    if (loop_)
        pa_threaded_mainloop_stop(loop_);
    running_ = false;
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

int PulseCapture::take(float *out, int max) { return ring_.take(out, max); }

void PulseCapture::wait_for_sound(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(arrival_mutex_);
    arrival_.wait_until(lock, until, [this] { return ring_.waiting() || failed(); });
}

std::string PulseCapture::why() const
{
    std::lock_guard<std::mutex> lock(why_mutex_);
    return why_;
}

void PulseCapture::set_why(std::string text)
{
    std::lock_guard<std::mutex> lock(why_mutex_);
    why_ = std::move(text);
}

bool PulseCapture::refuse(int error, const char *device)
{
    stop();
    const std::string reason = pa_strerror(error);
    if (no_server(error))
        set_why("No sound server to listen to: " + reason + ". Start PulseAudio or PipeWire, or use --audio-file FILE.");
    else if (error == PA_ERR_NOENTITY)
        set_why("The sound server has no source named \"" + std::string(device) + "\": " + reason + ".");
    else
        set_why("The sound server would not let us listen: " + reason + ".");
    return false;
}

void PulseCapture::lost(int error)
{
    if (failed_.load(std::memory_order_acquire))
        return;
    set_why("The sound server stopped sending sound: " + std::string(pa_strerror(error)) + ".");
    {
        std::lock_guard<std::mutex> lock(arrival_mutex_);
        failed_.store(true, std::memory_order_release);
    }
    arrival_.notify_all();
}

void PulseCapture::on_context_state(pa_context *context, void *self)
{
    auto *me = static_cast<PulseCapture *>(self);
    if (me->running_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        me->lost(context_error(context));
    pa_threaded_mainloop_signal(me->loop_, 0);
}

void PulseCapture::on_stream_state(pa_stream *stream, void *self)
{
    auto *me = static_cast<PulseCapture *>(self);
    if (me->running_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        me->lost(context_error(pa_stream_get_context(stream)));
    pa_threaded_mainloop_signal(me->loop_, 0);
}

void PulseCapture::on_read(pa_stream *stream, std::size_t, void *self)
{
    auto *me = static_cast<PulseCapture *>(self);
    // Straight from the server's buffer into the ring: nothing allocated.
    const void *data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        // No data but a length: a hole the server skipped; nothing to keep.
        if (data)
            me->ring_.put(static_cast<const float *>(data), int(bytes / sizeof(float)));
        pa_stream_drop(stream);
    }
    // Taken under the waiter's lock: it checked the ring either before the
    // put, and is woken now, or after it.
    {
        std::lock_guard<std::mutex> lock(me->arrival_mutex_);
    }
    me->arrival_.notify_one();
}

}  // namespace hd::audio
