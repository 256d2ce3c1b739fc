#include "platform/virtual_box/virtual_box.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <array>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "output/hid_handle.h"
#include "platform/virtual_box/virtual_keyboard.h"

namespace hd::vbox {

namespace {

constexpr unsigned short kVendor = 0x264A;
constexpr unsigned short kProductBase = 0x2260;
constexpr int kBoxes = 16;
constexpr std::size_t kAnswerBytes = 64;
constexpr std::size_t kMaxAnswers = 32;

// What open hands out: one per open, kept (closed or not) for as long as
// the process runs, so that a stale handle is recognised and refused rather
// than read after being freed.
struct Handle : HidHandle {
    int box = -1;
    bool closed = false;
    unsigned life = 0;  // the box's life it was opened in
};

// The answers a box has queued and not yet been read: a fixed ring, so that
// a transfer allocates nothing. When it is full the oldest answer goes.
struct AnswerRing {
    std::array<std::array<std::uint8_t, kAnswerBytes>, kMaxAnswers> slots{};
    std::size_t first = 0, count = 0;

    bool empty() const { return count == 0; }
    void clear() { first = count = 0; }
    std::array<std::uint8_t, kAnswerBytes> &push()
    {
        if (count == slots.size()) {
            first = (first + 1) % slots.size();
            --count;
        }
        auto &slot = slots[(first + count++) % slots.size()];
        slot.fill(0);
        return slot;
    }
    const std::array<std::uint8_t, kAnswerBytes> &pop()
    {
        const auto &slot = slots[first];
        first = (first + 1) % slots.size();
        --count;
        return slot;
    }
};

struct Box {
    bool listed = false;
    bool vanished = false;
    bool fail_write = false;
    bool silent = false;
    int vanish_after = -1;  // reports; -1 = never
    int slow_ms = 0;        // time each output report takes
    int return_ms = -1;     // after vanishing, found again this much later; -1 = never
    std::chrono::steady_clock::time_point vanished_at;
    // Counts the times the box vanished: a handle of an earlier life stays
    // dead when the box is back, as a device file of an unplugged box does.
    unsigned life = 0;
    AnswerRing answers;
    BoxStats stats;
};

struct Simulator {
    std::mutex mutex;
    std::condition_variable answered;  // an answer queued, a box vanished or a reset
    unsigned generation = 0;
    std::deque<Handle> handles;                  // stable addresses
    std::unordered_set<const HidHandle *> ours;  // to refuse anyone else's pointers
    Box boxes[kBoxes];
    // The newest transfers, a ring whose slots are reused: after the first
    // round a transfer allocates nothing.
    std::vector<Transfer> memory;
    std::size_t memory_first = 0, memory_size = 0;
    std::size_t memory_limit = kMemoryCapture;
    std::FILE *capture = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool configured = false;
};

Simulator &sim()
{
    static Simulator *s = new Simulator;  // outlives every writer thread
    return *s;
}

int parse_int(const std::string &s, int fallback)
{
    if (s.empty())
        return fallback;
    char *end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return (end && *end == '\0') ? int(v) : fallback;
}


bool valid_box(int n) { return n >= 0 && n < kBoxes; }

// Caller holds the mutex.
void configure_locked(Simulator &s, const char *boxes, const char *faults, const char *capture_path)
{
    for (Box &b : s.boxes)
        b = Box{};
    s.memory.clear();
    s.memory.shrink_to_fit();
    s.memory_first = s.memory_size = 0;
    // A long run with many boxes (a measurement) need not keep its transfers.
    s.memory_limit = kMemoryCapture;
    if (const char *limit = std::getenv("HALODRAFT_VIRTUAL_MEMORY"))
        s.memory_limit = std::size_t(std::max(0, parse_int(limit, int(kMemoryCapture))));
    if (s.capture) {
        std::fclose(s.capture);
        s.capture = nullptr;
    }
    ++s.generation;
    // HALODRAFT_CAPTURE_CLOCK=monotonic counts from the system's monotonic
    // epoch instead, so that the captures of two processes share one clock.
    const char *clock = std::getenv("HALODRAFT_CAPTURE_CLOCK");
    s.start = clock && std::string(clock) == "monotonic" ? std::chrono::steady_clock::time_point{}
                                                         : std::chrono::steady_clock::now();
    s.configured = true;

    for (const std::string &item : config_items(boxes ? boxes : "0,1")) {
        const int n = parse_int(item, -1);
        if (valid_box(n))
            s.boxes[n].listed = true;
    }
    for (const FaultItem &f : fault_items(faults ? faults : "")) {
        const int n = parse_int(f.device, -1);
        if (!valid_box(n))
            continue;
        if (f.what == "fail-write")
            s.boxes[n].fail_write = true;
        else if (f.what == "silent")
            s.boxes[n].silent = true;
        else if (f.what == "vanish" && f.count >= 0)
            s.boxes[n].vanish_after = f.count;
        else if (f.what == "slow" && f.count > 0)
            s.boxes[n].slow_ms = f.count;
        else if (f.what == "return" && f.count >= 0)
            s.boxes[n].return_ms = f.count;
    }
    for (int n = 0; n < kBoxes; ++n)
        s.boxes[n].stats.present = s.boxes[n].listed;
    if (capture_path && *capture_path)
        s.capture = std::fopen(capture_path, "a");
    s.answered.notify_all();
}

// First use: the environment decides.
Simulator &ready()
{
    Simulator &s = sim();
    if (!s.configured)
        configure_locked(s, std::getenv("HALODRAFT_VIRTUAL_BOXES"), std::getenv("HALODRAFT_VIRTUAL_FAULTS"),
                         std::getenv("HALODRAFT_CAPTURE"));
    return s;
}

// Caller holds the mutex.
void record_locked(Simulator &s, const char *device, bool out, const std::uint8_t *bytes, std::size_t length)
{
    const auto now = std::chrono::steady_clock::now();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - s.start).count();
    if (s.capture) {
        Transfer t;
        t.ms = ms;
        t.at = now;
        t.device = device;
        t.out = out;
        t.bytes.assign(bytes, bytes + length);
        const std::string line = capture_line(t);
        std::fputs(line.c_str(), s.capture);
        std::fputc('\n', s.capture);
        std::fflush(s.capture);  // a killed editor still leaves whole lines
    }
    if (s.memory_limit == 0)
        return;
    Transfer *slot;
    if (s.memory.size() < s.memory_limit) {
        s.memory.emplace_back();
        slot = &s.memory.back();
        ++s.memory_size;
    } else {
        // Full: the oldest slot takes the newest transfer.
        slot = &s.memory[s.memory_first];
        s.memory_first = (s.memory_first + 1) % s.memory.size();
    }
    slot->ms = ms;
    slot->at = now;
    slot->device = device;
    slot->out = out;
    slot->bytes.assign(bytes, bytes + length);
}

std::string box_name(int n) { return "box" + std::to_string(n); }

// Caller holds the mutex. Null for anything this simulator did not open;
// such pointers are never dereferenced.
Handle *handle_of(Simulator &s, HidHandle *h)
{
    if (!h || !s.ours.count(h))
        return nullptr;
    return static_cast<Handle *>(h);
}

bool alive(const Box &b) { return b.listed && !b.vanished; }

// A handle still reaches its box: the box is there and has not vanished
// since the handle was opened.
bool reaches(const Box &b, const Handle &h) { return alive(b) && h.life == b.life; }

// Caller holds the mutex. A vanished box that is to return does so once its
// time has passed, with nothing queued and no vanishing planned.
void maybe_return(Box &b)
{
    if (!b.vanished || b.return_ms < 0)
        return;
    if (std::chrono::steady_clock::now() - b.vanished_at < std::chrono::milliseconds(b.return_ms))
        return;
    b.vanished = false;
    b.vanish_after = -1;
    b.stats.present = b.listed;
}

// Caller holds the mutex and has checked `h`. Returns the bytes copied, 0
// on timeout, -1 when the box is gone or the handle was closed meanwhile.
// timeout_ms < 0 waits without limit.
int read_locked(Simulator &s, std::unique_lock<std::mutex> &lock, const Handle &h, std::uint8_t *data,
                std::size_t length, int timeout_ms)
{
    const int n = h.box;
    const unsigned generation = s.generation;
    auto can_return = [&] {
        return s.generation != generation || h.closed || !reaches(s.boxes[n], h) || !s.boxes[n].answers.empty();
    };
    if (!can_return() && timeout_ms != 0) {
        if (timeout_ms < 0)
            s.answered.wait(lock, can_return);
        else
            s.answered.wait_for(lock, std::chrono::milliseconds(timeout_ms), can_return);
    }
    Box &b = s.boxes[n];
    if (h.closed) {
        ++b.stats.closed_use;
        return -1;
    }
    if (s.generation != generation || !reaches(b, h))
        return -1;
    if (b.answers.empty())
        return 0;
    const auto &answer = b.answers.pop();
    const std::size_t k = std::min(length, answer.size());
    std::memcpy(data, answer.data(), k);
    ++b.stats.answered;
    record_locked(s, box_name(n).c_str(), false, answer.data(), k);
    return int(k);
}

}  // namespace

