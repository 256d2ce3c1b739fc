// The timeline's data: block tables, per-LED block colors and the row
// records, held by a Project (timeline/project.h says who locks what).
// Widget-free; the GUI, the frame thread, the device writers and the storage
// thread all read it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace hd {

constexpr int kMaxRows = 80;          // 16 boxes x 5 ports
constexpr int kBlockSlots = 1000;     // usable block indices are 1 .. 999
// Second dimension of the block tables: the usable slots and slot 1000,
// which stays empty so that "the block after the last" can always be read.
// Nothing is ever stored past it, so the tables hold no more: 80 rows of
// 4000 slots would keep 2 MB resident for nothing.
constexpr int kTableSlots = kBlockSlots + 1;
constexpr int kMaxBlocksPerRow = kBlockSlots - 1;
constexpr int kBoxes = 20;            // box indices of the writers (16 boxes, keyboard at 16)
constexpr int kPorts = 5;
constexpr int kMaxLeds = 180;         // per-block color capacity
constexpr int kTimelineFrames = 1000; // 40 s at 25 frames/s
constexpr int kOrigin = 5;            // x of time 0
constexpr int kRowHeight = 25;
constexpr int kCustomColors = 40;

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

// Block tables. Positions are timeline pixels at the current zoom, origin
// included; x1 == 0 marks an empty slot. Index 0 is never used.
struct BlockTables {
    int block_x1[kMaxRows][kTableSlots];
    int block_x2[kMaxRows][kTableSlots];
    std::uint8_t block_motion[kMaxRows][kTableSlots];
    int block_count[kMaxRows];  // 1 + committed blocks of the row
    int device_row_count;

    void reset();  // empty timeline: every block_count 1, all slots 0
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// One block's colors, `count` LEDs of each channel: as many as its row's
// device has, so a 12-LED fan's block costs 36 bytes, not the 540 of the
// largest device. The channels follow this header in the same allocation.
// An LED at or past `count`, and an unwritten one, reads 0. Made and freed
// only by the ProjectModel.
//
// A block may have several holders: the model's slot and the undo steps
// that keep it as it was. A held block never changes; the model writes into
// a copy of a block that another holder keeps, so an undo step costs a
// reference per block, not a copy of the project.
struct BlockColors {
    // Holders: the model's slot, undo steps, neighbours that share it after
    // an insert, rows of a file being read; far fewer than 65,535, and a
    // share past kMaxHolders is a copy instead.
    mutable std::atomic<std::uint16_t> holders;
    std::uint8_t count;  // 1 .. kMaxLeds
    // The channels, `count` bytes each, right after this 4-byte header: a
    // 54-LED block is then a 176-byte allocation, not a 192-byte one.
    std::uint8_t *r() { return reinterpret_cast<std::uint8_t *>(this + 1); }
    std::uint8_t *g() { return r() + count; }
    std::uint8_t *b() { return r() + 2 * count; }
    const std::uint8_t *r() const { return reinterpret_cast<const std::uint8_t *>(this + 1); }
    const std::uint8_t *g() const { return r() + count; }
    const std::uint8_t *b() const { return r() + 2 * count; }

