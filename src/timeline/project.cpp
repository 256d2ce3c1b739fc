#include "timeline/project.h"

#include <mutex>

#include <algorithm>
#include <cstring>

namespace hd {

Project::Project() : tables_(new BlockTables)
{
    tables_->reset();
}

Project::~Project() = default;

namespace {
// FNV-1a over 64-bit words; fast enough for the largest project (a few ms)
// and only run after edits settle.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void add(std::uint64_t v)
    {
        h ^= v;
        h *= 1099511628211ull;
    }
    void add_bytes(const std::uint8_t *p, int n)
    {
        for (int i = 0; i < n; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, std::size_t(std::min(8, n - i)));
            add(w);
        }
    }
};
}  // namespace

std::uint64_t Project::content_fingerprint() const
{
    ReadLock lock(guard_);
    const BlockTables &t = *tables_;
    const ProjectModel &m = model_;
    const int z = m.zoom < 1 ? 1 : m.zoom;
    Digest d;
    const int rows = std::min(t.device_row_count, kMaxRows);
    d.add(std::uint64_t(rows));
    for (int r = 0; r < rows; ++r) {
        const RowRecord &rec = m.rows[r];
        d.add((std::uint64_t(std::uint32_t(rec.box)) << 32) | std::uint32_t(rec.port));
        d.add(std::uint64_t(std::uint32_t(rec.type)));
        // A rename alone is a change worth saving.
        d.add(rec.name.size());
        d.add_bytes(reinterpret_cast<const std::uint8_t *>(rec.name.data()), int(rec.name.size()));
        const int leds = std::clamp(rec.led_count, 1, kMaxLeds);
        // The pending block (slot block_count) counts too: a save commits it.
        const int last = std::min(t.block_count[r], kBlockSlots - 1);
        for (int j = 1; j <= last; ++j) {
            const int x1 = t.block_x1[r][j], x2 = t.block_x2[r][j];
            if (x1 == 0)
                continue;
            d.add(std::uint64_t(j));
            d.add((std::uint64_t(std::uint32_t((x1 - kOrigin) / z)) << 32) | std::uint32_t((x2 - x1) / z));
            d.add(t.block_motion[r][j]);
            if (const BlockColors *c = m.block_colors(rec.box, rec.port, j)) {
                // The same bytes whatever room the block has: LEDs past it read 0.
                std::uint8_t channel[kMaxLeds];
                for (int ch = 0; ch < 3; ++ch) {
                    c->copy_channel(ch, channel, leds);
                    d.add_bytes(channel, leds);
                }
            } else {
                d.add(0);
            }
        }
    }
    return d.h;
}

void Project::swap_content(Project &other)
{
    if (&other == this)
        return;
    std::scoped_lock both(guard_, other.guard_);
    std::swap(tables_, other.tables_);
    model_.swap_rows_and_colors(other.model_);
}

}  // namespace hd