void reset()
{
    configure(std::getenv("HALODRAFT_VIRTUAL_BOXES"), std::getenv("HALODRAFT_VIRTUAL_FAULTS"),
              std::getenv("HALODRAFT_CAPTURE"));
}

void configure(const char *boxes, const char *faults, const char *capture_path)
{
    Simulator &s = sim();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        configure_locked(s, boxes, faults, capture_path);
    }
    // Outside the simulator's lock: the keyboard records its transfers into
    // this simulator while holding its own lock, so its lock comes first.
    configure_keyboard(boxes, faults);
}

std::vector<Transfer> transfers()
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    ready();
    std::vector<Transfer> out;
    out.reserve(s.memory_size);
    for (std::size_t k = 0; k < s.memory_size; ++k)
        out.push_back(s.memory[(s.memory_first + k) % s.memory.size()]);
    return out;
}

std::vector<std::vector<std::uint8_t>> reports_to(const std::string &device)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    ready();
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t k = 0; k < s.memory_size; ++k) {
        const Transfer &t = s.memory[(s.memory_first + k) % s.memory.size()];
        if (t.out && t.device == device)
            out.push_back(t.bytes);
    }
    return out;
}

BoxStats stats(int box)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    ready();
    return valid_box(box) ? s.boxes[box].stats : BoxStats{};
}