    static constexpr int kMaxHolders = 60000;
    Rgb at(int k) const { return k >= 0 && k < count ? Rgb{r()[k], g()[k], b()[k]} : Rgb{}; }
    // Copies `n` values of one channel (0 r, 1 g, 2 b) to `out`, zeros past count.
    void copy_channel(int channel, std::uint8_t *out, int n) const;
};

// A counted hold on a block of colors: what an undo step keeps, a file's
// block while it is read, a block taken out of its slot during a move.
// Copies share the block; the last hold to go frees it.
class ColorsRef {
public:
    ColorsRef() = default;
    ColorsRef(std::nullptr_t) {}
    // A block of `count` LEDs (1 .. kMaxLeds), all 0, held only here.
    static ColorsRef make(int count);
    ColorsRef(const ColorsRef &other);
    ColorsRef &operator=(const ColorsRef &other);
    ColorsRef(ColorsRef &&other) noexcept : c_(other.c_) { other.c_ = nullptr; }
    ColorsRef &operator=(ColorsRef &&other) noexcept;
    ~ColorsRef();
    const BlockColors *get() const { return c_; }
    // For filling a block made here, before it is shared.
    BlockColors *fill() { return c_ && c_->holders.load() == 1 ? c_ : nullptr; }
    explicit operator bool() const { return c_ != nullptr; }

private:
    friend class ProjectModel;
    explicit ColorsRef(BlockColors *adopted) : c_(adopted) {}  // takes over a hold
    BlockColors *release()
    {
        BlockColors *c = c_;
        c_ = nullptr;
        return c;
    }
    BlockColors *c_ = nullptr;
};

// Row record of the project model.
struct RowRecord {
    int box = 0;
    int port = 0;
    int kind = 0;      // controller kind
    int type = 0;      // device type code
    std::string text;  // table name in project files
    int led_count = 0;
    std::string name;  // the user's name for the row, UTF-8; empty: unnamed
};

// The project model. Block colors are keyed by (box, port, block) and are
// allocated only for blocks that were written, so an empty project costs
// next to nothing and a full one grows with its blocks.
class ProjectModel {
public:
    ProjectModel();
    ~ProjectModel();
    ProjectModel(const ProjectModel &) = delete;
    ProjectModel &operator=(const ProjectModel &) = delete;

    // All color calls expect the caller to hold the project's guard (exclusive for
    // writes, shared for reads). Out-of-range arguments are ignored / read 0.
    void set_led(int box, int port, int block, int led, int r, int g, int b);
    Rgb led(int box, int port, int block, int led) const;
    // Sets LEDs 0 .. n-1 of a block at once (n clamped to 0 .. kMaxLeds).
    void set_block(int box, int port, int block, const std::uint8_t *r, const std::uint8_t *g, const std::uint8_t *b,
                   int n);
    const BlockColors *block_colors(int box, int port, int block) const;
    // Copies block a's colors to a+1 and moves a+1 .. b-1 up one place.
    void shift_up(int box, int port, int a, int b);
    // Moves a+1 .. b down one place; block a's colors are dropped, b keeps its own.
    void shift_down(int box, int port, int a, int b);
    void clear_colors();
    // Frees the colors of blocks first .. last of one port (they read 0 again).
    void drop_colors(int box, int port, int first, int last);
    // Takes a block's colors out (its slot reads 0 afterwards), and puts
    // held colors into a slot, freeing what was there (null leaves it
    // empty); for moves that reorder a row's blocks without copying their
    // colors, and for putting back what an undo step or a file kept.
    using TakenColors = ColorsRef;
    TakenColors take_colors(int box, int port, int block);
    void put_colors(int box, int port, int block, ColorsRef colors);
    // A block's colors for another holder to keep (null when none); the
    // model then writes into a copy.
    ColorsRef share_colors(int box, int port, int block) const;
    std::size_t allocated_blocks() const;
    // Bytes held by block colors, headers included.
    std::size_t color_bytes() const;

    RowRecord rows[kMaxRows];
    int port_row[kBoxes][kPorts];  // row of each (box, port), -1 when none
    Rgb custom_colors[kCustomColors];
    int zoom = 1;

    void reset_rows();
    // Exchanges rows, port_row and the block colors with `other`.
    void swap_rows_and_colors(ProjectModel &other);

private:
    // LEDs of the device on (box, port), 0 when no row names it.
    int device_leds(int box, int port) const;
    BlockColors *&slot(int box, int port, int block);
    // The block's colors with room for at least `leds` LEDs (valid keys only).
    BlockColors *room_for(int box, int port, int block, int leds);
    BlockColors *slot(int box, int port, int block) const;
    std::unique_ptr<BlockColors *[]> colors_;  // kBoxes * kPorts * kBlockSlots pointers
};

// Convenience geometry of the timeline.
inline int frame_px(int zoom) { return 2 * zoom; }
inline int timeline_end(int zoom) { return 2000 * zoom + kOrigin; }

// Snap x to the frame grid; ties go to the lower point.
int snap_to_frame(int x, int zoom);

// Duration text of a block w pixels wide: w*0.02/z seconds, 'g' 6 digits, "s".
std::string duration_text(int width, int zoom);

}  // namespace hd
