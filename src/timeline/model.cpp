/*
 * Stores the LED colors of every block, one pointer slot per box, port and block, and resets the
 * block tables. Each BlockColors is one allocation with a small header and three channel arrays
 * behind it, plus a holder count; ColorsRef is a counted handle to it. Handing out a hold raises
 * the count until kMaxHolders, after which a copy is made. Every write goes through room_for,
 * which grows a block too small for the LED and copies a block that has other holders, so a
 * snapshot sharing a block never sees later paint. Also holds frame snapping and duration text.
 */
#include "timeline/model.h"

#include "timeline/project.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <new>

namespace hd {

void BlockTables::reset()
{
    std::memset(block_x1, 0, sizeof block_x1);
    std::memset(block_x2, 0, sizeof block_x2);
    std::memset(block_motion, 0, sizeof block_motion);
    // A count of 1 means an empty row, since blocks start at slot 1.
    for (int &c : block_count)
        c = 1;
    device_row_count = 0;
}

namespace {
constexpr std::size_t kColorSlots = std::size_t(kBoxes) * kPorts * kBlockSlots;

bool valid(int box, int port, int block)
{
    return box >= 0 && box < kBoxes && port >= 0 && port < kPorts && block >= 0 && block < kBlockSlots;
}

std::uint8_t clamp8(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

static_assert(sizeof(BlockColors) == 4, "the header a block of colors costs beyond its LEDs");
static_assert(kMaxLeds <= 255, "a block's LED count is a byte");

// A block of `count` LEDs, all 0, in one allocation.
BlockColors *new_colors(int count)
{
    // The channels follow the header back to back: r, then g, then b, each `count` bytes.
    void *mem = ::operator new(sizeof(BlockColors) + 3 * std::size_t(count));
    auto *c = new (mem) BlockColors;
    c->count = std::uint8_t(count);  // 1 .. kMaxLeds: callers clamp
    // The caller that made the block is its first holder.
    c->holders.store(1, std::memory_order_relaxed);
    std::memset(c->r(), 0, 3 * std::size_t(count));
    return c;
}

// Gives up one holder's share; the last one frees the block.
void free_colors(const BlockColors *c)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last hold; null is
    // ignored.
    if (c && c->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        c->~BlockColors();
        ::operator delete(const_cast<BlockColors *>(c));
    }
}

BlockColors *copy_colors(const BlockColors &src, int count);

// Another hold on `c`; a copy once it has kMaxHolders.
const BlockColors *share(const BlockColors *c)
{
    if (!c)
        return nullptr;
    // Past kMaxHolders the caller gets a fresh copy with one holder instead of a further share.
    if (c->holders.load(std::memory_order_relaxed) >= BlockColors::kMaxHolders)
        return copy_colors(*c, c->count);
    c->holders.fetch_add(1, std::memory_order_relaxed);
    return c;
}

// A copy of `src` with room for `count` LEDs (at least src's).
BlockColors *copy_colors(const BlockColors &src, int count)
{
    // LEDs past src's count stay 0 from new_colors.
    BlockColors *c = new_colors(std::max(count, int(src.count)));
    std::memcpy(c->r(), src.r(), std::size_t(src.count));
    std::memcpy(c->g(), src.g(), std::size_t(src.count));
    std::memcpy(c->b(), src.b(), std::size_t(src.count));
    return c;
}
}  // namespace

void BlockColors::copy_channel(int channel, std::uint8_t *out, int n) const
{
    const std::uint8_t *from = channel == 0 ? r() : channel == 1 ? g() : b();
    // Example: count 30 and n 50 copy 30 bytes and zero the other 20; a negative n copies nothing.
    const int have = std::clamp(int(count), 0, std::max(n, 0));
    std::memcpy(out, from, std::size_t(have));
    if (n > have)
        std::memset(out + have, 0, std::size_t(n - have));
}

ColorsRef ColorsRef::make(int count)
{
    ColorsRef ref;
    ref.c_ = new_colors(std::clamp(count, 1, kMaxLeds));
    return ref;
}

ColorsRef::ColorsRef(const ColorsRef &other) : c_(const_cast<BlockColors *>(share(other.c_))) {}

ColorsRef &ColorsRef::operator=(const ColorsRef &other)
{
    if (this != &other) {
        // Sharing before releasing keeps a block alive when both handles point to it.
        const BlockColors *kept = share(other.c_);
        free_colors(c_);
        c_ = const_cast<BlockColors *>(kept);
    }
    return *this;
}

ColorsRef &ColorsRef::operator=(ColorsRef &&other) noexcept
{
    if (this != &other) {
        free_colors(c_);
        c_ = other.c_;
        other.c_ = nullptr;
    }
    return *this;
}

ColorsRef::~ColorsRef() { free_colors(c_); }

// The value-initialized array starts with every slot null.
ProjectModel::ProjectModel() : colors_(new BlockColors *[kColorSlots]())
{
    reset_rows();
}

ProjectModel::~ProjectModel()
{
    clear_colors();
}

void ProjectModel::reset_rows()
{
    for (auto &r : rows)
        r = RowRecord{};
    for (auto &b : port_row)
        for (int &p : b)
            p = -1;
}

BlockColors *&ProjectModel::slot(int box, int port, int block)
{
    // Example: box 1, port 2, block 3 lands at (kPorts + 2) * kBlockSlots + 3.
    return colors_[(std::size_t(box) * kPorts + port) * kBlockSlots + block];
}

BlockColors *ProjectModel::slot(int box, int port, int block) const
{
    return colors_[(std::size_t(box) * kPorts + port) * kBlockSlots + block];
}

int ProjectModel::device_leds(int box, int port) const
{
    // port_row can be stale, so the row it names must still record this box and port.
    const int row = port_row[box][port];
    if (row >= 0 && row < kMaxRows && rows[row].box == box && rows[row].port == port)
        return rows[row].led_count;
    // Rows filled in before their port was placed (loading, tests).
    for (const RowRecord &rec : rows)
        if (rec.box == box && rec.port == port && rec.led_count > 0)
            return rec.led_count;
    // 0 when no row knows the port; room_for then sizes the block by the LED alone.
    return 0;
}

BlockColors *ProjectModel::room_for(int box, int port, int block, int leds)
{
    BlockColors *&c = slot(box, port, block);
    if (!c || leds > c->count) {
        // Sized by the device; an LED past it (a device changed under its
        // blocks) widens the block to that LED.
        const int count = std::clamp(std::max(device_leds(box, port), leds), 1, kMaxLeds);
        BlockColors *grown = c ? copy_colors(*c, count) : new_colors(count);
        free_colors(c);
        c = grown;
    } else if (c->holders.load(std::memory_order_acquire) > 1) {
        // An undo step keeps this block as it is: write into a copy.
        BlockColors *own = copy_colors(*c, c->count);
        free_colors(c);
        c = own;
    }
    return c;
}

void ProjectModel::set_led(int box, int port, int block, int led, int r, int g, int b)
{
    if (!valid(box, port, block) || led < 0 || led >= kMaxLeds)
        return;
    // led + 1 LEDs are needed for index `led` to fit.
    BlockColors *c = room_for(box, port, block, led + 1);
    c->r()[led] = clamp8(r);
    c->g()[led] = clamp8(g);
    c->b()[led] = clamp8(b);
}

void ProjectModel::set_block(int box, int port, int block, const std::uint8_t *r, const std::uint8_t *g,
                             const std::uint8_t *b, int n)
{
    n = std::clamp(n, 0, kMaxLeds);
    // n of 0 creates no block.
    if (!valid(box, port, block) || n == 0)
        return;
    BlockColors *c = room_for(box, port, block, n);
    std::memcpy(c->r(), r, std::size_t(n));
    std::memcpy(c->g(), g, std::size_t(n));
    std::memcpy(c->b(), b, std::size_t(n));
}

Rgb ProjectModel::led(int box, int port, int block, int led) const
{
    if (!valid(box, port, block) || led < 0 || led >= kMaxLeds)
        return {};
    const BlockColors *c = slot(box, port, block);
    return c ? c->at(led) : Rgb{};
}

const BlockColors *ProjectModel::block_colors(int box, int port, int block) const
{
    if (!valid(box, port, block))
        return nullptr;
    return slot(box, port, block);
}

void ProjectModel::shift_up(int box, int port, int a, int b)
{
    // Block 0 only stands in so that valid checks box and port.
    if (!valid(box, port, 0) || a < 0)
        return;
    if (b > kBlockSlots - 1)
        b = kBlockSlots - 1;
    if (b <= a)
        return;
    // b's colors fall off the end; a+1 .. b-1 move up; a+1 gets a copy of a.
    free_colors(slot(box, port, b));
    // Example: a 2, b 5: slot 5 is freed, 4 moves to 5, 3 to 4, and slot 3 gets a share of slot 2.
    for (int k = b; k > a + 1; --k)
        slot(box, port, k) = slot(box, port, k - 1);
    slot(box, port, a + 1) = const_cast<BlockColors *>(share(slot(box, port, a)));
}

void ProjectModel::shift_down(int box, int port, int a, int b)
{
    if (!valid(box, port, 0) || a < 0)
        return;
    if (b > kBlockSlots - 1)
        b = kBlockSlots - 1;
    if (b <= a)
        return;
    // a's colors are dropped; a+1 .. b move down; b keeps a copy of its own.
    free_colors(slot(box, port, a));
    // Example: a 2, b 5: slot 2 is freed, 3, 4 and 5 move to 2, 3 and 4, and slot 5 shares what is
    // now slot 4.
    for (int k = a; k < b; ++k)
        slot(box, port, k) = slot(box, port, k + 1);
    slot(box, port, b) = const_cast<BlockColors *>(share(slot(box, port, b - 1)));
}

void ProjectModel::drop_colors(int box, int port, int first, int last)
{
    if (!valid(box, port, 0))
        return;
    // A negative first starts at 0; last is capped at the final slot.
    for (int k = std::max(first, 0); k <= last && k < kBlockSlots; ++k) {
        BlockColors *&c = slot(box, port, k);
        free_colors(c);
        c = nullptr;
    }
}

void ProjectModel::clear_colors()
{
    for (std::size_t i = 0; i < kColorSlots; ++i) {
        free_colors(colors_[i]);
        colors_[i] = nullptr;
    }
}

ProjectModel::TakenColors ProjectModel::take_colors(int box, int port, int block)
{
    if (!valid(box, port, block))
        return nullptr;
    BlockColors *&c = slot(box, port, block);
    ColorsRef taken(c);  // the slot's hold goes with it
    c = nullptr;
    return taken;
}

void ProjectModel::put_colors(int box, int port, int block, ColorsRef colors)
{
    if (!valid(box, port, block))
        return;
    BlockColors *&c = slot(box, port, block);
    free_colors(c);
    // The handle came by value, so its hold moves into the slot without a new count.
    c = colors.release();
}

ColorsRef ProjectModel::share_colors(int box, int port, int block) const
{
    // An invalid slot yields an empty handle.
    return valid(box, port, block) ? ColorsRef(const_cast<BlockColors *>(share(slot(box, port, block)))) : nullptr;
}

void ProjectModel::swap_rows_and_colors(ProjectModel &other)
{
    std::swap(rows, other.rows);
    std::swap(port_row, other.port_row);
    // Only the pointer arrays change hands; no block is copied or freed.
    std::swap(colors_, other.colors_);
}

std::size_t ProjectModel::allocated_blocks() const
{
    std::size_t n = 0;
    // A block shared by several slots is counted once per slot, here and in color_bytes.
    for (std::size_t i = 0; i < kColorSlots; ++i)
        n += colors_[i] != nullptr;
    return n;
}

std::size_t ProjectModel::color_bytes() const
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < kColorSlots; ++i)
        if (colors_[i])
            n += sizeof(BlockColors) + 3 * std::size_t(colors_[i]->count);
    return n;
}

int snap_to_frame(int x, int zoom)
{
    const int step = 2 * zoom;
    // Example: zoom 5 gives step 10; x = kOrigin + 14 lies 4 past kOrigin + 10 and 6 before
    // kOrigin + 20, so it snaps to kOrigin + 10; an exact tie also goes to the lower frame.
    const int k = (x - kOrigin) / step;
    const int lo = kOrigin + step * k;
    const int hi = lo + step;
    return (x - lo <= hi - x) ? lo : hi;
}

std::string duration_text(int width, int zoom)
{
    // Example: width 100 at zoom 2 is 1 second, shown as "1s" with at most six significant digits.
    const double seconds = width * 0.02 / zoom;
    return (QString::number(seconds, 'g', 6) + "s").toStdString();
}

}  // namespace hd