std::string capture_line(const Transfer &t)
{
    static const char digits[] = "0123456789abcdef";
    std::string line = std::to_string(t.ms) + ' ' + t.device + (t.out ? " out " : " in ");
    line.reserve(line.size() + 2 * t.bytes.size());
    for (std::uint8_t b : t.bytes) {
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    return line;
}

void record(const char *device, bool out, const std::uint8_t *bytes, std::size_t length)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    ready();
    record_locked(s, device, out, bytes, length);
}

namespace {

// The virtual boxes behind the HidBackend interface: what hidapi would do
// with real boxes, in memory.
class VirtualBackend final : public HidBackend {
public:
    HidHandle *open(unsigned short vendor_id, unsigned short product_id) override
    {
        Simulator &s = sim();
        std::lock_guard<std::mutex> lock(s.mutex);
        ready();
        const int n = int(product_id) - kProductBase;
        if (vendor_id != kVendor || !valid_box(n))
            return nullptr;
        maybe_return(s.boxes[n]);
        if (!alive(s.boxes[n]))
            return nullptr;
        ++s.boxes[n].stats.opens;
        Handle &h = s.handles.emplace_back();
        h.owner = this;
        h.box = n;
        h.life = s.boxes[n].life;
        s.ours.insert(&h);
        return &h;
    }

    void close(HidHandle *handle) override
    {
        Simulator &s = sim();
        std::lock_guard<std::mutex> lock(s.mutex);
        Handle *h = handle_of(s, handle);
        if (!h || h->closed)
            return;
        h->closed = true;
        ++s.boxes[h->box].stats.closes;
        s.answered.notify_all();  // a read waiting on it returns
    }

    int write(HidHandle *handle, const std::uint8_t *data, std::size_t length) override
    {
        int slow_ms = 0;
        const int written = write_now(handle, data, length, slow_ms);
        // The transfer's time passes outside the simulator's lock, so that
        // only the writer of this box waits.
        if (slow_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slow_ms));
        return written;
    }

    int write_now(HidHandle *handle, const std::uint8_t *data, std::size_t length, int &slow_ms)
    {
        Simulator &s = sim();
        std::lock_guard<std::mutex> lock(s.mutex);
        ready();
        Handle *h = handle_of(s, handle);
        if (!h || !data || length == 0)
            return -1;
        const int n = h->box;
        Box &b = s.boxes[n];
        if (h->closed) {
            ++b.stats.closed_use;
            return -1;
        }
        if (!reaches(b, *h) || b.fail_write) {
            ++b.stats.failed;
            return -1;
        }
        record_locked(s, box_name(n).c_str(), true, data, length);
        ++b.stats.accepted;
        slow_ms = b.slow_ms;
        if (!b.silent) {
            auto &answer = b.answers.push();
            // data[0] is the report id; the payload starts at data[1].
            if (length >= 3 && data[1] == 0xFE && data[2] == 0x33) {
                answer[0] = 0xFE;
                answer[1] = 0x33;
                answer[2] = std::uint8_t(n);
                answer[3] = 0x01;
                answer[4] = 0x05;
            } else {
                answer[0] = length > 1 ? data[1] : 0;
                answer[1] = length > 2 ? data[2] : 0;
                answer[2] = length > 3 ? data[3] : 0;
                answer[3] = 0x00;
            }
        }
        if (b.vanish_after >= 0 && b.stats.accepted >= b.vanish_after) {
            b.vanished = true;
            b.vanished_at = std::chrono::steady_clock::now();
            ++b.life;
            b.stats.present = false;
            b.answers.clear();
        }
        s.answered.notify_all();
        return int(length);
    }

    int read_timeout(HidHandle *handle, std::uint8_t *data, std::size_t length, int milliseconds) override
    {
        Simulator &s = sim();
        std::unique_lock<std::mutex> lock(s.mutex);
        ready();
        Handle *h = handle_of(s, handle);
        if (!h || !data)
            return -1;
        return read_locked(s, lock, *h, data, length, milliseconds);
    }

    bool is_virtual() const override { return true; }
};

}  // namespace

HidBackend &backend()
{
    static VirtualBackend *b = new VirtualBackend;  // outlives every writer thread, like the simulator
    return *b;
}

std::vector<std::string> config_items(const std::string &s)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= s.size()) {
        const std::size_t at = s.find(',', from);
        const std::size_t to = at == std::string::npos ? s.size() : at;
        std::string part = s.substr(from, to - from);
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t") + 1);
        if (!part.empty())
            parts.push_back(part);
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    return parts;
}

std::vector<FaultItem> fault_items(const std::string &list)
{
    std::vector<FaultItem> out;
    for (const std::string &item : config_items(list)) {
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos)
            continue;
        FaultItem f;
        f.what = item.substr(0, colon);
        f.device = item.substr(colon + 1);
        const std::size_t at = f.device.find('@');
        if (at != std::string::npos) {
            const int n = parse_int(f.device.substr(at + 1), -1);
            f.count = n >= 0 ? n : -1;
            f.device = f.device.substr(0, at);
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace hd::vbox
